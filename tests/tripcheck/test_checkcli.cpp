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

// Built from a compile-time macro, so the path doesn't depend on the directory the tests are
// started in. It is the source tree itself: tests that change a booking work on a copy.
const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

using ProgramFolder = trovtest::ProgramFolderCopy;

// "rule@segment#passenger" of every finding.
QStringList Brief(const QJsonArray& findings) {
    QStringList out;
    for (const QJsonValue& v : findings) {
        QString s = v[QStringLiteral("rule")].toString();
        // A JSON null adds nothing, but an absent key reads as undefined, which isn't null, and
        // leaves a bare "@" or "#". A finding that lacks the key therefore doesn't pass for one
        // that names null.
        if (!v[QStringLiteral("segment")].isNull())
            s += QLatin1Char('@') + v[QStringLiteral("segment")].toString();
        if (!v[QStringLiteral("passenger")].isNull())
            s += QLatin1Char('#') + v[QStringLiteral("passenger")].toString();
        out << s;
    }
    return out;
}

} // namespace

// The demo host with the main booking changed where the check must see it: segment 4
// waitlisted, the Hong Kong connection cut to 25 minutes, and the flight out of
// Edinburgh leaving before the car is due back.
class AlteredHost {
public:
    // Copies the whole host, then edits one booking as text with patterns. Failures are recorded
    // with EXPECT, which, unlike ASSERT, may be used in a constructor.
    AlteredHost() {
        EXPECT_TRUE(CopyFolderTree(kDemoHost, m_dir.path()));
        QFile booking(m_dir.filePath(QStringLiteral("k7tq2m/booking.xml")));
        EXPECT_TRUE(booking.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(booking.readAll());
        booking.close();
        // Each pattern must match exactly once. If the demo booking changes, the test fails here
        // with the pattern instead of checking a booking that was left unaltered or altered in two
        // places.
        auto replace = [&xml](const QString& from, const QString& to) {
            const QRegularExpression pattern(from);
            EXPECT_EQ(xml.count(pattern), 1) << from.toStdString();
            xml.replace(pattern, to);
        };
        // The first group is put back by \1, so the segment number and the white space survive and
        // only the status changes from HK to HL.
        replace(QStringLiteral("(<SegNum>4</SegNum>\\s*<Status>)HK"), QStringLiteral("\\1HL"));
        // The flights' own times, not their coupons' (an end time follows them).
        replace(QStringLiteral("<StartTm>2355</StartTm>(\\s*<EndTm>)"),
                QStringLiteral("<StartTm>2130</StartTm>\\1"));
        // Moves the departure from 17:55 to 16:00. The end time's tag serves only to pick the
        // right element and is written back through \1. This edit is behind the car-dates finding.
        replace(QStringLiteral("<StartTm>1755</StartTm>(\\s*<EndTm>)"),
                QStringLiteral("<StartTm>1600</StartTm>\\1"));
        // Opened a second time, after the close above, to replace the whole text. The file object
        // ends with the constructor, which flushes it before a run can read the folder.
        EXPECT_TRUE(booking.open(QIODevice::WriteOnly | QIODevice::Truncate));
        booking.write(xml.toUtf8());
    }
    QString path() const { return m_dir.path(); }

private:
    // Deletes the copy when the object goes, so an AlteredHost must outlive the runs that are
    // given its path.
    QTemporaryDir m_dir;
};

// Exit code 3 goes with a finding of severity "stop", such as no-ticket; past segments, which only
// warn, leave it at 0. The findings are compared as lists, so their order counts too, and it isn't
// the order of the segments: 4, 5, 2 in the last row.
TEST(CheckCli, FindingsOfDemoBookingsAndTheExitCode) {
    ProgramFolder folder;
    AlteredHost altered;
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
        // The time is passed in because the same booking gives different findings on different
        // days: none on 1 December 2026, three past segments on 14 March 2027.
        const CliRun run = TrovCli({QStringLiteral("check"), QStringLiteral("--folder"),
                                    folder.path(), QStringLiteral("--host"), c.host,
                                    QStringLiteral("--pnr"), QString::fromLatin1(c.pnr),
                                    QStringLiteral("--now"), QString::fromLatin1(c.now)});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.pnr << " " << c.now << run.err.toStdString();
        // Output that isn't JSON gives an empty object here, and the check of the record locator
        // then fails, even for a case that expects no findings.
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(json[QStringLiteral("recordLocator")].toString(), QString::fromLatin1(c.pnr));
        EXPECT_EQ(Brief(json[QStringLiteral("findings")].toArray()), c.findings)
            << c.pnr << " " << c.now;
    }
}

TEST(CheckCli, IcsWritesTheCalendarFileOrSaysWhatIsWrong) {
    ProgramFolder folder;
    const QString out = folder.filePath(QStringLiteral("trip.ics"));
    // The arguments shared by the three runs below, which differ in the output option and the
    // time.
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
    // Drops the only lines allowed to differ. Splitting at the line feed leaves the carriage
    // return on each line, so a change of line ends would still show up.
    auto withoutStamps = [](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("DTSTAMP:"); });
        return lines;
    };
    EXPECT_TRUE(run.out.contains("DTSTAMP:20261224T180000Z"));
    // One text came from the file and the other from standard output, chosen by "-", so this also
    // proves that both ways out write the same calendar.
    EXPECT_EQ(withoutStamps(run.out), withoutStamps(ics));
    EXPECT_EQ(run.out.count("BEGIN:VEVENT"), 3);

    // Without a place to write to, the command is refused with code 2, which keeps a wrong call
    // apart from the 3 of a check that found a "stop". The message has to name the missing option.
    run = TrovCli(QStringList{QStringLiteral("ics")} + import);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--out")) << run.err.toStdString();
}
