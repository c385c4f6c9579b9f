/*
 * Runs the updater as a separate process and judges it by its exit status, its two output streams,
 * and the files, settings and database rows it leaves behind. A test prepares the installation and
 * the published release through the fixture, then calls update(), which starts a private copy of
 * the program with an environment of its own and collects an Outcome. Status 0 means a finished
 * run or the help text, 1 a failed or refused run, 2 wrong options; -1 comes from the helper for a
 * run that gave no status. Some tests run the program several times on one installation to see
 * what one run leaves for the next.
 */
#include "platform/settings.h"
#include "updater/updaterstartup.h"
#include "updaterunfixture.h"

#include <QEventLoop>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

using namespace trov;
using namespace trov::test;

namespace {

// The updater program run with --batch against the fixture's install folder and web
// server; the server answers while the test waits.
class UpdateProgramTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        // Focalpoint's button bar still starts the sibling edition: a run that finds
        // program files missing registers the main program there.
        WriteFile(buttonBar(), "<ButtonBar><Button Action=\"c:\\fp\\Brevanta\\Brevanta.exe\" "
                               "Picture=\"c:\\fp\\ButtonBar\\Images\\Brevanta.bmp\"/>"
                               "</ButtonBar>");
    }
    // SetUp writes the button bar at this path under the temporary folder, while the commands
    // inside the XML keep their Windows form (c:\fp\...), so a test compares the text and not a
    // path that exists here.
    QString buttonBar() const {
        return temp.path() + QStringLiteral("/fp/ButtonBar/ButtonBar.xml");
    }

    // The default of -1 with empty streams is what update() returns for a program that did not
    // start or ran out of time. A test that expects 1 therefore cannot be satisfied by a crash or
    // a timeout.
    struct Outcome {
        int exitCode = -1;
        QString out, err;
    };

    // display: false runs the program as on a machine without any (no display, no
    // offscreen platform). killOn: a line of standard output at which the program is
    // killed (SIGKILL), as a power cut would end it.
    Outcome update(const QStringList& arguments, bool display = true, const QString& killOn = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The lock that admits a single updater is taken in this folder, as
        // ASecondUpdaterEndsAtOnce relies on. A folder per test keeps an updater running on the
        // developer's desktop from refusing the run.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The autostart entry is looked up below this folder, so a run deletes the test's entry
        // and not one in the home folder of whoever runs the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("WINEPREFIX"), temp.path() + QStringLiteral("/wine"));
        if (display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // All three have to go: one left over from the surrounding session would still lead Qt
            // to a platform, and the test would no longer show that the program does without one.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        }
        // A value set in the shell that runs the tests must not reach the program; the one test
        // that uses a host names it with --host.
        env.remove(QStringLiteral("TROV_HOST"));
        process.setProcessEnvironment(env);
        // An event loop and not a blocking wait for the process: the web server lives in this
        // process, and its requests are handled only while events are.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QByteArray out;
        // Without killOn nothing reads the stream during the run; QProcess buffers it and the
        // whole text is taken after the end.
        if (!killOn.isEmpty())
            QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
                out += process.readAllStandardOutput();
                // The search covers all the output so far, not just the latest piece, because a
                // line may arrive split, say "update da" and then "ta ......".
                if (QString::fromLocal8Bit(out).contains(killOn))
                    process.kill();
            });
        // The limit of 60 seconds keeps a hanging program from blocking the test run. With the
        // loop as its context, the timer's call is dropped once the loop is destroyed, so a late
        // shot does nothing.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(program(), arguments);
        if (!process.waitForStarted())
            return {};
        loop.exec();
        // The loop is left either at the end of the process or at the time limit, so a process
        // still running here has used up its time. It is killed and waited for before the QProcess
        // goes out of scope.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // Takes what the handler has not read yet: the rest after a kill, or the whole output when
        // no handler was connected.
        out += process.readAllStandardOutput();
        // After a death by signal the exit code means nothing, so it is replaced by -1; the kill
        // test depends on that value.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(out),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    QStringList batch() {
        return {QStringLiteral("--batch"), QStringLiteral("-a"), QStringLiteral("--install-folder"),
                run.installFolder};
    }

    // A copy of the program in the fixture's updater folder, under a name of its own:
    // other tests look for running programs named "update" and would see it.
    QString program() {
        // The copy is made once per test, since QFile::copy does not overwrite and would fail at
        // the second run of the same test. EXPECT_TRUE is used because the ASSERT macros cannot
        // stand in a function that returns a value.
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

// The plain successful run: one published file is installed, the log goes to standard output and
// the closing message to standard error.
TEST_F(UpdateProgramTest, ABatchRunUpdatesAndTellsOnItsStandardStreams) {
    const QString autostart = config.path() + QStringLiteral("/autostart/update.desktop");
    WriteFile(autostart, "[Desktop Entry]\nExec=update -aa\n");
    publish(QStringLiteral("en.ini"), "new en", At(3));

    const Outcome outcome = update(batch());

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "new en");
    // Dropping empty parts removes the one after the final newline, so last() is the last line
    // logged. The lines are compared by their ends because a prefix stands before each message.
    const QStringList out = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.first().endsWith(QStringLiteral(" begin update......")));
    EXPECT_TRUE(out.last().endsWith(QStringLiteral(" finish ......")));
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update finish!")));
    // The real date is used here: the program is a process of its own, which a clock fixed in the
    // test would not reach.
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LastUpdate")),
              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The saved log has to equal standard output as a whole, which holds only as long as the
    // closing message stays on standard error.
    EXPECT_EQ(QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log")))), outcome.out);
    EXPECT_FALSE(QFile::exists(autostart));
}

TEST_F(UpdateProgramTest, AFailedBatchRunEndsWithStatusOne) {
    // These settings replace the fixture's and hold no PublicKey. The run has to fail on that
    // before it asks the server for anything, hence the empty request list below.
    writeSettings(QStringLiteral("[Update]\r\n"));
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("update Error!")));
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("PublicKey")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, ASecondUpdaterEndsAtOnce) {
    // The lock lasts as long as this variable, so it has to stay in scope until the program has
    // ended. It is taken in the folder that update() hands over as XDG_RUNTIME_DIR.
    const auto first = AcquireSingleInstance(runtime.path());
    ASSERT_TRUE(first);
    const Outcome outcome = update(batch());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("another updater is running")));
    EXPECT_TRUE(outcome.out.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateProgramTest, AnInstallFolderThatCannotBeMadeIsReported) {
    // A plain file where a parent folder is needed makes the creation fail for whoever runs the
    // test; missing permissions would not stop root.
    WriteFile(temp.path() + QStringLiteral("/blocker"), "a file");
    const Outcome outcome =
        update({QStringLiteral("--batch"), QStringLiteral("-a"), QStringLiteral("--install-folder"),
                temp.path() + QStringLiteral("/blocker/install")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("Cannot create the folder")));
}

TEST_F(UpdateProgramTest, ABatchRunTakesTheNextReleaseThroughEveryDataStep) {
    // Translation=TW makes Data/TW.mdb the language database of this installation, the one the
    // release's data/tw.mdb is merged into.
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    // The installation holds the shipped language database and rows of the agency's own.
    const QString language = installed(QStringLiteral("Data/TW.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/TW.mdb"), language));
    // The copy may inherit read-only permissions from the shipped file, and both the test and the
    // updater write to it.
    QFile::setPermissions(language, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    RunSql(language,
           {QStringLiteral("INSERT INTO CityCode (code, ename) VALUES ('ZZZ', 'Agency city')")});
    // The release names a class of CI otherwise than the host does.
    const QString release = NextLanguageRelease(temp.path());
    // Both columns get a value of the release, so the check further down can tell them apart: JE
    // must be overwritten by the host's name, while JC must still hold the release's.
    RunSql(release, {QStringLiteral("UPDATE AirLines SET JE = 'RELEASE NAME', JC = '發行名稱' "
                                    "WHERE air_no = 'CI'")});
    publish(QStringLiteral("data/sys.mdb"), ReadFile(systemDb()), At(3));
    publish(QStringLiteral("data/tw.mdb"), ReadFile(release), At(3));
    // A program file the installation lacks: the run registers the button bar.
    publish(QStringLiteral("en.ini"), "new en", At(3));

    QStringList arguments = batch();
    arguments << QStringLiteral("--host") << QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    const Outcome outcome = update(arguments);

    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString() << outcome.out.toStdString();
    // The structure of the release: a new table, a new column, a changed index.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT group_concat(name, ',') FROM "
                                                 "pragma_table_info('AirportTerminal')")),
              QStringLiteral("airport,air_no,terminal"));
    EXPECT_EQ(
        QueryText(language, QStringLiteral("SELECT continent FROM CityCode WHERE code = 'TPE'")),
        QStringLiteral("AS"));
    // The index columns come back joined in index order, so "sno,kind" checks their order as well
    // as their presence.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT group_concat(name, ',') FROM "
                                                 "pragma_index_info('Params_sno')")),
              QStringLiteral("sno,kind"));
    // Its rows, beside the agency's own; the new template, taken without a window.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT ename FROM CityCode WHERE code = 'ZZZ'")),
              QStringLiteral("Agency city"));
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT ename FROM AirLines WHERE air_no = 'BX'")),
              QStringLiteral("Air Busan"));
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

    // The first nine characters of a log line are its prefix; cutting them leaves the bare
    // message, which can be compared whole.
    QStringList saved;
    for (const QString& line :
         QString::fromUtf8(ReadFile(installed(QStringLiteral("update.log")))).split(u'\n'))
        saved.append(line.mid(9));
    // Each entry must equal a complete line, so the three blanks before CREATE INDEX count. The %1
    // stands for the server's download address, which is known only at run time; replace() leaves
    // the entries without a %1 as they are.
    for (const char* line :
         {"download data %1data/tw.mdb ......", "alter table CityCode add continent Text(2)",
          "   CREATE INDEX Params_sno on Params  (sno,kind)", "update data ......", "Template",
          "Update Class ......", "finish ......"}) {
        const QString expected = QString::fromUtf8(line).replace(
            QStringLiteral("%1"), server.url(QStringLiteral("/download/")));
        EXPECT_TRUE(saved.contains(expected)) << line << "\n"
                                              << saved.join(QLatin1Char('\n')).toStdString();
    }
    // The merge and the class refresh ran without an error.
    const qsizetype merge = saved.indexOf(QStringLiteral("update data ......"));
    // If the line was not found, merge is -1 and the loop is skipped; the list above already
    // reports the missing line. Otherwise the check runs from the merge to the end of the log.
    for (qsizetype i = merge; i >= 0 && i < saved.size(); ++i)
        EXPECT_FALSE(saved[i].startsWith(QStringLiteral("Error"))) << saved[i].toStdString();
}

// Options are judged before a display or the installation is touched. Help wins over --batch and
// over an install folder and goes to standard output with status 0; wrong options print the usage
// on standard error with status 2.
TEST_F(UpdateProgramTest, HelpAndUnknownOptionsNeedNoDisplayAndTouchNoInstallation) {
    const QByteArray before = ReadFile(installed(QStringLiteral("Trov.ini")));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--help")},
          QStringList{QStringLiteral("--batch"), QStringLiteral("--help")},
          QStringList{QStringLiteral("-h"), QStringLiteral("--install-folder"),
                      run.installFolder}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Outcome outcome = update(arguments, /*display=*/false);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Usage: update ")))
            << outcome.out.toStdString();
        EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
    }
    // The second case names --install-folder without the value it needs.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--no-such-option")},
          QStringList{QStringLiteral("--batch"), QStringLiteral("--install-folder")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Outcome outcome = update(arguments, /*display=*/false);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("Usage: update ")))
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
    }
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Trov.ini"))), before);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("update.log"))));
}

TEST_F(UpdateProgramTest, AnUnreachableLocationFailsWithoutRecordingTheDay) {
    // Listening briefly yields a port that was free a moment ago; once closed, a connection to it
    // is refused at once instead of waiting for a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    // Three ways to fail: a server that refuses, a scheme other than http, and text that is no
    // address at all. They share one installation, so a date written by one case would also show
    // up in those after it.
    for (const QString& url :
         {QStringLiteral("http://127.0.0.1:%1/download").arg(closed),
          QStringLiteral("ftp://127.0.0.1/download"), QStringLiteral("ht!tp:// :99999/%%zz")}) {
        SCOPED_TRACE(url.toStdString());
        RunSql(systemDb(), {QStringLiteral("update Company set cmp_updurl = '%1'").arg(url)});
        const Outcome outcome = update(batch());
        EXPECT_EQ(outcome.exitCode, 1) << outcome.out.toStdString();
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("update Error!")));
        EXPECT_FALSE(outcome.err.contains(QStringLiteral("update finish!")));
        // A failure is to be logged once. The leading blank belongs to the line's prefix, so the
        // match is on messages that begin with Error.
        EXPECT_EQ(outcome.out.count(QStringLiteral(" Error")), 1) << outcome.out.toStdString();
        EXPECT_FALSE(
            settings().valueExists(QStringLiteral("Update"), QStringLiteral("LastUpdate")));
    }
}

TEST_F(UpdateProgramTest, ARunKilledDuringTheMergeIsCompletedByTheNextRun) {
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    // The installed files are dated At(5) and the published ones At(4), so no program file is
    // newer and the run is about the databases. The settings file is left out because it holds the
    // key written above.
    for (const ProgramFile& file : ProgramFiles())
        if (file.name != Settings::kFileName)
            WriteFile(installed(file.name), "installed", At(5));
    const QString language = installed(QStringLiteral("Data/TW.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/TW.mdb"), language));
    QFile::setPermissions(language, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A release large enough that its merge takes a while.
    const QString release = NextLanguageRelease(temp.path());
    // Adds the rows Q1 to Q200000. The prefix lets the checks below count the release's rows apart
    // from the shipped ones.
    RunSql(release, {QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < 200000) INSERT INTO CityCode (code, ename) SELECT 'Q' || i, 'City ' "
                        "|| i FROM n")});
    manifest.release = 3;
    publish(QStringLiteral("data/sys.mdb"), ReadFile(systemDb()), At(3));
    publish(QStringLiteral("data/tw.mdb"), ReadFile(release), At(3));
    for (const ProgramFile& file : ProgramFiles())
        if (file.name != Settings::kFileName)
            publish(file.name, "installed", At(4));

    // This line is logged as the merge begins, so the kill arrives while the rows are being
    // brought over.
    const Outcome killed = update(batch(), true, QStringLiteral("update data ......"));
    EXPECT_EQ(killed.exitCode, -1) << killed.out.toStdString();
    // Neither the day of the language data nor the release may be recorded yet: with them written,
    // the next run would take the half-merged database for finished.
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("LangDataDate")));
    EXPECT_FALSE(settings().valueExists(QStringLiteral("Update"), QStringLiteral("Release")));
    // How many rows got through depends on the moment of the kill; the check asks only that the
    // merge had not completed.
    EXPECT_NE(QueryText(language, QStringLiteral("SELECT count(*) FROM CityCode WHERE code LIKE "
                                                 "'Q%'")),
              QStringLiteral("200000"));

    const Outcome next = update(batch());
    ASSERT_EQ(next.exitCode, 0) << next.out.toStdString();
    // The merge ran to its end without an error.
    const qsizetype merge = next.out.indexOf(QStringLiteral(" update data ......"));
    ASSERT_GE(merge, 0) << next.out.toStdString();
    // Looks at the stretch of output between the start of the merge and the Template line, so an
    // error logged elsewhere does not count here.
    EXPECT_FALSE(next.out.mid(merge, next.out.indexOf(QStringLiteral(" Template\n")) - merge)
                     .contains(QStringLiteral("Error")))
        << next.out.toStdString();
    // One request from the killed run and one from its successor, which had to fetch the database
    // again.
    EXPECT_EQ(gets(QStringLiteral("data/tw.mdb")), 2);
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT count(*) FROM CityCode WHERE code LIKE "
                                                 "'Q%'")),
              QStringLiteral("200000"));
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT ename FROM AirLines WHERE air_no = 'BX'")),
              QStringLiteral("Air Busan"));
    // The day is recorded in local time, so the expected value is converted before it is
    // formatted.
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("LangDataDate")),
              At(3).toLocalTime().toString(u"yyyy/MM/dd"));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("Release")),
              QStringLiteral("3"));
}
