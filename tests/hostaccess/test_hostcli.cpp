// Runs the built trov-cli against a simulated host folder.
#include "tests/support/hostfolder.h"

#include "tests/support/trovcli.h"

namespace {

// Starts the built trov-cli against small host folders, written by a test or taken from the demo,
// and checks exit code, output, error text and log. MakeHost supplies one structured reply and one
// terminal entry with two screens; tests of failures write a host.json of their own. The exit
// codes are told apart throughout: 0 for an answer, 1 for an exchange that ran and failed, 2 for a
// call that could not be run, such as a wrong argument or an unusable host folder. Answers are
// expected on standard output, reasons for failure on standard error.
void MakeHost(const HostFolder& f, bool signedIn = true) {
    f.write(QStringLiteral("host.json"),
            QByteArray(R"({"signedIn": )") + (signedIn ? "true" : "false") + R"(,
              "structured": [{"when": ["<TicketInfoDisplay_3>"], "reply": "booking.xml"}],
              "terminal": [{"entry": "*HTD", "screens": ["htd-1.txt", "htd-2.txt"]}]})");
    // The name is given as UTF-8 bytes outside ASCII, so a change of encoding on the way to
    // standard output would show in the comparison.
    f.write("booking.xml",
            "<TicketInfoDisplay_3><Name>\xe7\x8e\x8b</Name></TicketInfoDisplay_3>\n");
    f.write("htd-1.txt", "HISTORY  \nLINE 1\n");
    f.write("htd-2.txt", "LINE 1\nLINE 2\n");
}

} // namespace

TEST(TrovCliHost, EntryPrintsTheCollectedResponseAndWritesTheLog) {
    HostFolder f;
    MakeHost(f);
    const CliRun run =
        TrovCli({QStringLiteral("entry"), QStringLiteral("*HTD"), QStringLiteral("--host"),
                 f.path(), QStringLiteral("--log"), f.filePath(QStringLiteral("host.log"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("HISTORY  \r\nLINE 1\r\nLINE 2\r\n"));
    EXPECT_EQ(run.err, QByteArray());
    QFile log(f.filePath(QStringLiteral("host.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.startsWith(">*HTD          >>>>")) << logText.toStdString();
    // The second screen is fetched by a further entry, MD, which host.json does not list and the
    // log shows on a line of its own.
    EXPECT_TRUE(logText.contains("\n>MD\n"));
}

TEST(TrovCliHost, QueryReadsTheRequestFromFileOrStandardInput) {
    HostFolder f;
    MakeHost(f);
    f.write("request.xml", "<TicketInfoDisplay_3><CurrentPNR/></TicketInfoDisplay_3>");
    // Compared byte for byte with the final line feed: a structured reply passes through
    // unchanged, unlike terminal text, whose line ends are rewritten.
    const QByteArray reply =
        "<TicketInfoDisplay_3><Name>\xe7\x8e\x8b</Name></TicketInfoDisplay_3>\n";

    CliRun run = TrovCli({QStringLiteral("query"), f.filePath(QStringLiteral("request.xml")),
                          QStringLiteral("--host"), f.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, reply);

    // The argument - makes the command read the request from standard input, here the second
    // parameter of TrovCli. The host folder comes through the third parameter in place of --host.
    run = TrovCli({QStringLiteral("query"), QStringLiteral("-")},
                  "<TicketInfoDisplay_3><CurrentPNR/></TicketInfoDisplay_3>", f.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, reply);

    // An unanswered request ran and was logged, and it failed.
    run = TrovCli({QStringLiteral("query"), QStringLiteral("-"), QStringLiteral("--host"), f.path(),
                   QStringLiteral("--log"), f.filePath(QStringLiteral("q.log"))},
                  "<Other/>");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QByteArray());
    // The whole text is compared, so nothing besides this one line may be printed.
    EXPECT_EQ(run.err, QByteArray("trov-cli: no reply for request\n"));
    QFile log(f.filePath(QStringLiteral("q.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The failure must be the last thing logged. The comparison is on bytes, so the log has to be
    // written in UTF-8.
    EXPECT_TRUE(log.readAll().endsWith("錯誤> no reply for request\n"));
}

TEST(TrovCliHost, SignInMessageGoesToStandardError) {
    HostFolder f;
    // Only the sign-in flag differs from the other tests. The screens for *HTD are in place, so
    // the failure can come from nothing but the sign-in.
    MakeHost(f, false);
    const CliRun run = TrovCli({QStringLiteral("entry"), QStringLiteral("*HTD")}, {}, f.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_TRUE(run.err.contains("Please sign in Galileo Desktop!")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not signed in")) << run.err.toStdString();
}

// A reply or screen the host cannot give fails the command with the host's reason.
TEST(TrovCliHost, ExchangesTheHostCannotAnswerFail) {
    HostFolder f;
    // Three kinds of failure: a reply file that is not in the folder, a file that is not UTF-8,
    // and an error text given instead of a reply. gone.xml and gone.txt are deliberately not
    // written below.
    f.hostJson(R"({"structured": [{"when": ["<Gone/>"], "reply": "gone.xml"},
                                  {"when": ["<Latin/>"], "reply": "latin1.xml"},
                                  {"when": ["<Refused/>"], "error": "host not available"}],
                   "terminal": [{"entry": "*GONE", "screens": ["gone.txt"]},
                                {"entry": "*PAGE", "screens": ["one.txt", "gone.txt"]},
                                {"entry": "*LATIN", "screens": ["latin1.txt"]}]})");
    // In UTF-8 the byte E9 opens a sequence of three bytes, and the < that follows it cannot
    // continue one, so decoding must fail. In latin1.txt a line feed does the same.
    f.write("latin1.xml", "<R>caf\xe9</R>");
    f.write("latin1.txt", "caf\xe9\n");
    f.write("one.txt", "FIRST PAGE\n");
    // fault is looked for as a part of standard error, so the wording around it may change.
    struct Case {
        const char* command;
        const char* subject;
        const char* fault;
    };
    const Case cases[] = {
        {"query", "<Gone/>", "gone.xml cannot be read"},
        {"query", "<Latin/>", "latin1.xml is not valid UTF-8"},
        {"query", "<Refused/>", "host not available"},
        {"entry", "*GONE", "gone.txt cannot be read"},
        {"entry", "*PAGE", "gone.txt cannot be read"}, // the first page is still printed
        {"entry", "*LATIN", "latin1.txt is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        const bool query = QByteArray(c.command) == "query";
        // A query's subject travels over standard input behind the argument -, an entry's subject
        // is the argument itself and its input stays empty.
        const CliRun run = TrovCli({QString::fromLatin1(c.command),
                                    query ? QStringLiteral("-") : QString::fromLatin1(c.subject),
                                    QStringLiteral("--host"), f.path()},
                                   query ? QByteArray(c.subject) : QByteArray());
        EXPECT_EQ(run.exitCode, 1) << c.subject;
        EXPECT_TRUE(run.err.startsWith("trov-cli: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.fault)) << run.err.toStdString();
    }
    // Run once more for its output: the first screen is printed although the second cannot be read
    // and the command returns 1.
    EXPECT_EQ(TrovCli({QStringLiteral("entry"), QStringLiteral("*PAGE"), QStringLiteral("--host"),
                       f.path()})
                  .out,
              QByteArray("FIRST PAGE\r\n"));
}

// "entry -" takes the entry from standard input, so that a password stands neither on the
// command line nor in the log.
TEST(TrovCliHost, EntryFromStandardInputAndMaskedPassword) {
    HostFolder f;
    // The host answers only to the full password, so the reply proves that masking touches the log
    // and not the entry that is sent.
    f.hostJson(R"({"terminal": [{"entry": "PASSWORD? S3CRET7", "screens": ["ok.txt"]}]})");
    f.write("ok.txt", "SIGN-ON COMPLETE\n");
    const QString log = f.filePath(QStringLiteral("entry.log"));
    // The same entry ended by LF, by CR LF and by nothing. The line ending has to be taken off, or
    // the entry would not match the one in host.json.
    for (const QByteArray& input :
         {QByteArray("PASSWORD? S3CRET7\n"), QByteArray("PASSWORD? S3CRET7\r\n"),
          QByteArray("PASSWORD? S3CRET7")}) {
        const CliRun run =
            TrovCli({QStringLiteral("entry"), QStringLiteral("-"), QStringLiteral("--host"),
                     f.path(), QStringLiteral("--log"), log},
                    input);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QByteArray("SIGN-ON COMPLETE\r\n"));
        QFile file(log);
        // Read again after each run, so that no form of input can leave the password in the log.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("S3CRET7")) << text.toStdString();
        // The mask shows eight asterisks for a password of seven characters, so it does not give
        // away the length.
        EXPECT_TRUE(text.startsWith(">PASSWORD? ********  ")) << text.toStdString();
    }
    // Typed on the command line the password is still kept out of the log.
    const CliRun typed =
        TrovCli({QStringLiteral("entry"), QStringLiteral("PASSWORD? S3CRET7"),
                 QStringLiteral("--host"), f.path(), QStringLiteral("--log"), log});
    EXPECT_EQ(typed.exitCode, 0);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("S3CRET7"));

    struct Case {
        QByteArray input;
        const char* fault;
    };
    // Emptiness is judged after the line ending is taken off, so a lone line feed counts as empty.
    // In "*R\n*HTD\n" a line feed remains between two entries, and the input is refused.
    for (const Case& c :
         {Case{"", "The entry on standard input is empty"},
          Case{"\n", "The entry on standard input is empty"},
          Case{"*R\n*HTD\n", "must be one line"},
          Case{"caf\xe9\n", "The entry read from standard input is not valid UTF-8"}}) {
        const CliRun run = TrovCli(
            {QStringLiteral("entry"), QStringLiteral("-"), QStringLiteral("--host"), f.path()},
            c.input);
        // 2 and not 1, because the input is refused before any exchange with the host takes place.
        EXPECT_EQ(run.exitCode, 2) << c.fault;
        EXPECT_TRUE(run.err.contains(c.fault)) << run.err.toStdString();
    }
    // The same text as an argument is refused alike: the host would take it as one entry.
    for (const char* argument : {"*R\n*HTD", "*R\r\n*HTD", "*R\r"}) {
        // An argument loses no line ending, unlike standard input: even the single CR at the end
        // of "*R\r" is refused.
        const CliRun run = TrovCli({QStringLiteral("entry"), QString::fromUtf8(argument),
                                    QStringLiteral("--host"), f.path()});
        EXPECT_EQ(run.exitCode, 2) << argument;
        EXPECT_EQ(run.out, QByteArray()) << argument;
        EXPECT_TRUE(run.err.contains("The entry given must be one line")) << run.err.toStdString();
    }
}

// Each call has one fault and is otherwise in order, so the message found belongs to that fault.
TEST(TrovCliHost, UnusableHostOrUsageCannotRun) {
    HostFolder f;
    MakeHost(f);
    HostFolder broken;
    broken.write("host.json", "{\"terminal\": [");
    struct Case {
        QStringList args;
        const char* message;
    };
    // The first case gives no host, and the loop passes TrovCli the arguments alone, so none comes
    // through its third parameter either. In the third case standard input is empty too, yet the
    // folder that does not exist is what gets reported.
    const Case cases[] = {
        {{QStringLiteral("entry"), QStringLiteral("*HTD")}, "No host is configured"},
        {{QStringLiteral("entry"), QStringLiteral("*HTD"), QStringLiteral("--host"), broken.path()},
         "not valid JSON at line 1"},
        {{QStringLiteral("query"), QStringLiteral("-"), QStringLiteral("--host"),
          f.filePath(QStringLiteral("nothing"))},
         "does not exist"},
        {{QStringLiteral("query"), f.filePath(QStringLiteral("missing.xml")),
          QStringLiteral("--host"), f.path()},
         "Cannot read the request"},
        {{QStringLiteral("entry"), QStringLiteral("--host"), f.path()},
         "entry needs a terminal entry"},
        {{QStringLiteral("entry"), QStringLiteral("A"), QStringLiteral("B"),
          QStringLiteral("--host"), f.path()},
         "unexpected argument B"},
        {{QStringLiteral("query"), QStringLiteral("-"), QStringLiteral("--hots"), f.path()},
         "Unknown option --hots"},
        {{QStringLiteral("entry"), QStringLiteral("*HTD"), QStringLiteral("--host"),
          f.filePath(QStringLiteral("host.json"))},
         "host.json is not a folder"},
    };
    for (const Case& c : cases) {
        const CliRun run = TrovCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        // A refused call must leave standard output empty, so a script reading it cannot take an
        // error for an answer.
        EXPECT_EQ(run.out, QByteArray()) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

// Saving the composed demo itinerary as a web page or a Word document needs no PDF
// engine: the command runs without a display and writes the saved-file layout.
TEST(TrovCliHost, ComposeWritesSavedFiles) {
    // Serves only as a temporary folder for the saved files; the host is the demo's.
    HostFolder out;
    // The command is the same both times, and only the ending of the name asks for a web page or a
    // Word document.
    for (const char* name : {"itinerary.htm", "itinerary.doc"}) {
        const QString path = out.filePath(QString::fromLatin1(name));
        const CliRun run =
            TrovCli({QStringLiteral("compose"), QStringLiteral("--host"),
                     QStringLiteral(TROV_SOURCE_DIR "/demo/host"), QStringLiteral("--out"), path});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray saved = file.readAll();
        // The byte order mark has to come first in both formats, before any markup.
        EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF")) << name;
        // No --pnr is given, so the record locator in the file shows which booking the demo host
        // supplies by itself.
        EXPECT_TRUE(saved.contains("K7TQ2M")) << name;
    }
}

TEST(TrovCliHost, ReadmeQueryExampleIsAnsweredByTheDemoHost) {
    const QString source = QStringLiteral(TROV_SOURCE_DIR "/");
    QFile readme(source + QStringLiteral("README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The README must hold the command in exactly this spelling. Whoever changes the example there
    // has to change this text and the call below with it.
    EXPECT_TRUE(readme.readAll().contains("trov-cli query demo/request.xml --host demo/host"));

    // The README's paths are relative to the source folder; here they are given in full, so the
    // test does not depend on the folder it is started in.
    const CliRun run =
        TrovCli({QStringLiteral("query"), source + QStringLiteral("demo/request.xml"),
                 QStringLiteral("--host"), source + QStringLiteral("demo/host")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile reply(source + QStringLiteral("demo/host/flights/cx465-tpe-service.xml"));
    ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
    // Shows that there is a real answer, since two empty texts would also pass the comparison that
    // follows.
    EXPECT_TRUE(run.out.contains("<FlightService_6_0>")) << run.out.toStdString();
    // Trimmed on both sides, so white space at the start or end of the reply file does not matter.
    EXPECT_EQ(run.out.trimmed(), reply.readAll().trimmed());
}
