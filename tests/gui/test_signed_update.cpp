#include "app/processlist.h"
#include "app/ui/tfmmain.h"
#include "app/updateservice.h"
#include "base/prompter.h"
#include "tests/support/guifixture.h"
#include "tests/support/localhttpserver.h"
#include "tests/support/releasemanifest.h"
#include "tests/support/signingkey.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

using namespace trov;

namespace {

const QByteArray kProgram = "#!/bin/sh\necho updater\n";
const QDateTime kServerTime(QDate(2025, 6, 1), QTime(8, 30, 0), QTimeZone::utc());

// The update action of the main window against a download location on 127.0.0.1.
class SignedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The action refuses while any program of the updater's name runs on the machine.
        if (ProcessList(records.path()).IsProgramRunning(updater()))
            GTEST_SKIP() << "an updater is running on this machine";
        folder.sql(QStringLiteral("sys.mdb"),
                   {QStringLiteral("UPDATE Company SET cmp_updurl = '%1'")
                        .arg(server.url(QStringLiteral("/download")))});
    }
    void writeKey(const QString& key) {
        folder.write(QStringLiteral("Trov.ini"),
                     QStringLiteral("[Update]\r\nPublicKey=%1\r\n").arg(key));
    }
    // Chooses "更新程式" in a fresh main window.
    void chooseUpdate() {
        MainOptions options;
        options.programFolder = folder.path();
        options.developerMode = true;
        options.executablePath = folder.filePath(QStringLiteral("Trov"));
        options.recordFolder = records.path();
        options.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        };
        folder.copyLanguageFiles();
        TFmMain main(options, prompter);
        QAction* update = main.findChild<QAction*>(QStringLiteral("AtnUpdate"));
        update->trigger();
        // The action waits for the service's run.
        ASSERT_TRUE(WaitUntil([&] { return !main.updateService()->isRunning(); }));
        EXPECT_TRUE(update->isEnabled());
        // The download dialog showed while the service fetched and is gone afterwards.
        for (const auto* dialog : main.findChildren<QDialog*>(QStringLiteral("FmDownLoadFile")))
            EXPECT_FALSE(dialog->isVisible());
    }
    QString updater() const { return folder.filePath(QStringLiteral("update")); }
    // Publishes program as the updater with a release that lists listed, signed by signer.
    void publish(const QByteArray& program, const QByteArray& listed,
                 const test::SigningKey& signer, const QDateTime& time) {
        server.setFile("/download/update", program, time);
        test::ManifestBuilder release;
        release.add(QStringLiteral("update"), listed);
        server.setFile("/download/release.json", release.json(), time);
        server.setFile("/download/release.json.sig", signer.sign(release.json()), time);
    }

    test::SigningKey key;
    LocalHttpServer server;
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir records;
    RecordingPrompter prompter;
    QStringList started;
};

} // namespace

TEST_F(SignedUpdateTest, OnlyAnUpdaterTheSignedReleaseListsIsStarted) {
    writeKey(key.publicBase64());
    publish(kProgram, kProgram, key, kServerTime);
    chooseUpdate();
    for (const auto& m : prompter.messages())
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_EQ(started, QStringList{updater() + QLatin1Char(' ')});
    EXPECT_TRUE(QFileInfo(updater()).isExecutable());
    EXPECT_EQ(
        server.requests,
        (QList<QByteArray>{"HEAD /download/release.json", "GET /download/release.json",
                           "HEAD /download/release.json.sig", "GET /download/release.json.sig",
                           "HEAD /download/update", "GET /download/update"}));

    // A newer program that is not the one the release lists is fetched but not started;
    // the listed updater that was in place is given back.
    const QByteArray forged = kProgram + "echo forged\n";
    publish(forged, kProgram + "echo listed\n", key, kServerTime.addDays(1));
    started.clear();
    chooseUpdate();
    EXPECT_TRUE(started.isEmpty());
    QFile kept(updater());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), kProgram);
    EXPECT_FALSE(QFile::exists(updater() + QStringLiteral(".previous")));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("does not match")))
        << prompter.messages()[0].text.toStdString();
}

TEST_F(SignedUpdateTest, WithoutKeyOrSignedReleaseNothingIsStarted) {
    server.setFile("/download/update", kProgram, kServerTime);

    // No key in the settings: a clear error before anything is fetched.
    chooseUpdate();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("[Update] PublicKey")));
    EXPECT_TRUE(server.requests.isEmpty());

    // A release signed by another key: the program is not fetched.
    prompter.clear();
    writeKey(key.publicBase64());
    const test::SigningKey other;
    publish(kProgram, kProgram, other, kServerTime);
    server.requests.clear();
    chooseUpdate();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(
        prompter.messages()[0].text.contains(QStringLiteral("does not match its signature")))
        << prompter.messages()[0].text.toStdString();
    EXPECT_FALSE(server.requests.contains("GET /download/update"));
    EXPECT_FALSE(QFileInfo::exists(updater()));
    EXPECT_TRUE(started.isEmpty());
}
