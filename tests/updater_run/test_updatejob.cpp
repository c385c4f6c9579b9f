/*
 * Runs UpdateJob inside the test process and checks its result, the settings, the log and the
 * requests the server saw. In most tests RecordingSteps stands in for the real data steps, noting
 * the order of the calls and failing or acting on demand. A test first sets up the fixture's
 * settings, manifest, options or step hooks, then calls runJob(), which builds a job from them.
 * Several tests run a second job on the same installation, because what an incomplete run leaves
 * unrecorded decides what the next one does again.
 */
#include "base/clock.h"
#include "base/errors.h"
#include "updater/datasteps.h"
#include "updater/updatejob.h"
#include "updaterunfixture.h"

using namespace trov;
using namespace trov::test;

namespace {

// Records which data steps ran, with the flags they saw; one step may fail or act.
class RecordingSteps : public DataSteps {
public:
    void registerButtonBar(const UpdateRun&, UpdateLog&, StepProgress&) override {
        calls.append(QStringLiteral("RegisterButtonBar"));
    }
    void syncStructure(const UpdateRun&, UpdateLog& log, StepProgress&) override {
        calls.append(QStringLiteral("SyncStructure"));
        // The name is recorded before the hook runs, so a step whose hook throws still appears in
        // calls.
        if (duringSync)
            duringSync();
    }
    StepResult mergeData(const UpdateRun&, UpdateLog&, StepProgress&) override {
        calls.append(QStringLiteral("MergeData"));
        if (duringMerge)
            duringMerge();
        // A returned failure and a thrown one are different cases: the run logs the first and goes
        // on, while an exception from a hook stops it.
        return mergeSucceeds ? StepResult() : StepResult(Error(mergeFailure));
    }
    StepResult refreshClasses(const UpdateRun&, UpdateLog&, StepProgress&) override {
        calls.append(QStringLiteral("RefreshClasses"));
        return refreshFailure.isEmpty() ? StepResult() : StepResult(Error(refreshFailure));
    }
    QStringList calls;
    bool mergeSucceeds = true;
    QString mergeFailure = QStringLiteral("the merge broke");
    // Left empty, the class refresh succeeds; a text makes it fail with that text.
    QString refreshFailure;
    // The hooks run in the middle of a job and may change the installation or throw. They are
    // tested before the call because calling an empty std::function throws.
    std::function<void()> duringSync;
    std::function<void()> duringMerge;
};

class UpdateJobTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        // With the clock fixed, a recorded LastUpdate must read 2026/04/02 whatever the day of the
        // test. The setting is not tied to this object, so TearDown has to undo it for the tests
        // that follow.
        Clock::setFixed(QDateTime(QDate(2026, 4, 2), QTime(10, 0)));
    }
    void TearDown() override { Clock::reset(); }
    // A new job per call: a second run knows about the first through the installation and the
    // fixture's members, not through a job object kept alive.
    UpdateJob::Result runJob() { return UpdateJob(run, log, progress, steps, options).run(); }
    QString lastUpdate() const {
        return settings().readString(QStringLiteral("Update"), QStringLiteral("LastUpdate"));
    }
    // Reads the log from disk, prefix included, whereas lines holds the bare messages; comparisons
    // therefore cut nine characters with mid(9).
    QStringList savedLog() const {
        return QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    RecordingSteps steps;
};

} // namespace

TEST_F(UpdateJobTest, ASuccessfulRunRecordsItsDateAndLog) {
    publish(QStringLiteral("data/en.mdb"), "language data", At(3));
    publish(QStringLiteral("en.ini"), "en", At(3));
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_TRUE(result.lastUpdateWritten);
    EXPECT_EQ(lastUpdate(), QStringLiteral("2026/04/02"));
    // Files were missing, so the toolbar is registered; language data came, so it is merged.
    EXPECT_EQ(steps.calls,
              (QStringList{QStringLiteral("RegisterButtonBar"), QStringLiteral("SyncStructure"),
                           QStringLiteral("MergeData"), QStringLiteral("RefreshClasses")}));
    EXPECT_EQ(lines.first(), QStringLiteral("begin update......"));
    EXPECT_EQ(lines.last(), QStringLiteral("finish ......"));
    EXPECT_EQ(result.messageKind, UpdateJob::MessageKind::Information);
    EXPECT_EQ(result.message, QStringLiteral("update finish!"));
    // Disk and memory must agree line by line. The size is asserted first, since the loop indexes
    // both lists.
    const QStringList saved = savedLog();
    ASSERT_EQ(saved.size(), lines.size());
    for (qsizetype i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i].mid(9), lines[i]);
}

// Without a key the run fails before it contacts the server. The earlier LastUpdate stays, yet the
// log is saved, unlike after a step that throws.
TEST_F(UpdateJobTest, AFailedRunShowsItsErrorAndSavesItsLogOnly) {
    writeSettings(QStringLiteral("[Update]\r\nLastUpdate=2026/01/01\r\n")); // no key
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Failed);
    EXPECT_EQ(lastUpdate(), QStringLiteral("2026/01/01"));
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_EQ(result.messageKind, UpdateJob::MessageKind::Error);
    EXPECT_EQ(result.message, QStringLiteral("update Error!"));
    EXPECT_EQ(savedLog().size(), lines.size());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateJobTest, TrayModeShowsNoMessageAndRefreshesNoClasses) {
    run.mode = UpdaterMode::Tray;
    // Everything installed is dated At(5) and everything published At(4), so nothing is fetched.
    // That is why neither the button bar nor the merge appears in the calls below.
    for (const ProgramFile& file : ProgramFiles()) {
        WriteFile(installed(file.name), "installed", At(5));
        publish(file.name, "older", At(4));
    }
    // Has to come after the loop, which wrote its filler into the settings file too. The file gets
    // its key back and the same late date as the others.
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n").arg(key.publicBase64()), At(5));
    UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(result.messageKind, UpdateJob::MessageKind::None);
    EXPECT_EQ(result.message, QString());
    // The structure is brought up to date even when nothing was fetched; the class refresh, which
    // the other mode runs, is left out.
    EXPECT_EQ(steps.calls, QStringList{QStringLiteral("SyncStructure")});

    // A second run, now without a key, shows that a failure is kept quiet in this mode as well.
    writeSettings(QStringLiteral("[Update]\r\n"));
    result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Failed);
    EXPECT_EQ(result.messageKind, UpdateJob::MessageKind::None);
    EXPECT_EQ(result.message, QString());
}

TEST_F(UpdateJobTest, ADateThatCannotBeWrittenIsLogged) {
    publish(QStringLiteral("en.ini"), "en", At(3));
    // The structure step is a point after the settings were read and before the date is written. A
    // folder in place of the file makes that later write fail without disturbing what came before.
    steps.duringSync = [this] {
        QFile::remove(installed(QStringLiteral("Trov.ini")));
        QDir().mkdir(installed(QStringLiteral("Trov.ini"))); // the file cannot be read now
    };
    const UpdateJob::Result result = runJob();
    // The files are installed by then, so the missing date does not turn the outcome into a
    // failure; lastUpdateWritten reports it instead.
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_FALSE(result.lastUpdateWritten);
    ASSERT_TRUE(lines.last().startsWith(QStringLiteral("Error: ")));
    // The error is in the saved log too, so the log has to be written after the attempt to record
    // the date.
    EXPECT_EQ(savedLog().last().mid(9), lines.last());
}

// An exception from a step ends the run as Stopped, not Failed: its text becomes the message, and
// neither the date nor the log is written.
TEST_F(UpdateJobTest, AStepThatFailsStopsTheRunWithoutDateOrLog) {
    // The system database is the one last fetched; the language database is new.
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\nSysDataDate=%2\r\n")
                      .arg(key.publicBase64(), At(3).toLocalTime().toString(u"yyyy/MM/dd")));
    publish(QStringLiteral("data/sys.mdb"), "system data", At(3));
    publish(QStringLiteral("data/en.mdb"), "language data", At(3));
    steps.duringSync = [] { throw Error(QStringLiteral("the structure step broke")); };
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Stopped);
    EXPECT_EQ(result.messageKind, UpdateJob::MessageKind::Error);
    EXPECT_EQ(result.message, QStringLiteral("the structure step broke"));
    EXPECT_TRUE(lastUpdate().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("update.log"))));
    // The language database fetched in this run was not brought over: the next run
    // fetches it again. The system database's date stays.
    EXPECT_EQ(gets(QStringLiteral("data/en.mdb")), 1);
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("LangDataDate")));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("SysDataDate")),
              At(3).toLocalTime().toString(u"yyyy/MM/dd"));
}

TEST_F(UpdateJobTest, AMergeThatEndsEarlyIsDoneAgainByTheNextRun) {
    // A language database arrives, but the merge cannot open the downloaded system
    // database it starts with.
    publish(QStringLiteral("data/en.mdb"), ReadFile(systemDb()), At(3));
    // The real steps and not the recording ones, so the failure comes from the merge itself.
    InstallationDataSteps dataSteps({});
    const UpdateJob::Result result = UpdateJob(run, log, progress, dataSteps, options).run();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Succeeded);
    const qsizetype merge = lines.indexOf(QStringLiteral("update data ......"));
    ASSERT_GE(merge, 0);
    // value() gives an empty string when no line follows, so a missing error line fails the check
    // instead of reading past the list.
    EXPECT_TRUE(lines.value(merge + 1).startsWith(QStringLiteral("Error->")))
        << lines.value(merge + 1).toStdString();
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("LangDataDate")));

    // The next run fetches it again.
    UpdateJob(run, log, progress, dataSteps, options).run();
    EXPECT_EQ(gets(QStringLiteral("data/en.mdb")), 2);
}

// The merge and the class refresh tell why they ended early; the run logs it in their
// form, at the point they ended, and goes on.
TEST_F(UpdateJobTest, AStepThatEndsEarlyIsLoggedAndTheRunGoesOn) {
    publish(QStringLiteral("data/en.mdb"), "language data", At(3));
    steps.mergeSucceeds = false;
    steps.refreshFailure = QStringLiteral("Galileo Desktop is not running");
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(result.message, QStringLiteral("update finish!"));
    // Both errors stand in the order of their steps, and the closing line still follows them. A
    // reported failure leaves the outcome at Succeeded.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("Error->the merge broke"),
                           QStringLiteral("Error->Galileo Desktop is not running"),
                           QStringLiteral("finish ......")}));
    EXPECT_EQ(savedLog().size(), lines.size());
}

namespace {

// A connected share whose release manifest cannot be read.
class ShareWithoutRelease : public DownloadSource {
public:
    // Writes into the test's own list of log lines, so the moment of closing can be placed among
    // the messages of the run. The list has to outlive the share.
    explicit ShareWithoutRelease(QStringList& lines) : m_lines(lines) {}
    QString remoteName(const QString& name) const override {
        return QStringLiteral("\\\\srv\\soft\\") + name;
    }
    QDateTime remoteTime(const QString&) override { return {}; }
    // A run that cannot read the manifest has no business fetching a file; if it tried, this error
    // would show up in the log and break the comparison.
    void fetchTo(const QString&, QIODevice&, qint64) override {
        throw Error(QStringLiteral("not asked for"));
    }
    // Fails for whatever name is asked. For release.json the text is "\\srv\soft\release.json does
    // not exist", which the test expects inside the logged error.
    QByteArray fetchSmall(const QString& name, qint64) override {
        throw Error(remoteName(name) + QStringLiteral(" does not exist"));
    }
    bool close() override {
        m_lines.append(QStringLiteral("(closed)"));
        return true;
    }

private:
    QStringList& m_lines;
};

} // namespace

TEST_F(UpdateJobTest, ARefusedReleaseIsLoggedBeforeTheShareIsDisconnected) {
    // These columns point the run at a network folder instead of the web server. SQLite does not
    // treat a backslash as an escape, so the stored value is \\srv\soft\wayfolio.
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_upd_kind = '1', "
                                       "cmp_updfolder = '\\\\srv\\soft\\wayfolio'")});
    // Takes the place of the real connection, so no network is needed; the location it is given is
    // ignored.
    options.connectShare = [this](const ShareLocation&, StepProgress&) {
        return std::unique_ptr<DownloadSource>(std::make_unique<ShareWithoutRelease>(lines));
    };
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Failed);
    EXPECT_EQ(result.message, QStringLiteral("update Error!"));
    EXPECT_TRUE(steps.calls.isEmpty());
    // After the first two lines the order is what counts: the refusal is logged first, then the
    // share is closed, and only then is the disconnection reported.
    EXPECT_EQ(lines.mid(2), (QStringList{QStringLiteral("check release.json ......"),
                                         QStringLiteral("Error: the release manifest cannot be "
                                                        "fetched: \\\\srv\\soft\\release.json "
                                                        "does not exist"),
                                         QStringLiteral("(closed)"),
                                         QStringLiteral("DisConnect to \\\\srv\\soft success!")}));
}

TEST_F(UpdateJobTest, TheReleaseIsRecordedOnlyAfterEveryFetchedFileWasInstalled) {
    manifest.release = 5;
    publish(QStringLiteral("en.ini"), "en", At(3));
    // serve() puts the file on the server without an entry in the manifest, whereas publish() adds
    // one. The file can be fetched but is refused, and so release 5 may not be recorded.
    serve(QStringLiteral("ct.ini"), "not in the release"); // fetched, refused
    runJob();
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("Release")));

    publish(QStringLiteral("ct.ini"), "not in the release", At(3));
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("Release")),
              QStringLiteral("5"));

    // A release lower than the one accepted is refused: nothing else is requested and the
    // run fails.
    manifest.release = 4;
    // No file is published after this change, so the manifest has to be signed again here for the
    // server to offer release 4 with a matching signature.
    signManifest();
    // Both lists are emptied so that the checks below see this run alone.
    server.requests.clear();
    lines.clear();
    const UpdateJob::Result result = runJob();
    EXPECT_EQ(result.outcome, UpdateJob::Outcome::Failed);
    EXPECT_EQ(result.message, QStringLiteral("update Error!"));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Error: release.json is release 4, lower than release 5 that this workstation has "
        "already accepted: an older release is not installed again.")))
        << lines.join(u'\n').toStdString();
    // Release 4 is below the recorded 5, so the run ends after the manifest and its signature,
    // without a request for a data or program file.
    EXPECT_EQ(server.requests,
              (QList<QByteArray>{"GET /download/release.json", "GET /download/release.json.sig"}));
    EXPECT_EQ(lastUpdate(), QStringLiteral("2026/04/02")) << "from the run before";
}

TEST_F(UpdateJobTest, TheKeyRotatesOverTwoRunsThroughThePreviousKeysSignature) {
    const SigningKey next;
    // Release 2 announces the new key and is signed by it, with the old key's signature
    // beside it for workstations that have not rotated yet.
    manifest.release = 2;
    manifest.nextKey = next.publicBase64();
    publish(QStringLiteral("en.ini"), "release 2", At(3));
    // Signing comes last because the signature has to cover the manifest with its final entries.
    // The first argument is the key for the main signature, the second the one for the signature
    // of the previous key.
    signManifest(&next, &key);
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "release 2");
    // The workstation began with the old key and now holds the announced one, so the next manifest
    // is checked against that.
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("PublicKey")),
              next.publicBase64());
    // The main signature did not fit the key still installed, which is why the second one was
    // requested.
    EXPECT_EQ(server.requests.count("GET /download/release.json.prev.sig"), 1);

    // The next run checks with the new key alone: the old key's signature no longer does.
    manifest.release = 3;
    manifest.nextKey.clear();
    publish(QStringLiteral("en.ini"), "release 3", At(4));
    // Both signatures now come from the old key. Were it still accepted, release 3 would be
    // installed; the file has to stay at "release 2" instead.
    signManifest(&key, &key);
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Failed);
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "release 2");
    // The same manifest, signed with the new key, goes through: the signature alone made the
    // difference.
    signManifest(&next);
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "release 3");
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("Release")),
              QStringLiteral("3"));
}

TEST_F(UpdateJobTest, ARunThatEndsDuringTheMergeIsCompletedByTheNextRun) {
    publish(QStringLiteral("data/en.mdb"), "language data", At(3));
    // The merge ends the process (a kill, a power cut): nothing after it runs.
    steps.duringMerge = [] { throw std::runtime_error("killed"); };
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Stopped);
    // The day of the language data is recorded after the merge, so a run cut short here leaves
    // nothing that would keep the next one from fetching the database again.
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("LangDataDate")));

    // Clears the hook, so the merge of the second run succeeds; the calls are emptied to show that
    // this run merged by itself.
    steps.duringMerge = nullptr;
    steps.calls.clear();
    EXPECT_EQ(runJob().outcome, UpdateJob::Outcome::Succeeded);
    EXPECT_EQ(gets(QStringLiteral("data/en.mdb")), 2);
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("MergeData")));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LangDataDate")),
              At(3).toLocalTime().toString(u"yyyy/MM/dd"));

    // A merge that reports its own failure leaves the day and the release too.
    publish(QStringLiteral("data/en.mdb"), "next language data", At(4));
    // Release 9 and data of At(4) are on offer, but the merge reports a failure. The settings must
    // keep the day of At(3) and must not name release 9, although such a run goes on to its end.
    manifest.release = 9;
    signManifest();
    steps.mergeSucceeds = false;
    runJob();
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LangDataDate")),
              At(3).toLocalTime().toString(u"yyyy/MM/dd"));
    EXPECT_NE(settings().readString(QStringLiteral("Update"), QStringLiteral("Release")),
              QStringLiteral("9"));
}
