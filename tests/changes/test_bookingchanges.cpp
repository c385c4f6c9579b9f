// What changed in a booking since it was delivered: the segment matching rules on small
// snapshots, then real imports of the demo host against small variations of it.
#include "alteredhost.h"

#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "booking/bookingchanges.h"
#include "editor/bookingcheck.h"
#include "history/deliveryhistory.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace trov;

namespace {

// "kind segment [passenger] [field before → after]" of every change.
QStringList Brief(const QList<BookingChange>& changes) {
    // The list keeps the order in which CompareBookings gave the changes, so comparing it with an
    // expected list also checks that order. Empty parts are left out: a cancelled segment reads
    // "segment-cancelled CX465 12MAR", a changed field goes on with " departure 19:10 → 20:20".
    QStringList out;
    for (const BookingChange& c : changes) {
        QString s = c.kind;
        if (!c.segment.isEmpty())
            s += QLatin1Char(' ') + c.segment;
        if (!c.passenger.isEmpty())
            s += QLatin1Char(' ') + c.passenger;
        if (!c.field.isEmpty())
            s += QStringLiteral(" %1 %2 → %3").arg(c.field, c.before, c.after);
        out << s;
    }
    return out;
}

// A flight row "CX 465 TPE-HKG 20270312 19:10" of a snapshot.
QJsonObject FlightRow(int segNum, const char* flight) {
    // QStringList::value() gives an empty string for an index past the end, so a row with too few
    // words yields empty cells and no crash. Exactly one blank must part the words, as two in a
    // row would shift the cells after them.
    const QStringList f = QString::fromLatin1(flight).split(QLatin1Char(' '));
    const QStringList route = f.value(2).split(QLatin1Char('-'));
    // Dt and Et take the same word, so the flight lands on the day it leaves. The row has no
    // arrival time, which is why these cases report departures and no arrivals.
    return {{"SegNum", QString::number(segNum)},
            {"AirV", f.value(0)},
            {"FltNum", f.value(1)},
            {"StartAirp", route.value(0)},
            {"EndAirp", route.value(1)},
            {"Dt", f.value(3)},
            {"Et", f.value(3)},
            {"StartTm", f.value(4)},
            {"Status", "HK"}};
}

// A hotel row "LON KENSINGTON 20270313 20270316".
QJsonObject HotelRow(int segNum, const char* hotel) {
    // The words are split at blanks, so the hotel name must be a single word; a second word would
    // be taken as the check-in date.
    const QStringList h = QString::fromLatin1(hotel).split(QLatin1Char(' '));
    return {{"SegNum", QString::number(segNum)},
            {"Pt", h.value(0)},
            {"PropName", h.value(1)},
            {"StartDt", h.value(2)},
            {"EndDt", h.value(3)},
            {"Status", "HK"}};
}

QJsonObject Snapshot(const QList<const char*>& flights, const QList<const char*>& hotels = {}) {
    QJsonArray air, hotelRows;
    // The numbers run on from the flights into the hotels: after two flights the first hotel is
    // segment 3. They follow the position in the list, so a flight that merely moves in the list
    // gets another number, and matching by number would pair the wrong flights.
    int segNum = 0;
    for (const char* f : flights)
        air.append(FlightRow(++segNum, f));
    for (const char* h : hotels)
        hotelRows.append(HotelRow(++segNum, h));
    // Both tables are there even when their lists are empty, which keeps a booking without
    // segments apart from the empty QJsonObject that stands for no snapshot.
    return {{"tbAirInfo", air}, {"tbHotelInfo", hotelRows}};
}

} // namespace

// The matching rules, case by case: which segments are the same one as delivered.
TEST(SegmentMatching, RulesPairSegmentsAsDelivered) {
    // The hotel lists come last and default to empty, so the flight cases can leave them off. The
    // hotel cases must spell out two empty flight lists to reach them.
    struct Case {
        const char* name;
        QList<const char*> before, now;
        QStringList changes;
        QList<const char*> hotelsBefore = {}, hotelsNow = {};
    } cases[] = {
        {"same flight, new time",
         {"CX 465 TPE-HKG 20270312 19:10"},
         {"CX 465 TPE-HKG 20270312 20:20"},
         {"flight-changed CX465 12MAR departure 19:10 → 20:20"}},
        {"renumbered on its route",
         {"CX 465 TPE-HKG 20270312 19:10"},
         {"CX 467 TPE-HKG 20270312 19:10"},
         {"flight-changed CX465 12MAR flightNumber CX465 → CX467"}},
        {"another airline on the route and day counts as renumbered",
         {"CX 465 TPE-HKG 20270312 19:10"},
         {"BR 857 TPE-HKG 20270312 19:10"},
         {"flight-changed CX465 12MAR flightNumber CX465 → BR857"}},
        {"moved to another day",
         {"CX 465 TPE-HKG 20270312 19:10"},
         {"CX 465 TPE-HKG 20270313 19:10"},
         {"flight-changed CX465 12MAR date 12MAR → 13MAR"}},
        {"same number to another place on another day is another flight",
         {"CX 465 TPE-HKG 20270312 19:10"},
         {"CX 465 TPE-MFM 20270313 19:10"},
         {"segment-cancelled CX465 12MAR", "segment-added CX465 13MAR"}},
        {"the unchanged flight keeps its pair when its neighbour is renumbered",
         {"CX 465 TPE-HKG 20270312 08:00", "CX 469 TPE-HKG 20270312 19:10"},
         {"CX 471 TPE-HKG 20270312 19:10", "CX 465 TPE-HKG 20270312 08:00"},
         {"flight-changed CX469 12MAR flightNumber CX469 → CX471"}},
        {"nothing changed",
         {"CX 465 TPE-HKG 20270312 19:10", "BA 1438 LHR-EDI 20270316 08:00"},
         {"CX 465 TPE-HKG 20270312 19:10", "BA 1438 LHR-EDI 20270316 08:00"},
         {}},
        {"a hotel whose check-in moved is the same hotel",
         {},
         {},
         {"hotel-changed HOTEL LON 13MAR date 13MAR-16MAR → 14MAR-16MAR"},
         {"LON KENSINGTON 20270313 20270316"},
         {"LON KENSINGTON 20270314 20270316"}},
        {"another hotel in the city on the same night",
         {},
         {},
         {"hotel-changed HOTEL LON 13MAR place KENSINGTON → SAVOY"},
         {"LON KENSINGTON 20270313 20270316"},
         {"LON SAVOY 20270313 20270316"}},
    };
    // No date is passed to CompareBookings here, so a delivered flight that finds no partner is
    // listed as cancelled, whatever its day. The name in the message tells which case of the table
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(Brief(CompareBookings(Snapshot(c.before, c.hotelsBefore),
                                        Snapshot(c.now, c.hotelsNow))),
                  c.changes)
            << c.name;
}

TEST(SegmentMatching, AFlightGoneAfterItsDayWasFlownNotCancelled) {
    // CX465 leaves on 12 March and is missing from the second set of facts, while CX255 is in both
    // and must stay out of the list whatever the date.
    const BookingFacts delivered = BookingFacts::fromSnapshot(
        Snapshot({"CX 465 TPE-HKG 20270312 19:10", "CX 255 HKG-LHR 20270312 23:55"}));
    const BookingFacts now =
        BookingFacts::fromSnapshot(Snapshot({"CX 255 HKG-LHR 20270312 23:55"}));
    // The import leaves out the flown flight; on its own day it may still be cancelled.
    EXPECT_EQ(Brief(CompareBookings(delivered, now, QDate(2027, 3, 13))), QStringList());
    // The day of departure is the border. With 13 March as the date the flight of 12 March is past
    // and its absence says nothing; with 12 March itself the same absence is a cancellation.
    EXPECT_EQ(Brief(CompareBookings(delivered, now, QDate(2027, 3, 12))),
              QStringList{"segment-cancelled CX465 12MAR"});
}

TEST(SegmentMatching, NoSnapshotGivesNoChanges) {
    // Without the rule for an empty snapshot, the flight that exists now would be listed as added.
    EXPECT_TRUE(
        CompareBookings(QJsonObject(), Snapshot({"CX 465 TPE-HKG 20270312 19:10"})).isEmpty());
}

// Two passengers of one name are two people: each keeps their own seat.
TEST(PassengerMatching, NamesakesPairInTheirOrder) {
    // Builds the same booking each time but for the seat of the second passenger, so a difference
    // between two results can come from that seat alone.
    auto booking = [](const char* secondSeat) {
        QJsonObject snapshot = Snapshot({"CX 465 TPE-HKG 20270312 19:10"});
        snapshot["tbPassenger"] = QJsonArray{QJsonObject{{"PsgrIdx", "1"}, {"Name", "LIN/MEI MS"}},
                                             QJsonObject{{"PsgrIdx", "2"}, {"Name", "LIN/MEI MS"}}};
        // A seat row points to its flight by FltSegNum and to its passenger by PsgrIdx. The index
        // is what tells the two equal names apart.
        snapshot["tbSeatInfo"] =
            QJsonArray{QJsonObject{{"FltSegNum", "1"}, {"PsgrIdx", "1"}, {"Locn", "42A"}},
                       QJsonObject{{"FltSegNum", "1"}, {"PsgrIdx", "2"}, {"Locn", secondSeat}}};
        return snapshot;
    };
    // Pairing by name alone could set 42A of the first passenger against 42B of the second and
    // report a change in a booking that has none.
    EXPECT_EQ(Brief(CompareBookings(booking("42B"), booking("42B"))), QStringList());
    // One change is expected, for the second passenger. The text cannot show which namesake is
    // meant, but the seats can: 42B belongs to the second, and the first keeps 42A.
    EXPECT_EQ(Brief(CompareBookings(booking("42B"), booking("44C"))),
              QStringList{"seat-changed CX465 12MAR LIN/MEI MS seat 42B → 44C"});
}

namespace {

// The demo booking K7TQ2M delivered from the demo host, then imported again from a host
// where it changed. The history lives in the test's own data folder.
class ChangesOfDemoBooking : public ::testing::Test {
protected:
    // The fixed time is the morning after the delivery that deliver() records and weeks before the
    // flight of 12 March, so no segment counts as flown. The data folder must be redirected before
    // a test opens a history, or it would work on the user's own.
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    }
    // The clock and the environment belong to the whole process, so tests that run later in it
    // would inherit both if they were not put back.
    void TearDown() override {
        Clock::reset();
        qputenv("XDG_DATA_HOME", m_dataHome);
    }

    // A workspace with the user's history that imported K7TQ2M from the host folder.
    std::unique_ptr<Workspace> importFrom(const QString& host) {
        // The workspace refers to the fixture's program folder and prompter, which outlive it. The
        // checks here are EXPECT and not ASSERT because an ASSERT returns without a value and so
        // needs a void function.
        auto workspace = std::make_unique<Workspace>(program.path(), prompter);
        // The history has to be started before the import, since the changes are read from the
        // state as soon as importBooking() returns. A workspace that skips this call reports no
        // delivery at all.
        workspace->startHistory();
        EXPECT_TRUE(workspace->connectHost(host));
        EXPECT_TRUE(workspace->importBooking(QStringLiteral("K7TQ2M")).bookingRead);
        return workspace;
    }

    // The booking as the demo host has it, mailed on 3 January; as a program that keeps no
    // compact form records it when olderProgram.
    void deliver(bool olderProgram = false) {
        // The import is from the unaltered demo host, so the snapshot recorded below is the base
        // with which the altered hosts are compared.
        const std::unique_ptr<Workspace> workspace = importFrom(kDemoHost);
        Delivery mail;
        mail.time = QDateTime(QDate(2027, 1, 3), QTime(16, 30));
        mail.recordLocator = QStringLiteral("K7TQ2M");
        mail.kind = DeliveryKind::Mail;
        mail.target = QStringLiteral("lin@example.com");
        mail.snapshot = BookingSnapshot(workspace->tables());
        // The delivery is written straight to the history and no mail is sent. The DeliveryHistory
        // is a temporary that ends with this statement, before the block below opens the same
        // database by its own connection.
        DeliveryHistory(DefaultHistoryPath()).record(mail);
        if (olderProgram) {
            {
                // The extra block ends the life of db before removeDatabase() is called. Qt warns
                // and the connection breaks if a QSqlDatabase object still refers to it at that
                // moment.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
                db.setDatabaseName(DefaultHistoryPath());
                ASSERT_TRUE(db.open());
                // Empties the table of compact forms and leaves the deliveries with their
                // snapshots, which is the state a program without that table would leave behind.
                // The rows of earlier deliveries in the same test go too.
                ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DELETE FROM delivered_facts")));
            }
            QSqlDatabase::removeDatabase("older");
            // No compact form is left at this point, so facts can be there only if they were
            // worked out from the snapshot. This guards the test itself: without facts the cases
            // after it would prove nothing about older deliveries.
            ASSERT_TRUE(DeliveryHistory(DefaultHistoryPath()).lastDelivered("K7TQ2M")->facts)
                << "the delivered booking is read from its snapshot";
        }
    }

    const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    // GoogleTest makes a new fixture object for each test, so each test starts with an empty data
    // folder and no deliveries.
    QTemporaryDir dataHome;
    trovtest::ProgramFolderCopy program{trovtest::ProgramFolderCopy::Contents::Databases};
    RecordingPrompter prompter;

private:
    // The value the variable had before the test, to be put back by TearDown(); dataHome is the
    // folder that takes its place meanwhile.
    QByteArray m_dataHome;
};

// "rule@segment#passenger" of the findings of one rule.
QStringList FindingsOf(const QList<Finding>& findings, const char* rule) {
    // Repeated findings are kept, so the result also counts them. A finding about a whole flight
    // reads "changed-since-sent@1#", one about a passenger "changed-since-sent@#1", and a seat,
    // which has both, "changed-since-sent@1#1".
    QStringList out;
    for (const Finding& f : findings)
        if (f.rule == QLatin1String(rule))
            out << f.rule + QLatin1Char('@') + f.segment + QLatin1Char('#') + f.passenger;
    return out;
}

} // namespace

// From a delivery in the history to the changes the import lists, the placeholders of the
// header band and the trip check's warnings, for each kind of change of the host.
TEST_F(ChangesOfDemoBooking, EachChangeOfTheHostIsListedPlacedAndChecked) {
    // Delivered by this program, then by one that kept the snapshot alone.
    for (const bool olderProgram : {false, true}) {
        SCOPED_TRACE(olderProgram ? "an older program's delivery" : "a delivery of this program");
        // Both rounds share one fixture, so the second adds its delivery to the history of the
        // first. It holds the same booking, time and target, and the expected values below stay
        // the same.
        deliver(olderProgram);
        // The lookarounds in the patterns pick one segment by its neighbouring elements without
        // replacing them. For a cancelled and an added segment both the flight number and the
        // destination must change: with either one left the same on that day, the flight would
        // pair and be listed as changed.
        struct Case {
            const char* name;
            QList<HostEdit> edits;
            QStringList changes;
            QStringList findings; // changed-since-sent@segment#passenger
        } cases[] = {
            {"a time change",
             {{"k7tq2m/booking.xml", "<StartTm>1910</StartTm>", "<StartTm>2020</StartTm>"},
              {"k7tq2m/booking.xml", "<EndTm>2105</EndTm>", "<EndTm>2215</EndTm>"}},
             {"flight-changed CX465 12MAR departure 19:10 → 20:20",
              "flight-changed CX465 12MAR arrival 21:05 → 22:15"},
             {"changed-since-sent@1#", "changed-since-sent@1#"}},
            {"a flight number change on the same route",
             {{"k7tq2m/booking.xml", "<FltNum>465</FltNum>(?=\\s*<OpSuf/>\\s*<COG>)",
               "<FltNum>467</FltNum>"},
              // The host knows the new number's details as it knew the old one's.
              {"host.json", "465</FltNum>", "467</FltNum>"}},
             {"flight-changed CX465 12MAR flightNumber CX465 → CX467"},
             {"changed-since-sent@1#"}},
            {"a cancelled and an added segment",
             {{"k7tq2m/booking.xml", "(?<=<EndAirp>)LHR(?=</EndAirp>\\s*<StartTm>1755<)", "LGW"},
              {"k7tq2m/booking.xml", "<FltNum>1459</FltNum>(?=\\s*<OpSuf/>\\s*<COG>)",
               "<FltNum>2941</FltNum>"}},
             {"segment-added BA2941 18MAR", "segment-cancelled BA1459 18MAR"},
             {"changed-since-sent@7#", "changed-since-sent@7#"}},
            {"a reissued ticket",
             {{"k7tq2m/ticket-01.xml", "<FirstTkNum>2491830217</FirstTkNum>",
               "<FirstTkNum>2491830301</FirstTkNum>"}},
             {"ticket-reissued LIN/CHIHHAO MR"},
             {"changed-since-sent@#1"}},
            {"a seat change",
             {{"k7tq2m/booking.xml", "<Locn>42A</Locn>", "<Locn>44C</Locn>"}},
             {"seat-changed CX465 12MAR LIN/CHIHHAO MR seat 42A → 44C"},
             {"changed-since-sent@1#1"}},
            {"a passenger removed",
             {{"k7tq2m/booking.xml", "(?s)<LNameInfo>\\s*<LNameNum>2</LNameNum>.*?</FNameInfo>",
               ""}},
             {"passenger-removed WANG/SHUFEN MRS"},
             {"changed-since-sent@#3"}},
            {"a hotel date change",
             {{"k7tq2m/booking.xml", "<EndDt>20270316</EndDt>", "<EndDt>20270317</EndDt>"}},
             {"hotel-changed HOTEL LON 13MAR date 13MAR-16MAR → 13MAR-17MAR"},
             {"changed-since-sent@3#"}},
        };
        for (const Case& c : cases) {
            // The altered folder is deleted when this object goes out of scope, so it is kept for
            // the whole round and not made as a temporary in the call below.
            const AlteredHost host(c.edits);
            const std::unique_ptr<Workspace> workspace = importFrom(host.path());
            const CompositionState& state = workspace->state();
            const QList<BookingChange>& changes = state.SinceDelivery.changes;
            EXPECT_EQ(Brief(changes), c.changes) << c.name;
            // An import records no delivery. Each case is therefore compared with the delivery of
            // 3 January and not with the case before it, and the target and time checked here
            // confirm that.
            EXPECT_TRUE(state.SinceDelivery.delivered);
            EXPECT_EQ(state.SinceDelivery.target, QStringLiteral("lin@example.com"));
            EXPECT_EQ(state.SinceDelivery.since, QDateTime(QDate(2027, 1, 3), QTime(16, 30)));
            // The placeholders must hold the same list that the state carries, rendered once for
            // each language: false gives the English texts, true the Chinese ones.
            EXPECT_EQ(state.GlobalList.value(QStringLiteral("@CHANGES_E")),
                      ChangesHtml(changes, false))
                << c.name;
            EXPECT_EQ(state.GlobalList.value(QStringLiteral("@CHANGES_C")),
                      ChangesHtml(changes, true))
                << c.name;
            const QList<Finding> findings = CheckCurrentBooking(*workspace);
            // In these cases each change gives one finding. The new departure and arrival times of
            // CX465 are two changes, hence the same entry for segment 1 twice.
            EXPECT_EQ(FindingsOf(findings, "changed-since-sent"), c.findings) << c.name;
            // Findings of other rules may have any severity, so the condition lets them pass and
            // holds just this rule to a warning.
            for (const Finding& f : findings)
                EXPECT_TRUE(f.rule != QStringLiteral("changed-since-sent") ||
                            f.severity == Severity::Warn);
        }
        // The same booking again: nothing changed, nothing to show or warn of.
        const std::unique_ptr<Workspace> again = importFrom(kDemoHost);
        // This flag tells "delivered and unchanged" from "never delivered", as the list of changes
        // is empty in both.
        EXPECT_TRUE(again->state().SinceDelivery.delivered);
        EXPECT_EQ(Brief(again->state().SinceDelivery.changes), QStringList());
        EXPECT_EQ(again->state().GlobalList.value(QStringLiteral("@CHANGES_E")), QString());
        EXPECT_TRUE(FindingsOf(CheckCurrentBooking(*again), "changed-since-sent").isEmpty());
    }
}

// The compact form reads back as the snapshot it was made from, and tells the tables of an
// unchanged booking from those of a changed one; bytes it cannot read are none.
TEST_F(ChangesOfDemoBooking, TheCompactFormReadsBackAsTheSnapshot) {
    const std::unique_ptr<Workspace> workspace = importFrom(kDemoHost);
    const WorkTables& tables = workspace->tables();
    const QJsonObject snapshot = BookingSnapshot(tables);
    const QByteArray compact = CompactBooking(snapshot);
    // There are two ways to the compact form, through the snapshot and directly from the tables.
    // They must agree byte for byte, or an unchanged booking could look changed depending on the
    // way taken.
    EXPECT_EQ(CompactBooking(tables), compact);
    const std::optional<BookingFacts> read = BookingFacts::fromCompact(compact);
    // The optional is dereferenced from here on, so the test has to stop if the bytes could not be
    // read.
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isEmpty());
    EXPECT_EQ(*read, BookingFacts::fromSnapshot(snapshot));
    EXPECT_EQ(*read, BookingFacts::fromTables(tables));
    // The departure is joined from the date and the time of the flight, 12 March and 19:10, into
    // ISO form without an offset.
    EXPECT_EQ(read->departures().first(), QStringLiteral("2027-03-12T19:10"));
    EXPECT_TRUE(SameBooking(compact, tables));

    const AlteredHost seat({{"k7tq2m/booking.xml", "<Locn>42A</Locn>", "<Locn>44C</Locn>"}});
    const std::unique_ptr<Workspace> changed = importFrom(seat.path());
    // A single seat is enough to make the bookings differ. SameBooking() answers yes or no; the
    // comparison below it says what changed.
    EXPECT_FALSE(SameBooking(compact, changed->tables()));
    EXPECT_EQ(Brief(CompareBookings(*read, BookingFacts::fromTables(changed->tables()))),
              QStringList{"seat-changed CX465 12MAR LIN/CHIHHAO MR seat 42A → 44C"});

    QByteArray otherVersion = compact;
    // Changing the first byte is what makes this another version to the reader. The write detaches
    // otherVersion from the data it shares with compact, which stays intact for the cases below.
    otherVersion[0] = char(otherVersion[0] + 1);
    // One byte too few and one too many must both fail, so the reader has to use up the bytes
    // exactly and may not ignore a remainder.
    const struct {
        const char* name;
        QByteArray bytes;
    } unreadable[] = {{"empty", {}},
                      {"cut short", compact.chopped(1)},
                      {"another version", otherVersion},
                      {"with a byte more", compact + '\0'}};
    for (const auto& c : unreadable) {
        EXPECT_FALSE(BookingFacts::fromCompact(c.bytes)) << c.name;
        // Bytes that cannot be read never count as the same booking, so damage in the history
        // cannot pass for "nothing changed".
        EXPECT_FALSE(SameBooking(c.bytes, tables)) << c.name;
    }
    // A snapshot without tables is no booking, the same as from the snapshot itself.
    const QByteArray none = CompactBooking(QJsonObject());
    // Here the bytes are readable and hold an empty booking, unlike the cases above, where there
    // is no result at all. It still must not equal the tables of a real booking.
    ASSERT_TRUE(BookingFacts::fromCompact(none));
    EXPECT_TRUE(BookingFacts::fromCompact(none)->isEmpty());
    EXPECT_FALSE(SameBooking(none, tables));
}

TEST_F(ChangesOfDemoBooking, NeverDeliveredOrNoHistoryMeansNoChanges) {
    // The history is started but holds nothing yet, the state of a first import.
    const std::unique_ptr<Workspace> first = importFrom(kDemoHost);
    EXPECT_FALSE(first->state().SinceDelivery.delivered);
    // With K7TQ2M in the history, the next check shows that deliveries are looked up by record
    // locator and that another booking's delivery is not used.
    deliver();
    // Another booking of the history was never delivered.
    auto other = std::make_unique<Workspace>(program.path(), prompter);
    other->startHistory();
    ASSERT_TRUE(other->connectHost(kDemoHost));
    ASSERT_TRUE(other->importBooking(QStringLiteral("B2HJ5V")).bookingRead);
    EXPECT_FALSE(other->state().SinceDelivery.delivered);
    EXPECT_EQ(other->state().GlobalList.value(QStringLiteral("@CHANGES_C")), QString());
    // A workspace without the history (an import alone) compares nothing.
    auto plain = std::make_unique<Workspace>(program.path(), prompter);
    // startHistory() is left out on purpose. K7TQ2M has been delivered by now, so the missing
    // history is the one reason for finding no delivery.
    ASSERT_TRUE(plain->connectHost(kDemoHost));
    ASSERT_TRUE(plain->importBooking(QStringLiteral("K7TQ2M")).bookingRead);
    EXPECT_FALSE(plain->state().SinceDelivery.delivered);
}

TEST_F(ChangesOfDemoBooking, AnUnreadableHistoryIsAWarningAndTheImportStands) {
    const QString path = DefaultHistoryPath();
    // The data folder is new, so the folder of the history may not exist yet, and QFile does not
    // create folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite checks the start of a file for its own header, and this text does not have it, so the
    // file is refused as a database.
    file.write("this is no database, just some text long enough to be read as a header......");
    file.close();
    // importFrom() itself expects the booking to be read, which is the check that the import
    // survives the bad history.
    const std::unique_ptr<Workspace> workspace = importFrom(kDemoHost);
    EXPECT_FALSE(workspace->state().SinceDelivery.delivered);
    // Other messages may come before or after the warning, so all are searched. The path is
    // compared with native separators because that is how a message shows it to the user.
    bool named = false;
    for (const auto& m : prompter.messages())
        named = named || (m.kind == RecordingPrompter::Kind::Warning &&
                          m.text.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(named) << "no warning names the history";
}

TEST(ChangeTexts, BothLanguagesNameTheSegmentAndTheValues) {
    const QList<BookingChange> changes = CompareBookings(
        Snapshot({"CX 465 TPE-HKG 20270312 10:05"}), Snapshot({"CX 465 TPE-HKG 20270312 11:20"}));
    // changes[0] is read below, so an empty list has to end the test here.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].textE, QStringLiteral("CX465 12MAR: departure 10:05 → 11:20"));
    EXPECT_EQ(changes[0].textC, QStringLiteral("CX465 3月12日：起飛時間 10:05 → 11:20"));
    EXPECT_EQ(ChangesHtml(changes, true),
              QStringLiteral("<ul class=\"changes\"><li>CX465 3月12日：起飛時間 10:05 → "
                             "11:20</li></ul>"));
    // No changes give an empty string and not an empty list element, so a template can test the
    // placeholder for emptiness.
    EXPECT_EQ(ChangesHtml({}, false), QString());
    // Booking text is escaped: a remark never becomes markup of the itinerary.
    BookingChange hostile = changes[0];
    // The markup is put into the English text alone, so the call below has to ask for English to
    // meet it.
    hostile.textE = QStringLiteral("<b>&");
    EXPECT_EQ(ChangesHtml({hostile}, false),
              QStringLiteral("<ul class=\"changes\"><li>&lt;b&gt;&amp;</li></ul>"));
}
