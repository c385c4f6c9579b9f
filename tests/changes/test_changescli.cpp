// trov-cli changes and recheck on the demo host, with a history of deliveries written by
// the test in its own data folder.
#include "alteredhost.h"

#include "app/workspace.h"
#include "base/prompter.h"
#include "history/deliveryhistory.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/trovcli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// The unaltered host, from which the deliveries are taken and with which unchanged bookings are
// read.
const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// Runs the real trov-cli as a process of its own. The two sides meet only in files: the test
// writes deliveries into the history database, and run() points the program to the same data
// folder through its environment.
class ChangesCli : public ::testing::Test {
protected:
    // The path is put together by hand because XDG_DATA_HOME is set for the child process alone.
    // It has to match the place where trov-cli looks below that folder.
    QString historyPath() const {
        return dataHome.filePath(QStringLiteral("Wayfolio/history.sqlite"));
    }

    // Records a delivery of the booking as the demo host has it now.
    void deliver(const char* locator, const QDateTime& time) {
        // This workspace serves to read the tables for a snapshot. It starts no history; the
        // delivery is written by the overload below.
        RecordingPrompter prompter;
        Workspace workspace(program.path(), prompter);
        ASSERT_TRUE(workspace.connectHost(kDemoHost));
        ASSERT_TRUE(workspace.importBooking(QString::fromLatin1(locator)).bookingRead);
        deliver(locator, time, BookingSnapshot(workspace.tables()));
    }
    // Takes a ready snapshot, so a delivery can be recorded for a booking that the host refuses to
    // give. The target is just text in the record, and nothing is written there.
    void deliver(const char* locator, const QDateTime& time, const QJsonObject& snapshot) {
        Delivery d;
        d.time = time;
        d.recordLocator = QString::fromLatin1(locator);
        d.kind = DeliveryKind::Save;
        d.target = QStringLiteral("/tmp/itinerary.pdf");
        d.snapshot = snapshot;
        DeliveryHistory(historyPath()).record(d);
    }

    // Each run gets the test's program folder and data folder, so successive runs in one test see
    // the deliveries of the earlier ones. It waits for the program to end and returns its exit
    // code and both outputs.
    CliRun run(const QStringList& args) {
        const auto process =
            StartTrovCli(args + QStringList{QStringLiteral("--folder"), program.path()},
                         TrovCliEnvironment({{QStringLiteral("XDG_DATA_HOME"), dataHome.path()}}));
        return FinishTrovCli(*process);
    }

    QTemporaryDir dataHome;
    trovtest::ProgramFolderCopy program;
};

} // namespace

TEST_F(ChangesCli, PrintsTheChangesSinceTheLastDelivery) {
    const QDateTime sent(QDate(2027, 1, 3), QTime(16, 30));
    deliver("K7TQ2M", sent);
    const AlteredHost host({{"k7tq2m/booking.xml", "<Locn>42A</Locn>", "<Locn>44C</Locn>"}});
    CliRun r = run({QStringLiteral("changes"), QStringLiteral("--host"), host.path(),
                    QStringLiteral("--pnr"), QStringLiteral("K7TQ2M")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // An output that is no JSON gives an empty object here, and the checks below then fail.
    QJsonObject json = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(json[QStringLiteral("recordLocator")].toString(), QStringLiteral("K7TQ2M"));
    // The time with the workstation's offset, as the history holds it.
    EXPECT_EQ(QDateTime::fromString(json[QStringLiteral("since")].toString(), Qt::ISODate), sent);
    EXPECT_TRUE(json[QStringLiteral("since")].toString().contains(
        QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"))))
        << json[QStringLiteral("since")].toString().toStdString();
    const QJsonArray changes = json[QStringLiteral("changes")].toArray();
    ASSERT_EQ(changes.size(), 1);
    // Whole objects are compared, so a missing key fails and so does an extra one.
    EXPECT_EQ(changes[0].toObject(),
              (QJsonObject{{"kind", "seat-changed"},
                           {"segment", "CX465 12MAR"},
                           {"passenger", "LIN/CHIHHAO MR"},
                           {"field", "seat"},
                           {"before", "42A"},
                           {"after", "44C"},
                           {"text_E", "CX465 12MAR: seat of LIN/CHIHHAO MR 42A → 44C"},
                           {"text_C", "CX465 3月12日：LIN/CHIHHAO MR 座位 42A → 44C"}}));

    // A booking never delivered: no time, nothing changed.
    r = run({QStringLiteral("changes"), QStringLiteral("--host"), kDemoHost,
             QStringLiteral("--pnr"), QStringLiteral("B2HJ5V")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    json = QJsonDocument::fromJson(r.out).object();
    // The key has to be present with the value null: a key that is left out reads as undefined,
    // for which isNull() is false.
    EXPECT_TRUE(json[QStringLiteral("since")].isNull());
    EXPECT_EQ(json[QStringLiteral("changes")].toArray(), QJsonArray());

    // A booking the host cannot give.
    r = run({QStringLiteral("changes"), QStringLiteral("--host"), kDemoHost,
             QStringLiteral("--pnr"), QStringLiteral("ZZZ999")});
    EXPECT_EQ(r.exitCode, 1);
    // Nothing may reach the standard output on failure, so a caller that parses it never meets
    // half a result. The host's own message goes to the error output.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("INVALID RECORD LOCATOR")) << r.err.toStdString();
}

TEST_F(ChangesCli, RecheckReadsTheBookingsDepartingSoonAndNamesTheOnesItCannotRead) {
    deliver("K7TQ2M", QDateTime(QDate(2027, 1, 3), QTime(16, 30))); // departs 12 March
    deliver("B2HJ5V", QDateTime(QDate(2027, 1, 3), QTime(17, 0)));  // departs 20 May
    // A booking the host now refuses (it answers QX4Z0V with an error), departing 10 March.
    deliver("QX4Z0V", QDateTime(QDate(2027, 1, 2), QTime(12, 0)),
            QJsonObject{{"tbAirInfo", QJsonArray{QJsonObject{{"SegNum", "1"},
                                                             {"AirV", "CX"},
                                                             {"FltNum", "400"},
                                                             {"Dt", "20270310"},
                                                             {"StartTm", "10:00"}}}}});
    // Counted before the first recheck, for the check further down that rechecking adds no
    // delivery.
    const int deliveries =
        DeliveryHistory(historyPath()).deliveries(QStringLiteral("K7TQ2M"), false).size();

    CliRun r = run({QStringLiteral("recheck"), QStringLiteral("--host"), kDemoHost,
                    QStringLiteral("--departing-within"), QStringLiteral("30"),
                    QStringLiteral("--now"), QStringLiteral("2027-03-01T09:00:00")});
    // One refused booking sets the exit code to 1 but does not stop the run. From 1 March the 30
    // days reach to 31 March, so the departures of 10 and 12 March are read and the one of 20 May
    // is not.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The output has one JSON object on each line. Without trimmed() the last line end would add
    // an empty item and the count would be wrong.
    QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    // In the history's order of record locators.
    const QJsonObject refused = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(refused[QStringLiteral("recordLocator")].toString(), QStringLiteral("QX4Z0V"));
    EXPECT_FALSE(refused[QStringLiteral("error")].toString().isEmpty());
    EXPECT_TRUE(r.err.contains("QX4Z0V")) << r.err.toStdString();
    const QJsonObject read = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(read[QStringLiteral("recordLocator")].toString(), QStringLiteral("K7TQ2M"));
    EXPECT_EQ(read[QStringLiteral("changes")].toArray(), QJsonArray());
    EXPECT_FALSE(read[QStringLiteral("since")].isNull());

    // Only the main booking departs in the next five days of 11 March: all read.
    r = run({QStringLiteral("recheck"), QStringLiteral("--host"), kDemoHost,
             QStringLiteral("--departing-within"), QStringLiteral("5"), QStringLiteral("--now"),
             QStringLiteral("2027-03-11T09:00:00")});
    // Five days from 11 March take in 12 March, while the departure of 10 March is past. The
    // refused booking is not asked for, so the exit code is 0 this time.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0])[QStringLiteral("recordLocator")].toString(),
              QStringLiteral("K7TQ2M"));
    // Rechecking delivers nothing.
    EXPECT_EQ(DeliveryHistory(historyPath()).deliveries(QStringLiteral("K7TQ2M"), false).size(),
              deliveries);

    // Days that are no number cannot run.
    r = run({QStringLiteral("recheck"), QStringLiteral("--host"), kDemoHost,
             QStringLiteral("--departing-within"), QStringLiteral("soon")});
    // A bad argument gives 2, which keeps it apart from the 1 of a booking that could not be read.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--departing-within")) << r.err.toStdString();
}

// The whole road in trov-cli: an itinerary saved (a delivery), the booking changed, and
// the next itinerary and check say so.
TEST_F(ChangesCli, TheNextItineraryAndCheckShowWhatChangedSinceTheSavedOne) {
    const QString saved = dataHome.filePath(QStringLiteral("itinerary.htm"));
    const QStringList demo = {QStringLiteral("--host"), kDemoHost,
                              QStringLiteral("--pnr"),  QStringLiteral("K7TQ2M"),
                              QStringLiteral("--now"),  QStringLiteral("2027-01-03T10:00:00")};
    // The delivery comes from trov-cli itself here: composing to a file records it, and the
    // fixture's deliver() is not used.
    CliRun r = run(QStringList{QStringLiteral("compose"), QStringLiteral("--out"), saved} + demo);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The departure alone is edited and the arrival stays, so exactly one change is to be
    // expected.
    const AlteredHost host(
        {{"k7tq2m/booking.xml", "<StartTm>1910</StartTm>", "<StartTm>2020</StartTm>"}});
    const QStringList altered = {QStringLiteral("--host"), host.path(),
                                 QStringLiteral("--pnr"),  QStringLiteral("K7TQ2M"),
                                 QStringLiteral("--now"),  QStringLiteral("2027-01-04T10:00:00")};
    // The check (no delivery) names the change.
    r = run(QStringList{QStringLiteral("check")} + altered);
    // If the check recorded a delivery, the composition below would find nothing new and its box
    // would be missing.
    EXPECT_TRUE(r.out.contains("\"rule\": \"changed-since-sent\"")) << r.out.toStdString();

    // The box of the itinerary: above the first flight card.
    auto box = [](const QByteArray& out) {
        const QString html = QString::fromUtf8(out);
        const qsizetype at = html.indexOf(QStringLiteral("<div class=\"wf-changes\""));
        // A box below the first card counts as missing. With no card in the page indexOf() gives
        // -1, which is less than any position found, so the result is empty as well.
        if (at < 0 || at > html.indexOf(QStringLiteral("class=\"wf wf-card\"")))
            return QString();
        // Returns the text of the first list item after the start of the box. The 4 is the length
        // of "<li>", taken off the start and again from the length.
        const qsizetype from = html.indexOf(QStringLiteral("<li>"), at);
        return html.mid(from + 4, html.indexOf(QStringLiteral("</li>"), from) - from - 4);
    };
    // Each composition written is a delivery: the next one compares with it.
    r = run(QStringList{QStringLiteral("compose"), QStringLiteral("--out"), QStringLiteral("-"),
                        QStringLiteral("--template"), QStringLiteral("002")} +
            altered);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(box(r.out), QStringLiteral("CX465 12MAR: departure 19:10 → 20:20"));
    r = run(QStringList{QStringLiteral("compose"), QStringLiteral("--out"), QStringLiteral("-"),
                        QStringLiteral("--template"), QStringLiteral("001")} +
            altered);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The composition just before this one delivered the new time, so the same host has no
    // difference left and the box is not shown.
    EXPECT_FALSE(r.out.contains("<div class=\"wf-changes\""));
    // The airline moved the flight back.
    r = run(QStringList{QStringLiteral("compose"), QStringLiteral("--out"), QStringLiteral("-"),
                        QStringLiteral("--template"), QStringLiteral("001")} +
            demo);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The comparison is with the last delivery and not with the first. That one held 20:20, so the
    // return to 19:10 is a change again, with the values the other way round.
    EXPECT_EQ(box(r.out), QStringLiteral("CX465 3月12日：起飛時間 20:20 → 19:10"));
}
