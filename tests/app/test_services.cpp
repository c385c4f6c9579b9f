// The services behind the main window: update, translation switch and developer sign-on,
// and the workspace's word on the reference data, run without windows.
#include "app/developersignon.h"
#include "app/processlist.h"
#include "app/translationservice.h"
#include "app/updateservice.h"
#include "app/workspace.h"
#include "base/prompter.h"
#include "hostaccess/automation.h"
#include "hostaccess/hostsession.h"
#include "platform/settings.h"
#include "refdata/da.h"
#include "tests/support/fakeprocesstable.h"
#include "tests/support/hostfolder.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/releasemanifest.h"
#include "tests/support/signingkey.h"
#include "tests/support/sqlfile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// Serves as plain content to sign, fetch and compare. The UpdateServiceTest tests do not execute
// it, because the start callback they hand to the service just records the path or returns true.
const QByteArray kProgram = "#!/bin/sh\necho updater\n";

void WriteFile(const QString& path, const QByteArray& data, const QDateTime& time = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    if (time.isValid())
        file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty content also proves
// that the file exists.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until done() or a minute has passed.
template <typename Done> bool RunUntil(Done done) {
    QEventLoop loop;
    QTimer poll;
    // The condition is polled from a timer while the loop delivers the service's own events; the
    // lambda refers to done and loop on this stack frame, which outlives both timer and
    // connection.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Tested once before the loop starts, so work that ended before the call returns at once.
    // After a timeout the final done() gives false, and the caller's EXPECT_TRUE reports it.
    if (!done())
        loop.exec();
    return done();
}

// The agency's download folder (plain paths are download sources) and a program folder.
class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("download")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program")));
    }
    QString download() const { return root.filePath(QStringLiteral("download")); }
    QString program() const { return root.filePath(QStringLiteral("program")); }
    QString records() const { return root.filePath(QStringLiteral("records")); }
    QString updater() const { return program() + QStringLiteral("/update"); }
    // Publishes data as the updater of a release signed by signer; listed: the bytes the
    // release names for it (data's own by default).
    // previous: the previous key's signature is published beside, as while the agency
    // rotates its key.
    void publish(const QByteArray& data, const test::SigningKey& signer, const QDateTime& time,
                 const QByteArray& listed = {}, const test::SigningKey* previous = nullptr) {
        WriteFile(download() + QStringLiteral("/update"), data, time);
        test::ManifestBuilder release;
        release.add(QStringLiteral("update"), listed.isEmpty() ? data : listed);
        const QByteArray json = release.json();
        WriteFile(download() + QStringLiteral("/release.json"), json, time);
        WriteFile(download() + QStringLiteral("/release.json.sig"), signer.sign(json), time);
        QFile::remove(download() + QStringLiteral("/release.json.prev.sig"));
        if (previous)
            WriteFile(download() + QStringLiteral("/release.json.prev.sig"), previous->sign(json),
                      time);
    }
    void writeKey() {
        WriteFile(Settings::FileIn(program()),
                  "[Update]\r\nPublicKey=" + key.publicKey.toBase64() + "\r\n");
    }

    // One run of the service; its signals in order.
    QStringList run() {
        Settings settings(program());
        ProcessList processes(records(), processTable.root());
        UpdateService service(program(), settings, processes, [this](const QString& path) {
            started.append(path);
            return true;
        });
        QStringList signals;
        bool finished = false;
        QObject::connect(&service, &UpdateService::failed, [&](const QString& problem) {
            signals << QStringLiteral("failed ") + problem;
        });
        QObject::connect(&service, &UpdateService::downloading, [&](const QString& name) {
            signals << QStringLiteral("downloading ") + name;
        });
        QObject::connect(&service, &UpdateService::finished, [&](bool ok) {
            signals << (ok ? QStringLiteral("started") : QStringLiteral("not started"));
            finished = true;
        });
        service.start(download());
        EXPECT_TRUE(RunUntil([&] { return finished; }));
        EXPECT_FALSE(service.isRunning());
        return signals;
    }

    QTemporaryDir root;
    trovtest::FakeProcessTable processTable; // what runs on the machine plays no part
    test::SigningKey key;
    // Collects over all runs of one test; a test that wants to look at a single later run clears
    // it first.
    QStringList started;
};

} // namespace

TEST_F(UpdateServiceTest, StartsOnlyAnUpdaterTheReleaseListsAndGivesTheOldOneBack) {
    writeKey();
    const QDateTime day(QDate(2025, 6, 1), QTime(8, 30));
    publish(kProgram, key, day);
    EXPECT_EQ(run(),
              (QStringList{QStringLiteral("downloading release.json"),
                           QStringLiteral("downloading release.json.sig"),
                           QStringLiteral("downloading update"), QStringLiteral("started")}));
    EXPECT_EQ(started, QStringList{updater()});
    EXPECT_EQ(ReadFile(updater()), kProgram);
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral("/release.json")));

    // A newer program the release does not list is fetched, not started, and the listed
    // one in place comes back.
    publish(kProgram + "echo forged\n", key, day.addDays(1), kProgram + "echo other\n");
    started.clear();
    QStringList signals = run();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(signals.size(), 5) << signals.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(signals[3].startsWith(QStringLiteral("failed ")));
    EXPECT_TRUE(signals[3].contains(QStringLiteral("does not match release.json")))
        << signals[3].toStdString();
    EXPECT_EQ(signals[4], QStringLiteral("not started"));
    EXPECT_EQ(ReadFile(updater()), kProgram);
    EXPECT_FALSE(QFile::exists(updater() + QStringLiteral(".previous")));

    // A release signed by someone else fetches no program; one older than the release
    // the workstation accepted neither.
    const test::SigningKey other;
    publish(kProgram + "echo other\n", other, day.addDays(2));
    signals = run();
    ASSERT_EQ(signals.size(), 5) << signals.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(signals[2], QStringLiteral("downloading release.json.prev.sig"));
    EXPECT_TRUE(signals[3].contains(QStringLiteral("does not match its signature")));
    WriteFile(Settings::FileIn(program()),
              "[Update]\r\nRelease=2\r\nPublicKey=" + key.publicKey.toBase64() + "\r\n");
    publish(kProgram + "echo other\n", key, day.addDays(2));
    signals = run();
    ASSERT_EQ(signals.size(), 4) << signals.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(signals[2].contains(QStringLiteral("release 1, lower than release 2")));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(ReadFile(updater()), kProgram);
}

TEST_F(UpdateServiceTest, AReleaseOfTheNextKeyPassesThroughThePreviousKeysSignature) {
    writeKey();
    const test::SigningKey next;
    publish(kProgram, next, QDateTime(QDate(2025, 6, 1), QTime(8, 30)), {}, &key);
    const QStringList signals = run();
    EXPECT_EQ(signals.last(), QStringLiteral("started")) << signals.join(u'|').toStdString();
    EXPECT_TRUE(signals.contains(QStringLiteral("downloading release.json.prev.sig")));
    EXPECT_EQ(started, QStringList{updater()});
}

TEST_F(UpdateServiceTest, WithoutKeyOrSignatureNothingIsFetched) {
    WriteFile(download() + QStringLiteral("/update"), kProgram);
    QStringList signals = run(); // no key in the settings
    ASSERT_EQ(signals.size(), 2);
    EXPECT_TRUE(signals[0].contains(QStringLiteral("PublicKey"))) << signals[0].toStdString();
    EXPECT_TRUE(signals[0].endsWith(QStringLiteral("The update is not started.")));

    writeKey(); // the key, but no release manifest published
    signals = run();
    ASSERT_EQ(signals.size(), 3) << signals.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(signals[1].startsWith(QStringLiteral("failed The release manifest cannot be")));
    EXPECT_FALSE(QFile::exists(updater()));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateServiceTest, RefusesWhileAnUpdaterRuns) {
    processTable.add(4321, QStringLiteral("/somewhere/else/update"));
    Settings settings(program());
    ProcessList processes(records(), processTable.root());
    UpdateService service(program(), settings, processes, [](const QString&) { return true; });
    int refusals = 0;
    bool finished = false;
    QObject::connect(&service, &UpdateService::alreadyRunning, [&] { ++refusals; });
    QObject::connect(&service, &UpdateService::finished, [&](bool ok) { finished = !ok; });
    service.start(download());
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(finished);
}

namespace {

class TranslationServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Switches to code; returns the signals it gave.
    QStringList switchTo(Da& da, Settings& settings, const QString& code) {
        // Each switch uses its own service on the caller's Da and Settings, so what carries over
        // from one switch to the next is the open data and the stored code. Either switched or
        // failed ends the wait, and the download folder is a plain path, empty until a test puts a
        // file there.
        TranslationService service(da, settings);
        QStringList signals;
        bool done = false;
        QObject::connect(&service, &TranslationService::switched, [&](const QString& c) {
            signals << QStringLiteral("switched ") + c;
            done = true;
        });
        QObject::connect(&service, &TranslationService::failed,
                         [&](const QString& c, const QString& problem) {
                             signals << QStringLiteral("failed ") + c + QLatin1Char(' ') + problem;
                             done = true;
                         });
        service.switchTo(code, downloads.path());
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return signals;
    }

    trovtest::ProgramFolderCopy folder;
    QTemporaryDir downloads;
};

} // namespace

TEST_F(TranslationServiceTest, SwitchesStoresAndReopensOrLeavesEverythingAsItWas) {
    Settings settings(folder.path());
    Da da(folder.path(), settings.translationCode());
    ASSERT_EQ(da.openAll(), QStringList());
    // Used just for the two questions below: EN has its database in the copied program folder and
    // needs no fetching, while JP does not.
    TranslationService service(da, settings);
    EXPECT_FALSE(service.needsDownload(QStringLiteral("EN")));
    EXPECT_TRUE(service.needsDownload(QStringLiteral("JP")));

    EXPECT_EQ(switchTo(da, settings, QStringLiteral("EN")),
              QStringList{QStringLiteral("switched EN")});
    EXPECT_EQ(da.translationCode(), QStringLiteral("EN"));
    // A second Settings object reads the file from disk, so this checks what was stored and not
    // what the first object holds in memory.
    EXPECT_EQ(Settings(folder.path()).translationCode(), QStringLiteral("EN"));

    // Nothing to fetch: the reason, the settings and the open data unchanged.
    QStringList signals = switchTo(da, settings, QStringLiteral("JP"));
    ASSERT_EQ(signals.size(), 1);
    EXPECT_TRUE(signals[0].startsWith(QStringLiteral("failed JP "))) << signals[0].toStdString();
    // Longer than the bare prefix means that a reason follows the code; its wording is left open.
    EXPECT_GT(signals[0].size(), QStringLiteral("failed JP ").size());
    EXPECT_EQ(da.translationCode(), QStringLiteral("EN"));
    EXPECT_EQ(Settings(folder.path()).translationCode(), QStringLiteral("EN"));
    EXPECT_FALSE(QFile::exists(da.languageDatabasePath(QStringLiteral("JP"))));

    // Fetched from the agency: stored and opened.
    ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("Data/TW.mdb")),
                            downloads.filePath(QStringLiteral("JP.zip"))));
    // The published JP.zip is a plain copy of TW.mdb and not an archive, so the switch must also
    // accept a bare database under that name.
    EXPECT_EQ(switchTo(da, settings, QStringLiteral("JP")),
              QStringList{QStringLiteral("switched JP")});
    EXPECT_EQ(da.translationCode(), QStringLiteral("JP"));
    EXPECT_TRUE(da.tbTemplate.isOpen());
    EXPECT_EQ(Settings(folder.path()).translationCode(), QStringLiteral("JP"));

    // Settings that cannot be saved: the data stays on the translation it has.
    QFile::remove(settings.fileName());
    ASSERT_TRUE(QDir().mkdir(settings.fileName()));
    signals = switchTo(da, settings, QStringLiteral("TW"));
    ASSERT_EQ(signals.size(), 1);
    EXPECT_TRUE(signals[0].startsWith(QStringLiteral("failed TW "))) << signals[0].toStdString();
    EXPECT_EQ(da.translationCode(), QStringLiteral("JP"));
    // The object in memory must not run ahead of the open data: after the failed save both still
    // say JP.
    EXPECT_EQ(settings.translationCode(), QStringLiteral("JP"));
}

namespace {

// A terminal that answers entries (sent as "<FORMAT>entry</FORMAT>") from a script.
class ScriptedTerminal : public TerminalEmulation {
public:
    explicit ScriptedTerminal(QHash<QString, QString> answers) : m_answers(std::move(answers)) {}
    // Takes off the wrapping tags, records the bare entry and replaces the screen with the
    // scripted answer, split into lines. An entry the script does not know answers INVALID, so a
    // wrong entry shows up both in the outcome and in entries.
    void MakeEntry(const QString& wrapped) override {
        QString entry = wrapped;
        entry.remove(QStringLiteral("<FORMAT>")).remove(QStringLiteral("</FORMAT>"));
        entries.append(entry);
        m_screen = m_answers.value(entry, QStringLiteral("INVALID")).split(QLatin1Char('\n'));
    }
    int NumResponseLines() override { return int(m_screen.size()); }
    // An index past the last line gives an empty string instead of failing.
    QString ResponseLine(int index) override { return m_screen.value(index); }

    QStringList entries;

private:
    QHash<QString, QString> m_answers;
    QStringList m_screen;
};

} // namespace

TEST(DeveloperSignOnService, SignsOnAnswersThePasswordAndOpensTheTestBooking) {
    struct Case {
        DeveloperSignOn developer;
        QString passwordAnswer;
        DeveloperSignOnService::Outcome outcome;
        QStringList entries;
        bool signInScreen = false; // the service passes the sign-in message on
    };
    // The four cases are a full sign-on, a refused password, no developer data at all, and a
    // terminal that wants a sign-in. The booking entry "*QWE123" is expected only in the first, so
    // a refusal must stop the sequence after the password; the empty developer must cause no entry
    // at all.
    const Case cases[] = {
        {{QStringLiteral("AB1"), QStringLiteral("pw"), QStringLiteral("QWE123")},
         QStringLiteral("SIGN-ON COMPLETE"),
         DeveloperSignOnService::Outcome::SignedOn,
         {QStringLiteral("SON/AB1"), QStringLiteral("PASSWORD? pw"), QStringLiteral("*QWE123")}},
        {{QStringLiteral("AB1"), QStringLiteral("bad"), QStringLiteral("QWE123")},
         QStringLiteral("INVALID PASSWORD"),
         DeveloperSignOnService::Outcome::Refused,
         {QStringLiteral("SON/AB1"), QStringLiteral("PASSWORD? bad")}},
        {{}, {}, DeveloperSignOnService::Outcome::Skipped, {}},
        {{QStringLiteral("AB1"), QStringLiteral("pw"), QStringLiteral("QWE123")},
         QStringLiteral("SIGN IN REQUIRED"),
         DeveloperSignOnService::Outcome::Refused,
         {QStringLiteral("SON/AB1"), QStringLiteral("PASSWORD? pw")},
         true},
    };
    for (const Case& c : cases) {
        HostSession host;
        // The password is sent behind the repeated prompt, so for "pw" the script waits for the
        // entry "PASSWORD? pw". The first answer offers that prompt after a "<SOM/>" mark.
        auto terminal = std::make_shared<ScriptedTerminal>(QHash<QString, QString>{
            {QStringLiteral("SON/AB1"), QStringLiteral("<SOM/>PASSWORD? ")},
            {QStringLiteral("PASSWORD? ") + c.developer.password, c.passwordAnswer},
            {QStringLiteral("*QWE123"), QStringLiteral("1.CHEN/MEI MS")}});
        // Sign-on has to manage with the terminal alone; the second channel stays null.
        host.SetChannels(terminal, nullptr);
        DeveloperSignOnService service(host);
        QList<DeveloperSignOnService::Outcome> reported;
        QObject::connect(&service, &DeveloperSignOnService::finished,
                         [&](DeveloperSignOnService::Outcome o) { reported.append(o); });
        QStringList signInMessages;
        QObject::connect(&service, &DeveloperSignOnService::signInRequired,
                         [&](const QString& message) { signInMessages.append(message); });
        EXPECT_EQ(service.signOn(c.developer), c.outcome);
        // The outcome is both returned and signalled, and the list proves that the signal came
        // exactly once, also when the sign-on is skipped.
        EXPECT_EQ(reported, QList<DeveloperSignOnService::Outcome>{c.outcome});
        EXPECT_EQ(terminal->entries, c.entries);
        EXPECT_EQ(signInMessages,
                  c.signInScreen ? QStringList{HostSession::kSignInMessage} : QStringList{});
        // The password never reaches the log.
        if (!c.developer.password.isEmpty()) {
            // Looks for the whole password entry as it was sent, prompt included. The skipped case
            // has no password and would leave just the prompt to search for.
            const QString log = host.log().lines().join(QLatin1Char('\n'));
            EXPECT_FALSE(log.contains(QStringLiteral("PASSWORD? ") + c.developer.password));
        }
    }
}

// The workspace speaks for the reference data: what does not open at start-up, and what
// does not reopen on a switch of the translation data, before any window reloads.
TEST(Workspace, ShowsWhatTheReferenceDataCannotOpen) {
    trovtest::ProgramFolderCopy folder;
    ASSERT_TRUE(folder.isValid());
    // Both databases lose the tables: TW and EN, so that the start-up and the later switch to EN
    // each meet the gap.
    for (const char* code : {"TW", "EN"})
        trovtest::RunSql(
            folder.filePath(QStringLiteral("Data/%1.mdb").arg(QLatin1String(code))),
            {QStringLiteral("DROP TABLE CityCode"), QStringLiteral("DROP TABLE Meal")});
    RecordingPrompter prompter;
    Workspace workspace(folder.path(), prompter);
    // Start-up shows a single message although two tables are gone; the switch below gives one
    // message for each problem.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("CityCode")));

    // Minus one would mean that the listener did not run. It notes how many messages had been
    // shown when it was called, and the final check for 2 proves that the problems came before the
    // reload.
    qsizetype shownBeforeWindowReloads = -1;
    workspace.da().addLanguageDatabaseListener(
        {{}, [&] { shownBeforeWindowReloads = prompter.messages().size(); }});
    // Drops the start-up message, so the counts below belong to the switch alone.
    prompter.clear();
    const QStringList problems = workspace.da().reopenLanguageDatabase(QStringLiteral("EN"));
    ASSERT_EQ(problems.size(), 2);
    ASSERT_EQ(prompter.messages().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(prompter.messages()[i].kind, Prompter::Kind::Error);
        EXPECT_EQ(prompter.messages()[i].text, problems[i]);
    }
    EXPECT_TRUE(problems[1].contains(QStringLiteral("Meal")));
    EXPECT_EQ(shownBeforeWindowReloads, 2);
}

// A desktop that is signed out: the import fails its terminal entries, and the workspace
// tells the agent to sign in before anything else.
TEST(Workspace, TellsTheAgentToSignInWhenTheImportMeetsTheSignInScreen) {
    trovtest::ProgramFolderCopy folder;
    ASSERT_TRUE(folder.isValid());
    HostFolder host;
    ASSERT_TRUE(CopyFolderTree(QStringLiteral(TROV_SOURCE_DIR "/demo/host"), host.path()));
    QFile json(host.filePath(QStringLiteral("host.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QByteArray text = json.readAll();
    json.close();
    // Without this text the replacement below would change nothing, and the test would run against
    // a signed-in host.
    ASSERT_TRUE(text.contains("\"signedIn\": true"));
    host.write(QStringLiteral("host.json"),
               text.replace("\"signedIn\": true", "\"signedIn\": false"));

    RecordingPrompter prompter;
    Workspace workspace(folder.path(), prompter);
    ASSERT_TRUE(workspace.connectHost(host.path()));
    const ImportOutcome outcome = workspace.importBooking(QStringLiteral("G4RPX9"));
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.messages()[0].text, HostSession::kSignInMessage);
    const auto signIn = std::count_if(outcome.absorbed.cbegin(), outcome.absorbed.cend(),
                                      [](const HostFailure& f) { return f.signInRequired; });
    // Each absorbed failure that asks for a sign-in must match one message shown, so none is
    // swallowed and none is told twice. The check on the first message above also fixes that this
    // one leads.
    EXPECT_EQ(std::count_if(prompter.messages().cbegin(), prompter.messages().cend(),
                            [](const RecordingPrompter::Message& m) {
                                return m.text == HostSession::kSignInMessage;
                            }),
              signIn);
}

// A booking that cannot be read says why, in the language the agent works in at the
// time; without a host it says what to set up.
TEST(Workspace, AFailedImportNamesItsReasonInTheCurrentLanguage) {
    trovtest::ProgramFolderCopy folder;
    ASSERT_TRUE(folder.isValid());
    HostFolder host;
    ASSERT_TRUE(CopyFolderTree(QStringLiteral(TROV_SOURCE_DIR "/demo/host"), host.path()));
    RecordingPrompter prompter;
    Workspace workspace(folder.path(), prompter);
    struct Case {
        const char* language;
        bool connected;
        QString text;
    };
    for (const Case& c : {
             Case{"CT", true,
                  QStringLiteral("錯誤: TicketInfoDisplay_3\r\nINVALID RECORD LOCATOR")},
             Case{"EN", true,
                  QStringLiteral("Error: TicketInfoDisplay_3\r\nINVALID RECORD LOCATOR")},
             Case{"CT", false,
                  QStringLiteral("錯誤: TicketInfoDisplay_3\r\n沒有連線的主機：請在「主機連線…」"
                                 "設定主機。")},
             Case{"CS", false,
                  QStringLiteral("错误: TicketInfoDisplay_3\r\n没有连接的主机：请在“主机连接…”"
                                 "设置主机。")},
             Case{"EN", false,
                  QStringLiteral("Error: TicketInfoDisplay_3\r\nno host is connected: set one up "
                                 "under Host connection…")},
         }) {
        workspace.settings().setLanguageCode(QString::fromLatin1(c.language));
        workspace.host().ReleaseChannels();
        if (c.connected) {
            ASSERT_TRUE(workspace.connectHost(host.path()));
        }
        prompter.clear();
        const ImportOutcome outcome = workspace.importBooking(QStringLiteral("ZZ9ZZ9"));
        EXPECT_FALSE(outcome.bookingRead);
        ASSERT_EQ(prompter.messages().size(), 1) << c.language;
        EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
        const RecordingPrompter::Message& box = prompter.messages()[0];
        EXPECT_EQ(box.text + QStringLiteral("\r\n") + box.details, c.text)
            << c.language << " " << c.connected;
        EXPECT_EQ(workspace.errorPrefix(), c.text.section(QLatin1Char(':'), 0, 0));
    }
}

// A template number that does not exist keeps the template in use and says so; before
// any is in use, the first one is taken.
TEST(Workspace, AnUnknownTemplateNumberKeepsTheTemplateInUse) {
    trovtest::ProgramFolderCopy folder;
    ASSERT_TRUE(folder.isValid());
    RecordingPrompter prompter;
    Workspace workspace(folder.path(), prompter);
    const QString first = workspace.da().firstTemplate().text(QStringLiteral("sno"));
    const RefRow other = workspace.da().tbTemplate.rowAt(1);
    ASSERT_TRUE(other);
    const QString second = other.text(QStringLiteral("sno"));

    EXPECT_EQ(workspace.selectTemplate(QStringLiteral("999")),
              workspace.da().firstTemplate().text(QStringLiteral("name")));
    EXPECT_EQ(workspace.state().currentTemplate, first);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(prompter.messages()[0].text,
              QStringLiteral("沒有範本 999，改用範本 %1。").arg(first));

    prompter.clear();
    EXPECT_EQ(workspace.selectTemplate(second), other.text(QStringLiteral("name")));
    const QString bands = workspace.state().TemplateBands;
    const QString header = workspace.state().HeaderBand;
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(workspace.selectTemplate(QStringLiteral("998")), other.text(QStringLiteral("name")));
    EXPECT_EQ(workspace.state().currentTemplate, second);
    EXPECT_EQ(workspace.state().TemplateBands, bands);
    EXPECT_EQ(workspace.state().HeaderBand, header);
    EXPECT_EQ(prompter.messages().size(), 1);
}
