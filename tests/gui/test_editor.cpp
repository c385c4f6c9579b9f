#include "app/workspace.h"
#include "base/prompter.h"
#include "editor/passengertreemodel.h"
#include "editor/ui/tfmhtmledit.h"
#include "platform/ui/editorpage.h"
#include "tests/support/editorfixture.h"
#include "tests/support/guifixture.h"
#include "tests/support/localhttpserver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QWebEngineSettings>

using namespace trov;

namespace {

const QString kFixtureHost = QStringLiteral(TROV_SOURCE_DIR "/tests/import/fixture");

QStringList EntryTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("|")
                     : a->menu()      ? QStringLiteral(">") + a->menu()->title()
                                      : a->text());
    return texts;
}

class EditorTest : public EditorFixture {
protected:
    void waitForPage() {
        ASSERT_TRUE(WaitUntil([this] { return editor().isPageLoaded(); }));
    }
    QString script(const QString& js) { return RunScript(editor().page(), js).toString(); }
    // The editable content of a test, all of it selected.
    void selectContent(const QString& html) {
        waitForPage();
        script(QStringLiteral("document.body.innerHTML = '<div id=\"c\" contenteditable>%1</div>';"
                              "var r = document.createRange();"
                              "r.selectNodeContents(document.getElementById('c'));"
                              "getSelection().removeAllRanges(); getSelection().addRange(r); ''")
                   .arg(html));
    }
    QString content() { return script(QStringLiteral("document.getElementById('c').innerHTML")); }
    void fillTree() {
        PageTree& tree = workspace().tree();
        tree.clear();
        PageTree::Node& first = tree.addPassenger(QStringLiteral("1.CHEN/MEI MS"));
        tree.addTicket(first, QStringLiteral("2971234567890"));
        tree.addTicket(first, QStringLiteral("2971234567891"));
        tree.addPassenger(QStringLiteral("2.LIN/HAO MR"));
        tree.setSelectAll(true);
        editor().refreshTree();
    }
    // The shipped Traditional Chinese language file; before the editor is first made.
    void useShippedLanguageFile() {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_SOURCE_DIR "/demo/download/ct.ini"),
                                folder.filePath(QStringLiteral("ct.ini"))));
    }
    Qt::CheckState state(int passenger, int ticket = -1) {
        return Qt::CheckState(
            editor().passengerModel()->indexOf(passenger, ticket).data(Qt::CheckStateRole).toInt());
    }
    // Ticks or unticks a row as a click on its check box does.
    void tick(int passenger, int ticket, Qt::CheckState state) {
        PassengerTreeModel* model = editor().passengerModel();
        ASSERT_TRUE(model->setData(model->indexOf(passenger, ticket), state, Qt::CheckStateRole));
    }
};

} // namespace

TEST_F(EditorTest, TemplateMenuListsItineraryKindsAndHidesUnlisted) {
    folder.sql(QStringLiteral("TW.mdb"),
               {QStringLiteral("DELETE FROM Template"),
                QStringLiteral("INSERT INTO Template (sno, name, kind, nolist) VALUES "
                               "('020', 'B&B', '2', 0), ('010', '中文', '1', 0), "
                               "('030', '簡訊', '3', 0), ('040', '舊版', '1', 1), "
                               "('050', '其他', '', 0)")});
    TFmHtmlEdit& e = editor();
    EXPECT_EQ(EntryTexts(e.templateMenu()),
              (QStringList{QStringLiteral("010-中文"), QStringLiteral("020-B&&B"),
                           QStringLiteral("|"), QStringLiteral(">其他範本")}));
    EXPECT_EQ(EntryTexts(e.otherTemplatesMenu()), QStringList{QStringLiteral("040-舊版")});

    // Refilling (after the language database changed) lists each template once.
    workspace().da().reopenLanguageDatabase(QStringLiteral("TW"));
    e.fillTemplateMenu();
    e.fillTemplateMenu();
    EXPECT_EQ(e.templateMenu()->actions().size(), 4);
    EXPECT_EQ(e.otherTemplatesMenu()->actions().size(), 1);

    // Choosing an entry loads that template and names it in the caption.
    e.templateMenu()->actions()[1]->trigger();
    EXPECT_EQ(workspace().state().currentTemplate, QStringLiteral("020"));
    EXPECT_EQ(e.windowTitle(), QStringLiteral("行程表編輯(020-B&B)"));
}

TEST_F(EditorTest, EmptyTemplateTableLeavesSeparatorAndEmptySubmenu) {
    folder.sql(QStringLiteral("TW.mdb"), {QStringLiteral("DELETE FROM Template")});
    EXPECT_EQ(EntryTexts(editor().templateMenu()),
              (QStringList{QStringLiteral("|"), QStringLiteral(">其他範本")}));
    EXPECT_TRUE(editor().otherTemplatesMenu()->actions().isEmpty());
}

TEST_F(EditorTest, TreeStaysExpandedAndChildrenFollowTheirPassenger) {
    fillTree();
    QTreeView* tree = editor().tree();
    const QModelIndex first = editor().passengerModel()->indexOf(0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("1.CHEN/MEI MS"));
    EXPECT_EQ(editor().passengerModel()->indexOf(0, 1).data().toString(),
              QStringLiteral("2971234567891"));
    EXPECT_FALSE(editor().passengerModel()->indexOf(1, 0).isValid()); // no tickets
    EXPECT_TRUE(editor().selectAllBox()->isChecked());

    tree->collapse(first);
    EXPECT_TRUE(tree->isExpanded(first));
    tree->setCurrentIndex(first);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_TRUE(tree->isExpanded(first));

    tick(0, -1, Qt::Unchecked);
    EXPECT_EQ(state(0, 0), Qt::Unchecked);
    EXPECT_EQ(state(0, 1), Qt::Unchecked);
    EXPECT_EQ(state(1), Qt::Checked);
    // One ticket alone may be ticked; the data composition reads follows the tree.
    tick(0, 1, Qt::Checked);
    const PageTree::Node& node = workspace().tree().nodes()[0];
    EXPECT_FALSE(node.checked);
    EXPECT_FALSE(node.children[0].checked);
    EXPECT_TRUE(node.children[1].checked);

    editor().selectAllBox()->setChecked(false);
    EXPECT_EQ(state(0), Qt::Unchecked);
    EXPECT_EQ(state(0, 1), Qt::Unchecked);
    EXPECT_EQ(state(1), Qt::Unchecked);
    editor().selectAllBox()->setChecked(true);
    EXPECT_EQ(state(0, 0), Qt::Checked);
    EXPECT_TRUE(workspace().tree().nodes()[1].checked);
}

TEST_F(EditorTest, FontSizeListSendsPositionPlusOne) {
    selectContent(QStringLiteral("abc"));
    QComboBox* sizes = editor().fontSizeBox();
    EXPECT_EQ(sizes->currentText(), QStringLiteral("12"));
    Q_EMIT sizes->activated(sizes->findText(QStringLiteral("36")));
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("size=\"7\"")); }))
        << content().toStdString();
    selectContent(QStringLiteral("abc"));
    Q_EMIT sizes->activated(sizes->findText(QStringLiteral("8")));
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("size=\"1\"")); }))
        << content().toStdString();
}

TEST_F(EditorTest, FormattingCommandsReachTheSelection) {
    selectContent(QStringLiteral("abc"));
    QTest::mouseClick(editor().findChild<QWidget*>(QStringLiteral("BtnBold")), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("<b>abc</b>")); }))
        << content().toStdString();
    editor().execEditorCommand(QStringLiteral("ForeColor"), QStringLiteral("#FF0000"));
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("#ff0000")); }))
        << content().toStdString();
    editor().insertLineBreak();
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("<br>")); }))
        << content().toStdString();
}

TEST_F(EditorTest, DocumentRunsNoPageScriptsAndLoadsNothingRemote) {
    waitForPage();
    QWebEnginePage* page = editor().page();
    EXPECT_FALSE(page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_FALSE(RunScript(page, QStringLiteral("1 + 1"), QWebEngineScript::MainWorld).isValid());
    EXPECT_EQ(RunScript(page, QStringLiteral("1 + 1")).toInt(), 2);

    LocalHttpServer server;
    server.setFile("/logo.png", "x", QDateTime::currentDateTimeUtc());
    script(QStringLiteral("document.body.innerHTML = '<img id=\"remote\" src=\"%1\">'; ''")
               .arg(server.url(QStringLiteral("/logo.png"))));
    EXPECT_TRUE(WaitUntil([&] {
        return RunScript(page, QStringLiteral("document.getElementById('remote').complete"))
            .toBool();
    }));
    EXPECT_TRUE(server.requests.isEmpty());

    LocalOnlyInterceptor* guard = editor().interceptor();
    const QString logo = folder.filePath(QStringLiteral("Doc/logo.png"));
    QDir().mkpath(folder.filePath(QStringLiteral("Doc")));
    folder.write(QStringLiteral("Doc/logo.png"), QStringLiteral("png"));
    EXPECT_TRUE(guard->isAllowed(QUrl::fromLocalFile(logo)));
    EXPECT_TRUE(guard->isAllowed(QUrl(QStringLiteral("data:image/png;base64,AAAA"))));
    EXPECT_FALSE(guard->isAllowed(QUrl::fromLocalFile(QStringLiteral("/etc/hosts"))));
    EXPECT_FALSE(guard->isAllowed(QUrl(QStringLiteral("https://example.com/a.png"))));
    // A link inside the program folder leading outside it is outside.
    QFile::link(QStringLiteral("/etc/hosts"), folder.filePath(QStringLiteral("Doc/hosts")));
    EXPECT_FALSE(
        guard->isAllowed(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Doc/hosts")))));
}

TEST_F(EditorTest, CommandBoxKeepsHistoryAndStoresChangedPageCount) {
    QStringList ran;
    editor().setCommandRunner([&](const QString& command) { ran.append(command); });
    QLineEdit* line = editor().commandBox()->lineEdit();
    const QString settings = folder.filePath(QStringLiteral("Trov.ini"));

    // The count read at start (0): nothing is written.
    QTest::keyClicks(line, QStringLiteral("a20maytpe"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("A20MAYTPE")});
    EXPECT_FALSE(QFile::exists(settings));

    // Any other count is written at every run, the same command is kept twice.
    editor().pageCounter()->setValue(3);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(IniFile(settings).readString(QStringLiteral("System"), QStringLiteral("ACmdPageNum")),
              QStringLiteral("3"));
    QFile::remove(settings);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(settings));
    QComboBox* history = editor().commandBox();
    ASSERT_EQ(history->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(history->itemText(i), QStringLiteral("A20MAYTPE"));
    EXPECT_EQ(ran.size(), 3);
}

TEST_F(EditorTest, ComposedBookingShowsPassengersAndFlights) {
    ASSERT_TRUE(workspace().connectHost(kFixtureHost));
    editor().selectTemplate(QStringLiteral("001"));
    editor().importBooking(QString());
    ASSERT_EQ(editor().passengerModel()->rowCount(), 3);
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });
    editor().recompose();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    const QString text = script(QStringLiteral("document.body.innerText"));
    for (const char* expected : {"CHEN/MEI MS", "CHEN/WEI MR", "LIN/HAO MR", "CI", "65", "BR"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_EQ(script(QStringLiteral("document.body.style.fontSize")), QStringLiteral("10pt"));

    // Unticking a passenger leaves the name out of a split itinerary.
    tick(2, -1, Qt::Unchecked);
    editor().splitButton()->setChecked(true);
    composed = false;
    editor().recompose();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    const QString split = script(QStringLiteral("document.body.innerText"));
    EXPECT_FALSE(split.contains(QStringLiteral("LIN/HAO MR")));
    // Two pages, one page break between them.
    EXPECT_EQ(
        RunScript(editor().page(), QStringLiteral("document.querySelectorAll('hr#hr_page').length"))
            .toInt(),
        1);
}

TEST_F(EditorTest, EditedDocumentIsReplacedOnlyWhenTheAgentDiscardsTheEdits) {
    ASSERT_TRUE(workspace().connectHost(kFixtureHost));
    editor().selectTemplate(QStringLiteral("001"));
    editor().importBooking(QString());
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });
    // Whether the click composed the document (a refused one is given a second to show).
    auto compose = [&](const std::function<void()>& click, int waitMs = 60000) {
        composed = false;
        click();
        return WaitUntil([&] { return composed; }, waitMs);
    };
    auto questions = [this] {
        int count = 0;
        for (const auto& m : prompter.messages())
            count += m.kind == Prompter::Kind::Question;
        return count;
    };
    ASSERT_TRUE(compose([&] { editor().recompose(); }));

    // Unchanged, composing again asks nothing.
    EXPECT_FALSE(editor().isDocumentEdited());
    ASSERT_TRUE(compose([&] { editor().recompose(); }));
    EXPECT_EQ(questions(), 0);

    // The agent types into the itinerary.
    script(QStringLiteral("var d = document.querySelector('[contenteditable]');"
                          "var r = document.createRange(); r.setStart(d, 0); r.collapse(true);"
                          "getSelection().removeAllRanges(); getSelection().addRange(r);"
                          "document.execCommand('insertText', false, 'AGENT NOTE'); ''"));
    EXPECT_TRUE(editor().isDocumentEdited());
    auto hasNote = [this] {
        return script(QStringLiteral("document.body.innerText"))
            .contains(QStringLiteral("AGENT NOTE"));
    };
    ASSERT_TRUE(hasNote());

    // "No" keeps editing: neither composing, a template choice nor the command box replaces it.
    prompter.setAnswer(false);
    EXPECT_FALSE(compose([&] { editor().recompose(); }, 1000));
    editor().chooseTemplate(QStringLiteral("002"));
    editor().commandBox()->setEditText(QStringLiteral("A20MAYTPE"));
    QStringList ran;
    editor().setCommandRunner([&](const QString& command) { ran.append(command); });
    editor().runCommandBox();
    EXPECT_EQ(questions(), 3);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(workspace().state().currentTemplate, QStringLiteral("001"));
    EXPECT_TRUE(hasNote());
    EXPECT_TRUE(editor().isDocumentEdited());

    // "Yes" discards the edits: the itinerary is composed afresh and counts as unedited.
    prompter.setAnswer(true);
    ASSERT_TRUE(compose([&] { editor().recompose(); }));
    EXPECT_EQ(questions(), 4);
    EXPECT_FALSE(hasNote());
    EXPECT_FALSE(editor().isDocumentEdited());
}

// The first passenger is selected (and the tree focused) only when he has tickets.
TEST_F(EditorTest, FirstPassengerIsSelectedOnlyWithTickets) {
    for (const bool withTickets : {true, false}) {
        PageTree& tree = workspace().tree();
        tree.clear();
        PageTree::Node& first = tree.addPassenger(QStringLiteral("1.CHEN/MEI MS"));
        if (withTickets)
            tree.addTicket(first, QStringLiteral("2971234567890"));
        tree.addPassenger(QStringLiteral("2.LIN/HAO MR"));
        tree.setSelectAll(true);
        editor().refreshTree();
        EXPECT_EQ(editor().tree()->currentIndex().isValid(), withTickets);
        if (withTickets) {
            EXPECT_EQ(editor().tree()->currentIndex(), editor().passengerModel()->indexOf(0));
        }
    }
}

// A command the document refuses (the caret is not in the itinerary's text) is an error
// box, and the document stays as it was; one it takes shows nothing.
TEST_F(EditorTest, ARefusedFormattingCommandIsAnErrorBox) {
    useShippedLanguageFile();
    waitForPage();
    script(QStringLiteral("document.body.innerHTML = '<p id=\"c\">plain</p>';"
                          "var r = document.createRange();"
                          "r.selectNodeContents(document.getElementById('c'));"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); ''"));
    editor().execEditorCommand(QStringLiteral("Bold"));
    ASSERT_TRUE(WaitUntil([&] { return !prompter.messages().isEmpty(); }));
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(
        prompter.messages()[0].text,
        QStringLiteral("錯誤: 行程表不接受格式指令「Bold」：請先在行程表內點選要修改的文字。"));
    EXPECT_EQ(script(QStringLiteral("document.body.innerHTML")),
              QStringLiteral("<p id=\"c\">plain</p>"));

    prompter.clear();
    selectContent(QStringLiteral("abc"));
    editor().execEditorCommand(QStringLiteral("Italic"));
    EXPECT_TRUE(WaitUntil([&] { return content().contains(QStringLiteral("<i>abc</i>")); }));
    QTest::qWait(100);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The font boxes show the family and size where the caret is; the fonts the templates use
// head the list.
TEST_F(EditorTest, FontBoxesFollowTheCaretAndOfferTheTemplatesFontsFirst) {
    folder.sql(QStringLiteral("TW.mdb"),
               {QStringLiteral("UPDATE Template SET header = '<font face=\"標楷體\">x</font>"
                               "<span style=\"font-family: ''Noto Serif'', serif\">y</span>'"
                               " WHERE sno = '001'")});
    QComboBox* names = editor().fontNameBox();
    QComboBox* sizes = editor().fontSizeBox();
    EXPECT_EQ(names->itemText(0), QStringLiteral("細明體"));
    EXPECT_EQ(names->itemText(1), QStringLiteral("Courier New"));
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first << names->itemText(i);
    EXPECT_TRUE(first.contains(QStringLiteral("標楷體"))) << first.join(u'|').toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Noto Serif"))) << first.join(u'|').toStdString();
    EXPECT_EQ(names->currentIndex(), 0);

    waitForPage();
    struct Case {
        const char* html;
        QString family;
        QString size;
    };
    for (const Case& c : {
             Case{"<span style=\"font-family:Courier New;font-size:24pt\">X</span>",
                  QStringLiteral("Courier New"), QStringLiteral("24")},
             Case{"<font face=\"標楷體\" size=\"1\">X</font>", QStringLiteral("標楷體"),
                  QStringLiteral("8")},
             // A family no template uses joins the list.
             Case{"<span style=\"font-family:&quot;Only Here&quot;,serif;font-size:13.5pt\">X"
                  "</span>",
                  QStringLiteral("Only Here"), QStringLiteral("14")},
         }) {
        script(QStringLiteral("document.body.innerHTML = '<div contenteditable>%1</div>';"
                              "var t = document.querySelector('[contenteditable] *').firstChild;"
                              "var r = document.createRange(); r.setStart(t, 0); r.collapse(true);"
                              "getSelection().removeAllRanges(); getSelection().addRange(r); ''")
                   .arg(QString::fromUtf8(c.html)));
        bool followed = false;
        const auto connection =
            QObject::connect(&editor(), &TFmHtmlEdit::fontsFollowed, [&] { followed = true; });
        editor().followCaret();
        ASSERT_TRUE(WaitUntil([&] { return followed; }));
        QObject::disconnect(connection);
        EXPECT_EQ(names->currentText(), c.family) << c.html;
        EXPECT_EQ(sizes->currentText(), c.size) << c.html;
    }
}

// A booking that cannot be read leaves no booking on screen, and composing without one
// says why.
TEST_F(EditorTest, AFailedImportLeavesNoBookingOnScreen) {
    useShippedLanguageFile();
    ASSERT_TRUE(workspace().connectHost(kFixtureHost));
    editor().selectTemplate(QStringLiteral("001"));
    ASSERT_TRUE(editor().importBooking(QString()));
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });
    editor().recompose();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    ASSERT_TRUE(script(QStringLiteral("document.body.innerText")).contains(u"CHEN/MEI MS"));

    composed = false;
    prompter.clear();
    EXPECT_FALSE(editor().importBooking(QStringLiteral("BAD001")));
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    EXPECT_EQ(script(QStringLiteral("document.body.innerText")).trimmed(),
              QStringLiteral("目前沒有載入訂位紀錄。"));
    EXPECT_FALSE(editor().isDocumentEdited());
    EXPECT_EQ(editor().passengerModel()->rowCount(), 0);

    // The export button now says so, and without a host what to set up.
    workspace().host().ReleaseChannels();
    prompter.clear();
    editor().recompose();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].text,
              QStringLiteral("錯誤: 目前沒有載入訂位紀錄。\r\n沒有連線的主機：請在「主機連線…」"
                             "設定主機。"));
}
