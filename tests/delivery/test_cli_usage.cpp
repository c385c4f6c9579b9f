// trov-cli's command framework: the help of every command, the usage faults, the
// arguments that look like options, and the libraries the program needs.
#include "deliveryfixture.h"

#include "tests/support/trovcli.h"

#include <QRegularExpression>
#include <QSet>

using namespace deliverytest;

namespace {

const QString kHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// The option names a help text lists ("--out" of "  --out <FILE|->  Where ...").
QSet<QString> ListedOptions(const QString& help) {
    QSet<QString> names;
    static const QRegularExpression option(Q("^  (--[a-z-]+)"),
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(help); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

TEST(TrovCliUsage, EveryCommandShowsItsOptionsAndArgument) {
    const QStringList host{Q("--host"), Q("--host-url")};
    const QStringList exchange = host + QStringList{Q("--log")};
    const QStringList booking =
        QStringList{Q("--folder"), Q("--pnr"), Q("--now"), Q("--log")} + host;
    const QStringList compose =
        booking + QStringList{Q("--template"), Q("--split"), Q("--debug"),
                              Q("--uncheck"),  Q("--out"),   Q("--verbose")};
    const struct {
        const char* command;
        QStringList options;
        const char* usage;
    } cases[] = {
        {"refdata", {Q("--folder")}, "Usage: trov-cli refdata [options]\n"},
        {"entry", exchange, "Usage: trov-cli entry [options] TEXT|-\n"},
        {"query", exchange, "Usage: trov-cli query [options] FILE|-\n"},
        {"import", booking, "Usage: trov-cli import [options]\n"},
        {"compose", compose, "Usage: trov-cli compose [options]\n"},
        {"command", compose + QStringList{Q("--pages")},
         "Usage: trov-cli command [options] ENTRY\n"},
        {"sms", booking, "Usage: trov-cli sms [options]\n"},
        {"check", booking, "Usage: trov-cli check [options]\n"},
        {"ics", booking + QStringList{Q("--out")}, "Usage: trov-cli ics [options]\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = TrovCli({Q(c.command), Q("--help")});
        const QString help = QString::fromUtf8(run.out);
        EXPECT_EQ(run.exitCode, 0) << c.command;
        EXPECT_EQ(run.err, QByteArray()) << c.command;
        EXPECT_TRUE(help.startsWith(Q(c.usage))) << help.toStdString();
        EXPECT_EQ(ListedOptions(help), QSet<QString>(c.options.begin(), c.options.end())
                                           << Q("--help"))
            << help.toStdString();
    }
    // The overall help names every command and how to ask one for its own.
    const CliRun run = TrovCli({Q("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const auto& c : cases)
        EXPECT_TRUE(run.out.contains(QByteArray("  ").append(c.command).append(' '))) << c.command;
    EXPECT_TRUE(run.out.contains("COMMAND --help"));
}

TEST(TrovCliUsage, FaultsNameWhatWasWrongAndCannotRun) {
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{Q("compose"), Q("--bogus"), Q("--out"), Q("-")},
         "trov-cli: Unknown option --bogus for compose\n"},
        {{Q("refdata"), Q("--host"), kHost}, "trov-cli: Unknown option --host for refdata\n"},
        {{Q("entry"), Q("*HTD"), Q("--hots=") + kHost},
         "trov-cli: Unknown option --hots for entry\n"},
        {{Q("import"), Q("--host"), kHost, Q("--pnr")}, "trov-cli: Option --pnr needs a value\n"},
        {{Q("compose"), Q("--split=yes"), Q("--out"), Q("-")}, "'--split'"},
        {{Q("import"), Q("G4RPX9"), Q("--host"), kHost},
         "trov-cli: import takes no arguments; unexpected argument G4RPX9\n"},
        {{Q("command"), Q("--host"), kHost, Q("--out"), Q("-")},
         "trov-cli: command needs an availability entry, e.g. A12MARTPELON\n"},
        {{Q("query"), Q("a.xml"), Q("--"), Q("--b.xml")},
         "trov-cli: query takes one argument (a request file); unexpected argument --b.xml\n"},
        {{Q("compose"), Q("--host"), kHost},
         "trov-cli: this command needs --out FILE or --out -\n"},
        {{Q("compose"), Q("--host"), kHost, Q("--pnr"), Q("B2HJ5V"), Q("--pnr"), Q("N8WD3L"),
          Q("--out"), Q("out.pdf")},
         "with several --pnr the file name needs {pnr}"},
        {{Q("fly")}, "trov-cli: Unknown command fly\nUsage: trov-cli COMMAND"},
        {{}, "Usage: trov-cli COMMAND"},
    };
    for (const auto& c : cases) {
        const CliRun run = TrovCli(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << what;
        EXPECT_EQ(run.out, QByteArray()) << what;
        EXPECT_TRUE(run.err.startsWith(c.args.isEmpty() ? "Usage" : "trov-cli: ")) << what;
        EXPECT_TRUE(run.err.contains(c.said)) << what << ": " << run.err.toStdString();
    }
}

// Arguments with one dash are values, wherever they stand: a terminal entry that starts
// with a dash reaches the host, and --out=- is --out -.
TEST(TrovCliUsage, SingleDashArgumentsAreValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(Q("host.log"));
    CliRun run = TrovCli({Q("entry"), Q("--host"), kHost, Q("-SMITH/J"), Q("--log"), log});
    EXPECT_NE(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(ReadFile(log).contains("-SMITH/J")) << ReadFile(log).toStdString();

    run = TrovCli({Q("compose"), Q("--host"), kHost, Q("--pnr"), Q("B2HJ5V"), Q("--out=-")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("B2HJ5V"));
}

// The PDF engine lives in trov-pdf: trov-cli needs no Qt WebEngine library, nor any GUI
// module, directly or through another library.
TEST(TrovCliUsage, NeedsNoQtWebEngine) {
    const QString libraries = RunTool(Q("ldd"), {Q(TROV_PROGRAM_DIR "/trov-cli")});
    ASSERT_TRUE(libraries.contains(Q("libQt6Core"))) << libraries.toStdString();
    for (const char* module : {"libQt6WebEngine", "libQt6Gui", "libQt6Widgets"})
        EXPECT_FALSE(libraries.contains(Q(module))) << module << "\n" << libraries.toStdString();
}

} // namespace
