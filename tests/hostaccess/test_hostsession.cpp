/*
 * Checks what a HostSession returns, logs and reports as failed when it talks to a simulated host,
 * and then the channel setup and the HostLog beneath it. Most session tests write host.json and
 * its screens into a temporary folder, build a Connected on it, send entries or queries, and
 * compare the returned text with the log. The folder has to be filled before Connected is built,
 * because its constructor loads the host. The log grows across the exchanges of one session, so
 * expected line lists and counts include earlier calls unless the test clears it. The last tests
 * use HostLog directly, with and without a listener on its signals.
 */
#include "hostaccess/hostconfig.h"
#include "hostaccess/hostsession.h"
#include "hostaccess/simulatedhost.h"

#include "tests/support/hostfolder.h"

using namespace trov;

namespace {

// The tail of a logged request line: ten spaces and 80 arrows, whatever the length of the text
// before it. Changing the banner in the session means changing both constants here.
const QString kEntryArrows = QString(10, QLatin1Char(' ')) + QString(80, QLatin1Char('>'));
const QString kResponseArrows = QString(10, QLatin1Char(' ')) + QString(80, QLatin1Char('<'));

// Builds expected log lines, which carry no line ends.
QStringList Lines(std::initializer_list<const char*> texts) {
    QStringList lines;
    for (const char* t : texts)
        lines.append(QString::fromUtf8(t));
    return lines;
}

// Builds an expected response. Each line gets CR LF, the last one too, so one line "X" is expected
// as "X" plus CR LF, while an empty response is the empty string.
QString Crlf(std::initializer_list<const char*> texts) {
    QString text;
    for (const char* t : texts)
        text += QString::fromUtf8(t) + QStringLiteral("\r\n");
    return text;
}

// Counts log lines that begin with the error prefix. It counts over the whole log, so a test with
// several calls sees the running total.
qsizetype ErrorLines(const HostLog& log) {
    return std::count_if(log.lines().cbegin(), log.lines().cend(), [](const QString& line) {
        return line.startsWith(HostSession::kErrorPrefix);
    });
}

// A session on the simulated host of a folder.
struct Connected {
    // The one simulated host serves as both the terminal and the structured channel.
    explicit Connected(const HostFolder& folder) : host(SimulatedHost::load(folder.path())) {
        session.SetChannels(host, host);
    }
    // Kept so that tests can ask the host what it received. Declared before the session, it is
    // destroyed after it.
    std::shared_ptr<SimulatedHost> host;
    HostSession session;
};

} // namespace

TEST(HostSession, LaterPagesDropRepeatsUpToTheFirstNewLine) {
    HostFolder f;
    // The three screens are one response: the session fetches the later ones with MD.
    f.hostJson(R"({"terminal": [{"entry": "*HTD", "screens": ["1.txt", "2.txt", "3.txt"]}]})");
    f.write("1.txt", "A\nB\nC\nD\nE\n");
    f.write("2.txt", "C\nD\nE\nF\nA\nG\n"); // starts with the last three lines of page 1
    // F and G have been collected already and are dropped; H is new and ends the dropping, so the
    // F after it stays.
    f.write("3.txt", "F\nG\nH\nF\n");
    Connected c(f);

    // Once a page has shown a new line, the rest of it is kept unchecked. On page 2, C, D and E
    // go, F is new, and the A after it stays although page 1 had one.
    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("*HTD")),
              Crlf({"A", "B", "C", "D", "E", "F", "A", "G", "H", "F"}));
    // Every line read is logged, dropped repeats included; paging marks never are.
    EXPECT_EQ(c.session.log().lines(), QStringList{QStringLiteral(">*HTD") + kEntryArrows} +
                                           Lines({"A", "B", "C", "D", "E", ">MD", "C", "D", "E",
                                                  "F", "A", "G", ">MD", "F", "G", "H", "F"}));
    EXPECT_TRUE(c.session.lastError().isEmpty());
    EXPECT_FALSE(c.session.signInRequired());
}

TEST(HostSession, PagingMarkIsNeverReturnedNorLogged) {
    HostFolder f;
    f.hostJson(R"({"terminal": [
        {"entry": "ONE", "screens": ["one.txt"]},
        {"entry": "MARKLAST", "screens": ["marklast.txt"]},
        {"entry": "NOTHING", "screens": []}]})");
    // The mark stands in the middle here, with lines after it. It is removed from the response,
    // but does not cause a request for another page.
    f.write("one.txt", "X\n)<SOM/>\nY  <TABSTOP/>\nX\n"); // repeats kept on the first page
    f.write("marklast.txt", "X\n)<SOM/>\n"); // says more follows, but "MD" gives nothing
    Connected c(f);

    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("ONE")),
              Crlf({"X", "Y  <TABSTOP/>", "X"}));
    // One screen that does not end in the mark is a complete response.
    EXPECT_FALSE(c.session.log().lines().contains(QStringLiteral(">MD")));
    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("MARKLAST")), Crlf({"X"}));
    // The log still holds the first entry, so a count of one shows that MARKLAST asked once and
    // stopped at the empty answer.
    EXPECT_EQ(c.session.log().lines().count(QStringLiteral(">MD")), 1);
    // An entry without screens and an entry the host does not know both give an empty response.
    // Neither is an error, as the count of error lines below confirms.
    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("NOTHING")), QString());
    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("UNKNOWN")), QString());
    EXPECT_FALSE(c.session.log().text().contains(QStringLiteral(")<SOM/>")));
    EXPECT_EQ(ErrorLines(c.session.log()), 0);
}

TEST(HostSession, SignInScreenFailsTheExchangeSayingSo) {
    HostFolder f;
    // There is a screen for *HTD, so the empty result can come from the sign-in state alone.
    f.hostJson(R"({"signedIn": false, "terminal": [{"entry": "*HTD", "screens": ["a.txt"]}]})");
    f.write("a.txt", "A");
    Connected c(f);

    EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("*HTD")), QString());
    EXPECT_TRUE(c.session.signInRequired());
    EXPECT_EQ(c.session.lastError(),
              QStringLiteral("Operation aborted: Galileo Desktop is not signed in"));
    // One exchange gives one failure record, which carries its own sign-in flag and so does not
    // depend on later exchanges.
    const QList<HostFailure> failures = c.session.takeFailures();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].signInRequired);
    const QStringList& log = c.session.log().lines();
    // Banner and error, nothing else: the sign-in screen's text is not logged as a response, and
    // no further page is asked for.
    ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log[0], QStringLiteral(">*HTD") + kEntryArrows);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("錯誤> ")));
    // The next exchange starts afresh.
    c.session.SendStructuredQuery(QStringLiteral("<A/>"));
    // The host is still signed out. The flag describes the latest exchange, not the state of the
    // host.
    EXPECT_FALSE(c.session.signInRequired());
}

TEST(HostSession, WithoutChannelsEveryCallLogsOneErrorAndReturnsNothing) {
    // SetChannels is not called, so both channels are empty.
    HostSession session;
    EXPECT_EQ(session.SendTerminalEntry(QStringLiteral("*HTD")), QString());
    EXPECT_EQ(ErrorLines(session.log()), 1);
    EXPECT_EQ(session.SendStructuredQuery(QStringLiteral("<A/>")), QString());
    EXPECT_EQ(ErrorLines(session.log()), 2);
    // MD sent by hand is treated like any other entry and adds one more error.
    EXPECT_EQ(session.SendTerminalEntry(QStringLiteral("MD")), QString());
    EXPECT_EQ(ErrorLines(session.log()), 3);
    EXPECT_TRUE(session.log().lines().constLast().contains(QStringLiteral("terminal channel")));
    // A missing channel must not be mistaken for a missing sign-in.
    EXPECT_FALSE(session.signInRequired());
}

TEST(HostSession, StructuredQueryLogsBothDocumentsInLogForm) {
    HostFolder f;
    f.hostJson(R"({"structured": [
        {"when": ["<Req>"], "reply": "reply.xml"},
        {"when": ["<Down/>"], "error": "host not available"}]})");
    // Has a space between two elements, to show in the log below that breaks are made just where
    // tags touch.
    f.write("reply.xml", "<?xml version=\"1.0\"?><a><b>x y</b> <c/></a>");
    Connected c(f);

    const QString reply = c.session.SendStructuredQuery(QStringLiteral("<Req><b>1</b></Req>"));
    // The caller gets the reply exactly as the host gave it; the line breaks are for the log
    // alone.
    EXPECT_EQ(reply, QStringLiteral("<?xml version=\"1.0\"?><a><b>x y</b> <c/></a>"));
    // The session hands its application block to the host together with the query.
    EXPECT_EQ(c.host->lastApplication(), HostSession::ApplicationBlock());
    // A document is cut wherever ">" is directly followed by "<". The request becomes three lines,
    // while "<b>x y</b> <c/>" stays on one because of the space inside it.
    EXPECT_EQ(c.session.log().lines(),
              QStringList{QStringLiteral(">Request") + kEntryArrows} +
                  Lines({"<Req>", "<b>1</b>", "</Req>"}) +
                  QStringList{QStringLiteral(">Response") + kResponseArrows} +
                  Lines({"<?xml version=\"1.0\"?>", "<a>", "<b>x y</b> <c/>", "</a>"}));

    // Emptied so that the next comparison covers one exchange from its first line.
    c.session.log().clear();
    EXPECT_EQ(c.session.SendStructuredQuery(QStringLiteral("<Down/>")), QString());
    // A refused request has no response banner: the error line follows the request directly.
    EXPECT_EQ(c.session.log().lines(),
              (QStringList{QStringLiteral(">Request") + kEntryArrows, QStringLiteral("<Down/>"),
                           QStringLiteral("錯誤> host not available")}));
    EXPECT_EQ(c.session.SendStructuredQuery(QStringLiteral("<Other/>")), QString());
    EXPECT_EQ(c.session.log().lines().constLast(), QStringLiteral("錯誤> no reply for request"));
}

TEST(HostSession, LogFormAndApplicationBlock) {
    struct Case {
        const char* xml;
        const char* logForm;
    };
    // A break goes in between ">" and "<" when they are neighbours. So "<<>>" is unchanged, as it
    // has no such pair, and "x>" gets no break at its end. In the second row the space prevents
    // the first break but not the one before the closing tag.
    const Case cases[] = {
        {"<a><b>x</b></a>", "<a>\r\n<b>x</b>\r\n</a>"},
        {"<a> <b/></a>", "<a> <b/>\r\n</a>"},
        {"<a/><b/><c/>", "<a/>\r\n<b/>\r\n<c/>"},
        {"x>", "x>"},
        {"<<>>", "<<>>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostSession::LogForm(QString::fromUtf8(c.xml)), QString::fromUtf8(c.logForm))
            << c.xml;

    // The two ids are string macros joined to the text around them at compile time, so the test
    // follows the configured build.
    EXPECT_EQ(HostSession::ApplicationBlock(),
              QStringLiteral("<Application><VendorId>" TROV_VENDOR_ID
                             "</VendorId><VendorType>G</VendorType><SourceId>" TROV_SOURCE_ID
                             "</SourceId><SourceType>G</SourceType></Application>"));
}

TEST(HostSession, BrokenFilesLogAnErrorAndKeepWhatWasCollected) {
    struct Case {
        const char* name;
        // Takes the folder, not the session, since it changes a file behind the back of a host
        // already loaded.
        std::function<void(const HostFolder&)> breakHost; // runs after the host loaded
        const char* file;
        const char* fault;
    };
    // Both rows depend on the host reading a screen when it is asked for, not while loading. In
    // the second, C3 opens a two-byte character, but 28 cannot continue one.
    const Case cases[] = {
        {"vanished", [](const HostFolder& f) { f.remove("2.txt"); }, "2.txt", "cannot be read"},
        {"not UTF-8", [](const HostFolder& f) { f.write("2.txt", "C\n\xc3\x28\n"); }, "2.txt",
         "not valid UTF-8"},
    };
    for (const Case& tc : cases) {
        HostFolder f;
        // The file 2.txt is both the second screen and the structured reply, so breaking it fails
        // one exchange of each kind.
        f.hostJson(R"({"terminal": [{"entry": "*HTD", "screens": ["1.txt", "2.txt", "3.txt"]}],
                       "structured": [{"when": ["<A/>"], "reply": "2.txt"}]})");
        f.write("1.txt", "A\nB\n");
        f.write("2.txt", "C\n");
        f.write("3.txt", "D\n");
        Connected c(f);
        tc.breakHost(f);

        // Page 1 is returned although page 2 failed. The readable C at the start of the broken
        // file is not used, and D from page 3 is missing because collecting has stopped.
        EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("*HTD")), Crlf({"A", "B"})) << tc.name;
        EXPECT_TRUE(c.session.lastError().contains(QString::fromUtf8(tc.fault))) << tc.name;
        EXPECT_EQ(c.session.SendStructuredQuery(QStringLiteral("<A/>")), QString()) << tc.name;
        const QList<HostFailure> failures = c.session.takeFailures();
        // Failures pile up over exchanges until they are taken, here one for the entry and one for
        // the query.
        ASSERT_EQ(failures.size(), 2) << tc.name;
        EXPECT_EQ(failures[0].request, QStringLiteral("*HTD"));
        // A failed query is recorded under the name of its root element, not with the whole
        // document.
        EXPECT_EQ(failures[1].request, QStringLiteral("A"));
        EXPECT_EQ(failures[1].error, c.session.lastError());
        // Taking the failures also empties the list, so a second call gets none.
        EXPECT_TRUE(c.session.takeFailures().isEmpty());
        // A later exchange that works clears the last error.
        c.session.SendTerminalEntry(QStringLiteral("*NONE"));
        // The host does not know *NONE, which counts as a working exchange with an empty response.
        EXPECT_EQ(c.session.lastError(), QString()) << tc.name;
        // The log is a history: clearing the last error does not remove the two error lines
        // written before.
        const QStringList errors = c.session.log().lines().filter(QStringLiteral("錯誤> "));
        ASSERT_EQ(errors.size(), 2) << tc.name;
        for (const QString& line : errors) {
            EXPECT_TRUE(line.contains(f.filePath(QString::fromUtf8(tc.file))))
                << line.toStdString();
            EXPECT_TRUE(line.contains(QString::fromUtf8(tc.fault))) << line.toStdString();
        }
    }
}

TEST(HostSession, LongResponsesAreCollectedWhole) {
    HostFolder f;
    f.hostJson(R"({"terminal": [{"entry": "*LONG", "screens": ["1.txt", "2.txt"]}]})");
    QByteArray first, second;
    for (int i = 0; i < 4000; ++i)
        first += "LINE " + QByteArray::number(i) + "\n";
    for (int i = 3000; i < 7000; ++i) // repeats the last 1000 lines of the first screen
        second += "LINE " + QByteArray::number(i) + "\n";
    f.write(QStringLiteral("1.txt"), first);
    f.write(QStringLiteral("2.txt"), second);
    Connected c(f);

    const QStringList lines =
        c.session.SendTerminalEntry(QStringLiteral("*LONG")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7001); // 7000 lines and the empty text after the last CR LF
    // The last line of the first screen and the first new one of the second: a wrong cut at the
    // join would shift or double them.
    EXPECT_EQ(lines[3999], QStringLiteral("LINE 3999"));
    EXPECT_EQ(lines[4000], QStringLiteral("LINE 4000"));
    EXPECT_EQ(lines[6999], QStringLiteral("LINE 6999"));
    // Banner, first screen, MD and second screen, 8002 lines: the 1000 repeats are logged although
    // they are not returned.
    EXPECT_EQ(c.session.log().lines().size(), 1 + 4000 + 1 + 4000);
}

TEST(HostSession, PasswordIsMaskedInTheLogOnlyWhoeverSendsIt) {
    HostFolder f;
    // The password can reach the log in three ways: in the entry itself, in a screen that echoes
    // it, and in an error text that quotes it.
    f.hostJson(R"({"terminal": [
        {"entry": "SON/ZXQ", "screens": ["son.txt"]},
        {"entry": "PASSWORD? S3CRET7", "screens": ["ok.txt"]},
        {"entry": "PASSWORD?WR0NG9", "error": "host refused PASSWORD?WR0NG9"}]})");
    f.write("son.txt", "<SOM/>PASSWORD? \n");
    f.write("ok.txt", ">PASSWORD? S3CRET7\nSIGN-ON COMPLETE\n");
    // The developer sign-on names its secret; an entry typed by hand does not.
    for (const QString& named : {QStringLiteral("S3CRET7"), QString()}) {
        // A new session for each round, so that the log and failures of one round cannot satisfy
        // the checks of the other.
        Connected c(f);
        EXPECT_EQ(c.session.SendTerminalEntry(QStringLiteral("SON/ZXQ")),
                  Crlf({"<SOM/>PASSWORD? "}));
        const QString response =
            c.session.SendTerminalEntry(QStringLiteral("PASSWORD? S3CRET7"), named);
        // The caller gets the echoed password unchanged. Masking here would alter the response.
        EXPECT_EQ(response, Crlf({">PASSWORD? S3CRET7", "SIGN-ON COMPLETE"}));
        // This secret is not named in either round, so it has to be recognised from the entry
        // text.
        c.session.SendTerminalEntry(QStringLiteral("PASSWORD?WR0NG9"));
        const QString log = c.session.log().text();
        for (const char* secret : {"S3CRET7", "WR0NG9"})
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << log.toStdString();
        // This is the banner. The next check wants a line end right after the stars, which only
        // the echoed screen line has.
        EXPECT_TRUE(log.contains(QStringLiteral(">PASSWORD? ********") + kEntryArrows));
        EXPECT_TRUE(log.contains(QStringLiteral(">PASSWORD? ********\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("SIGN-ON COMPLETE")));
        const QList<HostFailure> failures = c.session.takeFailures();
        ASSERT_EQ(failures.size(), 1);
        // The stars start right after the question mark, as this entry has no space there. Failure
        // records are masked too, both the request and the error that repeats it.
        EXPECT_EQ(failures[0].request, QStringLiteral("PASSWORD?********"));
        EXPECT_EQ(failures[0].error, QStringLiteral("host refused PASSWORD?********"));
    }
}

TEST(HostSession, MessagePumpRunsAfterEveryLoggedStep) {
    HostFolder f;
    f.hostJson(R"({"terminal": [{"entry": "*HTD", "screens": ["1.txt", "2.txt"]}],
                   "structured": [{"when": [], "reply": "r.xml"}]})");
    f.write("1.txt", "A\nB\n");
    f.write("2.txt", "C\n");
    f.write("r.xml", "<R/>");
    Connected c(f);
    // Notes how many lines the log holds at each call of the pump, which shows the order of
    // logging and pumping.
    QList<qsizetype> logSizeAtPump;
    c.session.setMessagePump([&] { logSizeAtPump.append(c.session.log().lines().size()); });

    c.session.SendTerminalEntry(QStringLiteral("*HTD"));
    // banner, A, B, ">MD", C, and once more at the end
    EXPECT_EQ(logSizeAtPump, (QList<qsizetype>{1, 2, 3, 4, 5, 5}));
    // Drops the sizes but not the log, which still holds five lines when the query starts.
    logSizeAtPump.clear();
    c.session.SendStructuredQuery(QStringLiteral("<Q/>"));
    // Size 5 means that the request banner was not yet written. The single value also shows that a
    // query runs the pump once, where the terminal exchange ran it six times.
    EXPECT_EQ(logSizeAtPump, QList<qsizetype>{5}); // before the request is logged
}

namespace {

// Creates a terminal but fails on the structured channel, to leave channel creation half done.
class ThrowingFactory : public ChannelFactory {
public:
    explicit ThrowingFactory(std::shared_ptr<SimulatedHost> host) : m_host(std::move(host)) {}
    std::shared_ptr<TerminalEmulation> createTerminal() override { return m_host; }
    std::shared_ptr<StructuredQuery> createStructuredQuery() override {
        // Thrown after the terminal may already exist, so the session must give up that one too.
        throw AutomationError(QStringLiteral("class not registered"));
    }

private:
    std::shared_ptr<SimulatedHost> m_host;
};

} // namespace

TEST(HostSession, ChannelCreationFailureEmptiesBothChannels) {
    HostFolder f;
    f.hostJson("{}");
    HostSession session;
    ThrowingFactory factory(SimulatedHost::load(f.path()));
    // The exception does not come out of this call. The session turns it into a log line and is
    // left without channels, not with the terminal alone.
    session.CreateChannels(factory);
    EXPECT_FALSE(session.hasTerminal());
    EXPECT_FALSE(session.hasStructuredQuery());
    // Setup errors begin with "Error:", unlike the prefix on failed exchanges, so ErrorLines does
    // not count them.
    EXPECT_EQ(session.log().lines(), QStringList{QStringLiteral("Error:class not registered")});

    // A configured host that does not load takes the same path, with the reason.
    HostFolder broken;
    // The folder is empty, so host.json cannot be found. The call answers false instead of
    // throwing.
    EXPECT_FALSE(HostConfig::createChannels(session, broken.path()));
    EXPECT_FALSE(session.hasStructuredQuery());
    EXPECT_TRUE(session.log().lines().constLast().startsWith(
        QStringLiteral("Error:The simulated host file")));

    // The same session can be set up after two failures; no new one is needed.
    EXPECT_TRUE(HostConfig::createChannels(session, f.path()));
    EXPECT_TRUE(session.hasStructuredQuery());
    session.ReleaseChannels();
    EXPECT_FALSE(session.hasTerminal());

    // No host configured: nothing is created and nothing is logged.
    const qsizetype before = session.log().lines().size();
    // An empty path means that no host is wanted, which is not an error. It too answers false, so
    // the result alone does not tell the two apart; the log does.
    EXPECT_FALSE(HostConfig::createChannels(session, QString()));
    EXPECT_EQ(session.log().lines().size(), before);
}

TEST(HostConfig, OptionWinsOverEnvironment) {
    HostFolder f;
    f.hostJson("{}");
    HostFolder empty;
    // The variable belongs to the whole process, so its value is kept to be put back for later
    // tests.
    const QByteArray saved = qgetenv("TROV_HOST");
    qputenv("TROV_HOST", f.path().toUtf8());
    EXPECT_EQ(HostConfig::resolve(QString()), f.path());
    // The variable is still set at this point, so the result shows that the option takes
    // precedence.
    EXPECT_EQ(HostConfig::resolve(QStringLiteral("/opt/host")), QStringLiteral("/opt/host"));
    qunsetenv("TROV_HOST");
    EXPECT_EQ(HostConfig::resolve(QString()), QString());
    // A variable that was not set before stays unset. The checks above are EXPECTs, which do not
    // leave the test, so a failure there cannot skip this step.
    if (!saved.isNull())
        qputenv("TROV_HOST", saved);

    // The folder's host.json is just "{}", which is enough: a host without any answers still
    // counts as running.
    EXPECT_TRUE(HostConfig::isDesktopRunning(f.path()));
    EXPECT_FALSE(HostConfig::isDesktopRunning(empty.path())); // no host.json
    EXPECT_FALSE(HostConfig::isDesktopRunning(QString()));
}

TEST(HostLog, LinesSignalsAndFile) {
    HostLog log;
    QList<QStringList> appended;
    int cleared = 0;
    // With the log as context object and one thread, the slots run inside append and clear, so the
    // results can be checked right after.
    QObject::connect(&log, &HostLog::linesAppended, &log,
                     [&](const QStringList& lines) { appended.append(lines); });
    QObject::connect(&log, &HostLog::cleared, &log, [&] { ++cleared; });
    // One call with mixed line ends gives three lines but a single signal.
    log.append(QStringLiteral("one\r\ntwo\nthree"));
    // An empty text is not skipped; it adds one empty line and sends its own signal.
    log.append(QString());
    EXPECT_EQ(log.lines(), Lines({"one", "two", "three", ""}));
    // Stops the test if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(appended.size(), 2);
    EXPECT_EQ(appended[0], Lines({"one", "two", "three"}));

    HostFolder f;
    log.saveTo(f.filePath(QStringLiteral("host.log")));
    QFile saved(f.filePath(QStringLiteral("host.log")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each line is written with LF, whatever its line end was on arrival. The second LF at the end
    // belongs to the empty fourth line.
    EXPECT_EQ(saved.readAll(), QByteArray("one\ntwo\nthree\n\n"));
    // saveTo does not create missing folders; it throws.
    EXPECT_THROW(log.saveTo(f.filePath(QStringLiteral("missing/folder/host.log"))), Error);

    log.clear();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(cleared, 1);
}

TEST(HostLog, XmlLinesMatchTheLogFormWhetherKeptOrSignalled) {
    // Chosen for the places where cutting could go wrong. "><x><" becomes three lines, ">", "<x>"
    // and "<". In the last text the CR keeps ">" and "<" apart, so it stays one line with the CR
    // inside.
    const char* const texts[] = {
        "<a><b>x</b></a>",
        "<a>\r\n<b/>\n</a>\r",
        "><x><",
        "a\r\r\nb",
        "<<>>",
        "",
        "\n",
        "<a> <b/></a>",
        "x>\r<y",
    };
    // What the log held when every text was cut into lines as it came.
    QStringList expected;
    // Splits at LF and removes one CR from the end of each piece. "a\r\r\nb" thus gives "a\r" and
    // "b", and an empty text gives one empty line.
    auto cut = [&](const QString& text) {
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            expected.append(line);
        }
    };
    // This log has no listener and the other one has. Both get the same calls and must end up with
    // the same content.
    HostLog kept;
    HostLog signalled;
    QStringList received;
    QObject::connect(&signalled, &HostLog::linesAppended, &signalled,
                     [&](const QStringList& lines) { received += lines; });
    for (const char* t : texts) {
        const QString xml = QString::fromUtf8(t);
        cut(HostSession::LogForm(xml));
        // A plain line follows each document, so a mistake in the order of kept documents and
        // plain lines would show.
        cut(QStringLiteral("after\r"));
        for (HostLog* log : {&kept, &signalled}) {
            log->appendXml(xml);
            log->append(QStringLiteral("after\r"));
        }
    }
    const QString expectedText = expected.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Must come before the call of lines(), which does the cutting. In the other order, the text
    // of documents not yet cut would go untested.
    EXPECT_EQ(kept.text(), expectedText); // before the kept texts are cut into lines
    EXPECT_EQ(kept.lines(), expected);
    kept.appendXml(QStringLiteral("<z/><y/>\r")); // kept after lines already cut
    // The closing CR is dropped and the new document follows the older lines, so text() has to
    // join both forms.
    EXPECT_EQ(kept.text(), expectedText + QStringLiteral("<z/>\n<y/>\n"));
    EXPECT_EQ(signalled.lines(), expected);
    EXPECT_EQ(signalled.text(), expectedText);
    // The signals together carried each line once and in order.
    EXPECT_EQ(received, expected);

    // A listener that comes later gets only what follows; the earlier lines stay in order.
    HostLog late;
    // Added before anyone listens, so it may still be uncut when the listener arrives.
    late.appendXml(QStringLiteral("<a><b/></a>"));
    QStringList lateLines;
    QObject::connect(&late, &HostLog::linesAppended, &late,
                     [&](const QStringList& lines) { lateLines += lines; });
    late.append(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(lateLines, Lines({"one", "two"}));
    EXPECT_EQ(late.lines(), Lines({"<a>", "<b/>", "</a>", "one", "two"}));
    // Has to drop the lines whether or not they have been cut; text() and lines() are both
    // checked.
    late.clear();
    EXPECT_TRUE(late.lines().isEmpty());
    EXPECT_TRUE(late.text().isEmpty());
}
