/*
 * Covers what the updater does before a run begins: reading its arguments, finding and preparing
 * the install folder, loading the settings, and seeing to the autostart entry, the single instance
 * and the main program's end. The folder tests build a small Wine prefix of plain folders under a
 * temporary directory, so Wine itself is not needed. The start-up functions take their folders and
 * their waiting as parameters, which keeps the tests off the user's own files and free of real
 * delays.
 */
#include "base/errors.h"
#include "platform/wineprefix.h"
#include "updater/installlayout.h"
#include "updater/updaterstartup.h"
#include "updaterunfixture.h"

#include <QLockFile>

using namespace trov;
using namespace trov::test;

TEST(UpdaterArgumentsTest, TheFirstArgumentChoosesTheMode) {
    // The mode comes from the first argument left once the long options and their values are set
    // aside. So "--install-folder /x -a --batch" is automatic, while "-x -a" is manual because
    // "-x" comes first.
    struct Case {
        QStringList arguments;
        UpdaterMode mode;
        bool batch;
    } cases[] = {
        {{}, UpdaterMode::Manual, false},
        {{QStringLiteral("-a")}, UpdaterMode::Automatic, false},
        {{QStringLiteral("-aa")}, UpdaterMode::Tray, false},
        {{QStringLiteral("-x")}, UpdaterMode::Manual, false},
        {{QStringLiteral("-x"), QStringLiteral("-a")}, UpdaterMode::Manual, false},
        {{QStringLiteral("--batch"), QStringLiteral("-aa")}, UpdaterMode::Tray, true},
        {{QStringLiteral("--install-folder"), QStringLiteral("/x"), QStringLiteral("-a"),
          QStringLiteral("--batch")},
         UpdaterMode::Automatic,
         true},
    };
    for (const Case& c : cases) {
        const UpdaterArguments parsed = ParseUpdaterArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.batch, c.batch) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
    const UpdaterArguments folders =
        ParseUpdaterArguments({QStringLiteral("--host"), QStringLiteral("/h"),
                               QStringLiteral("--install-folder"), QStringLiteral("/i")});
    EXPECT_EQ(folders.hostFolder, QStringLiteral("/h"));
    EXPECT_EQ(folders.installFolder, QStringLiteral("/i"));
    // An option that needs a value is refused when it is the last argument.
    EXPECT_THROW(ParseUpdaterArguments({QStringLiteral("--install-folder")}), Error);
    // Unknown options of our own are refused; -h and --help ask for the usage; -l shows
    // the developer's button and, as any other first argument, means manual mode.
    EXPECT_THROW(ParseUpdaterArguments({QStringLiteral("--bach")}), Error);
    EXPECT_TRUE(ParseUpdaterArguments({QStringLiteral("-h")}).help);
    EXPECT_TRUE(ParseUpdaterArguments({QStringLiteral("--batch"), QStringLiteral("--help")}).help);
    const UpdaterArguments developer = ParseUpdaterArguments({QStringLiteral("-l")});
    EXPECT_TRUE(developer.developer);
    EXPECT_EQ(developer.mode, UpdaterMode::Manual);
    EXPECT_FALSE(ParseUpdaterArguments({QStringLiteral("-a")}).developer);
}

class InstallLayoutTest : public ::testing::Test {
protected:
    QString prefix() const { return temp.path() + QStringLiteral("/wine"); }
    // Makes no folder itself, so it relies on WriteFile to create drive_c/windows where it is
    // missing.
    void writeWinIni(const QByteArray& text) {
        WriteFile(prefix() + QStringLiteral("/drive_c/windows/win.ini"), text);
    }
    QTemporaryDir temp;
};

TEST_F(InstallLayoutTest, TheInstallFolderFollowsFocalpointsDrive) {
    QDir().mkpath(prefix() + QStringLiteral("/drive_d"));
    // Wayfolio takes the place of SWDIR's last folder, so D:\FP\SWDIR leads to
    // drive_d/fp/Wayfolio/. No such folder exists on that drive yet, and the new name is expected
    // in lower case; where folders exist, as further down, their own spelling is used.
    writeWinIni("[windows]\r\nload=\r\n[Focalpoint]\r\nSWDIR=D:\\FP\\SWDIR\r\n");
    EXPECT_EQ(InstallFolderFromWinIni(WinePrefix(prefix())),
              prefix() + QStringLiteral("/drive_d/fp/Wayfolio/"));

    // Without the section the install folder is on drive C, matched in its letter case.
    writeWinIni("[windows]\r\nload=\r\n");
    QDir().mkpath(prefix() + QStringLiteral("/drive_c/FP/wayfolio"));
    EXPECT_EQ(InstallFolderFromWinIni(WinePrefix(prefix())),
              prefix() + QStringLiteral("/drive_c/FP/wayfolio/"));
    // A missing win.ini counts the same as one without the section.
    QFile::remove(prefix() + QStringLiteral("/drive_c/windows/win.ini"));
    EXPECT_EQ(InstallFolderFromWinIni(WinePrefix(prefix())),
              prefix() + QStringLiteral("/drive_c/FP/wayfolio/"));
}

TEST_F(InstallLayoutTest, TheLayoutIsCreatedOnceInAnyLetterCase) {
    const QString install = temp.path() + QStringLiteral("/a/b/Wayfolio/");
    PrepareInstallFolders(install);
    EXPECT_EQ(
        QDir(install).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("Data"), QStringLiteral("Images"), QStringLiteral("Temp")}));
    const QString other = temp.path() + QStringLiteral("/other/");
    // An existing "images" has to serve as Images. On a file system that tells letter case apart,
    // a second folder would otherwise appear beside it.
    QDir().mkpath(other + QStringLiteral("images"));
    PrepareInstallFolders(other);
    // QDir sorts by name without regard to case by default, so "images" still stands between Data
    // and Temp.
    EXPECT_EQ(
        QDir(other).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("Data"), QStringLiteral("images"), QStringLiteral("Temp")}));

    // A plain file already named Data makes creating the folder fail, and the error must name the
    // path that is in the way.
    const QString blocked = temp.path() + QStringLiteral("/blocked/");
    QDir().mkpath(blocked);
    WriteFile(blocked + QStringLiteral("Data"), "a file in the way");
    try {
        PrepareInstallFolders(blocked);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("blocked/Data"))) << e.what();
    }
}

TEST_F(InstallLayoutTest, StartUpReadsTheInstalledSettings) {
    UpdaterArguments arguments;
    arguments.installFolder = temp.path() + QStringLiteral("/install");
    arguments.mode = UpdaterMode::Automatic;
    // There is no Trov.ini yet, so these are the defaults: translation "en" and templates merged.
    // The folder was given without a closing slash and gets one, which the paths put together
    // below depend on.
    UpdateRun run = PrepareUpdateRun(arguments, temp.path(), WinePrefix(prefix()));
    EXPECT_EQ(run.installFolder, arguments.installFolder + QLatin1Char('/'));
    EXPECT_EQ(run.translationCode, QStringLiteral("en"));
    EXPECT_TRUE(run.mergeTemplates);
    EXPECT_EQ(run.mode, UpdaterMode::Automatic);
    EXPECT_EQ(run.defaultDownloadBase, QStringLiteral("http://127.0.0.1:8765/download/"));

    // isTemp=0 turns merging off, and the translation code is lowered from TW to tw when it is
    // read.
    WriteFile(run.installFolder + QStringLiteral("Trov.ini"),
              "[Update]\r\nisTemp=0\r\n[System]\r\nTranslation=TW\r\n");
    run = PrepareUpdateRun(arguments, temp.path(), WinePrefix(prefix()));
    EXPECT_EQ(run.translationCode, QStringLiteral("tw"));
    EXPECT_FALSE(run.mergeTemplates);

    // Saving the choice changes isTemp alone; Translation keeps the upper case it has in the file.
    WriteTemplateChoice(run.installFolder, true);
    EXPECT_EQ(IniFile(run.installFolder + QStringLiteral("Trov.ini"))
                  .readString(QStringLiteral("Update"), QStringLiteral("isTemp")),
              QStringLiteral("1"));
    EXPECT_EQ(IniFile(run.installFolder + QStringLiteral("Trov.ini"))
                  .readString(QStringLiteral("System"), QStringLiteral("Translation")),
              QStringLiteral("TW"));
}

TEST(UpdaterStartupTest, TheAutostartEntryIsRemoved) {
    QTemporaryDir config;
    const QString entry = config.path() + QStringLiteral("/autostart/update.desktop");
    WriteFile(entry, "[Desktop Entry]\nExec=update\n");
    WriteFile(config.path() + QStringLiteral("/autostart/other.desktop"), "[Desktop Entry]\n");
    // The result tells whether there was an entry to remove, so the second call returns false.
    // Other programs' entries in the same folder are left alone.
    EXPECT_TRUE(RemoveAutostartEntry(config.path()));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/autostart/other.desktop")));
    EXPECT_FALSE(RemoveAutostartEntry(config.path()));
}

TEST(UpdaterStartupTest, OnlyOneUpdaterHoldsTheLock) {
    QTemporaryDir runtime;
    auto first = AcquireSingleInstance(runtime.path());
    ASSERT_TRUE(first);
    // The lock also holds against a second attempt in the same process, which lets one test play
    // both updaters. It lasts as long as the returned object, so reset() frees it for the next.
    EXPECT_FALSE(AcquireSingleInstance(runtime.path()));
    first.reset();
    EXPECT_TRUE(AcquireSingleInstance(runtime.path()));
}

TEST(UpdaterStartupTest, TrayModeWaitsUntilTheMainProgramHasEnded) {
    int checks = 0;
    QList<int> sleeps;
    // The first function returns true while the main program runs: true at checks 1 and 2, false
    // at check 3. Three sleeps for three checks fit one sleep before each, 1000 ms the first time
    // and 60000 ms after that.
    WaitUntilEnded([&] { return ++checks < 3; }, [&](int ms) { sleeps.append(ms); });
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(sleeps, (QList<int>{1000, 60000, 60000}));
}
