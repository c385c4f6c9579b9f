/*
 * Drives the real main window against a temporary copy of the program folder and checks what the
 * agent sees and what lands on disk. A test first writes the ini or text files it needs, then
 * opens the window, because settings are taken up while the window is built. It then triggers
 * actions by object name and reads the result from menus, pages, the workspace and freshly opened
 * ini files. Questions, warnings and errors go to a recording prompter that gives the preset
 * answer, and process starts go to a list, so no dialog blocks a run and no updater is launched.
 * Windows opened within one test share all of this.
 */
#include "app/instancechannel.h"
#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "editor/passengertreemodel.h"
#include "editor/ui/tfmhtmledit.h"
#include "hostaccess/ui/tfmlog.h"
#include "refdata/recordtable.h"
#include "refdata/ui/tfmtable.h"
#include "tests/support/fakeprocesstable.h"
#include "tests/support/guifixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

using namespace trov;

namespace {

// The macro has to be a string literal, since the path is formed by literal concatenation at
// compile time.
const QString kFixtureHost = QStringLiteral(TROV_SOURCE_DIR "/tests/import/fixture");

// State shared by the windows of one test. GoogleTest builds a new fixture for each test, so a
// changed folder, answer or message list does not reach the next one. Windows are locals of the
// test body and are destroyed before these members, which matters because the startDetached
// callback captures the fixture.
class MainWindowTest : public ::testing::Test {
protected:
    // Builds a window that stays hidden until the test calls show(). The caller owns it; a call
    // whose result is dropped destroys the window at the end of that statement. It may be called
    // repeatedly to play a later program start on the same folder.
    std::unique_ptr<TFmMain> open(bool developer = true, const QString& host = {}) {
        // This runs at each open(), so a ct.ini or en.ini written by the test is already in the
        // folder when the copying is done.
        if (withLanguageFiles)
            folder.copyLanguageFiles();
        MainOptions options;
        options.programFolder = folder.path();
        options.developerMode = developer;
        options.hostFolder = host;
        options.executablePath = folder.filePath(QStringLiteral("Trov"));
        options.recordFolder = records.path();
        options.procRoot = processTable.root();
        // Reports success without starting anything. Program and arguments are joined by single
        // spaces, so a program P with the argument -aa is recorded as "P -aa".
        options.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        };
        return std::make_unique<TFmMain>(options, prompter);
    }
    // Shows the window with the fixture booking composed, and types into the itinerary.
    void editItinerary(TFmMain& main) {
        main.show();
        // Called directly so that the test does not depend on when the import timer fires.
        main.importTerminalBooking();
        TFmHtmlEdit* editor = main.editor();
        bool composed = false;
        QObject::connect(editor, &TFmHtmlEdit::documentComposed, [&] { composed = true; });
        editor->recompose();
        // ASSERT_TRUE only leaves this helper, not the test, and needs a void function. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with an
        // itinerary that was never composed.
        ASSERT_TRUE(WaitUntil([&] { return composed; }));
        // Puts a collapsed selection, that is the caret, at the start of the first editable
        // element and inserts the text through the browser's editing command. The page sees this
        // as an edit by the user, which a direct change of the DOM would not be. The closing ''
        // makes the script's result a plain empty string.
        RunScript(editor->page(),
                  QStringLiteral("var d = document.querySelector('[contenteditable]');"
                                 "var r = document.createRange(); r.setStart(d, 0); "
                                 "r.collapse(true); getSelection().removeAllRanges(); "
                                 "getSelection().addRange(r);"
                                 "document.execCommand('insertText', false, 'NOTE'); ''"));
    }
    // Searches the whole object tree by exact object name and returns null if nothing matches;
    // most callers use the result without checking, so the name must be that of an existing
    // action.
    QAction* action(const TFmMain& main, const char* name) {
        return main.findChild<QAction*>(QString::fromLatin1(name));
    }

    // The translation tests rely on this copy holding Data/TW.mdb and Data/EN.mdb but no database
    // for JP.
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir records;
    trovtest::FakeProcessTable processTable;
    RecordingPrompter prompter;
    QStringList started;
    bool withLanguageFiles = true; // as installed; a test of their absence turns it off
};

// Returns the object names of the ticked entries in menu order, without descending into submenus.
// Comparing the whole list with a single name proves both that this entry is ticked and that no
// other one is.
QStringList CheckedEntries(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            names.append(a->objectName());
    return names;
}

} // namespace

// With no ct.ini present, the texts written can only be the ones built into the windows, so the
// values below pin those texts.
TEST_F(MainWindowTest, MakeIniWithoutLanguageFileWritesTheBuiltInTexts) {
    withLanguageFiles = false;
    folder.write(QStringLiteral("Trov.ini"), QStringLiteral("[Language]\r\nCT=中文\r\n"));
    auto main = open();
    // The missing file is named in a warning; the windows show the built-in texts.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Warning);
    EXPECT_TRUE(prompter.messages()[0].text.contains(folder.filePath(QStringLiteral("ct.ini"))))
        << prompter.messages()[0].text.toStdString();
    main->writeLanguageFiles();
    const IniFile ini(folder.filePath(QStringLiteral("ct.ini")));
    // List comparison depends on order, so this fixes the sequence of the sections as well as
    // their names.
    EXPECT_EQ(
        ini.sections(),
        (QStringList{QStringLiteral("FmMain"), QStringLiteral("FmHtmlEdit"),
                     QStringLiteral("FmComp"), QStringLiteral("FmClient"),
                     QStringLiteral("FmTable"), QStringLiteral("FmTemplate"),
                     QStringLiteral("FmLog"), QStringLiteral("FmEtiSetup"), QStringLiteral("FmPno"),
                     QStringLiteral("FmBand"), QStringLiteral("FmHelp"), QStringLiteral("FmAbout"),
                     QStringLiteral("FmDownLoadFile"), QStringLiteral("FmHostConnection"),
                     QStringLiteral("FmMailServer"), QStringLiteral("FmMailSend")}));
    struct Expect {
        const char *section, *key, *value;
    };
    // Multi-line values are expected with the characters #13#10 still in them: an ini value
    // occupies one line, and reading it back does not turn the codes into line breaks. The three
    // choices of cbKind are thus one string with two separators.
    for (const Expect& e : {
             // Naming the type on the first element lets the loop deduce a list of Expect; the
             // remaining elements can then be bare braces.
             Expect{"FmMain", "AtnTemplate", "行程表樣板"},
             {"FmMain", "AtnLog", "紀錄檔"},
             {"FmMain", "AtnClose", "關閉"},
             {"FmMain", "BtnIni", "製作Ini"},
             {"FmHtmlEdit", "BtnExport", "轉出行程表"},
             {"FmHtmlEdit", "cbSelectAll", "全選"},
             {"FmHtmlEdit", "rbMerge", "合併"},
             {"FmHtmlEdit", "MenuOther", "其他範本"},
             {"FmLog", "BtnClear", "清除紀錄"},
             {"FmEtiSetup", "chkORT", "原始機票"},
             {"FmMain", "AtnHostConnection", "主機連線…"},
             {"FmHtmlEdit", "AtnMailCalendar", "附加行事曆 (*.ics)"},
             {"FmHtmlEdit", "N31", "附件 PDF 檔"},
             {"FmHostConnection", "cbKind", "無#13#10模擬主機資料夾#13#10XML Select 網路服務"},
             {"FmEtiSetup", "BtnOK", "確定"},
             {"FmPno", "RadioButton1", "目前作業中的電腦代號"},
             {"FmMain", "BtnParams", "更新變數"},
             {"FmTable", "TabCarComp", "租車公司"},
             {"FmTable", "GridCity",
              "代碼#13#10機場英文城市名稱#13#10機場中文城市名稱#13#10城市英文名稱"
              "#13#10城市中文名稱"},
             {"FmComp", "rbFile", "網路芳鄰"},
             {"FmClient", "LbFileExt", "行程表存檔類型:"},
             {"FmTemplate", "Tab_Ticket_Header", "機票-表頭"},
             {"FmTemplate", "BtnDefault", "設為預設值"},
             {"FmBand", "cbTicket", "機票行程"},
         })
        EXPECT_EQ(ini.readString(QString::fromLatin1(e.section), QString::fromLatin1(e.key)),
                  QString::fromUtf8(e.value))
            << e.section << "/" << e.key;
    // The editor's font lists are not data and are not written.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FmHtmlEdit"), QStringLiteral("cbFontName")));
    // The language menu's entries are settings, not captions.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FmMain"), QStringLiteral("AtnLangCT")));
    // The log window's caption begins with 記 while the menu entry AtnLog above begins with 紀. They
    // are two separate texts and are compared exactly.
    EXPECT_EQ(ini.readString(QStringLiteral("FmLog"), QStringLiteral("Caption")),
              QStringLiteral("記錄檔"));
    // Read as raw bytes, because the byte order mark and the CR LF line ends cannot be seen
    // through the values of an IniFile.
    QFile written(folder.filePath(QStringLiteral("ct.ini")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\xEF\xBB\xBF[FmMain]\r\n"));
}

// Uses the file the program writes as the list of required texts and looks up each section and key
// in the three shipped files. The check runs one way: an additional key in a shipped file is not
// reported, a missing or empty one is.
TEST_F(MainWindowTest, ShippedLanguageFilesCoverEveryText) {
    auto main = open();
    main->writeLanguageFiles();
    const IniFile designed(folder.filePath(QStringLiteral("ct.ini")));
    for (const char* name : {"ct.ini", "cs.ini", "en.ini"}) {
        const IniFile shipped(QStringLiteral(TROV_SOURCE_DIR "/demo/download/") +
                              QLatin1String(name));
        // Const is not among the sections expected from writeLanguageFiles() in the test above, so
        // one of its keys is checked separately.
        EXPECT_FALSE(
            shipped.readString(QStringLiteral("Const"), QStringLiteral("Error")).isEmpty());
        for (const QString& section : designed.sections())
            for (const QString& key : designed.sectionKeys(section))
                EXPECT_FALSE(shipped.readString(section, key).isEmpty())
                    << name << " " << section.toStdString() << "/" << key.toStdString();
    }
}

TEST_F(MainWindowTest, SwitchingLanguageTicksOneEntryAndIsStoredAtOnce) {
    folder.write(QStringLiteral("Trov.ini"),
                 QStringLiteral("[Language]\r\nCT=中文\r\nEN=English\r\n"));
    folder.write(QStringLiteral("en.ini"),
                 QStringLiteral("[FmMain]\r\nAtnLog=Log\r\nAtnTranslation=Data\r\n"
                                "[FmHtmlEdit]\r\nBtnExport=Export\r\nlbCmd=Entry\r\n"));
    auto main = open();
    // Trov.ini has no stored language here, and the window starts with CT.
    EXPECT_EQ(CheckedEntries(main->languageMenu()), QStringList{QStringLiteral("AtnLangCT")});
    // The caption is the name from the ini file with three spaces put before it.
    EXPECT_EQ(action(*main, "AtnLangEN")->text(), QStringLiteral("   English"));

    action(*main, "AtnLangEN")->trigger();
    EXPECT_EQ(CheckedEntries(main->languageMenu()), QStringList{QStringLiteral("AtnLangEN")});
    // A new IniFile reads the disk while the window is still open, which shows that the choice
    // does not wait for closing.
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Trov.ini")))
                  .readString(QStringLiteral("System"), QStringLiteral("Language")),
              QStringLiteral("EN"));
    EXPECT_EQ(main->editor()->findChild<QPushButton*>(QStringLiteral("BtnExport"))->text(),
              QStringLiteral("Export"));
    EXPECT_EQ(action(*main, "AtnLog")->text(), QStringLiteral("Log"));
    EXPECT_EQ(main->translationMenu()->title(), QStringLiteral("Data"));

    // Choosing the ticked entry again keeps it ticked.
    action(*main, "AtnLangEN")->trigger();
    // Triggering a checkable action normally toggles it, so without special handling a second
    // choice would leave no language ticked.
    EXPECT_EQ(CheckedEntries(main->languageMenu()), QStringList{QStringLiteral("AtnLangEN")});
}

// Trov.ini names three translations, but JP has no database in the folder and gets no entry. TW is
// ticked at the start with no choice stored.
TEST_F(MainWindowTest, TranslationEntriesOnlyForInstalledDatabases) {
    folder.write(QStringLiteral("Trov.ini"),
                 QStringLiteral("[Translation]\r\nTW=中文\r\nJP=日本語\r\nEN=English\r\n"));
    auto main = open();
    QStringList names;
    for (const QAction* a : main->translationMenu()->actions())
        names.append(a->objectName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("AtnTranTW"), QStringLiteral("AtnTranEN")}));
    EXPECT_EQ(CheckedEntries(main->translationMenu()), QStringList{QStringLiteral("AtnTranTW")});

    // A database deleted after the start: the question, and No changes nothing.
    QFile::remove(folder.filePath(QStringLiteral("Data/EN.mdb")));
    // This answer stays in force until it is changed, so it also covers the second switch below.
    prompter.setAnswer(false);
    action(*main, "AtnTranEN")->trigger();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);
    // Triggering has already moved the tick by itself, so a refused switch has to put it back on
    // the translation still in use.
    EXPECT_EQ(CheckedEntries(main->translationMenu()), QStringList{QStringLiteral("AtnTranTW")});
    EXPECT_EQ(main->workspace().da().translationCode(), QStringLiteral("TW"));

    // With its database in place the switch is stored, ticked and the data reopened.
    ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("Data/TW.mdb")),
                            folder.filePath(QStringLiteral("Data/EN.mdb"))));
    QStringList switched;
    QObject::connect(main.get(), &TFmMain::translationChanged,
                     [&](const QString& code) { switched.append(code); });
    action(*main, "AtnTranEN")->trigger();
    // Exactly one entry means that the signal was emitted once for the switch; the refused attempt
    // came before the connection was made.
    EXPECT_EQ(switched, QStringList{QStringLiteral("EN")});
    EXPECT_EQ(CheckedEntries(main->translationMenu()), QStringList{QStringLiteral("AtnTranEN")});
    EXPECT_EQ(main->workspace().da().translationCode(), QStringLiteral("EN"));
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Trov.ini")))
                  .readString(QStringLiteral("System"), QStringLiteral("Translation")),
              QStringLiteral("EN"));
    EXPECT_TRUE(main->translationMenu()->isEnabled());
}

// All pages stay in the tab widget for the window's whole life; choosing a function shows its tab
// and hides the one shown before. Tests should therefore look at tab visibility and not at the
// number of tabs.
TEST_F(MainWindowTest, FunctionActionsShowTheirPageOrTheLog) {
    auto main = open();
    QTabWidget* pages = main->pageControl();
    // The editor and the four maintenance windows, in their order and the page colour.
    QStringList order;
    for (int i = 0; i < pages->count(); ++i) {
        order << pages->widget(i)->objectName();
        EXPECT_EQ(pages->widget(i)->palette().color(QPalette::Window), QColor(244, 248, 255)) << i;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("FmHtmlEdit"), QStringLiteral("FmComp"),
                                  QStringLiteral("FmClient"), QStringLiteral("FmTable"),
                                  QStringLiteral("FmTemplate")}));
    EXPECT_TRUE(pages->isTabVisible(0));
    for (int i = 1; i < pages->count(); ++i)
        EXPECT_FALSE(pages->isTabVisible(i)) << i;
    for (const char* name : {"AtnTemplate", "AtnTable", "AtnComp", "AtnClient"})
        EXPECT_TRUE(action(*main, name)->isEnabled()) << name;

    action(*main, "AtnTemplate")->trigger();
    QWidget* templates = pages->currentWidget();
    EXPECT_EQ(templates->objectName(), QStringLiteral("FmTemplate"));
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(templates)));

    // The log is a window of its own, so opening it must leave the current page alone.
    action(*main, "AtnLog")->trigger();
    EXPECT_TRUE(main->logWindow()->isVisible());
    EXPECT_EQ(pages->currentWidget(), templates);
    main->logWindow()->close();

    // "關閉" of a maintenance window returns to the editor.
    action(*main, "AtnClient")->trigger();
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("FmClient"));
    // The search starts at the current page, so that a button of the same name on another page is
    // not the one clicked.
    pages->currentWidget()->findChild<QPushButton*>(QStringLiteral("BtnClose"))->click();
    // The template page was shown before this one, yet closing leads to the editor: there is no
    // history of pages.
    EXPECT_EQ(pages->currentWidget(), main->editor());
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(templates)));
}

TEST_F(MainWindowTest, ParamsButtonRefreshesThePlaceholderListOrLeavesItWhole) {
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Doc")));
    auto main = open();
    Da& da = main->workspace().da();
    // Kept as the reference for the rejected list, which must leave every row in place.
    const int before = da.tbParams.rowCount();
    auto* button = main->findChild<QPushButton*>(QStringLiteral("BtnParams"));
    ASSERT_NE(button, nullptr);

    // A line that cannot be stored (no code) changes nothing and says where it is.
    folder.write(QStringLiteral("Doc/Params.txt"),
                 QStringLiteral("system,YEAR\r\nparam,,描述\r\n"));
    button->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("line 2")));
    EXPECT_EQ(da.tbParams.rowCount(), before);

    // A list of two keeps their descriptions, renumbers them and drops the rest.
    prompter.clear();
    folder.write(QStringLiteral("Doc/Params.txt"),
                 QStringLiteral("header,@COMPANY_E,新,New\r\nsystem,YEAR\r\n"));
    button->click();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(da.tbParams.rowCount(), 2);
    ASSERT_TRUE(da.tbParams.locate({QStringLiteral("kind"), QStringLiteral("code")},
                                   {QStringLiteral("header"), QStringLiteral("@COMPANY_E")}));
    // The number is the position in the file, padded to three digits; the first line gives 001.
    EXPECT_EQ(da.tbParams.fieldText(QStringLiteral("sno")), QStringLiteral("001"));
    // For a row that already exists the stored description wins over the "New" in the file.
    EXPECT_EQ(da.tbParams.fieldText(QStringLiteral("ename")),
              QStringLiteral("Company name (English)"));
    // The maintenance window has to show the new list too, not only the data behind it.
    EXPECT_EQ(main->tableWindow()->table(QStringLiteral("TabParams"))->rowCount(), 2);

    // Kind and code match whatever their letter case: the row stays as it is, renumbered.
    folder.write(QStringLiteral("Doc/Params.txt"),
                 QStringLiteral("SYSTEM,year\r\nHeader,@company_e,另,Other\r\n"));
    button->click();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(da.tbParams.rowCount(), 2);
    ASSERT_TRUE(da.tbParams.locate({QStringLiteral("kind"), QStringLiteral("code")},
                                   {QStringLiteral("header"), QStringLiteral("@COMPANY_E")}));
    // The same row is now on the second line of the file, so its number moves from 001 to 002
    // while its description stays.
    EXPECT_EQ(da.tbParams.fieldText(QStringLiteral("sno")), QStringLiteral("002"));
    EXPECT_EQ(da.tbParams.fieldText(QStringLiteral("ename")),
              QStringLiteral("Company name (English)"));
}

// The last update date decides: one that lies in the future starts nothing, while 0 counts as
// never updated. Building the window is enough for the decision, so it is neither shown nor kept.
TEST_F(MainWindowTest, AutomaticUpdateStartsOncePerDayAtMost) {
    folder.write(QStringLiteral("Trov.ini"),
                 QStringLiteral("[Update]\r\nisAuto=1\r\nLastUpdate=2099/01/01\r\n"));
    open();
    EXPECT_TRUE(started.isEmpty());
    folder.write(QStringLiteral("Trov.ini"),
                 QStringLiteral("[Update]\r\nisAuto=1\r\nLastUpdate=0\r\n"));
    open();
    // One entry in total also confirms that the first open() added nothing.
    EXPECT_EQ(started, QStringList{folder.path() + QStringLiteral("update -aa")});
}

TEST_F(MainWindowTest, UpdateActionRefusedWhileAnUpdaterRuns) {
    folder.write(QStringLiteral("ct.ini"),
                 QStringLiteral("[Const]\r\nUpdateAlreadyExec=更新程式正在執行中\r\n"));
    // The process number is arbitrary; what identifies the updater is its path inside this program
    // folder. The window looks in the fake table because open() passes its root as procRoot.
    processTable.add(4321, folder.filePath(QStringLiteral("update")));
    auto main = open();
    action(*main, "AtnUpdate")->trigger();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("更新程式正在執行中"));
}

TEST_F(MainWindowTest, WithoutHostNothingIsImportedWithHostTheTimerImports) {
    {
        auto main = open(false);
        main->show();
        EXPECT_FALSE(main->timer()->isActive());
        // isVisibleTo() asks whether the panel would show along with the main window, so the
        // answer does not depend on the window really being on screen. The panel follows developer
        // mode, not the host.
        EXPECT_FALSE(main->toolPanel()->isVisibleTo(main.get()));
        EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Wayfolio Ver ")));
    }
    auto main = open(true, kFixtureHost);
    main->show();
    EXPECT_TRUE(main->timer()->isActive());
    EXPECT_TRUE(main->toolPanel()->isVisibleTo(main.get()));
    // The default template of the workstation is loaded before the import.
    EXPECT_EQ(main->workspace().state().currentTemplate, QStringLiteral("001"));
    main->importTerminalBooking();
    // The timer only waits for a booking, so it stops once one has been imported.
    EXPECT_FALSE(main->timer()->isActive());
    EXPECT_GT(main->editor()->passengerModel()->rowCount(), 0);
}

TEST_F(MainWindowTest, ClosingAsksBeforeAnEditedItineraryIsLost) {
    auto main = open(false, kFixtureHost);
    ASSERT_NO_FATAL_FAILURE(editItinerary(*main));

    // Drops whatever opening and importing reported, so that the counts below cover the closing
    // alone.
    prompter.clear();
    prompter.setAnswer(false); // keep editing
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);

    prompter.setAnswer(true); // discard
    EXPECT_TRUE(main->close());
    // The list was not cleared in between: one question for each of the two attempts.
    EXPECT_EQ(prompter.messages().size(), 2);
}

// A second start asks the running window to close the way the agent closes it.
TEST_F(MainWindowTest, ALaterStartClosesTheRunningWindowOnlyAsTheAgentAgrees) {
    // Both windows live in this process and share the prompter, so the question put by the running
    // window is recorded here although the new start causes it.
    auto running = open(false, kFixtureHost);
    ASSERT_NO_FATAL_FAILURE(editItinerary(*running));

    prompter.clear();
    prompter.setAnswer(false); // the agent keeps editing: the new start ends
    // The new window exists only for this statement. It has asked the running one and received the
    // refusal by the time its constructor returns.
    EXPECT_TRUE(open(false)->yieldsToRunningInstance());
    EXPECT_TRUE(running->isVisible());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);

    prompter.setAnswer(true); // the agent discards the edits: the new start goes on
    // Kept in a variable, as it has to remain the running instance for the developer's start
    // below.
    auto later = open(false);
    EXPECT_FALSE(later->yieldsToRunningInstance());
    // The first window is closed but its object still exists, so it can be queried.
    EXPECT_FALSE(running->isVisible());
    EXPECT_EQ(prompter.messages().size(), 2);
    // The later window takes over the channel and will answer the next start.
    EXPECT_TRUE(later->instanceChannel()->isListening());

    // The developer's start leaves the running one and its socket alone.
    auto developer = open(true);
    EXPECT_FALSE(developer->yieldsToRunningInstance());
    EXPECT_FALSE(developer->instanceChannel()->isListening());
    EXPECT_TRUE(later->instanceChannel()->isListening());
    // Still two messages: the developer's start put no question to the agent.
    EXPECT_EQ(prompter.messages().size(), 2);
}

// The window system adds an application's display name to every title; none is set.
TEST_F(MainWindowTest, TheTitleIsTheProgramsOwnWithNoSuffix) {
    // The application name belongs to the whole process, so it is saved here and restored below
    // for the other tests. The checks in between are EXPECT and not ASSERT so that a failure does
    // not skip the restoring.
    const QString testName = QCoreApplication::applicationName();
    ConfigureApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Trov"));
    // Qt returns the application name when no display name is set, so equality shows that none
    // was.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCoreApplication::setApplicationName(testName);

    auto main = open(false);
    main->show();
    // Compares the entire title; a check of its beginning alone would miss a suffix.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Wayfolio Ver " TROV_VERSION));
}
