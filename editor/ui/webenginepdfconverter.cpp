#include "webenginepdfconverter.h"

#include "editor/printscripts.h"
#include "platform/ui/localonlyinterceptor.h"
#include "platform/ui/sharedwebprofile.h"

#include "base/atomicfile.h"
#include "base/errors.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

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

// A document to print is only read: its own scripts never run and it opens nothing.
// Local files stay reachable for pictures (the logo is a file address), but the
// interceptor lets through no file but the page itself and the allowed ones.
void LockDown(QWebEngineSettings* s) {
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
}

} // namespace

WebEnginePdfConverter::WebEnginePdfConverter(int limitMs, QObject* parent)
    : QObject(parent), m_limitMs(limitMs) {}

void WebEnginePdfConverter::startEngine() {
    if (m_page)
        return;
    m_interceptor = new LocalOnlyInterceptor(this);
    m_page = new QWebEnginePage(SharedWebProfile(), this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    LockDown(m_page->settings());
}

void WebEnginePdfConverter::prepare() {
    startEngine();
    if (!m_busy && m_page->url().isEmpty())
        m_page->setHtml(
            QStringLiteral("<!DOCTYPE html><html lang=\"zh-Hant\"><body></body></html>"));
}

WebEnginePdfConverter::~WebEnginePdfConverter() {
    // The page goes before the interceptor it asks.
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
    const QString shownPath = QDir::toNativeSeparators(htmlPath);
    m_interceptor->setAllowedFiles(QStringList(allowedFiles()) << htmlPath);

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
        error = loadEnded ? QStringLiteral("Cannot load %1").arg(shownPath)
                          : QStringLiteral("Loading %1 did not finish within %2 seconds")
                                .arg(shownPath)
                                .arg(m_limitMs / 1000);
        return false;
    }

    // 2. Language and print style, set from the application's own script world (the
    // page's scripts are off). The answers below may come after a time-out, so what they
    // write outlives this call.
    const auto prepared = std::make_shared<bool>(false);
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(PdfPreparationScript(), QWebEngineScript::ApplicationWorld,
                          [prepared, waiting](const QVariant&) {
                              *prepared = true;
                              if (waiting)
                                  waiting->quit();
                          });
    if (!RunUntil(loop, *prepared, m_limitMs)) {
        error = QStringLiteral("The page did not answer while being prepared for printing");
        return false;
    }

    // 3. Print into memory; the file is written here, so its errors are the system's.
    const auto printed = std::make_shared<bool>(false);
    const auto pdf = std::make_shared<QByteArray>();
    const QMarginsF margins(kPdfMarginMillimetres, kPdfMarginMillimetres, kPdfMarginMillimetres,
                            kPdfMarginMillimetres);
    m_page->printToPdf(
        [printed, pdf, waiting](const QByteArray& data) {
            *printed = true;
            *pdf = data;
            if (waiting)
                waiting->quit();
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                    QPageLayout::Millimeter));
    if (!RunUntil(loop, *printed, m_limitMs)) {
        error = QStringLiteral("Printing to PDF did not finish within %1 seconds")
                    .arg(m_limitMs / 1000);
        return false;
    }
    if (pdf->isEmpty()) {
        error = QStringLiteral("Printing %1 to PDF failed").arg(shownPath);
        return false;
    }
    try {
        WriteFileAtomically(outputPath, *pdf);
    } catch (const Error& e) {
        error = e.message();
        return false;
    }
    return true;
}

} // namespace trov
