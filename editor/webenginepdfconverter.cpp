#include "webenginepdfconverter.h"

#include "printscripts.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <QPointer>

#include <memory>

namespace trov {

namespace {

// Runs loop until done is set or limitMs has passed; user input waits meanwhile.
bool RunUntil(QEventLoop& loop, const bool& done, int limitMs) {
    if (done)
        return true;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

} // namespace

WebEnginePdfConverter::WebEnginePdfConverter(int limitMs, QObject* parent)
    : QObject(parent), m_limitMs(limitMs) {}

void WebEnginePdfConverter::startEngine() {
    if (m_page)
        return;
    // Off the record: nothing of the itinerary is cached on disk.
    m_profile = new QWebEngineProfile(this);
    m_page = new QWebEnginePage(m_profile, this);
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString& filePath, bool) {
                if (m_abandoned.remove(filePath))
                    QFile::remove(filePath);
            });
}

void WebEnginePdfConverter::prepare() {
    startEngine();
    if (!m_busy && m_page->url().isEmpty())
        m_page->setHtml(
            QStringLiteral("<!DOCTYPE html><html lang=\"zh-Hant\"><body></body></html>"));
}

WebEnginePdfConverter::~WebEnginePdfConverter() {
    // The page goes before its profile.
    delete m_page;
    m_page = nullptr;
}

bool WebEnginePdfConverter::convert(const QString& htmlPath, const QString& outputPath,
                                    QString& error) {
    if (m_busy) {
        error = QStringLiteral("A PDF conversion is already running");
        return false;
    }
    startEngine();
    m_busy = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { m_busy = false; });
    QEventLoop loop;

    // 1. Load the file.
    bool loaded = false;
    bool loadOk = false;
    const auto loadConnection = connect(m_page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        loaded = true;
        loadOk = ok;
        loop.quit();
    });
    m_page->load(QUrl::fromLocalFile(QFileInfo(htmlPath).absoluteFilePath()));
    const bool loadEnded = RunUntil(loop, loaded, m_limitMs);
    disconnect(loadConnection);
    if (!loadEnded || !loadOk) {
        m_page->triggerAction(QWebEnginePage::Stop);
        error = loadEnded ? QStringLiteral("Cannot load %1").arg(QDir::toNativeSeparators(htmlPath))
                          : QStringLiteral("Loading %1 did not finish within %2 seconds")
                                .arg(QDir::toNativeSeparators(htmlPath))
                                .arg(m_limitMs / 1000);
        return false;
    }

    // 2. Language and print style. The answer may come after a time-out, so its flag
    // outlives this call.
    const auto prepared = std::make_shared<bool>(false);
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(PdfPreparationScript(), [prepared, waiting](const QVariant&) {
        *prepared = true;
        if (waiting)
            waiting->quit();
    });
    if (!RunUntil(loop, *prepared, m_limitMs)) {
        error = QStringLiteral("The page did not answer while being prepared for printing");
        return false;
    }

    // 3. Print.
    bool printed = false;
    bool printOk = false;
    const auto printConnection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, &loop,
                                         [&](const QString& filePath, bool ok) {
                                             if (filePath != outputPath)
                                                 return;
                                             printed = true;
                                             printOk = ok;
                                             loop.quit();
                                         });
    const QMarginsF margins(kPdfMarginMillimetres, kPdfMarginMillimetres, kPdfMarginMillimetres,
                            kPdfMarginMillimetres);
    m_page->printToPdf(outputPath, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               margins, QPageLayout::Millimeter));
    const bool printEnded = RunUntil(loop, printed, m_limitMs);
    disconnect(printConnection);
    if (!printEnded) {
        // Printing cannot be cancelled; its file is removed when it arrives.
        m_abandoned.insert(outputPath);
        error = QStringLiteral("Printing to PDF did not finish within %1 seconds")
                    .arg(m_limitMs / 1000);
        return false;
    }
    if (!printOk) {
        error = QStringLiteral("Printing to PDF failed");
        return false;
    }
    return true;
}

} // namespace trov
