#include "host_commands.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "cli_commands.h"
#include "hostaccess/hostconfig.h"
#include "hostaccess/hostsession.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <cstdio>
#include <functional>

namespace trov::cli {
namespace {

struct HostArguments {
    QString subject; // the entry text or the request file
    QString host;
    QString hostUrl;
    QString logFile;
};

// Reads "SUBJECT [--host DIR | --host-url URL] [--log FILE]". Throws trov::Error on a
// usage fault.
HostArguments ParseHostArguments(const QStringList& args, const QString& command,
                                 const QString& subjectName) {
    HostArguments parsed;
    bool haveSubject = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QHash<QString, QString*> options = {{QStringLiteral("--host"), &parsed.host},
                                                  {QStringLiteral("--host-url"), &parsed.hostUrl},
                                                  {QStringLiteral("--log"), &parsed.logFile}};
        if (QString* value = options.value(arg)) {
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("Option %1 needs a value").arg(arg));
            *value = args[++i];
        } else if (arg.startsWith(QStringLiteral("--"))) {
            throw Error(QStringLiteral("Unknown option %1 for %2").arg(Shown(arg), command));
        } else if (haveSubject) {
            throw Error(QStringLiteral("%1 takes one %2; unexpected argument %3")
                            .arg(command, subjectName, Shown(arg)));
        } else {
            parsed.subject = arg;
            haveSubject = true;
        }
    }
    if (!haveSubject)
        throw Error(QStringLiteral("%1 needs a %2").arg(command, subjectName));
    return parsed;
}

void WriteRaw(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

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
// need not stand on a command line.
QString TerminalEntry(const QString& subject) {
    if (subject != QStringLiteral("-"))
        return subject;
    QString entry = ReadSubject(subject, QStringLiteral("entry"));
    if (entry.endsWith(QLatin1Char('\n')))
        entry.chop(entry.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    if (entry.isEmpty())
        throw Error(QStringLiteral("The entry on standard input is empty"));
    if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r')))
        throw Error(QStringLiteral("The entry on standard input must be one line"));
    return entry;
}

// Connects to the configured host, runs one exchange on a fresh session and prints its
// result.
int RunExchange(const HostArguments& arguments,
                const std::function<QString(HostSession&)>& exchange) {
    const HostChoice choice = HostConfig::choose(
        arguments.host, arguments.hostUrl,
        OpenSettingsFile(ExecutableFolder(), QStringLiteral("Trov")), ProtectedValue());
    if (choice.kind == HostKind::None)
        throw Error(QStringLiteral("No host is configured: give --host DIR or --host-url URL, "
                                   "set %1, or choose one in section [Host] of Trov.ini")
                        .arg(QString::fromLatin1(HostConfig::kEnvironmentVariable)));
    RecordingPrompter prompter;
    HostSession session(prompter);
    if (!HostConfig::createChannels(session, choice)) {
        const QStringList log = session.log().lines();
        throw Error(QStringLiteral("The host %1 cannot be used: %2")
                        .arg(choice.where(), log.isEmpty() ? QString() : log.constLast()));
    }
    WriteRaw(stdout, exchange(session));
    // Ending a web-service session writes its line into the log before the log is saved.
    session.ReleaseChannels();
    for (const auto& m : prompter.messages())
        WriteRaw(stderr, RecordingPrompter::kindName(m.kind) + QStringLiteral(": ") + m.text +
                             QLatin1Char('\n'));
    // The host's error (a file it cannot read, a request it does not answer) fails the
    // command; the log still records the exchange.
    int status = Ok;
    if (!session.lastError().isEmpty()) {
        WriteRaw(stderr, QStringLiteral("trov-cli: ") + session.lastError() + QLatin1Char('\n'));
        status = Failed;
    }
    if (!arguments.logFile.isEmpty()) {
        try {
            session.log().saveTo(arguments.logFile);
        } catch (const Error& e) {
            WriteRaw(stderr, QStringLiteral("trov-cli: ") + e.message() + QLatin1Char('\n'));
            return Failed;
        }
    }
    return status;
}

int Guarded(const std::function<int()>& command) {
    try {
        return command();
    } catch (const Error& e) {
        WriteRaw(stderr, QStringLiteral("trov-cli: ") + e.message() + QLatin1Char('\n'));
        return CannotRun;
    }
}

} // namespace

int RunEntryCommand(const QStringList& args) {
    return Guarded([&] {
        const HostArguments a =
            ParseHostArguments(args, QStringLiteral("entry"), QStringLiteral("terminal entry"));
        const QString entry = TerminalEntry(a.subject);
        return RunExchange(a, [&](HostSession& s) { return s.SendTerminalEntry(entry); });
    });
}

int RunQueryCommand(const QStringList& args) {
    return Guarded([&] {
        const HostArguments a =
            ParseHostArguments(args, QStringLiteral("query"), QStringLiteral("request file"));
        const QString request = ReadSubject(a.subject, QStringLiteral("request"));
        return RunExchange(a, [&](HostSession& s) { return s.SendStructuredQuery(request); });
    });
}

} // namespace trov::cli
