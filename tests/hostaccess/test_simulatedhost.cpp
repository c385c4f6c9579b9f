/*
 * Drives a SimulatedHost loaded from a temporary folder, where host.json maps requests to reply
 * and screen files. Terminal entries go in through MakeEntry and leave a screen that is read back
 * line by line, while ExecuteXMLQuery returns its reply directly; both kinds of rule consult and
 * change one current booking. Faults show at two stages: load refuses a bad folder or bad rules,
 * and the use of a reply or screen file refuses that file. The fault tests run tables of cases,
 * pairing an input with a fragment of the message it must give.
 */
#include "hostaccess/simulatedhost.h"

#include "tests/support/hostfolder.h"

#include <QStringList>

#include <sys/stat.h>

#include <functional>

using namespace trov;

namespace {

// Collects the screen left by the last entry. An entry that found no answer leaves
// NumResponseLines at 0, so the list comes back empty.
QStringList Screen(SimulatedHost& host) {
    QStringList lines;
    for (int i = 0; i < host.NumResponseLines(); ++i)
        lines.append(host.ResponseLine(i));
    return lines;
}

// Wraps the entry in FORMAT tags before sending it, then reads the screen it left. An exception
// from MakeEntry passes straight through, so the tests of refused entries call MakeEntry
// themselves.
QStringList Enter(SimulatedHost& host, const char* entry) {
    host.MakeEntry(QStringLiteral("<FORMAT>") + QString::fromUtf8(entry) +
                   QStringLiteral("</FORMAT>"));
    return Screen(host);
}

// Builds an expected screen. An empty text still counts as a line: Lines({""}) has one element,
// whereas QStringList() stands for no answer.
QStringList Lines(std::initializer_list<const char*> texts) {
    QStringList lines;
    for (const char* t : texts)
        lines.append(QString::fromUtf8(t));
    return lines;
}

// Returns the message of a failed load, or an empty string when the load succeeds. The caller
// looks for a text in the result, so an unexpected success fails there too.
QString LoadError(const HostFolder& folder) {
    try {
        SimulatedHost::load(folder.path());
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

// Pages through one entry from its first screen to past its last. While another screen waits, the
// host adds the line )<SOM/>, so the two lines of htd-1.txt are read back as three.
TEST(SimulatedHost, ScreensPageWithMoreMarkAndMd) {
    HostFolder f;
    f.hostJson(R"({"terminal": [
        {"entry": "*HTD", "screens": ["htd-1.txt", "htd-2.txt", "htd-3.txt"]},
        {"entry": "EMPTY", "screens": []}]})");
    // The three files mix both kinds of line break, a blank line and a last line without a break.
    // Trailing spaces and the TABSTOP tag must come through unchanged, and a final line break must
    // not add an empty line.
    f.write("htd-1.txt", "ONE  \r\n<TABSTOP/>A\r\n");
    f.write("htd-2.txt", "TWO\n\nTWO B");
    f.write("htd-3.txt", "THREE\n");
    auto host = SimulatedHost::load(f.path());

    EXPECT_EQ(Enter(*host, "MD"), QStringList()); // nothing to continue yet
    EXPECT_EQ(Enter(*host, "*HTD"), Lines({"ONE  ", "<TABSTOP/>A", ")<SOM/>"}));
    EXPECT_EQ(Enter(*host, "MD"), Lines({"TWO", "", "TWO B", ")<SOM/>"}));
    EXPECT_EQ(Enter(*host, "MD"), Lines({"THREE"})); // last screen: no mark
    EXPECT_EQ(Enter(*host, "MD"), QStringList());
    EXPECT_EQ(Enter(*host, "MD"), QStringList());

    // A new entry starts over; an unknown entry answers nothing and ends the paging.
    EXPECT_EQ(Enter(*host, "*HTD").size(), 3);
    // Two screens of *HTD were still waiting here. The unmatched entry drops them, which the MD
    // after it shows by getting nothing.
    EXPECT_EQ(Enter(*host, "*htd"), QStringList()); // entries match exactly
    EXPECT_EQ(Enter(*host, "MD"), QStringList());
    EXPECT_EQ(Enter(*host, "EMPTY"), QStringList());
    // The EMPTY rule matched but has no screens, so even index 0 is out of range and must raise
    // rather than give an empty line.
    EXPECT_THROW(host->ResponseLine(0), AutomationError);
}

// Rules are tried in the order of host.json and the first that fits answers. A rule with "current"
// fits only while that booking is the current one, so the same entry *R can have two answers.
TEST(SimulatedHost, TerminalRulesInOrderWithPrefixAndCurrent) {
    HostFolder f;
    f.hostJson(R"({"current": "ABC123", "terminal": [
        {"entry": "*R", "current": "XYZ789", "screens": ["xyz.txt"]},
        {"entry": "*R", "current": "ABC123", "screens": ["abc.txt"]},
        {"prefix": "A10JUN", "screens": ["avail.txt"]},
        {"prefix": "A", "screens": ["other.txt"]},
        {"entry": "*XYZ789", "screens": ["open.txt"], "setCurrent": "XYZ789"},
        {"entry": "BAD", "error": "host refused the entry"}]})");
    // Each file holds its own name, so the screen text tells which rule answered.
    for (const char* name : {"xyz.txt", "abc.txt", "avail.txt", "other.txt", "open.txt"})
        f.write(name, name);
    auto host = SimulatedHost::load(f.path());

    // The first *R rule is passed over because it asks for XYZ789 while host.json starts with
    // ABC123.
    EXPECT_EQ(Enter(*host, "*R"), Lines({"abc.txt"}));
    EXPECT_EQ(Enter(*host, "A10JUNTPEHKG"), Lines({"avail.txt"})); // first match wins
    // A11JUN fails the prefix A10JUN and falls to the wider prefix A. With those two rules
    // swapped, the wider one would also take the A10JUN entry above.
    EXPECT_EQ(Enter(*host, "A11JUNTPEHKG"), Lines({"other.txt"}));
    EXPECT_EQ(Enter(*host, "*XYZ789"), Lines({"open.txt"}));
    // The rule's setCurrent has taken effect, so the next *R reaches the rule that was skipped
    // before.
    EXPECT_EQ(host->currentBooking(), QStringLiteral("XYZ789"));
    EXPECT_EQ(Enter(*host, "*R"), Lines({"xyz.txt"}));
    try {
        host->MakeEntry(QStringLiteral("<FORMAT>BAD</FORMAT>"));
        FAIL() << "an error rule must raise";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("host refused the entry"));
    }
    // The screen of the previous entry held one line. A refused entry must clear it, or the old
    // answer could be taken for the new one.
    EXPECT_EQ(host->NumResponseLines(), 0);
}

// A structured rule fits when every text of "when" occurs in the request and its "current", if
// given, is the current booking. Its setCurrent moves the booking for the terminal rules as well.
TEST(SimulatedHost, StructuredRulesMatchEveryTextAndFollowCurrent) {
    HostFolder f;
    f.hostJson(R"({"current": "ABC123", "structured": [
        {"when": ["<TicketInfoDisplay_3>", "<RecLoc>XYZ789</RecLoc>"], "reply": "xyz.xml", "setCurrent": "XYZ789"},
        {"when": ["<TicketInfoDisplay_3>", "<CurrentPNR/>"], "current": "ABC123", "reply": "abc.xml"},
        {"when": ["<TicketInfoDisplay_3>", "<CurrentPNR/>"], "current": "XYZ789", "reply": "xyz-current.xml"},
        {"when": ["<HotelDescription_5_0>"], "error": "host not available"}],
      "terminal": [{"entry": "*R", "current": "XYZ789", "screens": ["r.txt"]}]})");
    f.write("xyz.xml", "<Reply>xyz \xe5\x8f\xb0</Reply>\r\n");
    f.write("abc.xml", "<Reply>abc</Reply>");
    f.write("xyz-current.xml", "<Reply>xyz current</Reply>");
    f.write("r.txt", "R");
    auto host = SimulatedHost::load(f.path());
    const QString app = QStringLiteral("<Application/>");
    const QString current =
        QStringLiteral("<TicketInfoDisplay_3><CurrentPNR/></TicketInfoDisplay_3>");

    // This request lacks the RecLoc text of the first rule, so it falls to the CurrentPNR rules,
    // where ABC123 picks abc.xml.
    EXPECT_EQ(host->ExecuteXMLQuery(current, app), QStringLiteral("<Reply>abc</Reply>"));
    EXPECT_EQ(host->lastApplication(), app);
    EXPECT_EQ(Enter(*host, "*R"), QStringList()); // XYZ789 is not current yet
    // The reply is returned as the file holds it, line break and all.
    EXPECT_EQ(
        host->ExecuteXMLQuery(
            QStringLiteral("<TicketInfoDisplay_3><RecLoc>XYZ789</RecLoc></TicketInfoDisplay_3>"),
            app),
        QStringLiteral("<Reply>xyz 台</Reply>\r\n"));
    // The same request as at the start now gets another reply, because the query by locator in
    // between made XYZ789 current.
    EXPECT_EQ(host->ExecuteXMLQuery(current, app), QStringLiteral("<Reply>xyz current</Reply>"));
    EXPECT_EQ(Enter(*host, "*R"), Lines({"R"})); // the terminal sees the same booking

    struct Case {
        const char* request;
        const char* message;
    };
    // The last two requests each miss by a little: one differs in letter case alone, the other has
    // a locator one character short. Neither may be answered by the rule it resembles.
    const Case failing[] = {
        {"<HotelDescription_5_0><X/></HotelDescription_5_0>", "host not available"},
        {"<ticketinfodisplay_3><CurrentPNR/>", "no reply for request"}, // case-sensitive
        {"<TicketInfoDisplay_3><RecLoc>XYZ78</RecLoc>", "no reply for request"},
    };
    for (const Case& c : failing) {
        try {
            host->ExecuteXMLQuery(QString::fromUtf8(c.request), app);
            ADD_FAILURE() << c.request << " was answered";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.request;
        }
    }
}

// With signedIn false the rules are not consulted. *HTD has two screens, yet it gives the one
// sign-in line with no mark for more, and so do an unknown entry and MD.
TEST(SimulatedHost, SignedOutAnswersEveryEntryWithTheSignInScreen) {
    HostFolder f;
    f.hostJson(
        R"({"signedIn": false, "terminal": [{"entry": "*HTD", "screens": ["a.txt", "b.txt"]}]})");
    f.write("a.txt", "A");
    f.write("b.txt", "B");
    auto host = SimulatedHost::load(f.path());
    for (const char* entry : {"*HTD", "UNKNOWN", "MD"}) {
        const QStringList screen = Enter(*host, entry);
        // Must be fatal, because the next line reads screen[0].
        ASSERT_EQ(screen.size(), 1) << entry;
        EXPECT_TRUE(screen[0].startsWith(QStringLiteral("SIGN IN"))) << entry;
    }
}

// Replies and screens are opened when a request needs them, not at load. The folder can therefore
// change after load, and a bad file harms just the requests that use it.
TEST(SimulatedHost, FilesAreReadWhenUsed) {
    HostFolder f;
    f.hostJson(
        R"({"structured": [{"when": ["<A/>"], "reply": "gone.xml"}, {"when": ["<B/>"], "reply": "latin1.xml"},
                           {"when": ["<C/>"], "reply": "link.xml"}],
                   "terminal": [{"entry": "*HTD", "screens": ["one.txt", "two.txt"]},
                                {"entry": "*BAD", "screens": ["bad.txt"], "setCurrent": "BAD111"}]})");
    f.write("gone.xml", "<R/>");
    f.write("latin1.xml", "<R>caf\xe9</R>");
    f.write("one.txt", "ONE");
    f.write("two.txt", "TWO");
    f.write("bad.txt", "OK\n\xff\xfe broken\n");
    // The link lies inside the host folder but its target lies in another one. The path in
    // host.json looks harmless, so this can be noticed only by following the link.
    HostFolder outside;
    outside.write("secret.xml", "<R>not for the host</R>");
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.xml")),
                            f.filePath(QStringLiteral("link.xml"))));
    // Load must succeed although two files are not UTF-8 and one link leads outside; a throw here
    // would fail the test.
    auto host = SimulatedHost::load(f.path());
    f.remove("gone.xml");
    f.remove("two.txt");

    // The call is a stored function so that one loop can run queries and entries alike. The
    // message must contain the full path of file and the text of fault.
    struct Case {
        std::function<void()> call;
        const char* file;
        const char* fault;
    };
    const Case cases[] = {
        {[&] { host->ExecuteXMLQuery(QStringLiteral("<A/>"), {}); }, "gone.xml", "cannot be read"},
        {[&] { host->ExecuteXMLQuery(QStringLiteral("<B/>"), {}); }, "latin1.xml",
         "is not valid UTF-8"},
        {[&] { host->ExecuteXMLQuery(QStringLiteral("<C/>"), {}); }, "link.xml",
         "leads out of the host folder"},
        {[&] { host->MakeEntry(QStringLiteral("<FORMAT>*BAD</FORMAT>")); }, "bad.txt",
         "is not valid UTF-8"},
        {[&] {
             host->MakeEntry(QStringLiteral("<FORMAT>*HTD</FORMAT>"));
             host->MakeEntry(QStringLiteral("<FORMAT>MD</FORMAT>"));
         },
         "two.txt", "cannot be read"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.file << " was served";
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.message().contains(f.filePath(QString::fromUtf8(c.file))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(host->currentBooking(), QString()); // an entry that failed did not open its booking
}

// Each faulty host.json must be refused at load with a message that names the file and the fault.
// Rule numbers in the messages count from 1, separately for the structured and the terminal list.
TEST(SimulatedHost, LoadFaultsNameTheFileAndTheFault) {
    struct Case {
        const char* json; // nullptr: no host.json at all
        const char* fault;
    };
    // In the UTF-8 case the second string opens at column 18 and the fault is reported at 19, just
    // after its quote. Counted in bytes the two Chinese characters would take six places instead
    // of two and give 23. The path sub/../../x.txt goes down one folder and up two, so it ends
    // outside although it starts inside.
    const Case cases[] = {
        {nullptr, "does not exist"},
        {"{\n  \"signedIn\": true,\n  \"current\" \"ABC123\"\n}",
         "not valid JSON at line 3, column 14"},
        // the column counts characters, not UTF-8 bytes
        {"{\"current\": \"\xe5\x8f\xb0\xe5\x8c\x97\" \"x\": 1}",
         "not valid JSON at line 1, column 19"},
        {"", "not valid JSON at line 1, column 1"},
        {"[]", "the top level must be an object"},
        {R"({"signedIn": "yes"})", "\"signedIn\" must be true or false"},
        {R"({"latencyMs": -5})", "\"latencyMs\" must be a whole number"},
        {R"({"current": 7})", "\"current\" must be a text"},
        {R"({"structured": {}})", "\"structured\" must be a list of rules"},
        {R"({"structured": [{"when": ["<A/>"]}]})",
         "structured rule 1 needs either \"reply\" or \"error\""},
        {R"({"structured": [{"reply": "a", "error": "b"}]})", "structured rule 1 needs either"},
        {R"({"structured": [{"when": "<A/>", "reply": "a"}]})",
         "structured rule 1: \"when\" must be a list of texts"},
        {R"({"terminal": [{"entry": "A", "screens": []}, {"screens": ["x"]}]})",
         "terminal rule 2 needs either \"entry\" or \"prefix\""},
        {R"({"terminal": [{"entry": "A"}]})",
         "terminal rule 1 needs either \"screens\" or \"error\""},
        {R"({"terminal": [{"entry": "A", "screens": [1]}]})",
         "terminal rule 1: \"screens\" must be a list of texts"},
        {R"({"terminal": [3]})", "terminal rule 1 must be an object"},
        // reply and screen files lie inside the host folder
        {R"({"structured": [{"when": [], "reply": "../../etc/passwd"}]})",
         "structured rule 1: \"reply\" path ../../etc/passwd leaves the host folder"},
        {R"({"terminal": [{"entry": "A", "screens": ["ok.txt", "/etc/passwd"]}]})",
         "terminal rule 1: \"screens\" path /etc/passwd leaves the host folder"},
        {R"({"terminal": [{"prefix": "A", "screens": ["sub/../../x.txt"]}]})",
         "\"screens\" path sub/../../x.txt leaves the host folder"},
        {R"({"structured": [{"reply": ""}]})", "structured rule 1: \"reply\" must name a file"},
    };
    for (const Case& c : cases) {
        HostFolder f;
        // An empty string is still written as an empty host.json, which is a different fault from
        // having no file.
        if (c.json)
            f.hostJson(c.json);
        const QString message = LoadError(f);
        EXPECT_TRUE(message.contains(f.filePath(QStringLiteral("host.json"))))
            << c.fault << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fault))) << message.toStdString();
    }

    try {
        SimulatedHost::load(QStringLiteral("/nonexistent/host/folder"));
        FAIL() << "a missing folder must not load";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("The simulated host folder /nonexistent/host/folder does not exist"));
    }
    HostFolder f;
    f.hostJson("{}");
    // The path exists but is a file, so it needs another message than the missing folder above.
    try {
        SimulatedHost::load(f.filePath(QStringLiteral("host.json")));
        FAIL() << "a file must not load as a host folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("host.json is not a folder")))
            << e.message().toStdString();
    }
}

// host.json, a reply and a screen are read only as regular files of a sane size: a named
// pipe would wait for ever, /dev/zero never ends. Each is refused at once, naming the file.
TEST(SimulatedHost, OnlyRegularFilesOfASaneSizeAreRead) {
    // Says which file of the folder the case replaces, and so which step must fail: load for
    // Rules, a query for Reply, an entry for Screen.
    enum class Role { Rules, Reply, Screen };
    struct Case {
        const char* name;
        Role role;
        std::function<void(const QString& path)> make; // puts the file under test at path
        const char* fault;
    };
    // A failed ASSERT in these lambdas leaves the lambda, not the test. The loop then goes on with
    // no proper file at the path, and the checks on the message report it as well.
    const auto fifo = [](const QString& path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const auto zeroLink = [](const QString& path) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    };
    // The pipe is placed beside the link, inside the host folder. The link therefore passes the
    // check on where it leads and must be refused for what it points to, unlike the link to
    // /dev/zero.
    const auto linkToFifo = [&](const QString& path) {
        fifo(path + QStringLiteral(".pipe"));
        ASSERT_TRUE(QFile::link(path + QStringLiteral(".pipe"), path));
    };
    // One byte above the limit is the smallest size that must be refused; the end of this test
    // reads a file of exactly the limit.
    const auto oversized = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(SimulatedHost::kFileLimit + 1)); // sparse: costs no disk
    };
    const auto folder = [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); };
    const Case cases[] = {
        {"host.json a named pipe", Role::Rules, fifo, "is a named pipe, not a regular file"},
        {"host.json linked to /dev/zero", Role::Rules, zeroLink, "leads out of the host folder"},
        {"host.json linked to a pipe", Role::Rules, linkToFifo, "is a named pipe"},
        {"host.json too large", Role::Rules, oversized, "is larger than 16 MB"},
        {"host.json a folder", Role::Rules, folder, "is a folder, not a regular file"},
        {"reply a named pipe", Role::Reply, fifo, "is a named pipe, not a regular file"},
        {"reply linked to /dev/zero", Role::Reply, zeroLink, "leads out of the host folder"},
        {"reply too large", Role::Reply, oversized, "is larger than 16 MB"},
        {"screen a named pipe", Role::Screen, fifo, "is a named pipe, not a regular file"},
        {"screen linked to a pipe", Role::Screen, linkToFifo, "is a named pipe"},
        {"screen linked to /dev/zero", Role::Screen, zeroLink, "leads out of the host folder"},
    };
    for (const Case& c : cases) {
        HostFolder f;
        const char* rules = R"({"structured": [{"when": ["<A/>"], "reply": "reply.xml"}],
                                "terminal": [{"entry": "*HTD", "screens": ["screen.txt"]}]})";
        const char* file = c.role == Role::Rules   ? "host.json"
                           : c.role == Role::Reply ? "reply.xml"
                                                   : "screen.txt";
        // For Role::Rules the file under test is host.json itself, so valid rules must not be
        // written at that path first.
        if (c.role != Role::Rules)
            f.hostJson(rules);
        c.make(f.filePath(QString::fromUtf8(file)));
        QString message;
        // A Rules case must throw in load and never reach the calls below it. If nothing throws,
        // message stays empty and both checks fail.
        try {
            auto host = SimulatedHost::load(f.path());
            if (c.role == Role::Reply)
                host->ExecuteXMLQuery(QStringLiteral("<A/>"), {});
            else
                host->MakeEntry(QStringLiteral("<FORMAT>*HTD</FORMAT>"));
        } catch (const Error& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(f.filePath(QString::fromUtf8(file))))
            << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fault)))
            << c.name << ": " << message.toStdString();
    }
    // A file just at the limit is still read.
    HostFolder f;
    f.hostJson(R"({"structured": [{"when": ["<A/>"], "reply": "reply.xml"}]})");
    // Four bytes are replaced by four, so the size stays at the limit. The content is plain ASCII,
    // so the reply has as many characters as the file has bytes.
    QByteArray largest(SimulatedHost::kFileLimit, ' ');
    largest.replace(0, 4, "<R/>");
    f.write(QStringLiteral("reply.xml"), largest);
    EXPECT_EQ(SimulatedHost::load(f.path())->ExecuteXMLQuery(QStringLiteral("<A/>"), {}).size(),
              SimulatedHost::kFileLimit);
}

// Unwrapping removes the FORMAT tags only as a pair: a bare entry and a lone opening tag come back
// unchanged.
TEST(SimulatedHost, UnwrapAndSplitHelpers) {
    EXPECT_EQ(UnwrapTerminalEntry(QStringLiteral("<FORMAT>*HTD</FORMAT>")), QStringLiteral("*HTD"));
    EXPECT_EQ(UnwrapTerminalEntry(QStringLiteral("<FORMAT></FORMAT>")), QString());
    EXPECT_EQ(UnwrapTerminalEntry(QStringLiteral("*HTD")), QStringLiteral("*HTD"));
    EXPECT_EQ(UnwrapTerminalEntry(QStringLiteral("<FORMAT>")), QStringLiteral("<FORMAT>"));

    // No text gives no lines, while a single line break gives one empty line: a break ends a line
    // and does not start another.
    EXPECT_EQ(SplitScreenLines(QString()), QStringList());
    EXPECT_EQ(SplitScreenLines(QStringLiteral("\n")), Lines({""}));
    // Just one \r is dropped before each \n, so B\r\r\n keeps a \r. The space after A stays, and C
    // counts as a line without a break.
    EXPECT_EQ(SplitScreenLines(QStringLiteral("A \r\nB\r\r\n\nC")), Lines({"A ", "B\r", "", "C"}));
}
