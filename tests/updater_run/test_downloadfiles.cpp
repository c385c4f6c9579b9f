#include "base/paths.h"
#include "updaterunfixture.h"

#include <QDirIterator>

using namespace trov;
using namespace trov::test;

namespace {

const QString kTrov = ExecutableName(QStringLiteral("Trov"));
const QString kTextvane = ExecutableName(QStringLiteral("textvane"));

// Files beside the installed ones that a transfer left behind.
QStringList LeftOvers(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral(".copy-")))
            found.append(name);
    }
    return found;
}

} // namespace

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
    for (const Case& c : cases)
        EXPECT_EQ(ShouldFetch(c.installed, c.installedTime, c.remoteTime), c.fetch) << c.what;
}

TEST(ShareRootOf, ServerAndShare) {
    EXPECT_EQ(ShareRoot(QStringLiteral("\\\\srv\\soft\\wayfolio\\")),
              QStringLiteral("\\\\srv\\soft"));
    EXPECT_EQ(ShareRoot(QStringLiteral("\\\\srv\\soft")), QStringLiteral("\\\\srv\\soft"));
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

    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("ct.ini"))), "new ct");
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("ct.ini"))).lastModified(), At(2, 9, 1));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("cs.ini"))), "old cs");
    EXPECT_EQ(gets(QStringLiteral("en.ini")), 0);
    EXPECT_EQ(gets(QStringLiteral("cs.ini")), 0);
    EXPECT_EQ(ReadFile(installed(kTrov)), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(installed(kTrov)).isExecutable());
    EXPECT_FALSE(QFileInfo(installed(QStringLiteral("ct.ini"))).isExecutable());
    EXPECT_TRUE(run.flags.filesMissing);

    // Every program file is checked in order, each one logged; those the server lacks are
    // errors of their own, and the run goes on.
    QStringList checks;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("check ")) && !line.contains(QStringLiteral("://")))
            checks.append(line);
    QStringList expected{QStringLiteral("check release.json ......")};
    for (const ProgramFile& file : ProgramFiles())
        expected.append(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    expected.append(QStringLiteral("check data structure ......"));
    EXPECT_EQ(checks, expected);
    EXPECT_EQ(lines.first(), QStringLiteral("Loading ......"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->logo.bmp")));
    EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
}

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

TEST_F(DownloadFilesTest, WithoutALastModifiedTimeAnInstalledFileIsKept) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    publish(QStringLiteral("en.ini"), "new en", QDateTime());
    publish(QStringLiteral("ct.ini"), "new ct", QDateTime()); // not installed: fetched
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("ct.ini"))), "new ct");
    EXPECT_EQ(lines.count(server.url(QStringLiteral("/download/en.ini")) +
                          QStringLiteral(": the download location gives no modification time; "
                                         "the installed file is kept")),
              1);
}

TEST_F(DownloadFilesTest, ACutOffTransferLeavesTheInstalledFileUntouched) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    publish(QStringLiteral("en.ini"), QByteArray(4096, 'n'), At(3), /*truncate=*/true);
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "old en");
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("en.ini"))).lastModified(), At(2));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->en.ini")));
    EXPECT_EQ(LeftOvers(run.installFolder), QStringList());
}

TEST_F(DownloadFilesTest, InstalledFilesAreFoundWhateverTheirLetterCase) {
    QDir(run.installFolder).rename(QStringLiteral("Images"), QStringLiteral("IMAGES"));
    WriteFile(installed(QStringLiteral("IMAGES/trov.BMP")), "old picture", At(2));
    WriteFile(installed(QStringLiteral("Data/TW.mdb")), "installed language data", At(2));
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    publish(QStringLiteral("images/Trov.bmp"), "new picture", At(3));
    publish(QStringLiteral("data/tw.mdb"), "downloaded language data", At(3));

    ASSERT_TRUE(downloadFiles());

    EXPECT_EQ(ReadFile(installed(QStringLiteral("IMAGES/trov.BMP"))), "new picture");
    EXPECT_EQ(
        QDir(run.installFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("Data"), QStringLiteral("IMAGES"), QStringLiteral("Temp")}));
    EXPECT_EQ(QDir(installed(QStringLiteral("IMAGES"))).entryList(QDir::Files),
              QStringList{QStringLiteral("trov.BMP")});
    EXPECT_EQ(run.translationCode, QStringLiteral("tw"));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/dn_tw.mdb"))), "downloaded language data");
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/TW.mdb"))), "installed language data");
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Data/tw.mdb"))));
}

TEST_F(DownloadFilesTest, DatabasesAreComparedByTheirDay) {
    const QDateTime uploaded = At(10, 12);
    const QString day = uploaded.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\nSysDataDate=%2\r\n")
                      .arg(key.publicBase64(), day));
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
    ASSERT_EQ(run.pendingDays.size(), 1);
    EXPECT_FALSE(run.pendingDays[0].system);
    EXPECT_EQ(run.pendingDays[0].day, day);
    const QString remote = server.url(QStringLiteral("/download/data/en.mdb"));
    EXPECT_TRUE(lines.contains(QStringLiteral("check data ") + remote + QStringLiteral(" ......")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("download data ") + remote + QStringLiteral(" ......")));

    // A database that fails keeps its date and its flag.
    publish(QStringLiteral("data/sys.mdb"), "next day", At(11, 12), /*truncate=*/true);
    run.flags = {};
    lines.clear();
    ASSERT_TRUE(downloadFiles());
    EXPECT_FALSE(run.flags.systemDataDownloaded);
    EXPECT_TRUE(run.flags.fileFailed);
    for (const PendingDatabaseDay& pending : run.pendingDays)
        EXPECT_FALSE(pending.system);
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("SysDataDate")), day);
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->") +
                               server.url(QStringLiteral("/download/data/sys.mdb"))));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("Data/dn_sys.mdb"))));
}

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
    for (const QString& key : {QString(), QStringLiteral("not a key")}) {
        options.publicKey = key;
        lines.clear();
        EXPECT_FALSE(downloadFiles());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Error: ")));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("PublicKey")));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(DownloadFilesTest, TheSmsProgramRegistersItselfAfterItsUpdate) {
    publish(kTextvane, "#!/bin/sh\n", At(3));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(started, (QStringList{kTextvane + QStringLiteral(" /unregserver"),
                                    kTextvane + QStringLiteral(" /regserver"),
                                    kTextvane + QStringLiteral(" -regauto")}));
}

TEST_F(DownloadFilesTest, AFirstInstallationStartsFromTheUpdatersSystemDatabase) {
    QFile::remove(systemDb());
    RunSql(run.updaterFolder + QStringLiteral("Data/sys.mdb"),
           {QStringLiteral("update Company set cmp_upd_kind = '', cmp_updurl = '', "
                           "cmp_logo = 'c:\\fp\\brevanta\\logo.bmp'")});
    run.defaultDownloadBase = server.url(QStringLiteral("/seeded"));
    manifest.add(QStringLiteral("en.ini"), "seeded en");
    server.setFile("/seeded/en.ini", "seeded en", At(3));
    server.setFile("/seeded/release.json", manifest.json(), At(1));
    server.setFile("/seeded/release.json.sig", key.sign(manifest.json()), At(1));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(QueryText(systemDb(), QStringLiteral("select cmp_updurl from Company")),
              run.defaultDownloadBase);
    EXPECT_EQ(QueryText(systemDb(), QStringLiteral("select cmp_logo from Company")),
              QStringLiteral("c:\\fp\\Wayfolio\\logo.bmp"));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "seeded en");
    EXPECT_TRUE(run.flags.logoOutsideUpdaterFolder);
}

TEST_F(DownloadFilesTest, ACompanyWithoutADownloadAddressRequestsNothing) {
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = ''")});
    EXPECT_FALSE(downloadFiles());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("cmp_updurl")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(DownloadFilesTest, AnUnreachableShareEndsTheRun) {
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_upd_kind = '1', "
                                       "cmp_updfolder = '\\\\nohost\\soft\\wayfolio'")});
    options.connectShare = [](const ShareLocation& share, StepProgress&, QString& error) {
        EXPECT_EQ(share.root, QStringLiteral("\\\\nohost\\soft"));
        error = QStringLiteral("error 113");
        return std::unique_ptr<DownloadSource>();
    };
    EXPECT_FALSE(downloadFiles());
    EXPECT_TRUE(lines.contains(QStringLiteral("Connect to \\\\nohost\\soft Error!")));
}

TEST_F(DownloadFilesTest, RequestsIdentifyTheClientAsTheUpdaterDoes) {
    publish(QStringLiteral("en.ini"), "en", At(3));
    ASSERT_TRUE(downloadFiles());
    ASSERT_FALSE(server.headers.isEmpty());
    for (const QByteArray& request : server.headers) {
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
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection,
                     [&] { held.append(silent.nextPendingConnection()); });
    RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = 'http://127.0.0.1:%1/'")
                            .arg(silent.serverPort())});
    options.limits.silenceMs = 200;
    EXPECT_FALSE(downloadFiles());
    EXPECT_TRUE(lines.last().startsWith(
        QStringLiteral("Error: the release manifest cannot be fetched: ")))
        << lines.last().toStdString();
    EXPECT_EQ(held.size(), 1) << "nothing but the manifest is requested";
}

TEST_F(DownloadFilesTest, AFileThatCannotBeWrittenLeavesTheRestGoing) {
    QDir(installed(QStringLiteral("Images"))).removeRecursively();
    WriteFile(installed(QStringLiteral("Images")), "a file where the folder should be");
    publish(QStringLiteral("images/Trov.bmp"), "picture", At(3));
    publish(QStringLiteral("en.ini"), "en", At(3));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Images"))), "a file where the folder should be");
    EXPECT_TRUE(lines.contains(QStringLiteral("Error->images/Trov.bmp")));
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "en");
}
