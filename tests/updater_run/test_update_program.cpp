/*
 * Starts the real updater program as a separate process in batch mode and judges it from outside:
 * exit status, both standard streams, the files it leaves and the requests that reach the test's
 * web server. The fixture prepares an install folder, a button bar file and private runtime and
 * config folders, and update() runs the program against them. The cases go from a small successful
 * run over three early failures to a full release that changes structure, rows, templates and
 * class names. The log goes to standard output and the closing message to standard error.
 */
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
    // The base set-up goes first, as the button bar file is written next to what it prepares.
    void SetUp() override {
        UpdaterFixture::SetUp();
        // Focalpoint's button bar still starts the sibling edition: a run that finds
        // program files missing registers the main program there.
        WriteFile(buttonBar(), "<ButtonBar><Button Action=\"c:\\fp\\Brevanta\\Brevanta.exe\" "
                               "Picture=\"c:\\fp\\ButtonBar\\Images\\Brevanta.bmp\"/>"
                               "</ButtonBar>");
    }
    QString buttonBar() const {
        return temp.path() + QStringLiteral("/fp/ButtonBar/ButtonBar.xml");
    }

    struct Outcome {
        // Stays -1 when the program does not start, hangs or crashes, so such a case cannot pass
        // for a real exit status of 0 or 1.
        int exitCode = -1;
        QString out, err;
    };

    // Waits in an event loop and not in a blocking call, because the web server runs in this
    // process and could not answer otherwise.
    Outcome update(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Private folders keep the lock and the autostart entry away from the session of whoever
        // runs the tests. The lock folder is also what lets a test hold the lock itself.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("WINEPREFIX"), temp.path() + QStringLiteral("/wine"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A value inherited from the developer's environment could change which host the run uses;
        // the tests name a host only by argument.
        env.remove(QStringLiteral("TROV_HOST"));
        process.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Upper limit for a hanging program: after 60 seconds the loop ends although the process
        // still runs.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(program(), arguments);
        if (!process.waitForStarted())
            return {};
        loop.exec();
        // Reached after the time limit. The process is killed and waited for, so that it is gone
        // before the QProcess object and the temporary folders are.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // An exit code means something only after a normal exit, so a crash is turned into -1; its
        // output is kept for the failure text.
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
        // Copied at the first use in each test, since the updater folder belongs to the fixture of
        // that test. Later calls find the copy and reuse it.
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
    // Left here as if by an earlier set-up; starting the program has to remove it.
    const QString autostart = config.path() + QStringLiteral("/autostart/update.desktop");
    WriteFile(autostart, "[Desktop Entry]\nExec=update -aa\n");
    publish(QStringLiteral("en.ini"), "new en", At(3));

    const Outcome outcome = update(batch());

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "new en");
    // Empty parts are dropped because the output ends with a line break, which would otherwise
    // make the last entry empty.
    const QStringList out = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    // A time stands before the text on each line, so only the end is compared, including the space
    // that separates the two.
    EXPECT_TRUE(out.first().endsWith(QStringLiteral(" begin update......")));
    EXPECT_TRUE(out.last().endsWith(QStringLiteral(" finish ......")));
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update finish!")));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LastUpdate")),
              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The saved log and the standard output must be the same text, time stamps included.
    EXPECT_EQ(QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log")))), outcome.out);
    EXPECT_FALSE(QFile::exists(autostart));
}

TEST_F(UpdateProgramTest, AFailedBatchRunEndsWithStatusOne) {
    // Without a public key the run has to stop before the network: the log names the missing
    // entry, the closing message reports the failure and the server sees no request.
    writeSettings(QStringLiteral("[Update]\r\n"));
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update Error!")));
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("PublicKey")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, ASecondUpdaterEndsAtOnce) {
    // The test process takes the lock in the folder that the program gets as XDG_RUNTIME_DIR. The
    // object has to live until update() returns, or the program would find the lock free.
    const auto first = AcquireSingleInstance(runtime.path());
    ASSERT_TRUE(first);
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("another updater is running")));
    // The refusal comes before any log line or request, so a second updater cannot disturb the
    // running one.
    EXPECT_TRUE(outcome.out.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, AnInstallFolderThatCannotBeMadeIsReported) {
    // A plain file where a parent folder is needed makes the creation fail whatever rights the
    // test user has, which a read-only folder would not do for root.
    WriteFile(temp.path() + QStringLiteral("/blocker"), "a file");
    const Outcome outcome =
        update({QStringLiteral("--batch"), QStringLiteral("-a"), QStringLiteral("--install-folder"),
                temp.path() + QStringLiteral("/blocker/install")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("Cannot create the folder")));
}

TEST_F(UpdateProgramTest, ABatchRunTakesTheNextReleaseThroughEveryDataStep) {
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    // The installation holds the shipped language database and rows of the agency's own.
    const QString language = installed(QStringLiteral("Data/TW.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/TW.mdb"), language));
    QFile::setPermissions(language, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The release has no part in this row; the merge has to add to the table and not replace it.
    RunSql(language,
           {QStringLiteral("INSERT INTO CityCode (code, ename) VALUES ('ZZZ', 'Agency city')")});
    // The release names a class of CI otherwise than the host does.
    const QString release = NextLanguageRelease(temp.path());
    // Both columns of CI are set to recognizable texts, so the end result shows which of them the
    // host's names replaced.
    RunSql(release, {QStringLiteral("UPDATE AirLines SET JE = 'RELEASE NAME', JC = '發行名稱' "
                                    "WHERE air_no = 'CI'")});
    publish(QStringLiteral("data/sys.mdb"), ReadFile(systemDb()), At(3));
    publish(QStringLiteral("data/tw.mdb"), ReadFile(release), At(3));
    // A program file the installation lacks: the run registers the button bar.
    publish(QStringLiteral("en.ini"), "new en", At(3));

    QStringList arguments = batch();
    // Added for this test alone; batch() names no host.
    arguments << QStringLiteral("--host") << QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    const Outcome outcome = update(arguments);

    // Stops here on a failure and prints both streams, because the queries below would only repeat
    // that the run did not finish.
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString() << outcome.out.toStdString();
    // The structure of the release: a new table, a new column, a changed index.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT group_concat(name, ',') FROM "
                                                 "pragma_table_info('AirportTerminal')")),
              QStringLiteral("airport,air_no,terminal"));
    // The new column must hold the release's value in an existing row as well; an added but
    // unfilled column would give no "AS".
    EXPECT_EQ(
        QueryText(language, QStringLiteral("SELECT continent FROM CityCode WHERE code = 'TPE'")),
        QStringLiteral("AS"));
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT group_concat(name, ',') FROM "
                                                 "pragma_index_info('Params_sno')")),
              QStringLiteral("sno,kind"));
    // Its rows, beside the agency's own; the new template, taken without a window.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT ename FROM CityCode WHERE code = 'ZZZ'")),
              QStringLiteral("Agency city"));
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT ename FROM AirLines WHERE air_no = 'BX'")),
              QStringLiteral("Air Busan"));
    // Batch mode has nobody to ask, so the new template is merged without a choice.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT name FROM Template WHERE sno = '007'")),
              QStringLiteral("Flight summary (English)"));
    // The class names of the demo host, in the English column only.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT JE || '|' || JC FROM AirLines WHERE "
                                                 "air_no = 'CI'")),
              QStringLiteral("BUSINESS CLASS|發行名稱"));
    // Program files were missing: the button bar starts the main program now.
    EXPECT_TRUE(QString::fromUtf8(ReadFile(buttonBar()))
                    .contains(QStringLiteral("c:\\fp\\Wayfolio\\Trov.exe")))
        << outcome.out.toStdString();

    // Collects the log lines without their time: "hh:mm:ss" and a space are the first nine
    // characters.
    QStringList saved;
    for (const QString& line :
         QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log")))).split(u'\n'))
        saved.append(line.mid(9));
    for (const char* line :
         {"download data %1data/tw.mdb ......", "alter table CityCode add continent Text(2)",
          "   CREATE INDEX Params_sno on Params  (sno,kind)", "update data ......", "Template",
          "Update Class ......", "finish ......"}) {
        // Only the download line has the marker. replace() leaves the others as they are, whereas
        // arg() would warn about each line without one.
        const QString expected = QString::fromUtf8(line).replace(
            QStringLiteral("%1"), server.url(QStringLiteral("/download/")));
        EXPECT_TRUE(saved.contains(expected)) << line << "\n"
                                              << saved.join(QLatin1Char('\n')).toStdString();
    }
    // The merge and the class refresh ran without an error.
    const qsizetype merge = saved.indexOf(QStringLiteral("update data ......"));
    // Looks only at the lines from the merge onward. If the merge line is missing, merge is -1 and
    // the loop does not run, but the list above has then already failed.
    for (qsizetype i = merge; i >= 0 && i < saved.size(); ++i)
        EXPECT_FALSE(saved[i].startsWith(QStringLiteral("Error"))) << saved[i].toStdString();
}
