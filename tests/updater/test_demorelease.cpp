// The demo download location's next release of the language database, taken into a
// fresh installation by the structure and data steps.
#include "updater/datamerge.h"
#include "updater/stepprogress.h"
#include "updater/structuresync.h"
#include "updater/updaterun.h"
#include "updaterfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace trov;
using namespace trov::test;

// Runs the two steps in the order an update needs: the structure first, because the continent
// values can only be merged once CityCode has that column, then the data.
TEST(DemoRelease, EveryDataStepHasWorkAndTheAgencysRowsStay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UpdateRun run;
    run.installFolder = dir.path() + QStringLiteral("/fp/Wayfolio/");
    run.updaterFolder = run.installFolder;
    run.translationCode = QStringLiteral("tw");
    run.mode = UpdaterMode::Automatic;
    // SyncStructure skips a database whose flag is not set, so without these two the structure log
    // would stay empty.
    run.flags.systemDataDownloaded = true;
    run.flags.languageDataDownloaded = true;
    const QString data = run.installFolder + QStringLiteral("Data/");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString shipped = QStringLiteral(TROV_PROGRAM_DIR "/Data/");
    // The downloaded files start as copies of the installed ones, so every difference found later
    // comes from the release script or the local edits below. dn_tw.mdb is in lower case while
    // TW.mdb is not, and the steps must pair them all the same.
    for (const auto& [from, to] :
         {std::pair{"sys.mdb", "sys.mdb"}, std::pair{"sys.mdb", "dn_sys.mdb"},
          std::pair{"TW.mdb", "TW.mdb"}, std::pair{"TW.mdb", "dn_tw.mdb"}})
        ASSERT_TRUE(
            QFile::copy(shipped + QString::fromLatin1(from), data + QString::fromLatin1(to)));

    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(sqlite3.isEmpty()) << "the build needs the sqlite3 shell";
    QProcess shell;
    shell.setStandardInputFile(QStringLiteral(TROV_SOURCE_DIR "/demo/download/next_release.sql"));
    // With -bail the shell stops at the first failing statement and returns an error code, so a
    // broken script is noticed at the exit code check instead of leaving a half-changed database.
    shell.start(sqlite3, {QStringLiteral("-bail"), data + QStringLiteral("dn_tw.mdb")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    // Two local changes with different fates: city ZZZ is unknown to the release and must stay,
    // while the new name of template 006 meets a released template with the same number.
    RunSql(data + QStringLiteral("TW.mdb"),
           {QStringLiteral("INSERT INTO CityCode (code, ename) VALUES ('ZZZ', 'Agency city')"),
            QStringLiteral("UPDATE Template SET name = 'Our own' WHERE sno = '006'")});

    UpdateLog log;
    StepProgress progress;
    SyncStructure(run, log, progress);
    // Taken before the merge, which writes to the same log.
    const QStringList structure = LogTexts(log);
    for (const char* line :
         {"alter table CityCode add continent Text(2)",
          "alter table Meal alter column ename Text(200)", "Drop Index -> Params_sno",
          "   CREATE INDEX Params_sno on Params  (sno,kind)",
          "   ALTER TABLE AirportTerminal ADD CONSTRAINT PrimaryKey PRIMARY KEY  (airport,air_no)"})
        EXPECT_TRUE(structure.contains(QString::fromUtf8(line))) << line << "\n"
                                                                 << Joined(structure);
    // The release's new table with its primary key is created without a failing drop.
    for (const QString& line : structure)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Error"))) << Joined(structure);

    // The null chooser is enough because automatic mode does not ask.
    ASSERT_TRUE(MergeData(run, log, progress, nullptr)) << Joined(LogTexts(log));
    const QString installed = data + QStringLiteral("TW.mdb");
    EXPECT_EQ(
        QueryColumn(installed, QStringLiteral("SELECT ename FROM AirLines WHERE air_no = 'BX'")),
        QStringList{QStringLiteral("Air Busan")});
    EXPECT_EQ(
        QueryColumn(installed, QStringLiteral("SELECT continent FROM CityCode WHERE code = 'TPE'")),
        QStringList{QStringLiteral("AS")});
    EXPECT_EQ(
        QueryColumn(installed, QStringLiteral("SELECT ename FROM CityCode WHERE code = 'ZZZ'")),
        QStringList{QStringLiteral("Agency city")});
    EXPECT_EQ(QueryColumn(installed, QStringLiteral("SELECT ename FROM Meal WHERE code = 'VGML'")),
              QStringList{QStringLiteral("Vegan meal (no animal products, no honey)")});
    // The released name replaces 'Our own', and 007 is there as well. mergeTemplates is not set in
    // this test, so this relies on its default.
    EXPECT_EQ(
        QueryColumn(installed, QStringLiteral("SELECT name FROM Template WHERE sno IN ('006', "
                                              "'007') ORDER BY sno")),
        (QStringList{QStringLiteral("精簡行程表"), QStringLiteral("Flight summary (English)")}));

    // The installation now has the release's structure: nothing is left to change.
    log = UpdateLog();
    // The log was emptied just before, so a line found now can only come from this second pass.
    SyncStructure(run, log, progress);
    EXPECT_EQ(LogTexts(log), QStringList());
}
