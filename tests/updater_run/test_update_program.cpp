#include "updater/updaterstartup.h"
#include "updaterunfixture.h"

#include <QEventLoop>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

using namespace trov;
using namespace trov::test;

namespace {

// The updater program run with --batch against the fixture's install folder and web
// server; the server answers while the test waits.
class UpdateProgramTest : public UpdaterFixture {
protected:
    struct Outcome {
        int exitCode = -1;
        QString out, err;
    };

    Outcome update(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("WINEPREFIX"), temp.path() + QStringLiteral("/wine"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(program(), arguments);
        if (!process.waitForStarted())
            return {};
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    QStringList batch() {
        return {QStringLiteral("--batch"), QStringLiteral("-a"), QStringLiteral("--install-folder"),
                run.installFolder};
    }

    // A copy of the program in the fixture's updater folder, under a name of its own:
    // other tests look for running programs named "update" and would see it.
    QString program() {
        const QString copy = run.updaterFolder + QStringLiteral("update-under-test");
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/update"), copy));
        }
        return copy;
    }

    QTemporaryDir runtime;
    QTemporaryDir config;
};

} // namespace

TEST_F(UpdateProgramTest, ABatchRunUpdatesAndTellsOnItsStandardStreams) {
    const QString autostart = config.path() + QStringLiteral("/autostart/update.desktop");
    WriteFile(autostart, "[Desktop Entry]\nExec=update -aa\n");
    publish(QStringLiteral("en.ini"), "new en", At(3));

    const Outcome outcome = update(batch());

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "new en");
    const QStringList out = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.first().endsWith(QStringLiteral(" begin update......")));
    EXPECT_TRUE(out.last().endsWith(QStringLiteral(" finish ......")));
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update finish!")));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LastUpdate")),
              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log")))), outcome.out);
    EXPECT_FALSE(QFile::exists(autostart));
}

TEST_F(UpdateProgramTest, AFailedBatchRunEndsWithStatusOne) {
    writeSettings(QStringLiteral("[Update]\r\n"));
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update Error!")));
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("PublicKey")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, ASecondUpdaterEndsAtOnce) {
    const auto first = AcquireSingleInstance(runtime.path());
    ASSERT_TRUE(first);
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("another updater is running")));
    EXPECT_TRUE(outcome.out.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, AnInstallFolderThatCannotBeMadeIsReported) {
    WriteFile(temp.path() + QStringLiteral("/blocker"), "a file");
    const Outcome outcome =
        update({QStringLiteral("--batch"), QStringLiteral("-a"), QStringLiteral("--install-folder"),
                temp.path() + QStringLiteral("/blocker/install")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("Cannot create the folder")));
}
