/*
 * Drives the updater's download step against a scripted HTTP location and checks what it leaves
 * behind: installed files and their times, log lines, flags and the requests the server saw. A
 * test prepares the installation, the settings and the Company row, publishes files together with
 * a signed release.json, then runs the step and reads the results back. The step asks for the
 * manifest first and gives up if that fails, while a single file that fails is logged and the
 * others go on. Manifest, options, log and flags live in the fixture and outlast one run, so tests
 * that run the step repeatedly reset what they compare.
 */
#include "base/paths.h"
#include "updaterunfixture.h"

#include "base/clock.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace trov;
using namespace trov::test;

namespace {

const QString kTrov = ExecutableName(QStringLiteral("Trov"));
const QString kTextvane = ExecutableName(QStringLiteral("textvane"));

// Files beside the installed ones that a transfer left behind.
QStringList LeftOvers(const QString& folder) {
    QStringList found;
    // Dot files count as hidden on Unix, so without QDir::Hidden the iterator would skip them and
    // the test for a leading dot below would find nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Only the last part of the path is tested, so a dot or ".copy-" in the name of a parent
        // folder does not turn its files into leftovers.
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral(".copy-")))
            found.append(name);
    }
    return found;
}

} // namespace

// A file is fetched when it is not installed, or when the remote time is strictly later. An
// unknown remote time is no proof of a newer file, so it leaves an installed one alone but does
// not stop a first fetch.
TEST(FetchDecision, ByModificationTime) {
    const QDateTime t = At(2);
    struct Case {
        const char* what;
        bool installed;
        QDateTime installedTime, remoteTime;
        bool fetch;
    } cases[] = {
        {"same time", true, t, t, false},
        {"one second newer", true, t, t.addSecs(1), true},
        {"older remote", true, t, t.addSecs(-1), false},
        {"not installed", false, {}, t, true},
        {"no remote time, installed", true, t, {}, false},
        {"no remote time, not installed", false, {}, {}, true},
    };
    // The row's description is printed on failure, since the three values alone would not tell
    // which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(ShouldFetch(c.installed, c.installedTime, c.remoteTime), c.fetch) << c.what;
}

TEST(ShareRootOf, ServerAndShare) {
    EXPECT_EQ(ShareRoot(QStringLiteral("\\\\srv\\soft\\wayfolio\\")),
              QStringLiteral("\\\\srv\\soft"));
    EXPECT_EQ(ShareRoot(QStringLiteral("\\\\srv\\soft")), QStringLiteral("\\\\srv\\soft"));
    // A server without a share name and a path on a drive have no share root, and the result is an
    // empty string.
    EXPECT_EQ(ShareRoot(QStringLiteral("\\\\srv\\")), QString());
    EXPECT_EQ(ShareRoot(QStringLiteral("c:\\soft")), QString());
}

using DownloadFilesTest = UpdaterFixture;

TEST_F(DownloadFilesTest, ProgramFilesAreFetchedOneByOneByTheirTime) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    WriteFile(installed(QStringLiteral("ct.ini")), "old ct", At(2));
    WriteFile(installed(QStringLiteral("cs.ini")), "old cs", At(2));
    publish(QStringLiteral("en.ini"), "new en", At(2));       // same time: kept
    publish(QStringLiteral("ct.ini"), "new ct", At(2, 9, 1)); // a second newer
    publish(QStringLiteral("cs.ini"), "new cs", At(1));       // older: kept
    publish(kTrov, "#!/bin/sh\n", At(3));                     // not installed

    ASSERT_TRUE(downloadFiles());

    // The contents differ although the times are equal, so keeping "old en" shows that the time
    // decides here and not a comparison of contents.
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("ct.ini"))), "new ct");
    // The installed file takes over the server's time. The next run compares against that time;
    // with the moment of writing instead, a later upload could look older than the installed copy.
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("ct.ini"))).lastModified(), At(2, 9, 1));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("cs.ini"))), "old cs");
    // The old content alone would also be found after a transfer that was thrown away. The count
    // shows that the file was not requested at all.
    EXPECT_EQ(gets(QStringLiteral("en.ini")), 0);
    EXPECT_EQ(gets(QStringLiteral("cs.ini")), 0);
    EXPECT_EQ(ReadFile(installed(kTrov)), "#!/bin/sh\n");
    // The program gets the executable bit and the ini file does not, so the permission depends on
    // the kind of file and is not given to whatever arrives.
    EXPECT_TRUE(QFileInfo(installed(kTrov)).isExecutable());
    EXPECT_FALSE(QFileInfo(installed(QStringLiteral("ct.ini"))).isExecutable());
    // Trov was not installed before this run. The next test is the counterpart, where the flag
    // stays clear because the program files are already there.
    EXPECT_TRUE(run.flags.filesMissing);

    // Every program file is checked in order, each one logged; those the server lacks are
    // errors of their own, and the run goes on.
    QStringList checks;
    // Database checks also begin with "check " but carry a full address, so "://" keeps them out
    // of the list of program files.
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("check ")) && !line.contains(QStringLiteral("://")))
            checks.append(line);
    // The lists are compared whole: the manifest comes first, then the program files in the order
    // of ProgramFiles(), then the data structure. A check that is missing, repeated or out of turn
    // fails the test.
    QStringList expected{QStringLiteral("check release.json ......")};
    for (const ProgramFile& file : ProgramFiles())
        expected.append(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    expected.append(QStringLiteral("check data structure ......"));
    EXPECT_EQ(checks, expected);
    EXPECT_EQ(lines.first(), QStringLiteral("Loading ......"));
    // logo.bmp was not published, so it ends in an error line although downloadFiles() returned
    // true above.
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->logo.bmp")));
    EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
}

// The installed files date from day 5 and the published ones from day 4, so there is a release to
// compare with but no reason to fetch from it.
TEST_F(DownloadFilesTest, NoFileIsMissingWhenAllAreInstalled) {
    for (const ProgramFile& file : ProgramFiles())
        WriteFile(installed(file.name), "installed", At(5));
    for (const ProgramFile& file : ProgramFiles())
        publish(file.name, "remote", At(4));
    ASSERT_TRUE(downloadFiles());
    EXPECT_FALSE(run.flags.filesMissing);
    for (const ProgramFile& file : ProgramFiles())
        EXPECT_EQ(gets(file.name), 0) << file.name.toStdString();
}

// A null QDateTime makes the server answer without a modification time. The two files then differ
// only in whether a copy is installed, and that decides between keeping and fetching.
TEST_F(DownloadFilesTest, WithoutALastModifiedTimeAnInstalledFileIsKept) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    publish(QStringLiteral("en.ini"), "new en", QDateTime());
    publish(QStringLiteral("ct.ini"), "new ct", QDateTime()); // not installed: fetched
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("ct.ini"))), "new ct");
    // The notice is counted instead of searched for, so that logging it twice would fail as well.
    EXPECT_EQ(lines.count(server.url(QStringLiteral("/download/en.ini")) +
                          QStringLiteral(": the download location gives no modification time; "
                                         "the installed file is kept")),
              1);
}

// Day 3 is later than day 2, so the transfer does start and then breaks off. Both content and time
// have to survive: old content stamped with day 3 would pass for current in the next run and the
// update would be missed.
TEST_F(DownloadFilesTest, ACutOffTransferLeavesTheInstalledFileUntouched) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    publish(QStringLiteral("en.ini"), QByteArray(4096, 'n'), At(3), /*truncate=*/true);
    // The step still succeeds, because a failed file is reported by its own error line and not by
    // the result of the run.
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("en.ini"))).lastModified(), At(2));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->en.ini")));
    EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
}

TEST_F(DownloadFilesTest, InstalledFilesAreFoundWhateverTheirLetterCase) {
    // The run asks for images/Trov.bmp while the disk holds IMAGES/trov.BMP. On a file system that
    // tells letter case apart, the file is found only if folder and name are both matched without
    // regard to case.
    QDir(run.installFolder).rename(QStringLiteral("Images"), QStringLiteral("IMAGES"));
    WriteFile(installed(QStringLiteral("IMAGES/trov.BMP")), "old picture", At(2));
    WriteFile(installed(QStringLiteral("Data/TW.mdb")), "installed language data", At(2));
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    publish(QStringLiteral("images/Trov.bmp"), "new picture", At(3));
    publish(QStringLiteral("data/tw.mdb"), "downloaded language data", At(3));

    ASSERT_TRUE(downloadFiles());

    EXPECT_EQ(ReadFile(installed(QStringLiteral("IMAGES/trov.BMP"))), "new picture");
    // A lookup that missed the existing folder would have created a second one, such as "images",
    // and it would show up in this list.
    EXPECT_EQ(
        QDir(run.installFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("Data"), QStringLiteral("IMAGES"), QStringLiteral("Temp")}));
    EXPECT_EQ(QDir(installed(QStringLiteral("IMAGES"))).entryList(QDir::Files),
              QStringList{QStringLiteral("trov.BMP")});
    EXPECT_EQ(run.translationCode, QStringLiteral("tw"));
    // The download is put beside the installed database under a dn_ name and does not replace it,
    // so the installed data is still there for the steps that bring the new data over.
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/dn_tw.mdb"))), "downloaded language data");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/TW.mdb"))), "installed language data");
    // On a file system that tells letter case apart, tw.mdb would be a second database next to
    // TW.mdb. Its absence shows that the installed one was recognised.
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Data/tw.mdb"))));
}

// Program files are compared to the second, databases by the calendar day stored in the settings.
// The system database has a stored day here and the language database has none, so one run shows
// both outcomes.
TEST_F(DownloadFilesTest, DatabasesAreComparedByTheirDay) {
    const QDateTime uploaded = At(10, 12);
    // The day is formed in local time and as yyyy/MM/dd because the comparison is with text of
    // that form in the settings. A day taken in UTC could differ by one near midnight.
    const QString day = uploaded.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\nSysDataDate=%2\r\n")
                      .arg(key.publicBase64(), day));
    // This upload is 60 seconds later than the stored one but gives the same day text, so it is
    // not fetched. By the rule for program files it would have been.
    publish(QStringLiteral("data/sys.mdb"), "second upload of the day", uploaded.addSecs(60));
    publish(QStringLiteral("data/en.mdb"), "language data", uploaded);

    ASSERT_TRUE(downloadFiles());

    EXPECT_FALSE(run.flags.systemDataDownloaded);
    EXPECT_EQ(gets(QStringLiteral("data/sys.mdb")), 0);
    EXPECT_TRUE(run.flags.languageDataDownloaded);
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/dn_en.mdb"))), "language data");
    // The first language database of the installation is the downloaded one.
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/en.mdb"))), "language data");
    // Its day is stored by the run once the data steps have brought it over.
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("LangDataDate")));
    // The single entry belongs to the language database. The system database was not downloaded,
    // so no day may wait to be stored for it.
    ASSERT_EQ(run.pendingDays.size(), 1);
    EXPECT_FALSE(run.pendingDays[0].system);
    EXPECT_EQ(run.pendingDays[0].day, day);
    const QString remote = server.url(QStringLiteral("/download/data/en.mdb"));
    EXPECT_TRUE(lines.contains(QStringLiteral("check data ") + remote + QStringLiteral(" ......")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("download data ") + remote + QStringLiteral(" ......")));

    // A database that fails keeps its date and its flag.
    publish(QStringLiteral("data/sys.mdb"), "next day", At(11, 12), /*truncate=*/true);
    // Flags and log are cleared so that what follows describes the second run alone. The pending
    // days are not cleared here, which is why the loop below looks for system entries only.
    run.flags = {};
    lines.clear();
    ASSERT_TRUE(downloadFiles());
    EXPECT_FALSE(run.flags.systemDataDownloaded);
    EXPECT_TRUE(run.flags.fileFailed);
    for (const PendingDatabaseDay& pending : run.pendingDays)
        EXPECT_FALSE(pending.system);
    // The stored day remains that of the data in use. If day 11 were stored after the broken
    // transfer, the next run would consider the database up to date and not try again.
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("SysDataDate")), day);
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->") +
                               server.url(QStringLiteral("/download/data/sys.mdb"))));
    // A partial dn_sys.mdb must not remain, since a later step could not tell it from a complete
    // download.
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Data/dn_sys.mdb"))));
}

// The order of the steps matters: the new Trov.ini has to be installed and read before the
// language database is chosen. With the translation read at the start, the run would ask for
// en.mdb and not for tw.mdb.
TEST_F(DownloadFilesTest, ANewSettingsFileIsReadBeforeTheLanguageDatabase) {
    publish(QStringLiteral("Trov.ini"),
            QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                .arg(key.publicBase64())
                .toUtf8(),
            At(3));
    publish(QStringLiteral("data/tw.mdb"), "tw data", At(3));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(gets(QStringLiteral("data/tw.mdb")), 1);
    EXPECT_EQ(gets(QStringLiteral("data/en.mdb")), 0);
    EXPECT_TRUE(run.flags.languageDataDownloaded);
}

TEST_F(DownloadFilesTest, WithoutAUsableKeyNothingIsRequested) {
    // An absent key and a malformed one are treated alike. The loop variable hides the fixture's
    // signing key, which is not needed inside the loop.
    for (const QString& key : {QString(), QStringLiteral("not a key")}) {
        options.publicKey = key;
        lines.clear();
        EXPECT_FALSE(downloadFiles());
        // An assertion, because lines[1] is read next: the opening line comes first and the one
        // error follows it.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Error: ")));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("PublicKey")));
    }
    // The requests are not cleared between the rounds, so this single check covers both keys.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(DownloadFilesTest, TheSmsProgramRegistersItselfAfterItsUpdate) {
    publish(kTextvane, "#!/bin/sh\n", At(3));
    ASSERT_TRUE(downloadFiles());
    // The whole list is compared, so the order counts too: the old registration is removed before
    // the new one is made, and -regauto comes last.
    EXPECT_EQ(started, (QStringList{kTextvane + QStringLiteral(" /unregserver"),
                                    kTextvane + QStringLiteral(" /regserver"),
                                    kTextvane + QStringLiteral(" -regauto")}));
}

TEST_F(DownloadFilesTest, AFirstInstallationStartsFromTheUpdatersSystemDatabase) {
    // Without an installed system database, the run has to start from the copy in the updater's
    // folder. That copy gets an empty download address below, so the address can only come from
    // the default.
    QFile::remove(systemDb());
    RunSql(run.updaterFolder + QStringLiteral("Data/sys.mdb"),
           {QStringLiteral("update Company set cmp_upd_kind = '', cmp_updurl = '', "
                           "cmp_logo = 'c:\\fp\\brevanta\\logo.bmp'")});
    // The default points to /seeded and not to the /download path that publish() uses, so a file
    // can only arrive from there if the default address was really taken.
    run.defaultDownloadBase = server.url(QStringLiteral("/seeded"));
    // The entry is added before manifest.json() is called, because the signature covers the exact
    // bytes of the manifest. What is served and what is signed have to be the same text.
    manifest.add(QStringLiteral("en.ini"), "seeded en");
    server.setFile("/seeded/en.ini", "seeded en", At(3));
    server.setFile("/seeded/release.json", manifest.json(), At(1));
    server.setFile("/seeded/release.json.sig", key.sign(manifest.json()), At(1));
    ASSERT_TRUE(downloadFiles());
    // The default address is written into the new database and not just used for this run, so
    // later runs find it in the Company row.
    EXPECT_EQ(QueryText(systemDb(), QStringLiteral("select cmp_updurl from Company")),
              run.defaultDownloadBase);
    // The logo path keeps its file name while its folder changes from brevanta to Wayfolio.
    EXPECT_EQ(QueryText(systemDb(), QStringLiteral("select cmp_logo from Company")),
              QStringLiteral("c:\\fp\\Wayfolio\\logo.bmp"));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "seeded en");
    EXPECT_TRUE(run.flags.logoOutsideUpdaterFolder);
}

TEST_F(DownloadFilesTest, TheSeedIsTheUpdatersCsDatabaseElseItsSystemDatabase) {
    const QString seeds = run.updaterFolder + QStringLiteral("Data/");
    // An existing database is left alone and the function returns false. True is returned only in
    // the stage below, where a seed was actually copied.
    WriteFile(systemDb(), "installed", At(1));
    EXPECT_FALSE(SeedSystemDatabase(run));
    EXPECT_EQ(ReadFile(systemDb()), "installed");

    QFile::remove(systemDb());
    // The updater's sys.mdb is still in the folder at this point, since it is removed only further
    // down. Getting "cs seed" therefore shows which of the two is preferred.
    WriteFile(seeds + QStringLiteral("cs.mdb"), "cs seed", At(1));
    EXPECT_TRUE(SeedSystemDatabase(run));
    EXPECT_EQ(ReadFile(systemDb()), "cs seed");

    QFile::remove(systemDb());
    QFile::remove(seeds + QStringLiteral("cs.mdb"));
    QFile::remove(seeds + QStringLiteral("sys.mdb"));
    // The exception is caught by hand because its message is checked too: it has to name both
    // files that were looked for.
    try {
        SeedSystemDatabase(run);
        ADD_FAILURE() << "no seed, no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Data/cs.mdb nor Data/sys.mdb")))
            << e.message().toStdString();
    }
    // A failed seeding must not leave a file behind, because the next call would take it for an
    // installed database and return false without an error.
    EXPECT_FALSE(QFileInfo::exists(systemDb()));
}

TEST_F(DownloadFilesTest, ACompanyWithoutADownloadAddressRequestsNothing) {
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = ''")});
    EXPECT_FALSE(downloadFiles());
    // The message names the empty column, so the reader of the log knows which value of the
    // company data to fill in.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("cmp_updurl")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(DownloadFilesTest, AnUnreachableShareEndsTheRun) {
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_upd_kind = '1', "
                                       "cmp_updfolder = '\\\\nohost\\soft\\wayfolio'")});
    // This function stands in for the real connection, so no network is touched. It receives only
    // the root \\nohost\soft, without the wayfolio folder named in the Company row.
    options.connectShare = [](const ShareLocation& share,
                              StepProgress&) -> std::unique_ptr<DownloadSource> {
        EXPECT_EQ(share.root, QStringLiteral("\\\\nohost\\soft"));
        throw Error(QStringLiteral("error 113"));
    };
    // The refusal is the step's result, and the run logs it.
    DownloadResult result = DownloadFiles(run, log, progress, options);
    // DownloadFiles is called directly here to look at the refusal itself, which is a heading line
    // and an indented reason taken from the thrown error.
    EXPECT_FALSE(result.requested());
    EXPECT_EQ(result.refusal, (QStringList{QStringLiteral("Connect to \\\\nohost\\soft Error!"),
                                           QStringLiteral("       error 113")}));
    // Only the opening line is in the log, so the step hands back its refusal without logging it.
    // Logging it in both places would show the error twice.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Loading ......")});
    EXPECT_FALSE(result.location);
}

TEST_F(DownloadFilesTest, RequestsIdentifyTheClientAsTheUpdaterDoes) {
    publish(QStringLiteral("en.ini"), "en", At(3));
    ASSERT_TRUE(downloadFiles());
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(server.headers.isEmpty());
    for (const QByteArray& request : server.headers) {
        // The recorded text may end right after the last header without a closing line break, so a
        // User-Agent in last place needs the endsWith() form.
        EXPECT_TRUE(
            request.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n") ||
            request.endsWith("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)"))
            << request.toStdString();
        EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*")) << request.toStdString();
    }
}

TEST_F(DownloadFilesTest, AServerThatDoesNotAnswerTimesOut) {
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The sockets are kept so that the number of connections can be checked at the end.
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection,
                     [&] { held.append(silent.nextPendingConnection()); });
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = 'http://127.0.0.1:%1/'")
                            .arg(silent.serverPort())});
    // A short limit keeps the test quick, since the run can only end here by waiting this time
    // out.
    options.limits.silenceMs = 200;
    EXPECT_FALSE(downloadFiles());
    EXPECT_TRUE(
        lines.last().startsWith(QStringLiteral("Error: the release manifest cannot be fetched: ")))
        << lines.last().toStdString();
    // One connection means that the run stopped at the manifest and did not wait out the limit
    // again for its signature or for the program files.
    EXPECT_EQ(held.size(), 1) << "nothing but the manifest is requested";
}

TEST_F(DownloadFilesTest, AFileThatCannotBeWrittenLeavesTheRestGoing) {
    // The folder has to go first, as a file cannot be created under a name that a folder holds.
    // With a plain file named Images, no folder can be made and no picture can be written below
    // it.
    QDir(installed(QStringLiteral("Images"))).removeRecursively();
    WriteFile(installed(QStringLiteral("Images")), "a file where the folder should be");
    publish(QStringLiteral("images/Trov.bmp"), "picture", At(3));
    publish(QStringLiteral("en.ini"), "en", At(3));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Images"))), "a file where the folder should be");
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->images/Trov.bmp")));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "en");
}

// What a hostile download location (without the agency's key) tries, one case each: the
// installed file stays as it was and the log names what was refused.
TEST_F(DownloadFilesTest, ALocationWithoutTheAgencysKeyInstallsNothingOfItsOwn) {
    const SigningKey stranger;
    // This text has 11 bytes, and so have "released cs" and "older en!!!". In those rows the size
    // agrees with the manifest, and only the SHA-256 can reveal the wrong content.
    const QByteArray released = "released en";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool runFails;      // the manifest itself is refused: the run requests nothing else
        const char* logged; // part of the reason
        // Rows that leave this out expect the installed text to survive. The row with the unlisted
        // file names the released text instead, because its en.ini is in order and is installed.
        QByteArray enAfter = "installed en";
    };
    const Case cases[] = {
        {"a listed file served under another listed name",
         [&] {
             // publish() lists the file in the manifest, while serve() only changes what the
             // server sends. The bytes sent for en.ini are thus genuinely released, but under
             // another name, which shows that the hash is tied to the name.
             publish(QStringLiteral("cs.ini"), "released cs", At(3));
             serve(QStringLiteral("en.ini"), "released cs", At(3));
         },
         false, "en.ini does not match release.json: its SHA-256"},
        {"the file of an older release with a newer time",
         [&] { serve(QStringLiteral("en.ini"), "older en!!!", At(4)); }, false,
         "does not match release.json: its SHA-256"},
        {"a file the release does not list",
         [&] { serve(QStringLiteral("pinbar"), "#!/bin/sh\necho not ours\n", At(3)); }, false,
         "pinbar is not listed in release.json", released},
        {"a truncated file", [&] { serve(QStringLiteral("en.ini"), released.left(5), At(4)); },
         false, "its size is 5 bytes, the release lists 11"},
        {"an extended file",
         [&] { serve(QStringLiteral("en.ini"), released + " and more", At(4)); }, false,
         "it has more than the 11 bytes the release lists"},
        {"a manifest of a lower release",
         [&] {
             // The manifest is correctly signed, so its lower number is the only ground for
             // refusing it: 7 is below the accepted 8.
             options.acceptedRelease = 8;
             manifest.release = 7;
             signManifest();
         },
         true, "release.json is release 7, lower than release 8"},
        {"an expired manifest",
         [&] {
             // The expiry is part of the signed text, so the manifest is signed again after the
             // change. Otherwise the signature would be refused before the date could matter.
             manifest.expires = QDateTime(QDate(2026, 1, 31), QTime(0, 0), QTimeZone::utc());
             signManifest();
         },
         true, "release.json of release 1 expired on 2026-01-31T00:00:00Z"},
        {"a manifest that lists more than was signed",
         [&] {
             // The list grows after signing and no new signature is served, so the one on the
             // server still belongs to the shorter list.
             server.setFile("/download/release.json",
                            manifest.add(QStringLiteral("pinbar"), "x").json(), At(1));
         },
         true, "release.json does not match its signature release.json.sig"},
        {"a signed manifest that is not JSON",
         [&] {
             // The broken text gets a valid signature from the right key, so the refusal comes
             // from reading the JSON and not from the signature check.
             server.setFile("/download/release.json", "{\"format\":1,", At(1));
             server.setFile("/download/release.json.sig", key.sign("{\"format\":1,"), At(1));
         },
         true, "release.json: not JSON"},
        {"a manifest signed by another key", [&] { signManifest(&stranger, &stranger); }, true,
         "matches neither release.json.sig nor release.json.prev.sig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows change the manifest, the signer and the accepted release, so these go back to
        // their starting values before publish() signs the next manifest.
        manifest = ManifestBuilder();
        manifestSigner = &key;
        options.acceptedRelease = 0;
        // The installed copy is put back to day 2, because the row with the unlisted file installs
        // the released one from day 3.
        WriteFile(installed(QStringLiteral("en.ini")), "installed en", At(2));
        QFile::remove(installed(QStringLiteral("cs.ini")));
        QFile::remove(installed(QStringLiteral("pinbar")));
        publish(QStringLiteral("en.ini"), released, At(3));
        // The row's change comes after publish(), since it replaces parts of a release that was in
        // order until then.
        c.arrange();
        lines.clear();
        server.requests.clear();
        run.flags = {};

        // A refused file leaves the run successful, while a refused manifest makes it fail.
        EXPECT_EQ(downloadFiles(), !c.runFails);

        EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), c.enAfter);
        EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("pinbar"))));
        const QString joined = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(joined.contains(QString::fromUtf8(c.logged))) << joined.toStdString();
        EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
        if (c.runFails) {
            // The text is also the beginning of the signature names, such as release.json.sig, so
            // requests for signatures pass this check and requests for program files do not.
            for (const QByteArray& request : server.requests)
                EXPECT_TRUE(request.contains("/download/release.json")) << request.data();
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Error: "))) << joined.toStdString();
        } else {
            EXPECT_TRUE(run.flags.fileFailed);
            // The two lines of a file's error: its name, then the reason indented.
            const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("Error->.*")));
            // The index has to be valid before the line after it is read as the reason.
            ASSERT_GE(at, 0) << joined.toStdString();
            EXPECT_TRUE(lines.value(at + 1).startsWith(QStringLiteral("       ")));
        }
    }
}

TEST_F(DownloadFilesTest, ATimeAheadOfTheClockCannotKeepLaterReleasesOut) {
    // The clock is fixed so that "ahead of the clock" means the same on whatever day the test
    // runs, and so that the replacement time can be compared exactly.
    Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0), QTimeZone::utc()));
    const QDateTime farAhead(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc());
    publish(QStringLiteral("en.ini"), "dated far ahead", farAhead);
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "dated far ahead");
    // The file is installed with 2026-03-20 10:00 and not with 2100. If it kept the year 2100,
    // releases of the coming decades would look older and would not be fetched.
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("en.ini"))).lastModified(), Clock::now());
    EXPECT_TRUE(lines.contains(
        server.url(QStringLiteral("/download/en.ini")) +
        QStringLiteral(": its modification time %1 lies ahead of this workstation's clock; the "
                       "clock's time %2 is taken")
            .arg(farAhead.toLocalTime().toString(u"yyyy/MM/dd hh:mm:ss"),
                 Clock::now().toLocalTime().toString(u"yyyy/MM/dd hh:mm:ss"))))
        << lines.join(u'\n').toStdString();
    // Unchanged and still dated ahead: not fetched again.
    ASSERT_TRUE(downloadFiles());
    // The clock stands still between the two runs, so the time taken in place of 2100 is again
    // 10:00, equal to that of the installed file.
    EXPECT_EQ(gets(QStringLiteral("en.ini")), 1);

    // The next release of the file comes in.
    Clock::setFixed(QDateTime(QDate(2026, 3, 21), QTime(10, 0), QTimeZone::utc()));
    // The clock has moved on a day first, so the new file can be later than the installed time of
    // 20 March, 10:00, that the first run gave it.
    publish(QStringLiteral("en.ini"), "the next release", At(21, 9));
    ASSERT_TRUE(downloadFiles());
    // The fixed time is set through static calls and holds for the whole process, so it is undone
    // here and does not reach into later tests.
    Clock::reset();
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "the next release");
}

TEST_F(DownloadFilesTest, ADownloadedSettingsFileKeepsTheWorkstationsKeyAndRelease) {
    // The accepted release and the published one are both 5, so a release with the same number is
    // still accepted; only a lower one is refused.
    options.acceptedRelease = 5;
    manifest.release = 5;
    const SigningKey stranger;
    const QString workstation =
        QStringLiteral("[Update]\r\nPublicKey=%1\r\nRelease=5\r\n").arg(key.publicBase64());
    // One downloaded file has neither key nor release, the other brings a foreign key and release
    // 900. Losing the key would leave nothing to check signatures with, and taking over 900 would
    // shut out release 6.
    for (const QString& downloaded :
         {QStringLiteral("[System]\r\nTranslation=TW\r\n[Update]\r\nisAuto=1\r\n"),
          QStringLiteral("[Update]\r\nPublicKey=%1\r\nRelease=900\r\n[System]\r\n"
                         "Translation=TW\r\n")
              .arg(stranger.publicBase64())}) {
        SCOPED_TRACE(downloaded.toStdString());
        writeSettings(workstation);
        publish(QStringLiteral("Trov.ini"), downloaded.toUtf8(), At(3));
        ASSERT_TRUE(downloadFiles()) << lines.join(u'\n').toStdString();
        const IniFile now = settings();
        EXPECT_EQ(now.readString(QStringLiteral("Update"), QStringLiteral("PublicKey")),
                  key.publicBase64());
        EXPECT_EQ(now.readString(QStringLiteral("Update"), QStringLiteral("Release")),
                  QStringLiteral("5"));
        // The rest of the downloaded file is taken.
        EXPECT_EQ(now.readString(QStringLiteral("System"), QStringLiteral("Translation")),
                  QStringLiteral("TW"));
        // The file is written with two kept values and so differs from the download, yet it
        // carries the server's time, which the next comparison needs.
        EXPECT_EQ(QFileInfo(installed(QStringLiteral("Trov.ini"))).lastModified(), At(3));
    }
}

// A download location that cannot be reached is one clear error, and the run fails.
TEST_F(DownloadFilesTest, AnUnreachableLocationEndsTheRunWithOneError) {
    // Listening and closing again yields a port number on which nothing answers, so the connection
    // is refused at once and no time limit has to run out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    struct Case {
        QString url;
        const char* logged;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/download").arg(closed),
         "Error: the release manifest cannot be fetched: "},
        {QStringLiteral("ftp://127.0.0.1/download"), "is not an http:// or https:// address"},
        {QStringLiteral("ht!tp:// :99999/%%zz"), "\"ht!tp:// :99999/%%zz\" of the company data"},
    };
    // The rows fail at different stages: a refused connection, an address that parses but has the
    // wrong scheme, and text that is no address at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = '%1'").arg(c.url)});
        lines.clear();
        EXPECT_FALSE(downloadFiles());
        QStringList errors;
        // Every line that begins with "Error" is collected, so a second message about the same
        // failure would be noticed.
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Error")))
                errors.append(line);
        ASSERT_EQ(errors.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.logged))) << errors[0].toStdString();
        // Qt reports an unknown scheme as 'Protocol "ftp" is unknown'. That wording would mean
        // that the address had been passed on to a request and not been refused beforehand.
        EXPECT_FALSE(errors[0].contains(QStringLiteral("Protocol")));
    }
    // The fixture's own server was running all the while, so this also shows that the run did not
    // fall back to another address.
    EXPECT_TRUE(server.requests.isEmpty());
}

namespace {

// A download location whose one program file comes a byte every 100 ms, for ever slower
// than any deadline; the manifest and the other answers come at once.
class DrippingServer : public QTcpServer {
public:
    // No port is given, so the system picks a free one, which the test reads with serverPort().
    DrippingServer() { listen(QHostAddress::LocalHost); }
    QMap<QByteArray, QByteArray> files; // path: body, served whole
    QByteArray dripped;                 // path served a byte at a time
    QByteArray drippedBody;

protected:
    // Each connection is handled here directly and does not enter QTcpServer's queue of pending
    // connections. The socket belongs to the server and deletes itself once disconnected.
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // The bytes are only peeked at until the blank line that ends the head has arrived. A
            // request that comes in several pieces is thus seen from its start at the next
            // readyRead.
            const QByteArray head = socket->peek(8192);
            if (!head.contains("\r\n\r\n"))
                return;
            socket->readAll();
            // The first line splits at its spaces: "GET /download/ct.ini HTTP/1.1" gives the
            // method in place 0 and the path in place 1. A missing part comes back from value() as
            // empty text.
            const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
            const bool get = line.value(0) == "GET";
            const QByteArray path = line.value(1);
            const QByteArray modified = "Last-Modified: Tue, 03 Mar 2026 09:00:00 GMT\r\n";
            if (path == dripped) {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(drippedBody.size()) +
                    "\r\n" + modified + "Connection: close\r\n\r\n");
                // Other methods, such as HEAD, get the headers with the full length but no body.
                if (!get)
                    return socket->disconnectFromHost();
                // The timer is a child of the socket and ends with it, so the dripping stops when
                // the client gives up. The position is shared through the lambda because it has to
                // outlive this handler.
                auto* timer = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                connect(timer, &QTimer::timeout, socket, [this, socket, sent] {
                    // After the last byte nothing more is written, and this side leaves the
                    // connection open.
                    if (*sent < drippedBody.size())
                        socket->write(drippedBody.mid((*sent)++, 1));
                });
                timer->start(100);
                return;
            }
            const auto it = files.constFind(path);
            if (it == files.constEnd())
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: "
                              "close\r\n\r\n");
            else
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->size()) +
                    "\r\n" + modified + "Connection: close\r\n\r\n" + (get ? *it : QByteArray()));
            // disconnectFromHost() lets the bytes already written go out before it closes, so the
            // answer is not cut short.
            socket->disconnectFromHost();
        });
    }
};

} // namespace

TEST_F(DownloadFilesTest, AFileThatDripsInFailsAtItsDeadlineAndTheRunGoesOn) {
    DrippingServer drip;
    drip.dripped = "/download/en.ini";
    drip.drippedBody = QByteArray(200, 'd');
    // The manifest lists exactly the body that will drip in, so neither size nor hash can be the
    // reason for the failure. Both files are added before json() is called, because the signature
    // covers the whole list.
    manifest.add(QStringLiteral("en.ini"), drip.drippedBody).add(QStringLiteral("ct.ini"), "ct");
    drip.files.insert("/download/ct.ini", "ct");
    drip.files.insert("/download/release.json", manifest.json());
    drip.files.insert("/download/release.json.sig", key.sign(manifest.json()));
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = "
                                       "'http://127.0.0.1:%1/download'")
                            .arg(drip.serverPort())});
    // 200 bytes at no less than 1000 bytes a second, after 300 ms of grace: 500 ms.
    options.limits.graceMs = 300;
    // The limit applies to the transfer as a whole. Bytes keep coming 100 ms apart, so the
    // connection does not fall silent, and a limit on silence would have little to act on.
    options.limits.minimumBytesPerSecond = 1000;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(downloadFiles());
    // The whole body would need 200 times 100 ms, which is 20 seconds. Five seconds leave room for
    // a slow machine and still show that the transfer was ended early.
    EXPECT_LT(clock.elapsed(), 5000);
    const qsizetype at = lines.indexOf(QStringLiteral("Error->en.ini"));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.value(at + 1).contains(QStringLiteral("did not arrive within 0.5 s")))
        << lines.value(at + 1).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("en.ini"))));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("ct.ini"))), "ct");
    EXPECT_TRUE(run.flags.fileFailed);
}

// A disk that takes no more bytes: the file's error gives the system's reason.
TEST_F(DownloadFilesTest, AFileThatCannotBeWrittenNamesTheSystemsReason) {
    publish(QStringLiteral("en.ini"), QByteArray(64 * 1024, 'e'), At(3));
    // The process may write files of 4 KiB at most, as a full disk would stop it.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, the
    // write fails with EFBIG instead, which the code under test can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again afterwards without special rights.
    limit = saved;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is stored and checked only after limit and signal handling are restored. A
    // failing assertion leaves the test at once, and the small limit would then stay in force for
    // the rest of the process.
    const bool ran = downloadFiles();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(ran);
    const qsizetype at = lines.indexOf(QStringLiteral("Error->en.ini"));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    // The expected reason comes from the same strerror() call and not from a fixed text, since the
    // wording depends on the system and its language.
    EXPECT_EQ(lines.value(at + 1), QStringLiteral("       Cannot write the file: ") +
                                       QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("en.ini"))));
    EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
}

// The agency's publishing step, as the README shows it, makes a release the updater
// installs; a file changed after signing is refused.
TEST_F(DownloadFilesTest, AReleasePublishedBySignReleaseIsInstalled) {
    const QString site = temp.path() + QStringLiteral("/site");
    const QString pem = temp.path() + QStringLiteral("/agency.pem");
    const QString nextPem = temp.path() + QStringLiteral("/next.pem");
    WriteFile(site + QStringLiteral("/en.ini"), "published en", At(3));
    WriteFile(site + QStringLiteral("/Data/TW.mdb"), "published tw", At(3));
    WriteFile(site + QStringLiteral("/pinbar"), "#!/bin/sh\n", At(3));
    // This lambda hides the fixture's member of the same name, which is why the checks at the end
    // write this->run. It waits up to 30 seconds for a program and returns its standard output.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    for (const QString& file : {pem, nextPem})
        run(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                        QStringLiteral("ed25519"), QStringLiteral("-out"), file});
    const QByteArray der =
        run(QStringLiteral("openssl"),
            {QStringLiteral("pkey"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
             QStringLiteral("-outform"), QStringLiteral("DER")});
    // The DER form of an Ed25519 public key is a fixed prefix followed by the 32 raw bytes, so the
    // last 32 bytes are the key itself, here in Base64.
    options.publicKey = QString::fromLatin1(der.right(32).toBase64());
    const QByteArray said =
        run(QStringLiteral("bash"), {QStringLiteral(TROV_SOURCE_DIR "/scripts/sign-release.sh"),
                                     site, pem, QStringLiteral("--release"), QStringLiteral("12"),
                                     QStringLiteral("--next-key"), nextPem});
    // The three files are en.ini, Data/TW.mdb and pinbar; the manifest and its signature are not
    // counted.
    EXPECT_TRUE(said.startsWith("release 12: 3 files, expires ")) << said.data();
    for (const QString& name :
         {QStringLiteral("en.ini"), QStringLiteral("Data/TW.mdb"), QStringLiteral("pinbar"),
          QStringLiteral("release.json"), QStringLiteral("release.json.sig")})
        // The manifest names Data/TW.mdb as the folder holds it; the run asks for
        // data/tw.mdb, as a share ignoring letter case would answer it.
        server.setFile("/download/" + name.toLower().toUtf8(),
                       ReadFile(site + QLatin1Char('/') + name), At(3));
    // Changed after it was signed.
    server.setFile("/download/pinbar", "#!/bin/sh\nrm -rf ~\n", At(3));
    writeSettings(QStringLiteral("[System]\r\nTranslation=TW\r\n"));

    ASSERT_TRUE(downloadFiles()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "published en");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/dn_tw.mdb"))), "published tw");
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("pinbar"))));
    // The run reports the number it accepted, here the 12 given to the script. Such a number is
    // what a later manifest is measured against.
    EXPECT_EQ(this->run.accepted.release, 12);
    const QByteArray nextDer =
        run(QStringLiteral("openssl"),
            {QStringLiteral("pkey"), QStringLiteral("-in"), nextPem, QStringLiteral("-pubout"),
             QStringLiteral("-outform"), QStringLiteral("DER")});
    // The announced key is derived from its pem file in the same way as the first one, and it must
    // equal the one the run took from the signed manifest.
    EXPECT_EQ(this->run.accepted.nextKey, QString::fromLatin1(nextDer.right(32).toBase64()));
}
