// trov-cli check and ics against the demo host, in a copy of the program folder.
#include "tests/support/hostfolder.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points into the source tree itself, so tests may only read from it. AlteredHost copies it before
// changing anything.
const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

using ProgramFolder = trovtest::ProgramFolderCopy;

// "rule@segment#passenger" of every finding.
QStringList Brief(const QJsonArray& findings) {
    // A finding about segment 4 reads "unconfirmed-segment@4", and one about passenger 1 alone
    // reads "no-ticket#1".
    QStringList out;
    for (const QJsonValue& v : findings) {
        QString s = v[QStringLiteral("rule")].toString();
        // Relies on the program writing an explicit null where there is no segment. A missing
        // member would be undefined, not null, and would leave a bare "@" in the text.
        if (!v[QStringLiteral("segment")].isNull())
            s += QLatin1Char('@') + v[QStringLiteral("segment")].toString();
        if (!v[QStringLiteral("passenger")].isNull())
            s += QLatin1Char('#') + v[QStringLiteral("passenger")].toString();
        out << s;
    }
    return out;
}

} // namespace

// The demo host with one booking reply changed: each pattern must occur once.
class AlteredHost {
public:
    using Replacements = QList<std::pair<QString, QString>>;
    // Copies the whole demo host to a temporary folder and rewrites one reply there. The checks
    // are EXPECT because ASSERT macros can't be used in a constructor.
    AlteredHost(const QString& booking, const Replacements& replacements) {
        EXPECT_TRUE(CopyFolderTree(kDemoHost, m_dir.path()));
        QFile file(m_dir.filePath(booking));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        // Applied in order, each to the text the previous one left, so a later pattern must still
        // match after the earlier changes.
        for (const auto& [from, to] : replacements) {
            const QRegularExpression pattern(from);
            // replace() would change each match, and none at all if the demo data had moved on.
            // The count turns both into a failure that names the pattern.
            EXPECT_EQ(xml.count(pattern), 1) << from.toStdString();
            xml.replace(pattern, to);
        }
        // Truncating matters when the new text is shorter than the old: the tail of the old reply
        // would otherwise remain. The file is flushed and closed when it goes out of scope at the
        // end of the constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
    }
    // The main booking changed where the check must see it: segment 4 waitlisted, the Hong
    // Kong connection cut to 25 minutes, and the flight out of Edinburgh leaving before
    // the car is due back.
    AlteredHost()
        : AlteredHost(
              QStringLiteral("k7tq2m/booking.xml"),
              {{QStringLiteral("(<SegNum>4</SegNum>\\s*<Status>)HK"), QStringLiteral("\\1HL")},
               // The flights' own times, not their coupons' (an end time follows them).
               {QStringLiteral("<StartTm>2355</StartTm>(\\s*<EndTm>)"),
                QStringLiteral("<StartTm>2130</StartTm>\\1")},
               {QStringLiteral("<StartTm>1755</StartTm>(\\s*<EndTm>)"),
                QStringLiteral("<StartTm>1600</StartTm>\\1")}}) {}
    // Valid only while this object lives.
    QString path() const { return m_dir.path(); }

private:
    // Deletes the folder on destruction, so an AlteredHost has to outlive each run of the program
    // that reads from it.
    QTemporaryDir m_dir;
};

// Each run gets its own --now, so the results don't depend on the day the tests run. The same
// unchanged booking has no findings in December 2026 and three past segments in March 2027, still
// with exit code 0. A missing ticket or an unconfirmed segment gives 3.
TEST(CheckCli, FindingsOfDemoBookingsAndTheExitCode) {
    ProgramFolder folder;
    AlteredHost altered;
    // Findings are compared as a list, so their order counts, and it is not by segment: 4 and 5
    // come before 2 in the last case.
    struct Case {
        QString host;
        const char* pnr;
        const char* now;
        int exitCode;
        QStringList findings;
    } cases[] = {
        {kDemoHost, "K7TQ2M", "2026-12-01T09:00:00", 0, {}},
        {kDemoHost,
         "K7TQ2M",
         "2027-03-14T09:00:00",
         0,
         {"past-segment@1", "past-segment@2", "past-segment@3"}},
        {kDemoHost, "B2HJ5V", "2026-12-01T09:00:00", 3, {"no-ticket#1"}},
        {altered.path(),
         "K7TQ2M",
         "2026-12-01T09:00:00",
         3,
         {"unconfirmed-segment@4", "car-dates@5", "short-connection@2"}},
    };
    for (const Case& c : cases) {
        const CliRun run = TrovCli({QStringLiteral("check"), QStringLiteral("--folder"),
                                    folder.path(), QStringLiteral("--host"), c.host,
                                    QStringLiteral("--pnr"), QString::fromLatin1(c.pnr),
                                    QStringLiteral("--now"), QString::fromLatin1(c.now)});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.pnr << " " << c.now << run.err.toStdString();
        // The report is expected on standard output with exit code 3 as well, so a run with
        // findings is still parsed in full.
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(json[QStringLiteral("recordLocator")].toString(), QString::fromLatin1(c.pnr));
        EXPECT_EQ(Brief(json[QStringLiteral("findings")].toArray()), c.findings)
            << c.pnr << " " << c.now;
    }
}

// Runs the command three times: into a file, to standard output with another date, and without
// --out.
TEST(CheckCli, IcsWritesTheCalendarFileOrSaysWhatIsWrong) {
    ProgramFolder folder;
    const QString out = folder.filePath(QStringLiteral("trip.ics"));
    const QStringList import = {QStringLiteral("--folder"), folder.path(),
                                QStringLiteral("--host"),   kDemoHost,
                                QStringLiteral("--pnr"),    QStringLiteral("N8WD3L")};
    CliRun run = TrovCli(QStringList{QStringLiteral("ics")} + import +
                         QStringList{QStringLiteral("--out"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ics = file.readAll();
    EXPECT_TRUE(ics.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(ics.contains("SUMMARY:CI 26 TPE-GUM\r\n"));
    EXPECT_TRUE(ics.contains("DTSTART;TZID=Asia/Taipei:"));
    EXPECT_TRUE(ics.contains("UID:N8WD3L-UA200-20270108@wayfolio.itinerary\r\n"));
    EXPECT_TRUE(ics.contains("DTSTART;VALUE=DATE:20270107\r\n"));

    // A file made another day differs in its time stamps only: the traveller's calendar
    // updates the same events.
    run = TrovCli(QStringList{QStringLiteral("ics")} + import +
                  QStringList{QStringLiteral("--out"), QStringLiteral("-"), QStringLiteral("--now"),
                              QStringLiteral("2026-12-24T18:00:00")});
    EXPECT_EQ(run.exitCode, 0);
    // Splitting at the line feed leaves the carriage return on each line of both texts, so the
    // comparison still covers the line ends.
    auto withoutStamps = [](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("DTSTAMP:"); });
        return lines;
    };
    // Shows that --now reached the stamp. Without this check, two files with the same stamp would
    // pass the comparison below just as well.
    EXPECT_TRUE(run.out.contains("DTSTAMP:20261224T180000Z"));
    EXPECT_EQ(withoutStamps(run.out), withoutStamps(ics));
    EXPECT_EQ(run.out.count("BEGIN:VEVENT"), 3);

    // Without --out nothing is assumed, not even standard output: the run must end with 2 and name
    // the option.
    run = TrovCli(QStringList{QStringLiteral("ics")} + import);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--out")) << run.err.toStdString();
}

// A booking whose reply holds an arrival time of five digits (the tables would keep
// "23:45"), a segment booked twice and a segment without a date: the check stops on the
// first and names the others; the calendar leaves out the two it cannot place, says so,
// and gives the twice-booked flight two UIDs.
TEST(CheckCli, ImpossibleUndatedAndDuplicatedSegments) {
    ProgramFolder folder;
    // Captures the block of segment 3 up to the first closing tag, together with the white space
    // after it, so that copies line up. The "(?s)" put before it below lets the dot cross line
    // ends, which the block needs.
    const QString thirdSegment = QStringLiteral(
        "(  <AirSeg>\\s*<SegNum>3</SegNum>\\s*<Status>HK</Status>\\s*<Dt>20270108</Dt>.*?"
        "</AirSeg>\\s*)");
    AlteredHost altered(
        QStringLiteral("n8wd3l/booking.xml"),
        {{QStringLiteral("<EndTm>535</EndTm>"), QStringLiteral("<EndTm>12345</EndTm>")},
         // Segment 3 again as segment 6, and once more as segment 7 without its date.
         {QStringLiteral("(?s)") + thirdSegment, QStringLiteral("\\1\\1\\1")}});
    // The copies get their own numbers.
    QFile file(altered.path() + QStringLiteral("/n8wd3l/booking.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    const QString seg3 = QStringLiteral("<SegNum>3</SegNum>");
    // The three blocks are identical, so they can be told apart only by position. The first match
    // stays segment 3 and the search goes on just after it.
    const qsizetype second = xml.indexOf(seg3, xml.indexOf(seg3) + 1);
    xml.replace(second, seg3.size(), QStringLiteral("<SegNum>6</SegNum>"));
    // The second copy now says 6, so the next match for 3 is the last copy.
    const qsizetype third = xml.indexOf(seg3, second + 1);
    xml.replace(third, seg3.size(), QStringLiteral("<SegNum>7</SegNum>"));
    // 17 is the length of the whole date element being replaced. The search starts at the third
    // block so that segments 3 and 6 keep their dates, which makes 6 the duplicate and 7 the
    // undated one.
    xml.replace(xml.indexOf(QStringLiteral("<Dt>20270108</Dt>"), third), 17,
                QStringLiteral("<Dt/>"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    // Closed by hand because the file object lives to the end of the test, and the text must be on
    // disk before the program reads it.
    file.close();

    const QStringList import = {QStringLiteral("--folder"), folder.path(),
                                QStringLiteral("--host"),   altered.path(),
                                QStringLiteral("--pnr"),    QStringLiteral("N8WD3L"),
                                QStringLiteral("--now"),    QStringLiteral("2026-12-01T09:00:00")};
    CliRun run = TrovCli(QStringList{QStringLiteral("check")} + import);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    const QJsonArray findings =
        QJsonDocument::fromJson(run.out).object()[QStringLiteral("findings")].toArray();
    const QStringList brief = Brief(findings);
    // Looks for these three without fixing the whole list, so other findings on this booking don't
    // break the test.
    for (const char* expected : {"impossible-time@2", "duplicate-segment@6", "undated-segment@7"})
        EXPECT_TRUE(brief.contains(QString::fromLatin1(expected)))
            << expected << " in " << brief.join(u' ').toStdString();
    // Would check nothing if there were no such finding, but the loop above has already required
    // one. The text must quote the digits as received, 12345, and not a shortened time.
    for (const QJsonValue& f : findings)
        if (f[QStringLiteral("rule")].toString() == QStringLiteral("impossible-time")) {
            EXPECT_EQ(f[QStringLiteral("severity")].toString(), QStringLiteral("stop"));
            EXPECT_TRUE(f[QStringLiteral("text")].toString().contains(QStringLiteral("12345")));
        }

    run = TrovCli(QStringList{QStringLiteral("ics")} + import +
                  QStringList{QStringLiteral("--out"), QStringLiteral("-")});
    // The same booking that made check return 3 still gives a calendar and 0 here. Segments left
    // out are reported as warnings on standard error, apart from the calendar on standard output.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList warnings;
    for (const QByteArray& line : run.err.split('\n'))
        if (line.startsWith("warning: left out of the calendar: "))
            warnings << QString::fromUtf8(line);
    // Exactly two: the flight with the bad arrival time and the copy without a date. The duplicate
    // is placed, so it gets no warning.
    EXPECT_EQ(warnings.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("CI 26 TPE-GUM 31DEC26: the arrival time 12345"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("UA 200 GUM-HNL has no date")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("SUMMARY:CI 26 TPE-GUM"));
    // The "-2" stands before the "@", so neither pattern can match the other's line.
    EXPECT_EQ(run.out.count("UID:N8WD3L-UA200-20270108@wayfolio.itinerary\r\n"), 1);
    EXPECT_EQ(run.out.count("UID:N8WD3L-UA200-20270108-2@wayfolio.itinerary\r\n"), 1);
    EXPECT_EQ(run.out.count("BEGIN:VEVENT"), 3); // the flight twice and the hotel
}
