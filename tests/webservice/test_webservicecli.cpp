// trov-cli end to end over the local stand-in of the web service: the demo bookings as
// from the folder, host errors and their exit status, time limits, and the password
// kept out of logs, settings and the process list.
#include "standin.h"

#include "base/inifile.h"
#include "hostaccess/hostconfig.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

using namespace trov;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the built program folder with a configuration folder of its own for the
// password key; no run touches the build's files or the user's.
class ProgramFolderWithConfig : public trovtest::ProgramFolderCopy {
public:
    ProgramFolderWithConfig() { EXPECT_TRUE(isValid()); }
    QString configFolder() const { return m_config.path(); }
    QString keyFile() const { return configFolder() + QStringLiteral("/Wayfolio/protection.key"); }

private:
    QTemporaryDir m_config;
};

struct CliResult : CliRun {
    qint64 ms = 0;
};

// Runs trov-cli with the host variables of the test only. while runs once the program
// has started and is still running.
CliResult TrovCli(const QStringList& args, const ProgramFolderWithConfig& program,
                  const QList<std::pair<QString, QString>>& environment = {},
                  const QByteArray& input = {},
                  const std::function<void(qint64 pid)>& whileRunning = {}) {
    QList<std::pair<QString, QString>> variables{
        {QStringLiteral("XDG_CONFIG_HOME"), program.configFolder()}};
    variables += environment;
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QProcess> process = StartTrovCli(args, TrovCliEnvironment(variables));
    CliResult result{FinishTrovCli(*process, input, whileRunning)};
    result.ms = timer.elapsed();
    return result;
}

QList<std::pair<QString, QString>> Account(const QString& password = kStandInPassword) {
    return {{QStringLiteral("TROV_HOST_PROFILE"), QStringLiteral("DEMOPROFILE")},
            {QStringLiteral("TROV_HOST_USER"), QStringLiteral("DEMO")},
            {QStringLiteral("TROV_HOST_PASSWORD"), password}};
}

QStringList ImportArgs(const ProgramFolderWithConfig& program, const QString& locator) {
    QStringList args{QStringLiteral("import"), QStringLiteral("--folder"), program.path(),
                     QStringLiteral("--now"), QStringLiteral("2027-01-15T10:00:00")};
    if (!locator.isEmpty())
        args << QStringLiteral("--pnr") << locator;
    return args;
}

// The log's lines without the session lines and blank lines (a reply file's final line
// break shows as a blank line from the folder only).
QList<QByteArray> Exchanges(const QByteArray& log) {
    QList<QByteArray> lines;
    for (const QByteArray& line : log.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith("Host session "))
            lines.append(line);
    return lines;
}

} // namespace

// Every demo booking, and the booking open at the start, gives the same JSON, the same
// warnings and the same log over the web service as from the folder; each import takes
// one session on one connection.
TEST(TrovCliWebService, EveryDemoBookingImportsAsFromTheFolder) {
    const ProgramFolderWithConfig program;
    StandIn standIn;
    int imports = 0;
    for (const char* locator : {"", "K7TQ2M", "G4RPX9", "N8WD3L", "B2HJ5V"}) {
        const QStringList args = ImportArgs(program, QLatin1String(locator));
        const QString folderLog = program.filePath(QStringLiteral("folder.log"));
        const QString webLog = program.filePath(QStringLiteral("web.log"));
        const CliResult folder = TrovCli(args + QStringList{QStringLiteral("--host"), kDemoHost,
                                                            QStringLiteral("--log"), folderLog},
                                         program);
        const CliResult web =
            TrovCli(args + QStringList{QStringLiteral("--host-url"), standIn.url(),
                                       QStringLiteral("--log"), webLog},
                    program, Account());
        ++imports;
        ASSERT_EQ(folder.exitCode, 0) << locator << folder.err.toStdString();
        EXPECT_EQ(web.exitCode, 0) << locator << web.err.toStdString();
        EXPECT_GT(folder.out.size(), 5000) << locator;
        EXPECT_EQ(web.out, folder.out) << locator;
        EXPECT_EQ(web.err, folder.err) << locator;
        const QByteArray log = ReadAll(webLog);
        EXPECT_EQ(Exchanges(log), Exchanges(ReadAll(folderLog))) << locator;
        const QByteArray begun =
            "\nHost session begun: profile DEMOPROFILE at " + standIn.url().toUtf8() + '\n';
        EXPECT_TRUE(log.contains(begun)) << locator;
        EXPECT_TRUE(log.endsWith("\nHost session ended\n")) << locator;
        const QJsonObject stats = standIn.stats();
        EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(), imports) << locator;
        EXPECT_EQ(stats[QStringLiteral("sessionsEnded")].toInt(), imports) << locator;
        EXPECT_EQ(stats[QStringLiteral("soapConnections")].toInt(), imports) << locator;
    }
    const QJsonObject stats = standIn.stats();
    EXPECT_GT(stats[QStringLiteral("gzipReplies")].toInt(), 0);
    EXPECT_GT(stats[QStringLiteral("rowScreens")].toInt(), 0);
    EXPECT_EQ(stats[QStringLiteral("concurrentCalls")].toInt(), 0);
}

// The trip check and the calendar take the host the same way as the import.
TEST(TrovCliWebService, CheckAndCalendarReadTheBookingOverTheWebService) {
    const ProgramFolderWithConfig program;
    StandIn standIn;
    for (const QString& command : {QStringLiteral("check"), QStringLiteral("ics")}) {
        QStringList args = ImportArgs(program, QStringLiteral("K7TQ2M"));
        args[0] = command;
        if (command == QStringLiteral("ics"))
            args << QStringLiteral("--out") << QStringLiteral("-");
        const CliResult folder =
            TrovCli(args + QStringList{QStringLiteral("--host"), kDemoHost}, program);
        const CliResult web = TrovCli(
            args + QStringList{QStringLiteral("--host-url"), standIn.url()}, program, Account());
        EXPECT_EQ(web.exitCode, folder.exitCode) << command.toStdString();
        EXPECT_TRUE(folder.out.contains("K7TQ2M"))
            << command.toStdString() << folder.err.toStdString();
        EXPECT_EQ(web.out, folder.out) << command.toStdString() << web.err.toStdString();
    }
}

// Tokens that expire every few calls do not change the import of a booking that is not
// the one open at the start: each new session opens the booking again, and one that ends
// while a display is paged (the history display, which holds the agency code) shows it
// again and pages on from where it was. The output, the warnings and the exchanges in the
// log equal those of the folder.
TEST(TrovCliWebService, TokensExpiringDuringTheImportChangeNothing) {
    const ProgramFolderWithConfig program;
    const QStringList args = ImportArgs(program, QStringLiteral("G4RPX9"));
    const QString folderLog = program.filePath(QStringLiteral("folder.log"));
    const CliResult folder = TrovCli(
        args + QStringList{QStringLiteral("--host"), kDemoHost, QStringLiteral("--log"), folderLog},
        program);
    ASSERT_EQ(folder.exitCode, 0) << folder.err.toStdString();
    ASSERT_TRUE(folder.out.contains("\"@ASOC=HLC\"")) << folder.out.left(2000).toStdString();
    int pagedAgain = 0;
    for (int calls = 4; calls <= 12; ++calls) {
        StandIn standIn({QStringLiteral("--token-calls"), QString::number(calls)});
        const QString webLog = program.filePath(QStringLiteral("web.log"));
        const CliResult web =
            TrovCli(args + QStringList{QStringLiteral("--host-url"), standIn.url(),
                                       QStringLiteral("--log"), webLog},
                    program, Account());
        ASSERT_EQ(web.exitCode, 0) << calls << web.err.toStdString();
        EXPECT_EQ(web.out, folder.out) << calls;
        EXPECT_EQ(web.err, folder.err) << calls;
        const QByteArray log = ReadAll(webLog);
        EXPECT_EQ(Exchanges(log).join('\n').toStdString(),
                  Exchanges(ReadAll(folderLog)).join('\n').toStdString())
            << calls;
        pagedAgain += int(log.count("Host session renewed: *HTD shown again and paged to screen"));
        const QJsonObject stats = standIn.stats();
        EXPECT_GE(stats[QStringLiteral("expiredTokens")].toInt(), 2) << calls;
        EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(),
                  stats[QStringLiteral("expiredTokens")].toInt() + 1)
            << calls;
    }
    EXPECT_GT(pagedAgain, 0) << "no session ended while the history display was paged";
}

// A host error that stops the command ends trov-cli with status 1 and the host's text on
// standard error, from the folder as over the web service; an error the import absorbs
// (a hotel description of N8WD3L) keeps status 0.
TEST(TrovCliWebService, HostErrorsThatStopTheCommandFailIt) {
    const ProgramFolderWithConfig program;
    QTemporaryDir hostCopy;
    for (QDirIterator it(kDemoHost, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString source = it.next();
        const QString target = hostCopy.filePath(QDir(kDemoHost).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(source, target));
    }
    QFile rules(hostCopy.filePath(QStringLiteral("host.json")));
    QJsonObject json = QJsonDocument::fromJson(ReadAll(rules.fileName())).object();
    QJsonArray structured = json[QStringLiteral("structured")].toArray();
    structured.prepend(
        QJsonObject{{QStringLiteral("when"), QJsonArray{QStringLiteral("<TicketInfoDisplay_3>"),
                                                        QStringLiteral("<RecLoc>B2HJ5V</RecLoc>")}},
                    {QStringLiteral("error"), QStringLiteral("SYSTEM ERROR 0042")}});
    json[QStringLiteral("structured")] = structured;
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rules.write(QJsonDocument(json).toJson());
    rules.close();

    StandIn standIn({}, hostCopy.path());
    const QStringList urlArgs{QStringLiteral("--host-url"), standIn.url()};
    const QStringList folderArgs{QStringLiteral("--host"), hostCopy.path()};
    for (const QStringList& hostArgs : {folderArgs, urlArgs}) {
        const CliResult stopped =
            TrovCli(ImportArgs(program, QStringLiteral("B2HJ5V")) + hostArgs, program, Account());
        EXPECT_EQ(stopped.exitCode, 1) << stopped.err.toStdString();
        EXPECT_EQ(stopped.out, QByteArray());
        EXPECT_TRUE(stopped.err.contains("trov-cli: no booking was read: SYSTEM ERROR 0042\n"))
            << stopped.err.toStdString();

        const CliResult absorbed =
            TrovCli(ImportArgs(program, QStringLiteral("N8WD3L")) + hostArgs, program, Account());
        EXPECT_EQ(absorbed.exitCode, 0) << absorbed.err.toStdString();
        EXPECT_TRUE(absorbed.err.contains("failed: HOTEL DESCRIPTION NOT AVAILABLE - HNL8812"));
    }
    // A fault of the service itself, in the middle of a session.
    standIn.control(QStringLiteral("/control/fault?method=SubmitXmlOnSession&contains=K7TQ2M&"
                                   "text=UNABLE%20TO%20PROCESS%20-%20SYSTEM%20BUSY"));
    const CliResult busy =
        TrovCli(ImportArgs(program, QStringLiteral("K7TQ2M")) + urlArgs, program, Account());
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.out, QByteArray());
    EXPECT_TRUE(busy.err.contains("no booking was read: UNABLE TO PROCESS - SYSTEM BUSY"))
        << busy.err.toStdString();
    // A terminal entry and a query the host refuses.
    standIn.control(QStringLiteral("/control/fault?method=SubmitTerminalTransaction&"
                                   "text=RESTRICTED%20ENTRY"));
    CliResult entry = TrovCli(
        QStringList{QStringLiteral("entry"), QStringLiteral("*HTD")} + urlArgs, program, Account());
    EXPECT_EQ(entry.exitCode, 1);
    EXPECT_EQ(entry.err, QByteArray("trov-cli: RESTRICTED ENTRY\n"));
    const CliResult query =
        TrovCli(QStringList{QStringLiteral("query"), QStringLiteral("-")} + urlArgs, program,
                Account(), "<Unknown_1_0/>");
    EXPECT_EQ(query.exitCode, 1);
    EXPECT_EQ(query.err, QByteArray("trov-cli: no reply for request\n"));
    // What succeeds prints as from the folder.
    entry = TrovCli(QStringList{QStringLiteral("entry"), QStringLiteral("*HTD")} + urlArgs, program,
                    Account());
    EXPECT_EQ(entry.exitCode, 0);
    EXPECT_EQ(entry.out, TrovCli({QStringLiteral("entry"), QStringLiteral("*HTD"),
                                  QStringLiteral("--host"), kDemoHost},
                                 program)
                             .out);
}

TEST(TrovCliWebService, WrongPasswordSilentHostAndBadSettingsFail) {
    const ProgramFolderWithConfig program;
    StandIn standIn;
    const CliResult refused =
        TrovCli(ImportArgs(program, {}) + QStringList{QStringLiteral("--host-url"), standIn.url()},
                program, Account(QStringLiteral("Wr0ng-Pa55")));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("no booking was read: The host refused the user name or "
                                     "password (HTTP 401"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains("Wr0ng-Pa55"));

    // The time limit comes from the settings file.
    IniFile settings(program.filePath(QStringLiteral("Trov.ini")));
    settings.writeString(QStringLiteral("Host"), QStringLiteral("TimeoutSeconds"),
                         QStringLiteral("1"));
    settings.save();
    StandIn silent({QStringLiteral("--silent")});
    const CliResult timedOut =
        TrovCli(ImportArgs(program, {}) + QStringList{QStringLiteral("--host-url"), silent.url()},
                program, Account());
    EXPECT_EQ(timedOut.exitCode, 1);
    EXPECT_TRUE(timedOut.err.contains("The host call BeginSession got no answer within 1 seconds"))
        << timedOut.err.toStdString();
    EXPECT_LT(timedOut.ms, 15000);

    struct Case {
        QStringList args;
        QList<std::pair<QString, QString>> environment;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("--host"), kDemoHost, QStringLiteral("--host-url"), standIn.url()},
         Account(),
         "Give either --host DIR or --host-url URL, not both"},
        {{QStringLiteral("--host-url"), QStringLiteral("http://xmlselect.example/XMLSelect")},
         Account(),
         "uses http://, which would send the password in clear text"},
        {{QStringLiteral("--host-url"), standIn.url()},
         {{QStringLiteral("TROV_HOST_USER"), QStringLiteral("DEMO")}},
         "needs a host access profile: set TROV_HOST_PROFILE"},
        {{}, {}, "No host is configured"},
    };
    for (const Case& c : cases) {
        const CliResult run = TrovCli(ImportArgs(program, {}) + c.args, program, c.environment);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

// The host chosen in the settings with its password stored there: the password is found
// neither in the settings file, nor in the log (a sign-on entry's password masked as
// from the folder), nor on the running program's command line or environment.
TEST(TrovCliWebService, ThePasswordStaysOutOfLogSettingsAndProcessList) {
    const ProgramFolderWithConfig program;
    StandIn standIn;
    HostSettings host;
    host.kind = QStringLiteral("webservice");
    host.url = standIn.url();
    host.profile = QStringLiteral("DEMOPROFILE");
    host.user = QStringLiteral("DEMO");
    host.password = kStandInPassword;
    Settings settings(IniFile(program.filePath(QStringLiteral("Trov.ini"))));
    host.write(settings, ProtectedValue(program.keyFile()));
    EXPECT_FALSE(
        ReadAll(program.filePath(QStringLiteral("Trov.ini"))).contains(kStandInPassword.toUtf8()));

    const QString log = program.filePath(QStringLiteral("import.log"));
    QByteArray commandLine;
    QByteArray environment;
    standIn.control(QStringLiteral("/control/stall?method=BeginSession&ms=1500"));
    const CliResult run =
        TrovCli(ImportArgs(program, {}) + QStringList{QStringLiteral("--log"), log}, program, {},
                {}, [&](qint64 pid) {
                    QThread::msleep(500);
                    commandLine = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
                    environment = ReadAll(QStringLiteral("/proc/%1/environ").arg(pid));
                });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(commandLine.contains("import")) << "the process list was not read";
    EXPECT_FALSE(commandLine.contains(kStandInPassword.toUtf8()));
    EXPECT_FALSE(environment.contains(kStandInPassword.toUtf8()));
    const QByteArray logText = ReadAll(log);
    EXPECT_TRUE(logText.contains("Host session begun: profile DEMOPROFILE"));
    EXPECT_FALSE(logText.contains(kStandInPassword.toUtf8()));

    const QString entryLog = program.filePath(QStringLiteral("entry.log"));
    const CliResult entry =
        TrovCli({QStringLiteral("entry"), QStringLiteral("-"), QStringLiteral("--host-url"),
                 standIn.url(), QStringLiteral("--log"), entryLog},
                program, Account(), "PASSWORD? S3CRET7\n");
    EXPECT_EQ(entry.exitCode, 0) << entry.err.toStdString();
    const QByteArray entryText = ReadAll(entryLog);
    EXPECT_TRUE(entryText.contains(">PASSWORD? ********")) << entryText.toStdString();
    EXPECT_FALSE(entryText.contains("S3CRET7"));
    EXPECT_FALSE(entryText.contains(kStandInPassword.toUtf8()));
}

// TROV_HOST_PASSWORD is gone from trov-cli's environment as /proc shows it (and a core
// file would hold it) once the password is read.
TEST(TrovCliWebService, TheEnvironmentPasswordIsTakenOutOfTheEnvironment) {
    const ProgramFolderWithConfig program;
    StandIn standIn;
    standIn.control(QStringLiteral("/control/stall?method=BeginSession&ms=2000"));
    QByteArray environment;
    const CliResult run =
        TrovCli(ImportArgs(program, {}) + QStringList{QStringLiteral("--host-url"), standIn.url()},
                program, Account(), {}, [&](qint64 pid) {
                    // The password has been read once the session is being begun.
                    QElapsedTimer waited;
                    waited.start();
                    while (standIn.calls("BeginSession") == 0 && waited.elapsed() < 20000)
                        QThread::msleep(20);
                    environment = ReadAll(QStringLiteral("/proc/%1/environ").arg(pid));
                });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only a privileged reader sees the environment of a process that is not dumpable.
    if (!environment.isEmpty()) {
        EXPECT_TRUE(environment.contains("TROV_HOST_USER=DEMO"));
    }
    EXPECT_FALSE(environment.contains(kStandInPassword.toUtf8()));
    EXPECT_FALSE(environment.contains("TROV_HOST_PASSWORD"));
}
