#pragma once

#include "pdfconverter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

class QProcess;
class QSocketNotifier;

namespace trov {

class PrivateWorkFolder;

// Debian's Chromium, headless, driven over the DevTools protocol through a pair of pipes
// (descriptors 3 and 4 of the browser, messages as NUL-terminated JSON), never a
// debugging port that any local user could reach. The browser stays up between
// conversions; each document gets a fresh browser context of its own that is disposed of
// afterwards. Every conversion runs with page scripts off and every request intercepted:
// only the page and the allowed files are loaded, anything else (other local files, the
// network) fails. The browser's profile, caches and font configuration lie in one private
// temporary folder, removed when the browser stops.
//
// A browser that crashes, or a conversion that outlasts the limit, stops the browser
// (its whole process group) and throws Error naming the engine and what happened; the
// next conversion starts a new one.
class ChromiumPdfConverter : public PdfConverter {
public:
    static constexpr int kDefaultLimitMs = 120000;
    static QString programName() { return QStringLiteral("chromium"); }

    // executable: the browser to start (Debian's /usr/bin/chromium); empty when none was
    // found, which every conversion then reports. limitMs bounds one conversion,
    // starting the browser included.
    explicit ChromiumPdfConverter(QString executable, int limitMs = kDefaultLimitMs);
    ~ChromiumPdfConverter() override;

    QString name() const override { return programName(); }
    void convert(const QString& htmlPath, const QString& outputPath) override;
    // Starts the browser, without waiting for it; a failure shows at the next conversion.
    void prepare() override;

    // The running browser's process id; 0 when none runs.
    qint64 browserProcessId() const;
    // The browser's command-line options for a profile in profileFolder.
    static QStringList launchArguments(const QString& profileFolder);
    // The footer drawn in the bottom margin of every page.
    static QString footerTemplate(const PageFooter& footer);

private:
    // The descriptors the browser reads its commands from and writes its answers to.
    struct BrowserPipeEnds {
        int reads;
        int writes;
    };
    // Starts the browser in a private folder of its own, with the fonts it may use and
    // the pipes of the DevTools protocol. Throws Error when it cannot be started.
    void startBrowser();
    // The steps of startBrowser.
    void requireExecutable() const;
    QString writeFontConfig() const;
    BrowserPipeEnds openPipes();
    void makeProcess(const QString& fontConfig);
    void launch(BrowserPipeEnds browser);
    void watchAnswers();
    void stopBrowser();
    // Stops the browser and throws Error with what happened.
    [[noreturn]] void fail(const QString& what);
    // One command and its result; sessionId empty for the browser itself.
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& sessionId);
    void send(const QString& method, const QJsonObject& params, const QString& sessionId, int id);
    // Waits for the browser to say something, within the conversion's time.
    void waitForMessages();
    void readMessages();
    void handleEvent(const QJsonObject& message);
    // What came between answers: events, and the answers of the page made ready ahead.
    void handleOther(const QJsonObject& message);
    void printDocument(const QString& htmlPath, const QString& outputPath);

    // The next document's page is made ready while the program does other things: its
    // own browser context, a tab in it, the session attached, requests intercepted and
    // scripts off. Each step is sent when the answer to the one before comes.
    void startSparePage();
    void advanceSparePage(const QJsonObject& answer);
    void takeSparePage();

    QString m_executable;
    int m_limitMs;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<PrivateWorkFolder> m_folder;
    std::unique_ptr<QSocketNotifier> m_readable;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    bool m_closed = false;
    QByteArray m_incoming;
    std::deque<QJsonObject> m_messages;
    QByteArray m_output; // the browser's last words on standard output and error
    int m_lastId = 0;
    qint64 m_deadline = 0; // of the conversion at hand, on the monotonic clock (ms)

    enum class SpareStage {
        None,
        Context,
        Target,
        Session,
        Requests,
        Scripts,
        Events,
        Ready,
        Failed
    };
    SpareStage m_spareStage = SpareStage::None;
    int m_spareCall = 0; // the command of the spare page being answered
    QString m_spareContext;
    QString m_spareTarget;
    QString m_spareSession;
    QString m_spareError;
    bool m_busy = false; // a conversion waits for its own answers

    // The page being converted.
    QString m_context;
    QString m_target;
    QString m_sessionId;
    QSet<QString> m_allowedUrls;
    bool m_loaded = false;
};

// A fontconfig file for Chromium (includes includePath, the system configuration): only
// TrueType-outline fonts are offered, so that the PDF embeds real fonts rather than
// Type 3 glyph procedures, and the families the templates name fall to DejaVu for Latin
// and AR PL UMing TW (then Droid Sans Fallback) for Chinese.
QString TrueTypeFontConfig(const QString& includePath);

} // namespace trov
