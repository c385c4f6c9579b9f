// Where trov-cli's files go when the run is interrupted or the target is no regular file:
// an interrupted PDF conversion leaves no itinerary and no converter behind, pipes and
// devices are written in place, a log that cannot be written stops the run before the
// work, and a logo that is no regular file is left out.
#include "deliveryfixture.h"

#include "tests/base/pipereader.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace deliverytest;
using trovtest::PipeReader;

namespace {

const QString kHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// Whether the process runs (a zombie left to a parent that does not reap counts as ended).
bool IsRunning(qint64 pid) {
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Waits up to limitMs for done().
template <typename Done> bool WaitFor(Done done, int limitMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

mode_t TypeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A program folder whose PDF converter, chosen in Trov.ini as the real ones are, is a
// stand-in for wkhtmltopdf: it notes its arguments, then either copies the HTML it is
// given into a small PDF, or (when the file "slow" is there) notes its process id and
// converts for a minute. trov-cli's temporary folders go to a folder of the test's own.
class CliTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && out.isValid() && temp.isValid());
        WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=wkhtmltopdf\r\n");
        writeStandIn(Q("wkhtmltopdf"));
    }
    // A converter program of that name in the program folder.
    void writeStandIn(const QString& name) const {
        WriteScript(program.filePath(name),
                    QByteArray(kLastTwoArguments) +
                        "here=$(dirname \"$0\")\n"
                        "printf '%s\\n' \"$@\" > \"$here/converter.args\"\n"
                        "if [ -e \"$here/slow\" ]; then echo $$ > \"$here/converter.pid\"; "
                        "exec sleep 60; fi\n"
                        "{ printf '%%PDF-1.4\\n'; cat \"$input\"; printf '\\n%%%%EOF\\n'; } "
                        "> \"$out\"\n");
    }
    // Uses the WebEngine converter's helper, here a stand-in beside a copy of trov-cli, as
    // trov-cli runs the helper found beside itself.
    void useHelperStandIn() {
        WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=webengine\r\n");
        writeStandIn(Q("trov-pdf"));
        cliProgram = program.filePath(Q("trov-cli"));
        if (!QFileInfo::exists(cliProgram)) {
            ASSERT_TRUE(QFile::copy(Q(TROV_PROGRAM_DIR "/trov-cli"), cliProgram));
            ASSERT_TRUE(QFile::setPermissions(cliProgram, QFile::permissions(cliProgram) |
                                                              QFileDevice::ExeOwner));
        }
    }
    std::unique_ptr<QProcess> start(const QStringList& args) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(cliProgram, args);
        return process;
    }
    QStringList compose(const QStringList& more) const {
        return QStringList{Q("compose"), Q("--folder"), program.path(), Q("--host"), kHost} + more;
    }
    QStringList ics(const QStringList& more) const {
        return QStringList{Q("ics"), Q("--folder"), program.path(), Q("--host"),
                           kHost,    Q("--pnr"),    Q("N8WD3L")} +
               more;
    }
    QProcessEnvironment environment() const {
        // The session's runtime folder lies elsewhere, as a desktop session's does, so
        // the temporary folder holds only what the conversion leaves.
        return TrovCliEnvironment(
            {{Q("TMPDIR"), temp.path()}, {Q("XDG_RUNTIME_DIR"), runtime.path()}});
    }
    CliRun run(const QStringList& args) const {
        return FinishTrovCli(*StartTrovCli(args, environment()));
    }
    QStringList temporaryEntries() const {
        return QDir(temp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Starts a slow conversion and returns the run once its converter runs, with the
    // converter's process id.
    std::unique_ptr<QProcess> startSlowConversion(qint64& converter) const {
        WriteFile(program.filePath(Q("slow")), "");
        QFile::remove(program.filePath(Q("converter.pid")));
        auto run = start(compose({Q("--out"), out.filePath(Q("x.pdf"))}));
        const QString pidFile = program.filePath(Q("converter.pid"));
        EXPECT_TRUE(WaitFor([&] { return !ReadFile(pidFile).trimmed().isEmpty(); }))
            << run->readAllStandardError().toStdString();
        converter = ReadFile(pidFile).trimmed().toLongLong();
        return run;
    }

    trovtest::ProgramFolderCopy program;
    QTemporaryDir out;
    QTemporaryDir temp;
    QTemporaryDir runtime;
    QString cliProgram = Q(TROV_PROGRAM_DIR "/trov-cli");
};

// The private folders hold the itinerary while the converter runs; SIGTERM or SIGINT
// stops the converter, removes them and ends the run by the signal.
TEST_F(CliTargetTest, InterruptedPdfLeavesNoItineraryAndNoConverter) {
    const bool helper = QFileInfo::exists(Q(TROV_PROGRAM_DIR "/trov-pdf"));
    const struct {
        int signal;
        const char* converter;
    } cases[] = {{SIGTERM, "wkhtmltopdf"},
                 {SIGINT, "wkhtmltopdf"},
                 {SIGTERM, "trov-pdf"},
                 {SIGTERM, "chromium"}};
    for (const auto& [signal, converterName] : cases) {
        const bool viaHelper = QByteArray(converterName) == "trov-pdf";
        if (viaHelper && !helper)
            continue; // built without windows: no PDF helper
        if (viaHelper) {
            ASSERT_NO_FATAL_FAILURE(useHelperStandIn());
        }
        if (QByteArray(converterName) == "chromium") {
            // The browser stand-in hangs before it answers on its pipe.
            WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=chromium\r\n");
            writeStandIn(Q("chromium"));
        }
        const std::string name =
            std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") + " to " + converterName;
        qint64 converter = 0;
        const auto cli = startSlowConversion(converter);
        ASSERT_TRUE(IsRunning(converter)) << name;
        const QStringList during = temporaryEntries();
        ASSERT_FALSE(during.isEmpty()) << name;
        for (const QString& entry : during)
            EXPECT_TRUE(entry.startsWith(Q("trov-cli-%1-").arg(cli->processId())))
                << entry.toStdString();

        ASSERT_EQ(::kill(pid_t(cli->processId()), signal), 0);
        ASSERT_TRUE(cli->waitForFinished(30000)) << name;
        EXPECT_EQ(cli->exitStatus(), QProcess::CrashExit) << name;
        EXPECT_EQ(cli->exitCode(), signal) << name;
        EXPECT_TRUE(cli->readAllStandardError().contains(
            signal == SIGTERM ? "interrupted (SIGTERM)" : "interrupted (SIGINT)"))
            << name;
        EXPECT_EQ(temporaryEntries(), QStringList()) << name;
        EXPECT_TRUE(WaitFor([&] { return !IsRunning(converter); }, 10000)) << name;
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << name;
    }
}

// A run killed outright cannot clean up: its converter still ends with it, and the next
// run removes the folders it left; folders of running processes stay.
TEST_F(CliTargetTest, KilledRunsConverterEndsAndTheNextRunRemovesItsFolders) {
    const QString running = Q("trov-cli-%1-Keep01").arg(::getpid());
    ASSERT_TRUE(QDir(temp.path()).mkpath(running));
    qint64 converter = 0;
    const auto cli = startSlowConversion(converter);
    const QString prefix = Q("trov-cli-%1-").arg(cli->processId());
    ASSERT_EQ(::kill(pid_t(cli->processId()), SIGKILL), 0);
    ASSERT_TRUE(cli->waitForFinished(30000));
    EXPECT_TRUE(WaitFor([&] { return !IsRunning(converter); }, 10000));
    const QStringList left = temporaryEntries().filter(prefix);
    ASSERT_FALSE(left.isEmpty());
    // The itinerary is in there, as the kill left it.
    bool itinerary = false;
    for (const QString& folder : left)
        itinerary = itinerary ||
                    QFileInfo::exists(QDir(temp.path()).filePath(folder) + Q("/itinerary.htm"));
    EXPECT_TRUE(itinerary);

    const CliRun next = run({Q("--version")});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(temporaryEntries(), QStringList{running});
}

// Pipes (always) and device nodes of the test's own (as root) stay what they are and get
// the output; a full device fails the command with the system's reason.
TEST_F(CliTargetTest, PipesAndDevicesAreWrittenInPlace) {
    const QString htm = out.filePath(Q("x.htm"));
    const struct {
        const char* name;
        bool fifo; // else a character device of major 1 with this minor
        unsigned minor;
        bool log;   // the node is the --log, else the --out
        bool isIcs; // ics, else compose
        int exitCode;
        const char* got; // in what the pipe read, or on standard error
    } cases[] = {
        {"out.htm", true, 0, false, false, 0, "K7TQ2M"},
        {"host.log", true, 0, true, false, 0, "TicketInfoDisplay"},
        {"trip.ics", true, 0, false, true, 0, "BEGIN:VCALENDAR"},
        {"null.htm", false, 3, false, false, 0, ""},
        {"full.htm", false, 7, false, false, 1, "No space left on device"},
        {"full.log", false, 7, true, false, 1, "No space left on device"},
        {"full.ics", false, 7, false, true, 1, "No space left on device"},
    };
    QStringList nodes;
    for (const auto& c : cases) {
        const std::string what = c.name;
        if (!c.fifo && ::geteuid() != 0) {
            std::cout << "skipped " << what << ": device nodes can only be made as root\n";
            continue;
        }
        const QString node = out.filePath(Q(c.name));
        const QByteArray native = QFile::encodeName(node);
        ASSERT_EQ(c.fifo ? ::mkfifo(native.constData(), 0600)
                         : ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, c.minor)),
                  0)
            << what;
        nodes.append(Q(c.name));
        std::unique_ptr<PipeReader> reader;
        if (c.fifo)
            reader = std::make_unique<PipeReader>(node);
        QStringList args = c.isIcs ? ics({Q("--out"), c.log ? htm : node})
                                   : compose({Q("--out"), c.log ? htm : node});
        if (c.log)
            args << Q("--log") << node;
        const CliRun result = run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << what << ": " << result.err.toStdString();
        const QByteArray got = reader ? reader->finish() : result.err;
        EXPECT_TRUE(got.contains(c.got)) << what << ": " << got.left(300).toStdString();
        if (!c.fifo && c.exitCode != 0) {
            EXPECT_TRUE(result.err.contains(native)) << what;
        }
        EXPECT_EQ(TypeOf(node), c.fifo ? mode_t(S_IFIFO) : mode_t(S_IFCHR)) << what;
        QFile::remove(htm);
    }
    // The run's own standard streams through their links: here the test's pipes.
    const CliRun toStdout = run(ics({Q("--out"), Q("/dev/stdout")}));
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    EXPECT_TRUE(toStdout.out.startsWith("BEGIN:VCALENDAR")) << toStdout.out.left(80).toStdString();
    const CliRun toStderr = run(compose({Q("--out"), htm, Q("--log"), Q("/dev/stderr")}));
    EXPECT_EQ(toStderr.exitCode, 0) << toStderr.err.toStdString();
    EXPECT_TRUE(toStderr.err.contains("TicketInfoDisplay")) << toStderr.err.toStdString();
    nodes.append(Q("x.htm"));

    // Nothing but the nodes was made beside them.
    nodes.sort();
    EXPECT_EQ(QDir(out.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name),
              nodes);
}

// A log that cannot be written ends the run before the work (status 2, naming it): no
// itinerary is written, no entry is sent.
TEST_F(CliTargetTest, LogThatCannotBeWrittenStopsTheRunBeforeTheWork) {
    const QString folder = out.filePath(Q("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString htm = out.filePath(Q("x.htm"));
    const struct {
        QStringList args;
        QString log;
        const char* said;
    } cases[] = {
        {compose({Q("--out"), htm}), folder, "it is a folder"},
        {compose({Q("--out"), htm}), out.filePath(Q("missing/host.log")), "missing/host.log"},
        {{Q("entry"), Q("*HTD"), Q("--host"), kHost}, folder, "it is a folder"},
    };
    for (const auto& c : cases) {
        const std::string what = QString(c.args.first() + u' ' + c.log).toStdString();
        const CliRun result = run(c.args + QStringList{Q("--log"), c.log});
        EXPECT_EQ(result.exitCode, 2) << what;
        EXPECT_TRUE(result.err.startsWith(QByteArray(QByteArray("trov-cli: --log: Cannot write ") +
                                                     QFile::encodeName(c.log.left(folder.size())))))
            << what << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.said)) << what << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << what;
        EXPECT_FALSE(QFileInfo::exists(htm)) << what;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// A logo that names a pipe is neither put into the itinerary nor handed to the converter;
// the run says so and makes the itinerary without it. A usable logo goes to both.
TEST_F(CliTargetTest, LogoThatIsNoRegularFileIsLeftOutWithAWarning) {
    const QString pipe = program.filePath(Q("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString logo = program.filePath(Q("logo.png"));
    ASSERT_TRUE(QFileInfo(logo).isFile());
    const struct {
        const char* setting;
        QString allowed; // the file handed to the converter; empty: none
        const char* warning;
    } cases[] = {
        {"pipe.png", QString(), "is a named pipe; the itinerary is made without it"},
        {"logo.png", logo, nullptr},
    };
    for (const auto& c : cases) {
        program.sql(Q("sys.mdb"), {Q("UPDATE Company SET cmp_logo = '%1'").arg(Q(c.setting))});
        const QString pdf = out.filePath(Q("x.pdf"));
        const auto cli = StartTrovCli(compose({Q("--out"), pdf}), environment());
        ASSERT_TRUE(cli->waitForFinished(120000)) << c.setting;
        const QByteArray err = cli->readAllStandardError();
        EXPECT_EQ(cli->exitCode(), 0) << c.setting << ": " << err.toStdString();
        const QStringList args =
            QString::fromUtf8(ReadFile(program.filePath(Q("converter.args")))).split(u'\n');
        const QByteArray document = ReadFile(pdf);
        if (c.allowed.isEmpty()) {
            EXPECT_FALSE(args.join(u' ').contains(Q("png"))) << c.setting;
            EXPECT_FALSE(document.contains("png")) << c.setting;
        } else {
            EXPECT_EQ(args.value(args.indexOf(c.allowed) - 1), Q("--allow")) << c.setting;
            // The page to convert carries the logo itself, as every saved file does.
            EXPECT_TRUE(document.contains("<img src=\"data:image/png;base64,")) << c.setting;
            EXPECT_FALSE(document.contains(QFile::encodeName(c.allowed))) << c.setting;
        }
        if (c.warning) {
            EXPECT_TRUE(err.contains(QByteArray(QByteArray("warning: The company logo ") +
                                                QFile::encodeName(pipe) + ' ' + c.warning)))
                << err.toStdString();
        } else {
            EXPECT_FALSE(err.contains("logo")) << err.toStdString();
        }
        EXPECT_EQ(TypeOf(pipe), mode_t(S_IFIFO));
    }

    // The real converters would wait for ever on the pipe; they are never given it.
    if (!QFileInfo::exists(Q(TROV_PROGRAM_DIR "/trov-pdf")))
        return;
    program.sql(Q("sys.mdb"), {Q("UPDATE Company SET cmp_logo = 'pipe.png'")});
    WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=webengine\r\n");
    const auto cli =
        StartTrovCli(compose({Q("--out"), out.filePath(Q("real.pdf"))}), environment());
    ASSERT_TRUE(cli->waitForFinished(120000));
    EXPECT_EQ(cli->exitCode(), 0) << cli->readAllStandardError().toStdString();
    EXPECT_TRUE(trov::IsCompletePdf(ReadFile(out.filePath(Q("real.pdf")))));
}

} // namespace
