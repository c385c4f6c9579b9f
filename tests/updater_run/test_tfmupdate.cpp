/*
 * Drives the updater's window as a user would, through its named controls, and reads the outcome
 * from the log box, the recorded messages, the installed files and the count of ended signals. A
 * test prepares settings and published files, builds the form with window(), then clicks BtnGo or
 * lets the timer's check start the run. A run works inside the click or check that starts it, so
 * results can be read right after. A failed manual run keeps the window open, while a failed run
 * in tray mode ends the updater.
 */
#include "base/errors.h"
#include "base/prompter.h"
#include "updater/datasteps.h"
#include "updater/ui/tfmtemplatesel.h"
#include "updater/ui/tfmupdate.h"
#include "updaterunfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace trov;
using namespace trov::test;

namespace {

class TFmUpdateTest : public UpdaterFixture {
protected:
    // Builds a form with this fixture's prompter and options, and with steps that do nothing
    // unless others are passed. The form gets pointers to these objects, so they must outlive it.
    // Each call replaces the ended spy, which therefore counts for the newest form only.
    std::unique_ptr<TFmUpdate> window(UpdaterMode mode, bool trayAvailable = true,
                                      DataSteps* dataSteps = nullptr, bool developer = false) {
        run.mode = mode;
        TFmUpdate::Services services;
        services.prompter = &prompter;
        services.steps = dataSteps ? dataSteps : &steps;
        services.download = options;
        // Reads the flag at each call, so a test can let the main program end after the form has
        // been built.
        services.mainProgramRunning = [this] { return mainProgramRunning; };
        services.trayAvailable = trayAvailable;
        services.developer = developer;
        auto form = std::make_unique<TFmUpdate>(run, services);
        ended = std::make_unique<QSignalSpy>(form.get(), &TFmUpdate::ended);
        return form;
    }
    // ASSERT macros cannot be used in a function that returns a value, so a missing control is
    // reported by name and null is returned. Some tests call it without using the result, just to
    // check that the control exists.
    template <typename T> static T* child(QObject* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Settings without a PublicKey make a run fail early, which gives tests a failed run without
    // publishing anything.
    void removeKey() { writeSettings(QStringLiteral("[Update]\r\n")); }

    RecordingPrompter prompter;
    NoDataSteps steps;
    bool mainProgramRunning = false;
    std::unique_ptr<QSignalSpy> ended;
};

} // namespace

TEST_F(TFmUpdateTest, TheWindowShowsItsControlsAndKeepsTheTemplateChoice) {
    run.mergeTemplates = false;
    auto form = window(UpdaterMode::Manual);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("更新相關資料"));
    EXPECT_EQ(child<QPushButton>(form.get(), "BtnGo")->text(), QStringLiteral("開  始"));
    auto* box = child<QCheckBox>(form.get(), "CheckBox1");
    EXPECT_EQ(box->text(), QStringLiteral("更新行程表樣板"));
    EXPECT_FALSE(box->isChecked());
    child<QLabel>(form.get(), "Msg");
    child<QProgressBar>(form.get(), "ProgressBar1");
    child<QPlainTextEdit>(form.get(), "MmLog");

    // The choice is saved on the click itself, without a run, and must leave the PublicKey in the
    // same section untouched.
    box->click();
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("isTemp")),
              QStringLiteral("1"));
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("PublicKey")),
              key.publicBase64());
    box->click();
    EXPECT_EQ(settings().readString(QStringLiteral("Update"), QStringLiteral("isTemp")),
              QStringLiteral("0"));
}

TEST_F(TFmUpdateTest, AFailedManualRunLeavesTheWindowOpenWithItsLog) {
    removeKey();
    auto form = window(UpdaterMode::Manual);
    form->show();
    auto* go = child<QPushButton>(form.get(), "BtnGo");
    go->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ended->count(), 0);
    const QStringList shown =
        child<QPlainTextEdit>(form.get(), "MmLog")->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(shown.size(), 3);
    // Each log line starts with the time in 8 characters and a separator, so left(8) is the time
    // and the text begins at index 9.
    EXPECT_TRUE(QTime::fromString(shown[0].left(8), QStringLiteral("hh:mm:ss")).isValid());
    EXPECT_EQ(shown[0].mid(9), QStringLiteral("begin update......"));
    EXPECT_EQ(shown[1].mid(9), QStringLiteral("Loading ......"));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("update Error!"));

    // The window stays usable after the error: Start runs again, Close ends the updater.
    ASSERT_TRUE(go->isEnabled());
    go->click();
    // The recorded messages are not cleared between the runs, so the second failure brings the
    // count to two.
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ended->count(), 1);
}

TEST_F(TFmUpdateTest, ASuccessfulRunEndsTheUpdaterAndShowsTheTransfer) {
    const QByteArray body(300000, 'x');
    publish(QStringLiteral("en.ini"), body, At(3));
    auto form = window(UpdaterMode::Manual);
    form->show();
    child<QPushButton>(form.get(), "BtnGo")->click();
    EXPECT_EQ(ended->count(), 1);
    EXPECT_FALSE(form->isVisible());
    // The bar counts bytes: its maximum is the size of the file, here 300000.
    EXPECT_EQ(child<QProgressBar>(form.get(), "ProgressBar1")->maximum(), body.size());
    EXPECT_EQ(child<QLabel>(form.get(), "Msg")->text(), QStringLiteral("finish ......"));
    // value(0) gives an empty message when none was recorded, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(prompter.messages().value(0).text, QStringLiteral("update finish!"));
}

// A step that fails as a whole: its error is shown and the window stays for another try.
TEST_F(TFmUpdateTest, AStoppedRunShowsItsErrorAndKeepsTheWindow) {
    // Only this step throws, and nothing in the steps catches it, so the error reaches the window,
    // which shows its own text rather than the general "update Error!". The object is declared
    // before the form because the form keeps a pointer to it.
    struct BrokenSteps : NoDataSteps {
        void syncStructure(const UpdateRun&, UpdateLog&, StepProgress&) override {
            throw Error(QStringLiteral("the structure step broke"));
        }
    } broken;
    auto form = window(UpdaterMode::Manual, true, &broken);
    form->show();
    child<QPushButton>(form.get(), "BtnGo")->click();
    EXPECT_EQ(ended->count(), 0);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(prompter.messages().size(), 1)
        << child<QPlainTextEdit>(form.get(), "MmLog")->toPlainText().toStdString();
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("the structure step broke"))
        << child<QPlainTextEdit>(form.get(), "MmLog")->toPlainText().toStdString();
    // The window stays usable: the start button runs again.
    EXPECT_TRUE(child<QPushButton>(form.get(), "BtnGo")->isEnabled());
}

TEST_F(TFmUpdateTest, AutomaticModeStartsAboutASecondAfterShowing) {
    removeKey();
    auto form = window(UpdaterMode::Automatic);
    form->show();
    auto* log = child<QPlainTextEdit>(form.get(), "MmLog");
    // Still empty right after show(), so the run is started by a timer and not by show() itself.
    // qWaitFor keeps events going, which that timer needs to fire.
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, 3000));
    // A second show (from the tray) does not start another run.
    form->hide();
    form->show();
    // Longer than the delay of about a second before a start, so a second run would have logged
    // its first line by now.
    QTest::qWait(1300);
    EXPECT_EQ(log->toPlainText().count(QStringLiteral("begin update")), 1);
}

TEST_F(TFmUpdateTest, TrayModeWaitsForTheMainProgramAndShowsNoMessage) {
    removeKey();
    mainProgramRunning = true;
    // Without a tray there is no icon to open the window from, so it starts minimized instead of
    // hidden.
    auto form = window(UpdaterMode::Tray, /*trayAvailable=*/false);
    form->startInTray();
    EXPECT_TRUE(form->isMinimized());
    auto* timer = child<QTimer>(form.get(), "Timer1");
    EXPECT_TRUE(timer->isActive());
    // Called directly in place of waiting for the timer. With the main program running it only
    // sets the next check to a minute later, and the log stays empty.
    form->checkToStart();
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(child<QPlainTextEdit>(form.get(), "MmLog")->toPlainText().isEmpty());

    mainProgramRunning = false;
    // Now the run takes place within this call. It fails for want of a key, but nobody may be at
    // the screen in tray mode, so no message is shown.
    form->checkToStart();
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(ended->count(), 1); // a failed run in tray mode ends the updater too
}

TEST_F(TFmUpdateTest, InTrayModeClosingHidesAndTheMenuAsksFirst) {
    auto form = window(UpdaterMode::Tray);
    form->openFromTray();
    EXPECT_TRUE(form->isVisible());
    // Closing the window in tray mode hides it and leaves the updater running; ending it takes the
    // menu item and a confirmed question.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isEnding());

    auto* closeItem = child<QAction>(form.get(), "N2");
    EXPECT_EQ(closeItem->text(), QStringLiteral("&Close"));
    EXPECT_EQ(child<QAction>(form.get(), "N1")->text(), QStringLiteral("&Open"));
    prompter.setAnswer(false);
    closeItem->trigger();
    EXPECT_FALSE(form->isEnding());
    prompter.setAnswer(true);
    closeItem->trigger();
    EXPECT_TRUE(form->isEnding());
    EXPECT_EQ(ended->count(), 1);
    EXPECT_EQ(prompter.messages().last().text, QStringLiteral("You sure you want to close it."));
}

TEST_F(TFmUpdateTest, AManualRunMergesTheTemplatesPickedInTheSelectionWindow) {
    // writeSettings replaces the settings, so the public key has to be given again along with the
    // translation.
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nTranslation=TW\r\n")
                      .arg(key.publicBase64()));
    const QString language = installed(QStringLiteral("Data/TW.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/TW.mdb"), language));
    // QFile::copy carries over the source's permissions, and a read-only program file would make
    // the update below fail.
    QFile::setPermissions(language, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Renaming template 006 makes it visible later whether a template the user did not pick was
    // overwritten.
    RunSql(language, {QStringLiteral("UPDATE Template SET name = 'Our own' WHERE sno = '006'")});
    publish(QStringLiteral("data/sys.mdb"), ReadFile(systemDb()), At(3));
    publish(QStringLiteral("data/tw.mdb"), ReadFile(NextLanguageRelease(temp.path())), At(3));

    InstallationDataSteps dataSteps({});
    // The form needs the steps when it is built, and the chooser needs the form as its parent, so
    // the chooser can be handed to the steps only afterwards, and must be before the run starts.
    auto form = window(UpdaterMode::Manual, true, &dataSteps);
    TemplateSelChooser chooser(form.get());
    dataSteps.setTemplateChooser(&chooser);
    // The user picks the new template only, once the window asks.
    QStringList offered;
    // The click on BtnGo returns only when the run is over, and the selection window opens in the
    // middle of it. This timer fires in that window's event loop and plays the user there.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* selection = form->findChild<TFmTemplateSel*>();
        if (!selection || !selection->isVisible())
            return;
        // Stopped before the list is handled, so that the choice is made only once.
        user.stop();
        auto* list = child<QListWidget>(selection, "CheckListBox1");
        for (int i = 0; i < list->count(); ++i) {
            offered.append(list->item(i)->text());
            if (list->item(i)->text().startsWith(QStringLiteral("007-")))
                list->item(i)->setCheckState(Qt::Checked);
        }
        child<QPushButton>(selection, "BitBtn3")->click();
    });
    user.start();
    form->show();
    child<QPushButton>(form.get(), "BtnGo")->click();
    // Has an effect only when the selection window never appeared and the timer is still running.
    user.stop();

    EXPECT_EQ(ended->count(), 1);
    // Entries read as number, dash and name. The installed 006 is now called "Our own", so the
    // name shown here comes from the downloaded release.
    EXPECT_TRUE(offered.contains(QStringLiteral("006-精簡行程表")))
        << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("007-Flight summary (English)")));
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT name FROM Template WHERE sno = '007'")),
              QStringLiteral("Flight summary (English)"));
    // 006 was offered but not ticked, so the user's own name for it stays.
    EXPECT_EQ(QueryText(language, QStringLiteral("SELECT name FROM Template WHERE sno = '006'")),
              QStringLiteral("Our own"));
}

TEST_F(TFmUpdateTest, TheDevelopersWriteIniSavesTheWindowsSectionOfTheLanguageFile) {
    // Without the developer option the button exists in the form but is hidden, so looking it up
    // by name still works.
    auto hidden = window(UpdaterMode::Manual);
    hidden->show();
    EXPECT_FALSE(child<QPushButton>(hidden.get(), "BtnIni")->isVisible());

    // Language=CT makes ct.ini the file that the button writes to.
    writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n[System]\r\nLanguage=CT\r\n")
                      .arg(key.publicBase64()));
    // "Gone" matches no control and must vanish with the old section, while Const stands for the
    // sections that have to survive.
    WriteFile(installed(QStringLiteral("ct.ini")),
              "[Const]\r\nError=錯誤\r\n[FmUpdate]\r\nGone=old text\r\n");
    auto form = window(UpdaterMode::Manual, true, nullptr, /*developer=*/true);
    form->show();
    auto* button = child<QPushButton>(form.get(), "BtnIni");
    ASSERT_TRUE(button->isVisible());
    button->click();
    EXPECT_TRUE(prompter.messages().isEmpty());
    const IniFile written(installed(QStringLiteral("ct.ini")));
    EXPECT_EQ(written.readString(QStringLiteral("FmUpdate"), QStringLiteral("Caption")),
              QStringLiteral("更新相關資料"));
    // Each control's text is stored under the control's name, as in BtnGo, and the window's title
    // under Caption above.
    for (const auto& [name, text] :
         {std::pair{"Label1", "檔案:"}, std::pair{"Label2", "進度:"}, std::pair{"Label3", "狀況:"},
          std::pair{"BtnGo", "開  始"}, std::pair{"CheckBox1", "更新行程表樣板"},
          std::pair{"BtnIni", "Write Ini"}})
        EXPECT_EQ(written.readString(QStringLiteral("FmUpdate"), QLatin1String(name)),
                  QString::fromUtf8(text))
            << name;
    // The section is written anew; the other sections stay.
    EXPECT_FALSE(written.valueExists(QStringLiteral("FmUpdate"), QStringLiteral("Gone")));
    EXPECT_EQ(written.readString(QStringLiteral("Const"), QStringLiteral("Error")),
              QStringLiteral("錯誤"));
}
