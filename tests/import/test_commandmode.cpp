/*
 * Runs availability commands through a whole Workspace against a simulated host and checks what
 * comes out: table rows, tree, document, messages to the user and entries sent. Each test writes
 * screen files and a host.json into a temporary folder, connects to it, then calls runCommand. The
 * clock is fixed at 20 December 2026, because the screens give dates without a year and the
 * expected years depend on it. Failures are expected as composed being false together with one
 * recorded message.
 */
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// The ASSERT ends this helper alone. A caller carries on after a failed open, though the test is
// still marked as failed.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A host answering availability entries with the given screens.
class CommandModeTest : public ::testing::Test {
protected:
    // The clock is shared beyond this fixture, so TearDown has to reset it or later tests would
    // run on the fixed date.
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 12, 20), QTime(9, 0))); }
    void TearDown() override { Clock::reset(); }

    // Writes the terminal rules into host.json and connects. It can be called again within a test
    // to reload the folder. Screen files may be written before or after, since the host opens them
    // when an entry asks for them.
    void Host(const QByteArray& rules) {
        WriteFile(dir.filePath(QStringLiteral("host.json")),
                  "{\"terminal\": [" + rules + "], \"structured\": []}");
        ASSERT_TRUE(workspace.connectHost(dir.path()));
        workspace.selectTemplate(QStringLiteral("001"));
    }
    void Screen(const char* name, const QByteArray& text) {
        WriteFile(dir.filePath(QString::fromLatin1(name)), text);
    }
    QString air(int row, const char* field) {
        const WorkTable& byText = workspace.tables().tbAirInfo;
        return byText.value(row, QString::fromLatin1(field));
    }
    // Picks the entries out of the host log. Lines starting with > count, except those starting
    // with >Re, and the text after > up to the first space is kept. The log grows over the whole
    // test, so a test of several commands clears it in between.
    QStringList sentEntries() {
        QStringList entries;
        for (const QString& line : workspace.host().log().lines())
            if (line.startsWith(QLatin1Char('>')) && !line.startsWith(QStringLiteral(">Re")))
                entries.append(line.mid(1).section(QLatin1Char(' '), 0, 0));
        return entries;
    }

    // The order matters: members are built from top to bottom, and workspace takes prompter in its
    // constructor. On destruction workspace goes first, while prompter still exists.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    Workspace workspace{QStringLiteral(TROV_PROGRAM_DIR), prompter};
};

// Header: day at columns 5-6, month at 7-9, "*" at column 61.
const QByteArray kHeader = "    05JAN" + QByteArray(51, ' ') + "*\r\n";

} // namespace

// Reads three legs that differ in form: an arrival marked #, a connecting leg without a departure
// city, and a leg with its own day and an arrival marked -. The header and END must not become
// rows.
TEST_F(CommandModeTest, ReadsFlightLinesWithDatesAcrossTheYear) {
    Screen("p1.txt", kHeader + "1 TPE LHR 2340#0715  CI  65\r\n"
                               "2     AMS 1130 1300  KL1008\r\n"
                               "3 AMS TPE 07/1200-1130  BR  76\r\n"
                               "END\r\n");
    Host(R"({"entry": "A05JANTPELHR", "screens": ["p1.txt"]})");
    const auto result = workspace.runCommand(QStringLiteral("A05JANTPELHR"), 0, false, false);
    // Reports the text of unexpected messages first, so that a failed command shows its reason
    // before the next check stops the test.
    for (const auto& m : prompter.messages())
        ADD_FAILURE() << m.text.toStdString();
    ASSERT_TRUE(result.composed);
    ASSERT_EQ(workspace.tables().tbAirInfo.rowCount(), 3);
    // 5 January read on 20 December lies in the next year.
    EXPECT_EQ(air(0, "Dt"), QStringLiteral("20270105"));
    // The # between the times means arrival a day later: 5 January becomes 6 January and DayChg is
    // 3. The third leg has - and gets 1, so the stored value is the change in days plus 2.
    EXPECT_EQ(air(0, "DayChg"), QStringLiteral("3"));
    EXPECT_EQ(air(0, "Et"), QStringLiteral("20270106"));
    EXPECT_EQ(air(0, "StartTm"), QStringLiteral("23:40"));
    EXPECT_EQ(air(1, "StartAirp"), QStringLiteral("   ")) << "a connecting leg shows blanks";
    // The carrier and number stand together as KL1008 on the screen and must still be split.
    EXPECT_EQ(air(1, "FltNum"), QStringLiteral("1008"));
    // The 07/ before the times replaces the header's day 05 for this leg; month and year still
    // come from the header date.
    EXPECT_EQ(air(2, "Dt"), QStringLiteral("20270107"));
    EXPECT_EQ(air(2, "DayChg"), QStringLiteral("1"));
    ASSERT_EQ(workspace.tree().nodes().size(), 1);
    EXPECT_EQ(workspace.tree().nodes()[0].text, QStringLiteral("1.A05JANTPELHR"));
    EXPECT_TRUE(workspace.tree().nodes()[0].checked);
    EXPECT_TRUE(result.document.bodyHtml.contains(QStringLiteral("CONTENTEDITABLE")));
}

// The second argument asks for further pages. A plain command is followed by A* once per page, and
// one ending in *CX by AM*CX. A5JAN sends no paging entries even with 3 pages asked. The prefix
// rule A answers the paging entries as well, since they also start with A.
TEST_F(CommandModeTest, PagingEntriesFollowTheCommand) {
    Screen("p.txt", kHeader + "1 TPE HKG 0800 0950  CX 465\r\nEND\r\n");
    Host(R"({"prefix": "A", "screens": ["p.txt"]})");
    struct Case {
        const char* command;
        int pages;
        QStringList entries;
    };
    const Case cases[] = {
        {"A05JANTPEHKG", 0, {QStringLiteral("A05JANTPEHKG")}},
        {"A05JANTPEHKG",
         2,
         {QStringLiteral("A05JANTPEHKG"), QStringLiteral("A*"), QStringLiteral("A*")}},
        {"A05JANTPEHKG*CX", 1, {QStringLiteral("A05JANTPEHKG*CX"), QStringLiteral("AM*CX")}},
        {"A5JAN", 3, {QStringLiteral("A5JAN")}},
    };
    for (const Case& c : cases) {
        workspace.host().log().clear();
        workspace.runCommand(QString::fromLatin1(c.command), c.pages, false, false);
        EXPECT_EQ(sentEntries(), c.entries) << c.command;
    }
}

// A day prefix carries no month, so it is chosen around the header date. 02/ under 30JAN moves on
// to 2 February and 28/ under 01MAR moves back to 28 February. 30/ under 01MAR also moves back,
// and 30 February does not exist, so the command must fail.
TEST_F(CommandModeTest, DatePrefixesAroundMonthEnds) {
    struct Case {
        const char* header;
        const char* prefix;
        const char* expected; // empty: the date does not exist
    };
    const Case cases[] = {
        {"30JAN", "02/", "20270202"},
        {"01MAR", "28/", "20270228"},
        {"01MAR", "30/", ""},
    };
    for (const Case& c : cases) {
        // Messages pile up across cases, and the failing case expects exactly one.
        prompter.clear();
        Screen("d.txt", "    " + QByteArray(c.header) + QByteArray(51, ' ') + "*\r\n1 TPE HKG " +
                            c.prefix + "0800 0950  CX 465\r\nEND\r\n");
        Host(R"({"prefix": "A", "screens": ["d.txt"]})");
        const auto result = workspace.runCommand(QStringLiteral("A01MARTPEHKG"), 0, false, false);
        if (*c.expected) {
            EXPECT_TRUE(result.composed) << c.header << c.prefix;
            EXPECT_EQ(air(0, "Dt"), QString::fromLatin1(c.expected)) << c.header << c.prefix;
        } else {
            EXPECT_FALSE(result.composed);
            // Fatal, because the next line reads the first message.
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("not a valid date")));
        }
    }
}

// Covers two failures: a command that is not an availability entry is refused before anything is
// sent, and an answer without flights has its text shown to the user.
TEST_F(CommandModeTest, RefusesOtherCommandsAndShowsHostErrors) {
    Screen("e.txt", "NO AVAILABILITY FOR THIS CITY PAIR\r\n");
    Host(R"({"prefix": "A", "screens": ["e.txt"]})");
    EXPECT_FALSE(workspace.runCommand(QStringLiteral("*ABC123"), 0, false, false).composed);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(
        prompter.messages()[0].text.startsWith(workspace.errorPrefix() + QStringLiteral(": ")));
    // The refusal must come before the host is asked, so the log holds no entry.
    EXPECT_TRUE(sentEntries().isEmpty());

    prompter.clear();
    EXPECT_FALSE(workspace.runCommand(QStringLiteral("A05JANTPEQQQ"), 0, false, false).composed);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("NO AVAILABILITY")));
}

// The screen file is deliberately not written. Connecting still succeeds, and the message for the
// command must name the missing file with its full path.
TEST_F(CommandModeTest, UnreadableScreenIsNamed) {
    Host(R"({"prefix": "A", "screens": ["gone.txt"]})");
    EXPECT_FALSE(workspace.runCommand(QStringLiteral("A05JANTPELHR"), 0, false, false).composed);
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString& text = prompter.messages()[0].text;
    EXPECT_TRUE(text.startsWith(workspace.errorPrefix() + QStringLiteral(": ")));
    EXPECT_TRUE(text.contains(dir.filePath(QStringLiteral("gone.txt"))) &&
                text.contains(QStringLiteral("cannot be read")))
        << text.toStdString();
}

// A schedule itinerary keeps nothing of the booking imported before it.
TEST_F(CommandModeTest, ScheduleAfterAnImportKeepsNothingOfTheBooking) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_SOURCE_DIR "/tests/import/fixture/booking.xml"),
                            dir.filePath(QStringLiteral("booking.xml"))));
    Screen("p1.txt", kHeader + "1 TPE LHR 2340#0715  CI  65\r\nEND\r\n");
    // Host() is not used here because it writes an empty structured list, and the import needs a
    // structured rule for the booking.
    WriteFile(dir.filePath(QStringLiteral("host.json")),
              R"({"structured": [{"when": ["<TicketInfoDisplay_3>"], "reply": "booking.xml"}],
                  "terminal": [{"entry": "A05JANTPELHR", "screens": ["p1.txt"]}]})");
    ASSERT_TRUE(workspace.connectHost(dir.path()));
    workspace.selectTemplate(QStringLiteral("001"));
    // The booking must really have been read first; otherwise the empty values checked below would
    // prove nothing.
    ASSERT_TRUE(workspace.importBooking(QString()).bookingRead);
    ASSERT_EQ(workspace.state().currentRecordLocator, QStringLiteral("QWE123"));

    const auto result = workspace.runCommand(QStringLiteral("A05JANTPELHR"), 0, false, false);
    ASSERT_TRUE(result.composed);
    // Locator, raw reply, vendor locators and the @PNR value are separate places that held the
    // booking. Each has to be emptied, and the composed document must not show the old locator
    // either.
    const CompositionState& s = workspace.state();
    EXPECT_EQ(s.currentRecordLocator, QString());
    EXPECT_EQ(s.lastBookingReply, QString());
    EXPECT_TRUE(s.VendorLocators.isEmpty());
    EXPECT_EQ(s.GlobalList.value(QStringLiteral("@PNR")), QString());
    EXPECT_FALSE(result.document.bodyHtml.contains(QStringLiteral("QWE123")));
}

// A huge answer must be shortened both in width and in number of lines. The first line has 16 +
// 100000 = 100016 characters, and the message gives that length in place of the part it cuts off.
TEST_F(CommandModeTest, LongHostAnswersAreCutInTheMessage) {
    Screen("e.txt", "NO AVAILABILITY " + QByteArray(100000, 'X') + "\r\n" +
                        QByteArray("MORE\r\n").repeated(500));
    Host(R"({"prefix": "A", "screens": ["e.txt"]})");
    EXPECT_FALSE(workspace.runCommand(QStringLiteral("A05JANTPEQQQ"), 0, false, false).composed);
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString& text = prompter.messages()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("NO AVAILABILITY XXX")));
    EXPECT_TRUE(text.contains(QStringLiteral("... (100016 characters)")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("... (502 lines)"))) << text.right(40).toStdString();
    EXPECT_LT(text.size(), 1000);
}
