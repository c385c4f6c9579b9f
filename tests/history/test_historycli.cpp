// trov-cli's deliveries in the user's history, read back with trov-cli history: compose
// --out, sms and ics on the demo host; the days kept; a history that cannot be opened.
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs trov-cli as a process of its own and checks that what one run records a later run can list.
// The helper run adds the program folder, a time and, for commands other than history, the demo
// host; the environment points the data folder to a temporary one, so the runs of one test share a
// history that starts empty. Listed rows are compared with the files written and the JSON printed.
// Settings are changed between runs, as a new process has to pick them up.
const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// toHex writes lower-case digits, so the listed hashes must be in lower case for the comparison of
// strings to hold.
QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened gives no bytes, and the check that uses them then fails instead of
// the helper.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HistoryCliTest : public ::testing::Test {
protected:
    // trov-cli in the test's program folder with its own data folder, in Taipei's time.
    CliRun run(QStringList args, const QString& now = QStringLiteral("2027-01-04T09:00:00")) {
        // args must not be empty and must begin with the command, since args[0] is read below.
        // Options are therefore appended and not put in front.
        args << QStringLiteral("--folder") << folder.path();
        if (!now.isEmpty())
            args << QStringLiteral("--now") << now;
        // A listing works from the stored rows and gets no host; the other commands fetch their
        // booking from the demo host.
        if (args[0] != QStringLiteral("history"))
            args << QStringLiteral("--host") << kDemoHost;
        // The time zone fixes the offset of the listed times: 09:00:00 given without one comes
        // back as 09:00:00+08:00 on any machine.
        const auto process = StartTrovCli(
            args,
            TrovCliEnvironment({{QStringLiteral("XDG_DATA_HOME"), dataHome},
                                {QStringLiteral("TZ"), QStringLiteral("Asia/Taipei")},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}));
        return FinishTrovCli(*process);
    }
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A failed run
    // yields an empty array, so the exit code is what tells it from a booking without rows. The
    // listing itself runs at the default time of 2027-01-04.
    QJsonArray history(const QString& pnr, bool snapshots = false) {
        QStringList args{QStringLiteral("history"), QStringLiteral("--pnr"), pnr};
        if (snapshots)
            args << QStringLiteral("--snapshots");
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).array();
    }
    // Section [History] of the settings with KeepDays=days alone.
    void keepDays(const char* days) {
        QString settings = folder.read(QStringLiteral("Trov.ini"));
        // Takes out the section from its heading to the next opening bracket or the end of the
        // text. Without this a second call would leave two [History] sections in the settings.
        settings.remove(QRegularExpression(QStringLiteral("\\[History\\][^\\[]*")));
        folder.write(QStringLiteral("Trov.ini"), settings +
                                                     QStringLiteral("\r\n[History]\r\nKeepDays=") +
                                                     QLatin1String(days) + QStringLiteral("\r\n"));
    }

    trovtest::ProgramFolderCopy folder;
    QTemporaryDir data;
    // Must stay declared after data, because members are initialised in the order of declaration.
    QString dataHome = data.path();
    QTemporaryDir out;
};

} // namespace

TEST_F(HistoryCliTest, ComposeSmsAndIcsAreRecordedAndListedNewestFirst) {
    const QString htm = out.filePath(QStringLiteral("k7tq2m.htm"));
    const QString ics = out.filePath(QStringLiteral("k7tq2m.ics"));
    // The three runs are a minute apart, so their times settle the order of the list: 09:02
    // calendar, 09:01 sms, 09:00 save.
    CliRun r = run({"compose", "--pnr", "K7TQ2M", "--template", "001", "--out", htm},
                   QStringLiteral("2027-01-04T09:00:00"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Kept in a variable of its own, as r is overwritten by the next run and the printed message
    // is needed below.
    const CliRun sms = run({"sms", "--pnr", "K7TQ2M"}, QStringLiteral("2027-01-04T09:01:00"));
    ASSERT_EQ(sms.exitCode, 0) << sms.err.toStdString();
    r = run({"ics", "--pnr", "K7TQ2M", "--out", ics}, QStringLiteral("2027-01-04T09:02:00"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("history")) << r.err.toStdString();

    // The record locator is asked for in lower case and still finds the rows stored under K7TQ2M.
    const QJsonArray list = history(QStringLiteral("k7tq2m"));
    ASSERT_EQ(list.size(), 3) << QJsonDocument(list).toJson().toStdString();
    const QJsonObject calendar = list[0].toObject();
    const QJsonObject text = list[1].toObject();
    const QJsonObject saved = list[2].toObject();
    EXPECT_EQ(calendar["kind"].toString(), QStringLiteral("calendar"));
    EXPECT_EQ(calendar["target"].toString(), ics);
    EXPECT_EQ(calendar["sha256"].toString(), Sha256(ReadBytes(ics)));
    EXPECT_EQ(calendar["time"].toString(), QStringLiteral("2027-01-04T09:02:00+08:00"));

    // The row must agree with what the command printed: the same recipient, and a hash over the
    // UTF-8 bytes of the body.
    const QJsonObject smsOut = QJsonDocument::fromJson(sms.out).object();
    EXPECT_EQ(text["kind"].toString(), QStringLiteral("sms"));
    EXPECT_EQ(text["target"].toString(), smsOut["sendTo"].toString());
    // A key that is not there reads as an empty string on both sides, and the comparison above
    // would then pass.
    EXPECT_FALSE(text["target"].toString().isEmpty());
    EXPECT_EQ(text["sha256"].toString(), Sha256(smsOut["body"].toString().toUtf8()));

    EXPECT_EQ(saved["kind"].toString(), QStringLiteral("save"));
    EXPECT_EQ(saved["target"].toString(), htm);
    EXPECT_EQ(saved["sha256"].toString(), Sha256(ReadBytes(htm)));
    EXPECT_EQ(saved["recordLocator"].toString(), QStringLiteral("K7TQ2M"));
    EXPECT_EQ(saved["template"].toString(), QStringLiteral("001"));
    EXPECT_EQ(saved["language"].toString(), QStringLiteral("c"));
    EXPECT_EQ(saved["passengers"].toArray().size(), 3);
    EXPECT_EQ(saved["time"].toString(), QStringLiteral("2027-01-04T09:00:00+08:00"));
    // QJsonObject returns its keys sorted, so this pins the exact set: a new field has to be added
    // here, and without --snapshots there is no snapshot key.
    EXPECT_EQ(saved.keys(), (QStringList{"kind", "language", "passengers", "recordLocator",
                                         "sha256", "target", "template", "time"}));

    // With snapshots: the booking's data without its identity documents.
    const CliRun imported = run({"import", "--pnr", "K7TQ2M"});
    // The numbers come from an import of the same booking and are not written out here, so the
    // check follows the demo data.
    QStringList foids;
    for (const QJsonValue& p :
         QJsonDocument::fromJson(imported.out)["tables"]["tbPassenger"].toArray())
        if (!p["Foid"].toString().trimmed().isEmpty())
            foids << p["Foid"].toString().trimmed();
    // With no numbers to look for, the loop over them below would pass without checking anything.
    ASSERT_FALSE(foids.isEmpty());
    const QJsonArray withSnapshots = history(QStringLiteral("K7TQ2M"), true);
    ASSERT_EQ(withSnapshots.size(), 3);
    // Index 2 is the oldest row, the page saved by compose.
    const QJsonObject snapshot = withSnapshots[2]["snapshot"].toObject();
    // Equal row counts show that dropping the identity documents did not cost the snapshot these
    // rows.
    EXPECT_EQ(snapshot["tbAirInfo"].toArray().size(),
              QJsonDocument::fromJson(imported.out)["tables"]["tbAirInfo"].toArray().size());
    const QByteArray snapshotText = QJsonDocument(snapshot).toJson();
    for (const QString& foid : foids)
        EXPECT_FALSE(snapshotText.contains(foid.toUtf8())) << foid.toStdString();

    // Another booking has its own; an unknown one none.
    EXPECT_TRUE(history(QStringLiteral("B2HJ5V")).isEmpty());
}

TEST_F(HistoryCliTest, DaysKeptAreAppliedAtStartAndNoneKeepsNothing) {
    const QString ics = out.filePath(QStringLiteral("b.ics"));
    ASSERT_EQ(run({"ics", "--pnr", "B2HJ5V", "--out", ics}, "2026-01-01T09:00:00").exitCode, 0);
    ASSERT_EQ(run({"ics", "--pnr", "B2HJ5V", "--out", ics}, "2026-12-01T09:00:00").exitCode, 0);
    // Both rows stand, as the listing runs at 2027-01-04, which is 368 days after the first.
    ASSERT_EQ(history(QStringLiteral("B2HJ5V")).size(), 2);

    // 401 days after the first: it goes when the next delivery starts.
    ASSERT_EQ(run({"ics", "--pnr", "B2HJ5V", "--out", ics}, "2027-02-06T09:00:00").exitCode, 0);
    // From 2026-01-01 to 2027-02-06 it is 365 + 36 = 401 days. The count stays at 2 because the
    // run that dropped the first row added its own, so the time of the older row is checked as
    // well.
    QJsonArray list = history(QStringLiteral("B2HJ5V"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].toObject()["time"].toString(), QStringLiteral("2026-12-01T09:00:00+08:00"));

    // 0 days: the history is emptied and nothing more is recorded.
    keepDays("0");
    CliRun r = run({"ics", "--pnr", "B2HJ5V", "--out", ics});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Keeping nothing is a valid setting and brings no warning.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(history(QStringLiteral("B2HJ5V")).isEmpty());
    keepDays("400");
    // With 400 days set again the rows would reappear if 0 had merely hidden them.
    EXPECT_TRUE(history(QStringLiteral("B2HJ5V")).isEmpty());

    // A value that is no number of days is named, and the default holds.
    keepDays("forever");
    r = run({"ics", "--pnr", "B2HJ5V", "--out", ics});
    // A setting that cannot be used does not fail the delivery.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("[History] KeepDays=forever")) << r.err.toStdString();
    // The history was empty before, so the one row is that of the run just made under the default.
    EXPECT_EQ(history(QStringLiteral("B2HJ5V")).size(), 1);
}

TEST_F(HistoryCliTest, AHistoryThatCannotBeOpenedIsOneWarningAndTheFileIsWritten) {
    // A file stands where the data folder's Wayfolio folder belongs.
    QFile blocker(data.filePath(QStringLiteral("Wayfolio")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Searched for in the messages below, so it must be spelt as the program builds it from the
    // data folder.
    const QString path = data.filePath(QStringLiteral("Wayfolio/history.sqlite"));
    const QString htm = out.filePath(QStringLiteral("k.htm"));
    const CliRun r = run({"compose", "--pnr", "K7TQ2M", "--out", htm});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(ReadBytes(htm).contains("<!DOCTYPE html>"));
    // Named at start and at the delivery it could not keep, each on one line.
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    // Keeps the lines that contain the path; other lines on standard error are not counted.
    const QStringList naming = lines.filter(path);
    ASSERT_EQ(naming.size(), 2) << r.err.toStdString();
    for (const QString& line : naming)
        EXPECT_TRUE(line.startsWith(QStringLiteral("warning: "))) << line.toStdString();

    // Listing it is the command's work: it fails.
    const CliRun listed = run({"history", "--pnr", "K7TQ2M"});
    // The delivery above returned 0 because its file was written; a listing has nothing else to
    // give and returns 1.
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(listed.err)
                    .startsWith(QStringLiteral("trov-cli: The delivery history ") + path))
        << listed.err.toStdString();
    // Without --pnr the call itself is wrong, and that gives 2 even while the history is still
    // blocked.
    EXPECT_EQ(run({"history"}).exitCode, 2);
}
