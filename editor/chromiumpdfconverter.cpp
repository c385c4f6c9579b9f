#include "chromiumpdfconverter.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"
#include "platform/settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace trov {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
// The most of the browser's own output kept for an error message.
constexpr qsizetype kOutputKept = 2000;

qint64 MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes all of data to a pipe whose reader may be gone: no SIGPIPE ends the program, the
// write just fails.
bool WriteAll(int fd, const QByteArray& data) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype written = 0;
    bool ok = true;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    if (!ok) {
        // The signal the failed write raised is taken back before it is unblocked.
        const timespec none{};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

QString Element(const char* tag, const char* text) {
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), QString::fromUtf8(text));
}

// The rules added to the page for printing: the shared print rules, and no synthesised
// bold or italic, which the PDF could hold only as Type 3 glyph procedures (the Chinese
// font has a single weight).
QString ChromiumPrintStyle() {
    return PdfPrintStyleSheet() + QStringLiteral("* { font-synthesis: none; }\n");
}

// The page with the print rules at the end of its head (or at its start when it has none).
QByteArray WithPrintStyle(const QByteArray& page) {
    const QByteArray style = "<style>\n" + ChromiumPrintStyle().toUtf8() + "</style>\n";
    const qsizetype head = page.toLower().indexOf("</head>");
    if (head >= 0)
        return page.left(head) + style + page.mid(head);
    return style + page;
}

} // namespace

QString TrueTypeFontConfig(const QString& includePath) {
    const QString latinSans = Element("family", "DejaVu Sans");
    const QString latinMono = Element("family", "DejaVu Sans Mono");
    const QString latinSerif = Element("family", "DejaVu Serif");
    // Taiwan's standard shapes; the fallback font for what it lacks draws some shared
    // ideographs (骨, 直, 角) in their mainland forms.
    const QString chinese =
        Element("family", "AR PL UMing TW") + Element("family", "Droid Sans Fallback");
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n"
                                  "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                  "<fontconfig>\n");
    if (!includePath.isEmpty())
        text += QStringLiteral("  <include ignore_missing=\"yes\">") + includePath.toHtmlEscaped() +
                QStringLiteral("</include>\n");
    // CFF outlines (the Noto CJK collections among them) become Type 3 fonts in the PDF.
    text += QStringLiteral("  <selectfont><rejectfont><pattern><patelt name=\"fontformat\">"
                           "<string>CFF</string></patelt></pattern></rejectfont></selectfont>\n");
    const auto alias = [&text](const char* family, const QString& latin, const QString& cjk) {
        text += QStringLiteral("  <alias binding=\"strong\">") + Element("family", family) +
                QStringLiteral("<prefer>") + latin + cjk + QStringLiteral("</prefer></alias>\n");
    };
    for (const char* fixed :
         {"Noto Sans Mono CJK TC", "MingLiU", "細明體", "Courier New", "monospace"})
        alias(fixed, latinMono, chinese);
    for (const char* sans : {"Noto Sans CJK TC", "Noto Sans TC", "Microsoft JhengHei",
                             "PingFang TC", "Helvetica Neue", "Arial", "sans-serif"})
        alias(sans, latinSans, chinese);
    for (const char* serif : {"Noto Serif CJK TC", "新細明體", "PMingLiU", "serif"})
        alias(serif, latinSerif, chinese);
    text += QStringLiteral("  <match target=\"pattern\"><edit name=\"family\" mode=\"append\">") +
            Element("string", "DejaVu Sans") + Element("string", "AR PL UMing TW") +
            Element("string", "Droid Sans Fallback") +
            QStringLiteral("</edit></match>\n</fontconfig>\n");
    return text;
}

ChromiumPdfConverter::ChromiumPdfConverter(QString executable, int limitMs)
    : m_executable(std::move(executable)), m_limitMs(limitMs) {}

ChromiumPdfConverter::~ChromiumPdfConverter() {
    stopBrowser();
}

QStringList ChromiumPdfConverter::launchArguments(const QString& profileFolder) {
    QStringList args{
        QStringLiteral("--headless"),
        // Commands come on descriptor 3 and answers go out on 4: only this program holds
        // the other ends. No port is opened.
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + profileFolder,
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--hide-scrollbars"),
        // No page may run a script, and no name resolves: the browser reaches no network.
        QStringLiteral("--blink-settings=scriptEnabled=false"),
        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
    };
    // Chromium refuses to start its sandbox as root; CI and some installations convert as
    // root. The pages it loads are the program's own, scripts off and requests filtered.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("about:blank");
    return args;
}

QString ChromiumPdfConverter::footerTemplate(const PageFooter& footer) {
    // Chromium fills the elements of classes pageNumber and totalPages. The template
    // draws at its own scale: sizes are given in full.
    const QString text =
        PageFooterText(PageFooter{footer.recordLocator.toHtmlEscaped(), footer.itineraryLanguage},
                       QStringLiteral("<span class=\"pageNumber\"></span>"),
                       QStringLiteral("<span class=\"totalPages\"></span>"));
    return QStringLiteral(
               "<div style=\"width:100%;margin:0 %1mm;text-align:center;"
               "font-family:'DejaVu Sans','AR PL UMing TW','Droid Sans Fallback',sans-serif;"
               "font-size:8pt;color:#444\">%2</div>")
        .arg(kPdfMarginMillimetres)
        .arg(text);
}

qint64 ChromiumPdfConverter::browserProcessId() const {
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

void ChromiumPdfConverter::prepare() {
    if (browserProcessId() != 0)
        return;
    try {
        startBrowser();
        startSparePage();
    } catch (const Error&) {
        // The conversion that needs the browser reports why it is not there.
        stopBrowser();
    }
}

void ChromiumPdfConverter::startBrowser() {
    stopBrowser();
    requireExecutable();
    m_folder = std::make_unique<PrivateWorkFolder>();
    if (!m_folder->isValid())
        throw Error(
            QStringLiteral("Cannot make a temporary folder: %1").arg(m_folder->errorString()));
    const QString fontConfig = writeFontConfig();
    const BrowserPipeEnds browser = openPipes();
    makeProcess(fontConfig);
    launch(browser);
    watchAnswers();
}

void ChromiumPdfConverter::requireExecutable() const {
    const QString setting = QStringLiteral("[%1] %2").arg(Setting(SettingKey::PdfConverter).section,
                                                          Setting(SettingKey::PdfConverter).key);
    const QFileInfo program(m_executable);
    if (m_executable.isEmpty() || !program.isFile() || !program.isExecutable())
        throw Error(
            QStringLiteral("%1 is not installed (%2): install the Debian package chromium, or "
                           "choose webengine or wkhtmltopdf with %3")
                .arg(programName(),
                     m_executable.isEmpty()
                         ? QStringLiteral("no chromium in the program folder or on PATH")
                         : QDir::toNativeSeparators(m_executable) + QStringLiteral(" is missing"),
                     setting));
}

QString ChromiumPdfConverter::writeFontConfig() const {
    QString systemConfig = qEnvironmentVariable("FONTCONFIG_FILE");
    if (systemConfig.isEmpty())
        systemConfig = QStringLiteral("/etc/fonts/fonts.conf");
    const QString fontConfig = m_folder->filePath(QStringLiteral("fonts.conf"));
    WriteFileAtomically(fontConfig, TrueTypeFontConfig(systemConfig).toUtf8());
    return fontConfig;
}

ChromiumPdfConverter::BrowserPipeEnds ChromiumPdfConverter::openPipes() {
    int commands[2] = {-1, -1}; // the browser reads [0]
    int answers[2] = {-1, -1};  // the browser writes [1]
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
        for (int fd : {commands[0], commands[1], answers[0], answers[1]})
            if (fd >= 0)
                ::close(fd);
        throw Error(QStringLiteral("Cannot make the pipes to %1").arg(programName()));
    }
    m_toBrowser = commands[1];
    m_fromBrowser = answers[0];
    ::fcntl(m_fromBrowser, F_SETFL, ::fcntl(m_fromBrowser, F_GETFL) | O_NONBLOCK);
    return {commands[0], answers[1]};
}

void ChromiumPdfConverter::makeProcess(const QString& fontConfig) {
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
    // Caches, settings and temporary files stay in the private folder, never in the
    // user's home or the shared temporary folder (a browser that was killed leaves its
    // singleton socket's folder behind; it goes with the private folder).
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"})
        env.insert(QString::fromLatin1(name), m_folder->path());
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] {
        m_output.append(m_process->readAllStandardOutput());
        m_output = m_output.right(kOutputKept);
    });
}

void ChromiumPdfConverter::launch(BrowserPipeEnds browser) {
    const pid_t parent = ::getpid();
    m_process->setChildProcessModifier([parent, browser] {
        // In the child between fork and exec: system calls only. It ends with this
        // program, and leads a process group of its own, which goes as a whole when
        // the browser is stopped.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::setsid();
        // Through free descriptors first: a pipe end may itself be 3 or 4.
        const int reads = ::fcntl(browser.reads, F_DUPFD, 10);
        const int writes = ::fcntl(browser.writes, F_DUPFD, 10);
        if (reads < 0 || writes < 0 || ::dup2(reads, 3) < 0 || ::dup2(writes, 4) < 0)
            ::_exit(127);
        ::close(reads);
        ::close(writes);
    });
    m_process->start(m_executable, launchArguments(m_folder->filePath(QStringLiteral("profile"))));
    ::close(browser.reads);
    ::close(browser.writes);
    m_closed = false;
    m_output.clear();
}

void ChromiumPdfConverter::watchAnswers() {
    m_readable = std::make_unique<QSocketNotifier>(m_fromBrowser, QSocketNotifier::Read);
    // Between conversions the answers for the spare page are taken as they come.
    QObject::connect(m_readable.get(), &QSocketNotifier::activated, m_readable.get(), [this] {
        if (m_busy)
            return; // the conversion's own wait reads them
        readMessages();
        while (!m_messages.empty()) {
            const QJsonObject message = m_messages.front();
            m_messages.pop_front();
            handleOther(message);
        }
        if (m_closed)
            m_readable->setEnabled(false); // an end of file stays readable
    });
}

void ChromiumPdfConverter::stopBrowser() {
    m_readable.reset();
    if (m_toBrowser >= 0)
        ::close(m_toBrowser);
    m_toBrowser = -1;
    if (m_process) {
        const qint64 pid = m_process->processId();
        if (m_process->state() != QProcess::NotRunning && pid > 0) {
            // Its renderers and helpers are in its group; nothing of it is left.
            ::kill(-pid_t(pid), SIGKILL);
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    if (m_fromBrowser >= 0)
        ::close(m_fromBrowser);
    m_fromBrowser = -1;
    m_incoming.clear();
    m_messages.clear();
    m_sessionId.clear();
    m_spareStage = SpareStage::None;
    m_folder.reset(); // the profile and the font configuration go with it
}

void ChromiumPdfConverter::fail(const QString& what) {
    stopBrowser();
    throw Error(what);
}

void ChromiumPdfConverter::send(const QString& method, const QJsonObject& params,
                                const QString& sessionId, int id) {
    QJsonObject message{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    // A write that fails means the browser is gone; the wait for the answer says how.
    if (!WriteAll(m_toBrowser, QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0'))
        m_closed = true;
}

void ChromiumPdfConverter::readMessages() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_fromBrowser, chunk, sizeof chunk);
        if (n > 0) {
            m_incoming.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            m_closed = true;
        break; // EAGAIN: all there is for now
    }
    qsizetype end;
    while ((end = m_incoming.indexOf('\0')) >= 0) {
        const QJsonDocument message = QJsonDocument::fromJson(m_incoming.left(end));
        m_incoming.remove(0, end + 1);
        if (message.isObject())
            m_messages.push_back(message.object());
    }
}

void ChromiumPdfConverter::waitForMessages() {
    readMessages();
    if (!m_messages.empty())
        return;
    const qint64 left = m_deadline - MonotonicMs();
    if (!m_closed && m_process->state() != QProcess::NotRunning && left > 0 &&
        RecordedTermination() == 0) {
        QEventLoop loop;
        QObject::connect(m_readable.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QObject::connect(m_process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
        std::unique_ptr<QSocketNotifier> termination;
        if (TerminationNotifier() >= 0) {
            termination =
                std::make_unique<QSocketNotifier>(TerminationNotifier(), QSocketNotifier::Read);
            QObject::connect(termination.get(), &QSocketNotifier::activated, &loop,
                             &QEventLoop::quit);
        }
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        readMessages();
        if (!m_messages.empty())
            return;
    }
    if (const int signal = RecordedTermination())
        fail(QStringLiteral("%1 was stopped: the run was interrupted (%2)")
                 .arg(programName(),
                      signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
    if (m_closed || m_process->state() == QProcess::NotRunning) {
        m_process->waitForFinished(2000);
        m_output += m_process->readAllStandardOutput();
        const QString said = QString::fromLocal8Bit(m_output).trimmed().right(500);
        QString what =
            m_process->state() != QProcess::NotRunning
                ? QStringLiteral("%1 closed its pipe and stopped answering").arg(programName())
            : m_process->exitStatus() == QProcess::CrashExit
                ? QStringLiteral("%1 crashed").arg(programName())
                : QStringLiteral("%1 ended unexpectedly (exit code %2)")
                      .arg(programName())
                      .arg(m_process->exitCode());
        if (m_process->error() == QProcess::FailedToStart)
            what = QStringLiteral("Cannot start %1: %2")
                       .arg(QDir::toNativeSeparators(m_executable), m_process->errorString());
        fail(said.isEmpty() ? what : what + QStringLiteral(": ") + said);
    }
    if (MonotonicMs() >= m_deadline)
        fail(QStringLiteral("%1 did not finish the PDF within %2 seconds and was stopped")
                 .arg(programName())
                 .arg(m_limitMs / 1000));
}

void ChromiumPdfConverter::handleEvent(const QJsonObject& message) {
    const QString method = message.value(QStringLiteral("method")).toString();
    const QString session = message.value(QStringLiteral("sessionId")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("Fetch.requestPaused")) {
        // Every request stops here: the page and the allowed files of the document being
        // converted go on, the rest fails.
        const QString requestId = params.value(QStringLiteral("requestId")).toString();
        QUrl url(params.value(QStringLiteral("request"))
                     .toObject()
                     .value(QStringLiteral("url"))
                     .toString());
        url.setFragment(QString());
        const bool allowed = !session.isEmpty() && session == m_sessionId && url.isLocalFile() &&
                             m_allowedUrls.contains(url.toLocalFile());
        // The answers to these are not waited for.
        send(allowed ? QStringLiteral("Fetch.continueRequest")
                     : QStringLiteral("Fetch.failRequest"),
             allowed ? QJsonObject{{QStringLiteral("requestId"), requestId}}
                     : QJsonObject{{QStringLiteral("requestId"), requestId},
                                   {QStringLiteral("errorReason"), QStringLiteral("AccessDenied")}},
             session, ++m_lastId);
    } else if (method == QLatin1String("Page.loadEventFired") && session == m_sessionId) {
        m_loaded = true;
    }
}

void ChromiumPdfConverter::handleOther(const QJsonObject& message) {
    if (message.contains(QStringLiteral("method")))
        handleEvent(message);
    else if (m_spareStage != SpareStage::None && m_spareStage != SpareStage::Ready &&
             m_spareStage != SpareStage::Failed &&
             message.value(QStringLiteral("id")).toInt() == m_spareCall)
        advanceSparePage(message);
    // Anything else answers a command nobody waits for (a request let through).
}

void ChromiumPdfConverter::startSparePage() {
    if (m_spareStage != SpareStage::None || m_toBrowser < 0)
        return;
    m_spareStage = SpareStage::Context;
    m_spareCall = ++m_lastId;
    send(QStringLiteral("Target.createBrowserContext"), {}, {}, m_spareCall);
}

void ChromiumPdfConverter::advanceSparePage(const QJsonObject& answer) {
    const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
    if (!error.isEmpty()) {
        m_spareError = QStringLiteral("%1 could not prepare a page: %2")
                           .arg(programName(), error.value(QStringLiteral("message")).toString());
        m_spareStage = SpareStage::Failed;
        return;
    }
    const QJsonObject result = answer.value(QStringLiteral("result")).toObject();
    const auto next = [this](SpareStage stage, const QString& method, const QJsonObject& params,
                             const QString& session) {
        m_spareStage = stage;
        m_spareCall = ++m_lastId;
        send(method, params, session, m_spareCall);
    };
    switch (m_spareStage) {
    case SpareStage::Context:
        m_spareContext = result.value(QStringLiteral("browserContextId")).toString();
        next(SpareStage::Target, QStringLiteral("Target.createTarget"),
             {{QStringLiteral("url"), QStringLiteral("about:blank")},
              {QStringLiteral("browserContextId"), m_spareContext}},
             {});
        break;
    case SpareStage::Target:
        m_spareTarget = result.value(QStringLiteral("targetId")).toString();
        next(SpareStage::Session, QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), m_spareTarget}, {QStringLiteral("flatten"), true}}, {});
        break;
    case SpareStage::Session:
        m_spareSession = result.value(QStringLiteral("sessionId")).toString();
        next(SpareStage::Requests, QStringLiteral("Fetch.enable"),
             {{QStringLiteral("patterns"),
               QJsonArray{QJsonObject{{QStringLiteral("urlPattern"), QStringLiteral("*")}}}}},
             m_spareSession);
        break;
    case SpareStage::Requests:
        next(SpareStage::Scripts, QStringLiteral("Emulation.setScriptExecutionDisabled"),
             {{QStringLiteral("value"), true}}, m_spareSession);
        break;
    case SpareStage::Scripts:
        next(SpareStage::Events, QStringLiteral("Page.enable"), {}, m_spareSession);
        break;
    case SpareStage::Events:
        m_spareStage = SpareStage::Ready;
        break;
    default:
        break;
    }
}

void ChromiumPdfConverter::takeSparePage() {
    startSparePage();
    while (m_spareStage != SpareStage::Ready && m_spareStage != SpareStage::Failed) {
        while (!m_messages.empty() && m_spareStage != SpareStage::Ready &&
               m_spareStage != SpareStage::Failed) {
            const QJsonObject message = m_messages.front();
            m_messages.pop_front();
            handleOther(message);
        }
        if (m_spareStage != SpareStage::Ready && m_spareStage != SpareStage::Failed)
            waitForMessages();
    }
    if (m_spareStage == SpareStage::Failed)
        fail(m_spareError);
    m_context = m_spareContext;
    m_target = m_spareTarget;
    m_sessionId = m_spareSession;
    m_spareStage = SpareStage::None;
}

QJsonObject ChromiumPdfConverter::call(const QString& method, const QJsonObject& params,
                                       const QString& sessionId) {
    const int id = ++m_lastId;
    send(method, params, sessionId, id);
    for (;;) {
        while (!m_messages.empty()) {
            const QJsonObject message = m_messages.front();
            m_messages.pop_front();
            if (message.contains(QStringLiteral("method")) ||
                message.value(QStringLiteral("id")).toInt() != id) {
                handleOther(message);
                continue;
            }
            const QJsonObject error = message.value(QStringLiteral("error")).toObject();
            if (!error.isEmpty())
                fail(QStringLiteral("%1 refused %2: %3")
                         .arg(programName(), method,
                              error.value(QStringLiteral("message")).toString()));
            return message.value(QStringLiteral("result")).toObject();
        }
        waitForMessages();
    }
}

void ChromiumPdfConverter::printDocument(const QString& htmlPath, const QString& outputPath) {
    takeSparePage();
    m_loaded = false;
    const QJsonObject navigated =
        call(QStringLiteral("Page.navigate"),
             {{QStringLiteral("url"), QUrl::fromLocalFile(htmlPath).toString(QUrl::FullyEncoded)}},
             m_sessionId);
    if (const QString error = navigated.value(QStringLiteral("errorText")).toString();
        !error.isEmpty())
        fail(QStringLiteral("%1 cannot load %2: %3")
                 .arg(programName(), QDir::toNativeSeparators(htmlPath), error));
    while (!m_loaded) {
        while (!m_messages.empty() && !m_loaded) {
            const QJsonObject message = m_messages.front();
            m_messages.pop_front();
            handleOther(message);
        }
        if (!m_loaded)
            waitForMessages();
    }

    const PageFooter& footer = pageFooter();
    const double margin = kPdfMarginMillimetres / kMillimetresPerInch;
    QJsonObject print{{QStringLiteral("paperWidth"), kA4WidthMm / kMillimetresPerInch},
                      {QStringLiteral("paperHeight"), kA4HeightMm / kMillimetresPerInch},
                      {QStringLiteral("marginTop"), margin},
                      {QStringLiteral("marginBottom"), margin},
                      {QStringLiteral("marginLeft"), margin},
                      {QStringLiteral("marginRight"), margin},
                      {QStringLiteral("printBackground"), true},
                      {QStringLiteral("generateTaggedPDF"), true},
                      {QStringLiteral("generateDocumentOutline"), true},
                      {QStringLiteral("displayHeaderFooter"), !footer.isEmpty()}};
    if (!footer.isEmpty()) {
        print.insert(QStringLiteral("headerTemplate"), QStringLiteral("<span></span>"));
        print.insert(QStringLiteral("footerTemplate"), footerTemplate(footer));
    }
    const QByteArray pdf =
        QByteArray::fromBase64(call(QStringLiteral("Page.printToPDF"), print, m_sessionId)
                                   .value(QStringLiteral("data"))
                                   .toString()
                                   .toLatin1());
    // Written here, so that the file's errors are the program's.
    WriteFileAtomically(outputPath, pdf);

    // The document's context goes with its tab, caches and all; the answers are not
    // waited for. The next document's page is made ready meanwhile.
    m_sessionId.clear();
    send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), m_target}}, {},
         ++m_lastId);
    send(QStringLiteral("Target.disposeBrowserContext"),
         {{QStringLiteral("browserContextId"), m_context}}, {}, ++m_lastId);
    startSparePage();
}

void ChromiumPdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    if (m_busy)
        throw Error(QStringLiteral("A PDF conversion is already running"));
    m_deadline = MonotonicMs() + m_limitMs;
    if (browserProcessId() == 0 || m_closed)
        startBrowser();
    m_busy = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { m_busy = false; });
    try {
        // The browser reads a copy of the page with the print rules added, in a folder of
        // this conversion alone; it and the allowed files are all it may load.
        QFile source(htmlPath);
        if (!source.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(htmlPath)));
        const PrivateWorkFolder work;
        if (!work.isValid())
            throw Error(
                QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
        const QString page = work.filePath(QStringLiteral("itinerary.htm"));
        WriteFileAtomically(page, WithPrintStyle(source.readAll()));
        m_allowedUrls = {page};
        for (const QString& file : allowedFiles())
            m_allowedUrls.insert(QFileInfo(file).absoluteFilePath());
        printDocument(page, outputPath);
    } catch (...) {
        // Whatever went wrong, the next document gets a browser in a known state.
        stopBrowser();
        throw;
    }
}

} // namespace trov
