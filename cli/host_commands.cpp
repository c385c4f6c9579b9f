#include "host_commands.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "cli_commands.h"
#include "hostaccess/hostsession.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <functional>
#include <memory>

namespace trov::cli {
namespace {

// The text of a file, or of standard input for "-"; what names the subject in messages.
QString ReadSubject(const QString& source, const QString& what) {
    const bool fromStdin = source == QStringLiteral("-");
    const QString name =
        fromStdin ? QStringLiteral("standard input") : QDir::toNativeSeparators(source);
    QFile file(fromStdin ? QString() : source);
    const bool opened =
        fromStdin ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened)
        throw Error(
            QStringLiteral("Cannot read the %1 from %2: %3").arg(what, name, file.errorString()));
    const QByteArray data = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        throw Error(QStringLiteral("The %1 read from %2 is not valid UTF-8").arg(what, name));
    return text;
}

// The entry of the arguments; "-" reads one line from standard input, so that a password
// need not stand on a command line. Either way it is one line: a line break would reach
// the host as part of one entry.
QString TerminalEntry(const QString& subject) {
    const bool fromStdin = subject == QStringLiteral("-");
    QString entry = fromStdin ? ReadSubject(subject, QStringLiteral("entry")) : subject;
    const QString source =
        fromStdin ? QStringLiteral("on standard input") : QStringLiteral("given");
    if (fromStdin && entry.endsWith(QLatin1Char('\n')))
        entry.chop(entry.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    if (entry.isEmpty())
        throw Error(QStringLiteral("The entry %1 is empty").arg(source));
    if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r')))
        throw Error(QStringLiteral("The entry %1 must be one line").arg(source));
    return entry;
}

// Connects to the configured host, runs one exchange on a fresh session and prints its
// result.
int RunExchange(const Invocation& arguments, const std::function<QString(HostSession&)>& exchange) {
    // A log that cannot be written is known before the exchange, not after it.
    std::unique_ptr<OutputFile> log;
    if (const QString logFile = arguments.value(QStringLiteral("log")); !logFile.isEmpty()) {
        try {
            log = std::make_unique<OutputFile>(logFile);
        } catch (const Error& e) {
            throw Error(QStringLiteral("--log: ") + e.message());
        }
    }
    const HostChoice choice = ChooseHost(arguments, Settings(ExecutableFolder()));
    HostSession session;
    ConnectHost(session, choice);
    WriteStandardOutput(exchange(session).toUtf8());
    // Ending a web-service session writes its line into the log before the log is saved.
    session.ReleaseChannels();
    if (session.signInRequired())
        WriteStandardError(QStringLiteral("error: ") + HostSession::kSignInMessage +
                           QLatin1Char('\n'));
    // The host's error (a file it cannot read, a request it does not answer) fails the
    // command; the log still records the exchange.
    int status = Ok;
    if (!session.lastError().isEmpty()) {
        ReportError(session.lastError());
        status = Failed;
    }
    if (log) {
        try {
            log->write(session.log().text().toUtf8());
            log->commit();
        } catch (const Error& e) {
            ReportError(QStringLiteral("--log: ") + e.message());
            return Failed;
        }
    }
    return status;
}

QList<QCommandLineOption> ExchangeOptions() {
    return HostOptions() << LogOption();
}

} // namespace

QList<Command> HostCommands() {
    const QString hostHelp = QStringLiteral("\n\n") + HostChoiceHelp();
    return {
        {.name = QStringLiteral("entry"),
         .subject = QStringLiteral("TEXT|-"),
         .subjectName = QStringLiteral("a terminal entry"),
         .subjectHelp = QStringLiteral("The terminal entry; - reads one line of standard input, "
                                       "so that a password need not stand on a command line."),
         .description =
             QStringLiteral("Sends one terminal entry to the host and prints the response\n"
                            "lines, each ended by CR LF.") +
             hostHelp,
         .options = ExchangeOptions(),
         .run =
             [](const Invocation& a) {
                 const QString entry = TerminalEntry(a.subject());
                 return RunExchange(a, [&](HostSession& s) { return s.SendTerminalEntry(entry); });
             }},
        {.name = QStringLiteral("query"),
         .subject = QStringLiteral("FILE|-"),
         .subjectName = QStringLiteral("a request file"),
         .subjectHelp = QStringLiteral("The XML Select request; - reads it from standard input."),
         .description =
             QStringLiteral("Sends an XML Select request to the host and prints the reply.") +
             hostHelp,
         .options = ExchangeOptions(),
         .run =
             [](const Invocation& a) {
                 const QString request = ReadSubject(a.subject(), QStringLiteral("request"));
                 return RunExchange(a,
                                    [&](HostSession& s) { return s.SendStructuredQuery(request); });
             }},
    };
}

} // namespace trov::cli
