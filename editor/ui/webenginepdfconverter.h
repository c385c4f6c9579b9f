#pragma once

#include "editor/pdfconverter.h"

#include <QObject>
#include <QString>

#include <memory>

class QEventLoop;
class QWebEnginePage;

namespace trov {
class LocalOnlyInterceptor;
}

namespace trov {

// The in-process converter: the itinerary is loaded into a Qt WebEngine page (the engine
// the editor shows it with), marked as Traditional Chinese, given the print style sheet
// and printed to PDF on A4. The page runs none of its own scripts and loads no file but
// itself and the allowed files. The page is kept between conversions, so later ones start
// warm. Converting or preparing needs a QGuiApplication (or QApplication); runs on its
// thread.
class WebEnginePdfConverter : public QObject, public PdfConverter {
    Q_OBJECT
public:
    static constexpr int kDefaultLimitMs = 120000;

    explicit WebEnginePdfConverter(int limitMs = kDefaultLimitMs, QObject* parent = nullptr);
    ~WebEnginePdfConverter() override;

    QString name() const override { return QStringLiteral("webengine"); }
    void convert(const QString& htmlPath, const QString& outputPath) override;
    // Starts the page's renderer with an empty document, so the first conversion does not
    // pay for the engine's start.
    void prepare() override;

private:
    // Makes the profile and the page on first use, so a converter that is never used
    // (a save to HTML) does not start the engine, which needs a GUI application.
    void startEngine();
    // The steps of a conversion, each waiting on loop at most the limit; each throws Error
    // with what did not happen.
    void loadPage(QEventLoop& loop, const QString& htmlPath);
    void prepareForPrinting(QEventLoop& loop);
    QByteArray printToMemory(QEventLoop& loop, const QString& htmlPath);

    LocalOnlyInterceptor* m_interceptor = nullptr;
    QWebEnginePage* m_page = nullptr;
    int m_limitMs;
    bool m_busy = false;
};

} // namespace trov
