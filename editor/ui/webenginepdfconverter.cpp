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

void WebEnginePdfConverter::loadPage(QEventLoop& loop, const QString& htmlPath) {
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
    if (loadEnded && loadOk)
        return;
    m_page->triggerAction(QWebEnginePage::Stop);
    const QString shownPath = QDir::toNativeSeparators(htmlPath);
    throw Error(loadEnded ? QStringLiteral("Cannot load %1").arg(shownPath)
                          : QStringLiteral("Loading %1 did not finish within %2 seconds")
                                .arg(shownPath)
                                .arg(m_limitMs / 1000));
}

void WebEnginePdfConverter::prepareForPrinting(QEventLoop& loop) {
    // Set from the application's own script world: the page's scripts are off. The answer
    // may come after a time-out, so what it writes outlives this call.
    const auto prepared = std::make_shared<bool>(false);
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(PdfPreparationScript(), QWebEngineScript::ApplicationWorld,
                          [prepared, waiting](const QVariant&) {
                              *prepared = true;
                              if (waiting)
                                  waiting->quit();
                          });
    if (!RunUntil(loop, *prepared, m_limitMs))
        throw Error(QStringLiteral("The page did not answer while being prepared for printing"));
}

QByteArray WebEnginePdfConverter::printToMemory(QEventLoop& loop, const QString& htmlPath) {
    // As with the preparation, the answer may come after a time-out.
    const auto printed = std::make_shared<bool>(false);
    const auto pdf = std::make_shared<QByteArray>();
    QPointer<QEventLoop> waiting(&loop);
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
    if (!RunUntil(loop, *printed, m_limitMs))
        throw Error(QStringLiteral("Printing to PDF did not finish within %1 seconds")
                        .arg(m_limitMs / 1000));
    if (pdf->isEmpty())
        throw Error(
            QStringLiteral("Printing %1 to PDF failed").arg(QDir::toNativeSeparators(htmlPath)));
    return *pdf;
}

void WebEnginePdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    if (m_busy)
        throw Error(QStringLiteral("A PDF conversion is already running"));
    startEngine();
    m_busy = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { m_busy = false; });
    QEventLoop loop;
    m_interceptor->setAllowedFiles(QStringList(allowedFiles()) << htmlPath);

    loadPage(loop, htmlPath);
    prepareForPrinting(loop); // language and print style
    // Printed into memory and written here, so the file's errors are the system's.
    WriteFileAtomically(outputPath, printToMemory(loop, htmlPath));
}

} // namespace trov
