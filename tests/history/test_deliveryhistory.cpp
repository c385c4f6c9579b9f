/*
 * Exercises the SQLite delivery history end to end: recording, reading back, retention, file
 * permissions, failures on opening, two writing processes, and files shared with a program that
 * keeps no compact forms. The fixture gives a test its own temporary folder and a fixed present
 * moment, so ages and departure windows come out the same on any day. Entries go in through
 * record(), or as raw SQL where another program's writing is imitated, and come back through the
 * query methods. Raw access happens while no DeliveryHistory is open, and the history is then
 * opened afresh. The last tests cover the default path and what a booking snapshot leaves out.
 */
#include "history/changessince.h"
#include "history/deliveryhistory.h"

#include "tests/support/qstringprinter.h"
#include "tests/support/thrownmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace trov;

namespace {

// Permission bits of a file or folder. The -1 for a path that cannot be read equals no real mode,
// so a missing file fails the comparison instead of passing it.
int ModeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: a regular file's 0100600 becomes 0600, which compares directly
    // with the modes expected.
    return info.st_mode & 0777;
}

// Sets the four fields the tests need; the rest keep their defaults, so the snapshot is empty
// unless a test fills it in.
Delivery MakeDelivery(const QString& locator, const QDateTime& time, DeliveryKind kind,
                      const QString& target) {
    Delivery d;
    d.time = time;
    d.recordLocator = locator;
    d.kind = kind;
    d.target = target;
    return d;
}

class HistoryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's history, and the
    // folder goes with the fixture.
    QTemporaryDir dir;
    // Neither "data" nor "Wayfolio" exists at first. Tests that open this path without calling
    // mkpath therefore also rely on DeliveryHistory making the missing folders.
    QString path() const { return dir.filePath(QStringLiteral("data/Wayfolio/history.sqlite")); }
    // 10:00 at UTC+8, which is 02:00 UTC. The tests hand it to removeOlderThan() and
    // departingWithin() in place of the clock.
    const QDateTime now = QDateTime(QDate(2027, 1, 4), QTime(10, 0), QTimeZone(8 * 3600));
};

TEST_F(HistoryTest, RecordsAndReadsBackNewestFirst) {
    DeliveryHistory history(path());
    // The locator is lower case here and upper case in the SMS below. Both must end up under one
    // booking, read back as K7TQ2M.
    Delivery mail = MakeDelivery(QStringLiteral("k7tq2m"), now.addSecs(-3600), DeliveryKind::Mail,
                                 QStringLiteral("a@example.com,b@example.com"));
    mail.route = QStringLiteral("smtp");
    mail.templateNo = QStringLiteral("001");
    mail.language = QStringLiteral("c");
    mail.passengers = {QStringLiteral("LIN/CHIHHAO MR"), QStringLiteral("LIN/MEI MS")};
    mail.segments = {QStringLiteral("CX465 12MAR"), QStringLiteral("CX464 20MAR")};
    mail.sha256 = Sha256Hex("message");
    mail.snapshot = QJsonObject{{QStringLiteral("tbAirInfo"), QJsonArray{}}};
    history.record(mail);
    Delivery sms =
        MakeDelivery(QStringLiteral("K7TQ2M"), now, DeliveryKind::Sms, QStringLiteral("+886"));
    sms.snapshot = QJsonObject{{QStringLiteral("tbPassenger"), QJsonArray{QJsonObject{}}}};
    history.record(sms);
    // Another booking's entry, which the queries for K7TQ2M must not return but recordLocators()
    // must list.
    history.record(MakeDelivery(QStringLiteral("G4RPX9"), now.addDays(-1), DeliveryKind::Save,
                                QStringLiteral("/tmp/x.htm")));

    // With false the snapshots stay out of the result. The SMS at "now" comes first and the mail
    // of an hour earlier second, though the mail was recorded first.
    const QList<Delivery> list = history.deliveries(QStringLiteral("K7TQ2M"), false);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].kind, DeliveryKind::Sms);
    const Delivery& back = list[1];
    // QDateTime compares the moment, not the offset: 09:00 at UTC+8 would also equal 01:00 UTC.
    EXPECT_EQ(back.time, mail.time);
    EXPECT_EQ(back.recordLocator, QStringLiteral("K7TQ2M"));
    EXPECT_EQ(back.kind, DeliveryKind::Mail);
    EXPECT_EQ(back.target, mail.target);
    EXPECT_EQ(back.route, mail.route);
    EXPECT_EQ(back.templateNo, mail.templateNo);
    EXPECT_EQ(back.language, mail.language);
    EXPECT_EQ(back.passengers, mail.passengers);
    EXPECT_EQ(back.segments, mail.segments);
    EXPECT_EQ(back.sha256, Sha256Hex("message"));
    EXPECT_TRUE(back.snapshot.isEmpty()) << "snapshots only when asked for";
    EXPECT_EQ(history.deliveries(QStringLiteral("K7TQ2M"), true)[1].snapshot, mail.snapshot);

    // lastDelivery() takes no flag: its result carries the snapshot. The lower-case locator must
    // find the booking as well.
    const std::optional<Delivery> last = history.lastDelivery(QStringLiteral("k7tq2m"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, DeliveryKind::Sms);
    EXPECT_EQ(last->snapshot, sms.snapshot);
    // An unknown booking gives an empty optional, not an error.
    EXPECT_FALSE(history.lastDelivery(QStringLiteral("ZZZZZZ")));
    EXPECT_EQ(history.recordLocators(), (QStringList{"G4RPX9", "K7TQ2M"}));

    // A second program opening the same file sees the same entries.
    EXPECT_EQ(DeliveryHistory(path()).deliveries(QStringLiteral("K7TQ2M"), false).size(), 2);
}

TEST_F(HistoryTest, FileAndFolderArePrivate) {
    const QString folder = QFileInfo(path()).absolutePath();
    // The folder is made beforehand and opened to others, so the test shows that an existing
    // folder is tightened too, not just one DeliveryHistory creates.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        // Checked while the history is still open, because SQLite normally deletes the -wal and
        // -shm files when the last connection closes.
        DeliveryHistory history(path());
        history.record(MakeDelivery(QStringLiteral("K7TQ2M"), now, DeliveryKind::Print, {}));
        EXPECT_EQ(ModeOf(folder), 0700);
        EXPECT_EQ(ModeOf(path()), 0600);
        for (const QString& journal : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo::exists(path() + journal)) {
                EXPECT_EQ(ModeOf(path() + journal), 0600) << journal.toStdString();
            }
    }
    // A file another program left readable is made private again.
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    // Opening alone must restore the mode; nothing is recorded before the check.
    DeliveryHistory again(path());
    EXPECT_EQ(ModeOf(path()), 0600);
}

// Six deliveries are recorded per case. With 400 days kept, the limit lies exactly 400 days before
// "now": the two of 401 days ago go, and the one a minute younger than the limit stays. With 30
// days the ones of 400 and 399 days ago go as well, which makes four. Zero days is no limit at
// "now", since tomorrow's entry would outlive that; it empties the history.
TEST_F(HistoryTest, RetentionRemovesWhatIsOlderThanTheDaysKept) {
    struct Case {
        int keepDays;
        int expectedRemoved;      // the calendar delivery of 401 days ago counts
        QStringList expectedLeft; // targets, newest first
    };
    const QList<Case> cases = {
        {400, 2, {"tomorrow", "today", "399 days", "400 days less a minute"}},
        {30, 4, {"tomorrow", "today"}},
        {0, 6, {}}, // also what a clock set ahead recorded
    };
    for (const Case& c : cases) {
        // A fresh file per case, so that what one case removes is not missing from the next.
        QTemporaryDir caseDir;
        DeliveryHistory history(caseDir.filePath(QStringLiteral("h.sqlite")));
        history.record(MakeDelivery("A", now.addDays(-401), DeliveryKind::Save, "401 days"));
        history.record(MakeDelivery("A", now.addDays(-400).addSecs(60), DeliveryKind::Save,
                                    "400 days less a minute"));
        history.record(MakeDelivery("A", now.addDays(-399), DeliveryKind::Save, "399 days"));
        history.record(MakeDelivery("A", now, DeliveryKind::Save, "today"));
        history.record(MakeDelivery("A", now.addDays(1), DeliveryKind::Save, "tomorrow"));
        // The uid is enough here: the test asks only whether the event's state disappears together
        // with the old calendar delivery.
        CalendarEventState event;
        event.uid = QStringLiteral("old-event");
        history.record(MakeDelivery("A", now.addDays(-401), DeliveryKind::Calendar, "-"), {event});

        // The count is of deliveries. The event state removed along with the calendar delivery
        // adds nothing to it, or the first case would give 3.
        EXPECT_EQ(history.removeOlderThan(c.keepDays, now), c.expectedRemoved) << c.keepDays;
        QStringList left;
        for (const Delivery& d : history.deliveries("A", false))
            if (d.kind == DeliveryKind::Save)
                left.append(d.target);
        EXPECT_EQ(left, c.expectedLeft) << c.keepDays;
        EXPECT_TRUE(history.calendarEvents("A").isEmpty()) << c.keepDays;
    }
}

// Event states are kept per booking and uid. The second delivery names uid-1 alone: its state is
// replaced, sequence 0 becoming 1, while uid-2 stays as the first delivery left it, with sequence
// 3 and cancelled. Replacing the whole set on each delivery would lose uid-2 and fail here.
TEST_F(HistoryTest, KeepsTheCalendarEventsOfTheLastDelivery) {
    DeliveryHistory history(path());
    // The values are, in order, uid, sequence, fingerprint, event text and cancelled.
    CalendarEventState first{QStringLiteral("uid-1"), 0, "aaaa", "BEGIN:VEVENT\r\n", false};
    CalendarEventState second{QStringLiteral("uid-2"), 3, "bbbb", "BEGIN:VEVENT\r\n", true};
    history.record(MakeDelivery("K7TQ2M", now, DeliveryKind::Calendar, "-"), {first, second});
    first.sequence = 1;
    first.fingerprint = "cccc";
    history.record(MakeDelivery("K7TQ2M", now.addSecs(60), DeliveryKind::Calendar, "-"), {first});

    const QList<CalendarEventState> events = history.calendarEvents("k7tq2m");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].uid, QStringLiteral("uid-1"));
    EXPECT_EQ(events[0].sequence, 1);
    EXPECT_EQ(events[0].fingerprint, QByteArray("cccc"));
    EXPECT_EQ(events[1].sequence, 3);
    EXPECT_TRUE(events[1].cancelled);
    EXPECT_EQ(events[1].event, QByteArray("BEGIN:VEVENT\r\n"));
    EXPECT_TRUE(history.calendarEvents("G4RPX9").isEmpty());
}

TEST_F(HistoryTest, AFileThatCannotBeOpenedIsAnErrorNamingItAndWhy) {
    // The history path is a folder.
    QDir().mkpath(dir.filePath("folder.sqlite"));
    // The constructor itself must throw, since no method is called on the history.
    const QString asFolder =
        trovtest::ThrownMessage([&] { DeliveryHistory(dir.filePath("folder.sqlite")); });
    EXPECT_TRUE(asFolder.contains(dir.filePath("folder.sqlite"))) << asFolder.toStdString();
    EXPECT_TRUE(asFolder.contains("not a file")) << asFolder.toStdString();

    // Its folder cannot be made: a file stands where the folder belongs.
    QFile blocker(dir.filePath("blocker"));
    // Only the file's existence matters. A folder "blocker/Wayfolio" cannot be made beneath a
    // regular file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString underFile = trovtest::ThrownMessage(
        [&] { DeliveryHistory(dir.filePath("blocker/Wayfolio/history.sqlite")); });
    EXPECT_TRUE(underFile.startsWith("The delivery history " +
                                     dir.filePath("blocker/Wayfolio/history.sqlite") +
                                     " cannot be opened"))
        << underFile.toStdString();

    // Not a database.
    QFile garbage(dir.filePath("garbage.sqlite"));
    // The content must not be empty, because SQLite takes an empty file for a new database. It
    // also reads a file only when first needed, so the constructor has to touch the content for
    // this error to show up there.
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const QString notDatabase =
        trovtest::ThrownMessage([&] { DeliveryHistory(dir.filePath("garbage.sqlite")); });
    EXPECT_TRUE(notDatabase.contains(dir.filePath("garbage.sqlite"))) << notDatabase.toStdString();
    EXPECT_TRUE(notDatabase.contains("not a database")) << notDatabase.toStdString();
}

// The writers are separate processes, so SQLite's file locking between programs is tested, not
// just locking within one. Each makes 150 transactions on the same file, and 300 rows must be
// there at the end.
TEST_F(HistoryTest, TwoProgramsWritingAtOnceLoseNoEntry) {
    { DeliveryHistory made(path()); } // both writers find the tables made
    constexpr int kEach = 150;
    QProcess first, second;
    for (QProcess* p : {&first, &second})
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // start() does not wait for the program to end, so the second writer starts while the first
    // may still be running.
    first.start(QStringLiteral(TROV_HISTORY_WRITER), {path(), "AAAAAA", QString::number(kEach)});
    second.start(QStringLiteral(TROV_HISTORY_WRITER), {path(), "BBBBBB", QString::number(kEach)});
    for (QProcess* p : {&first, &second}) {
        // Up to two minutes for each writer; the limit keeps a writer that hangs from blocking the
        // test run for good.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        // The writer exits with 1 when record() throws, so a write refused because the other
        // program holds the lock would show here as well as in the counts.
        EXPECT_EQ(p->exitCode(), 0);
    }
    DeliveryHistory history(path());
    EXPECT_EQ(history.deliveries("AAAAAA", false).size(), kEach);
    EXPECT_EQ(history.deliveries("BBBBBB", false).size(), kEach);
}

namespace {

// A booking whose flights depart at "yyyyMMdd HH:mm" each.
QJsonObject FlightsAt(const QStringList& departures) {
    // "20270106 08:00" splits into Dt "20270106" and StartTm "08:00"; "20270105 " leaves StartTm
    // empty. An empty list still gives the tbAirInfo key, with an empty array.
    QJsonArray air;
    for (const QString& departure : departures)
        air.append(QJsonObject{{"SegNum", QString::number(air.size() + 1)},
                               {"AirV", "CX"},
                               {"FltNum", "465"},
                               {"Dt", departure.left(8)},
                               {"StartTm", departure.mid(9)}});
    return {{"tbAirInfo", air}};
}

// Runs statements on a history file as another program would, without DeliveryHistory.
void RunSql(const QString& path, const QStringList& statements) {
    {
        // The inner block ends before removeDatabase(), because Qt requires that no QSqlDatabase
        // or QSqlQuery still uses a connection when it is removed. Removing it frees the name
        // "raw" for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase("raw");
}

int CountOf(const QString& path, const QString& select) {
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(select) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("raw");
    return count;
}

// What a program that keeps no compact form records: the row of deliveries alone.
QString OlderProgramsInsert(const QString& locator, const QDateTime& time,
                            const QJsonObject& snapshot) {
    // The locator and snapshot are filled in by one arg() call, so a "%" followed by a digit
    // inside them is not taken for a placeholder. The text goes into the statement as it is, so a
    // snapshot passed here must hold no single quote.
    return QStringLiteral("INSERT INTO deliveries (time_ms, utc_offset, record_locator, kind,"
                          " target, route, template, language, passengers, segments, sha256,"
                          " snapshot) VALUES (%1, 0, '%2', 'save', '/tmp/old.htm', '', '', '',"
                          " '[]', '[]', '', '%3')")
        .arg(time.toMSecsSinceEpoch())
        .arg(locator, QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
}

} // namespace

// recheck's question: which bookings have a flight departing in the days asked, by their
// newest delivery; only a flight in the window counts, not one before and one after it.
TEST_F(HistoryTest, BookingsDepartingWithinTheDaysByTheirNewestDelivery) {
    {
        // This block closes the history before RunSql() writes to the same file.
        DeliveryHistory history(path());
        auto deliver = [&](const char* locator, const QStringList& departures, int daysAgo = 1) {
            Delivery d = MakeDelivery(locator, now.addDays(-daysAgo), DeliveryKind::Save, "-");
            d.snapshot = FlightsAt(departures);
            history.record(d);
        };
        deliver("SOON01", {"20270106 08:00"});
        deliver("LATER1", {"20270120 08:00"});
        // One flight on 1 January and one on 20 January: a comparison of just the first and last
        // departure with the window would wrongly count this booking.
        deliver("AROUND", {"20270101 08:00", "20270120 08:00"});
        deliver("NOTIME", {"20270105 "}); // no time: midnight
        deliver("MOVED1", {"20270106 08:00"}, 3);
        // Recorded one day ago, so it is newer than the entry of three days ago above, whose
        // flight on 6 January would lie in the window.
        deliver("MOVED1", {"20270301 08:00"}); // its newest delivery departs later
        deliver("EMPTY1", {});
    }
    // Entries of a program that keeps no compact form: read from their snapshots.
    RunSql(path(), {OlderProgramsInsert("OLDER1", now.addDays(-1), FlightsAt({"20270107 10:00"})),
                    OlderProgramsInsert("OLDER2", now.addDays(-1), FlightsAt({"20270301 10:00"}))});
    DeliveryHistory history(path());
    DeliveredBookings delivered;
    // Five days from 4 January 10:00 reach to 9 January. The result is ordered by locator, not
    // departure: OLDER1 leaves on the 7th, yet stands before SOON01, which leaves on the 6th.
    EXPECT_EQ(delivered.departingWithin(history, now, 5),
              (QStringList{"NOTIME", "OLDER1", "SOON01"}));
    // Zero days leaves just the moment itself, and no flight departs on 4 January at 10:00.
    EXPECT_EQ(delivered.departingWithin(history, now, 0), QStringList());
    // The window's ends count: 5 January 00:00 is 14 hours from now.
    EXPECT_EQ(delivered.departingWithin(history, now.addSecs(14 * 3600), 0), QStringList{"NOTIME"});
}

// A file an older program made (no compact forms) is read and stays one the older program
// opens and writes; what its retention leaves of the compact forms goes at the next start.
TEST_F(HistoryTest, AFileOfAnOlderProgramIsReadAndStaysItsOwn) {
    // SQLite creates a missing file but not its folder, and DeliveryHistory has not run yet to
    // make it.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    RunSql(
        path(),
        {QStringLiteral("CREATE TABLE deliveries (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " time_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL,"
                        " record_locator TEXT NOT NULL, kind TEXT NOT NULL, target TEXT NOT NULL,"
                        " route TEXT NOT NULL, template TEXT NOT NULL, language TEXT NOT NULL,"
                        " passengers TEXT NOT NULL, segments TEXT NOT NULL,"
                        " sha256 TEXT NOT NULL, snapshot TEXT NOT NULL)"),
         QStringLiteral("CREATE INDEX deliveries_by_booking ON deliveries (record_locator,"
                        " time_ms)"),
         QStringLiteral("CREATE TABLE calendar_events (record_locator TEXT NOT NULL,"
                        " uid TEXT NOT NULL, sequence INTEGER NOT NULL, fingerprint TEXT NOT"
                        " NULL, event BLOB NOT NULL, cancelled INTEGER NOT NULL, time_ms"
                        " INTEGER NOT NULL, PRIMARY KEY (record_locator, uid))"),
         QStringLiteral("PRAGMA user_version = 1"),
         OlderProgramsInsert("K7TQ2M", now.addDays(-2), FlightsAt({"20270312 19:10"}))});
    const QJsonObject later = FlightsAt({"20270312 20:20"});
    {
        DeliveryHistory history(path());
        // The only row was inserted without a compact form, so facts is set and the compact form
        // and departures are derived from the snapshot.
        const std::optional<LastDelivered> last = history.lastDelivered("K7TQ2M");
        ASSERT_TRUE(last);
        ASSERT_TRUE(last->facts) << "read from the snapshot";
        EXPECT_EQ(*last->facts, BookingFacts::fromSnapshot(FlightsAt({"20270312 19:10"})));
        EXPECT_EQ(last->compact, CompactBooking(FlightsAt({"20270312 19:10"})));
        EXPECT_EQ(last->departures, QStringList{"2027-03-12T19:10"});
        Delivery d = MakeDelivery("K7TQ2M", now.addDays(-1), DeliveryKind::Save, "new");
        d.snapshot = later;
        // Recorded by DeliveryHistory, so the compact form is stored with it; facts then stays
        // empty, and the booking's facts are obtained from the compact text instead.
        history.record(d);
        const std::optional<LastDelivered> newest = history.lastDelivered("K7TQ2M");
        ASSERT_TRUE(newest);
        EXPECT_FALSE(newest->facts) << "a compact form of its own";
        EXPECT_EQ(BookingFacts::fromCompact(newest->compact), BookingFacts::fromSnapshot(later));
        EXPECT_EQ(newest->departures, QStringList{"2027-03-12T20:20"});
    }
    // Making the table for compact forms must leave the version number alone.
    EXPECT_EQ(CountOf(path(), "PRAGMA user_version"), 1) << "the older program opens it still";
    // The older program writes on and removes by its own retention.
    RunSql(path(), {OlderProgramsInsert("K7TQ2M", now, FlightsAt({"20270313 09:00"})),
                    QStringLiteral("DELETE FROM deliveries WHERE target = 'new'")});
    DeliveryHistory history(path());
    // The raw row stamped "now" is the newest, and its departure again comes from its snapshot.
    EXPECT_EQ(history.lastDelivered("K7TQ2M")->departures, QStringList{"2027-03-13T09:00"});
    // The first row and the last one; "new" was deleted by the raw statement.
    EXPECT_EQ(history.deliveries("K7TQ2M", false).size(), 2);
    // The compact form of the deleted "new" is still there: neither opening the history nor
    // reading from it clears it away.
    EXPECT_EQ(CountOf(path(), "SELECT COUNT(*) FROM delivered_facts"), 1);
    // Both remaining deliveries are younger than 400 days, so this call has just the leftover
    // compact form to remove. The count of 0 also shows that reading the raw rows stored no
    // compact forms for them.
    history.removeOlderThan(400, now);
    EXPECT_EQ(CountOf(path(), "SELECT COUNT(*) FROM delivered_facts"), 0);
}

TEST(HistoryPath, FollowsTheUsersDataFolder) {
    // The environment belongs to the whole process, so the value is put back at the end for tests
    // that run later.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/u/data");
    EXPECT_EQ(DefaultHistoryPath(), QStringLiteral("/srv/u/data/Wayfolio/history.sqlite"));
    // An empty or relative value counts as not set, and the path falls back to .local/share in the
    // home folder.
    for (const char* unusable : {"", "relative/data"}) {
        qputenv("XDG_DATA_HOME", unusable);
        EXPECT_EQ(DefaultHistoryPath(),
                  QDir::homePath() + QStringLiteral("/.local/share/Wayfolio/history.sqlite"))
            << unusable;
    }
    qputenv("XDG_DATA_HOME", saved);
}

// Three requests go in, and the two that carry document data, DOCS and FOID, must be dropped as
// whole rows. The meal request VGML must stay, which shows that the filter goes by code and does
// not empty the table.
TEST(BookingSnapshot, LeavesOutIdentityDocumentsAndComposedText) {
    WorkTables tables;
    tables.tbPassenger.append();
    tables.tbPassenger.setField(PassengerField::PsgrIdx, QStringLiteral("1"));
    tables.tbPassenger.setField(PassengerField::Name, QStringLiteral("LIN/CHIHHAO MR"));
    tables.tbPassenger.setField(PassengerField::Foid, QStringLiteral("PPA1234567"));
    tables.tbPassenger.post();
    for (const char* code : {"DOCS", "VGML", "FOID"}) {
        tables.tbSSRInfo.append();
        tables.tbSSRInfo.setField(SsrField::Code, QString::fromLatin1(code));
        tables.tbSSRInfo.setField(SsrField::Des,
                                  qstrcmp(code, "VGML") == 0
                                      ? QStringLiteral("VEGETARIAN")
                                      : QStringLiteral("P/TWN/A1234567/TWN/01JAN80/M/01JAN30"));
        tables.tbSSRInfo.post();
    }
    tables.tbAirInfo.append();
    tables.tbAirInfo.setField(AirField::FltNum, QStringLiteral("465"));
    tables.tbAirInfo.post();

    const QJsonObject snapshot = BookingSnapshot(tables);
    // Searching the serialized text finds a document number wherever it might sit, not just in the
    // fields filled above.
    const QByteArray text = QJsonDocument(snapshot).toJson();
    EXPECT_FALSE(text.contains("PPA1234567"));
    EXPECT_FALSE(text.contains("A1234567"));
    EXPECT_FALSE(text.contains("Params"));
    // The field's name must be gone too, not merely its value blanked.
    EXPECT_FALSE(text.contains("Foid"));
    EXPECT_EQ(snapshot["tbSSRInfo"].toArray().size(), 1) << "other requests stay";
    EXPECT_EQ(snapshot["tbPassenger"][0]["Name"].toString(), QStringLiteral("LIN/CHIHHAO MR"));
    EXPECT_EQ(snapshot["tbAirInfo"][0]["FltNum"].toString(), QStringLiteral("465"));
    // Tables without rows keep their key as well, so the snapshot has as many keys as there are
    // work tables.
    EXPECT_EQ(snapshot.keys().size(), tables.all().size());
}

} // namespace
