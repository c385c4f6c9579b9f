#include "app/workspace.h"
#include "base/prompter.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"
#include "refdata/ui/bandsourceeditor.h"
#include "refdata/ui/recordnavigator.h"
#include "refdata/ui/tfmband.h"
#include "refdata/ui/tfmtemplate.h"
#include "tests/support/guifixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QWebEngineView>

using namespace trov;

namespace {

// The template window on copies of the built databases, its pages loaded.
class TemplateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        da = std::make_unique<Da>(folder.path(), QStringLiteral("TW"));
        ASSERT_EQ(da->openAll(), QStringList());
        window = std::make_unique<TFmTemplate>(*da, prompter, QStringLiteral("c"));
        window->resize(1000, 700);
        EXPECT_FALSE(window->isReady()); // its pages load when it is first shown
        window->show();
        ASSERT_TRUE(WaitUntil([this] { return window->isReady(); }));
        settle();
    }
    void TearDown() override {
        window.reset();
        da.reset();
    }
    // Lets the pages answer every script sent so far.
    void settle() {
        for (const QString& band : TFmTemplate::BandNames())
            RunScript(window->visual(band)->page(), QStringLiteral("1"));
    }
    void show(const QString& sno) {
        RecordTable* table = window->table();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->text(row, QStringLiteral("sno")) == sno)
                window->showRow(row);
        ASSERT_EQ(table->text(window->currentRow(), QStringLiteral("sno")), sno);
        settle();
    }
    QString body(const QString& band) {
        return RunScript(window->visual(band)->page(), QStringLiteral("document.body.innerHTML"))
            .toString();
    }
    QStringList visibleTabs() {
        QStringList captions;
        QTabWidget* tabs = window->bandTabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                captions.append(tabs->tabText(i));
        return captions;
    }
    QString stored(const QString& sql) {
        QString value = QStringLiteral("<none>");
        QSqlQuery q(da->database(Da::Connection::Language));
        if (q.exec(sql) && q.next())
            value = q.value(0).toString();
        return value;
    }
    bool save() {
        bool finished = false;
        bool saved = false;
        window->save([&](bool ok) {
            finished = true;
            saved = ok;
        });
        EXPECT_TRUE(WaitUntil([&] { return finished; }));
        return saved;
    }

    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    RecordingPrompter prompter;
    std::unique_ptr<Da> da;
    std::unique_ptr<TFmTemplate> window;
};

// An empty list gives false for either state, so a window that hands out no controls cannot pass.
bool AllEnabled(const QList<QWidget*>& controls, bool enabled) {
    for (const QWidget* c : controls)
        if (c->isEnabled() != enabled)
            return false;
    return !controls.isEmpty();
}

} // namespace

TEST_F(TemplateWindowTest, TextTemplateShowsSourceOnlyAndNoFormattingEvenAfterTheSwitch) {
    show(QStringLiteral("005"));
    ASSERT_EQ(window->typeList()->currentText(), QStringLiteral("TEXT"));
    // Three passes check the state at the start, after one switch and after two, so both positions
    // of the switch are covered for a text template.
    for (int press = 0; press < 3; ++press) {
        EXPECT_FALSE(window->isVisualMode()) << press;
        EXPECT_TRUE(AllEnabled(window->formattingControls(), false)) << press;
        EXPECT_FALSE(window->memo(QStringLiteral("header"))->isHidden()) << press;
        // The page view is pressed down to a height of 1 here, whereas the memo is shown or
        // hidden.
        EXPECT_EQ(window->visual(QStringLiteral("header"))->maximumHeight(), 1) << press;
        window->toggleSourceView();
    }
    // An HTML template in visual view has them all.
    window->toggleSourceView();
    // The loop and the call above make four switches, an even number, so the HTML template is
    // expected in the visual view again.
    show(QStringLiteral("001"));
    EXPECT_TRUE(window->isVisualMode());
    EXPECT_TRUE(AllEnabled(window->formattingControls(), true));
    EXPECT_TRUE(window->memo(QStringLiteral("header"))->isHidden());
}

TEST_F(TemplateWindowTest, BandListDecidesTheTabs) {
    show(QStringLiteral("001"));
    // "ticket" opens three tabs, head, body and foot, so three band names give five tabs. An empty
    // list also gives five, the default bands, and "detail,car" gives just its two.
    const struct {
        const char* bands;
        QStringList tabs;
    } cases[] = {
        {"header,ticket,footer",
         {QStringLiteral("頁首"), QStringLiteral("機票-表頭"), QStringLiteral("機票"),
          QStringLiteral("機票-表尾"), QStringLiteral("頁尾")}},
        {"",
         {QStringLiteral("頁首"), QStringLiteral("航班"), QStringLiteral("飯店"),
          QStringLiteral("租車"), QStringLiteral("頁尾")}},
        {"detail,car", {QStringLiteral("航班"), QStringLiteral("租車")}},
    };
    for (const auto& c : cases) {
        window->table()->setText(window->currentRow(), QStringLiteral("bands"),
                                 QString::fromLatin1(c.bands));
        // The band list is written straight into the table, so the tabs are rearranged by an
        // explicit call before they are read.
        window->arrangeBandTabs();
        EXPECT_EQ(visibleTabs(), c.tabs) << c.bands;
    }
}

TEST_F(TemplateWindowTest, SaveInVisualViewStoresWhatThePagesShow) {
    show(QStringLiteral("002"));
    const QString footerBefore =
        stored(QStringLiteral("SELECT footer FROM Template WHERE sno = '002'"));
    // Through the source view and back, then an edit in the page itself.
    window->toggleSourceView();
    // Two switches end in the visual view again, with the pages having gone through the source
    // once. The footer must come out of this unchanged.
    window->toggleSourceView();
    settle();
    // The paragraph is added in the page's document and not in the memo, so save() has to fetch it
    // from the page.
    window->runInBand(QStringLiteral("header"),
                      QStringLiteral("document.body.insertAdjacentHTML('beforeend', "
                                     "'<p id=\"late\">typed after the switch</p>')"));
    settle();
    ASSERT_TRUE(save());
    EXPECT_TRUE(stored(QStringLiteral("SELECT header FROM Template WHERE sno = '002'"))
                    .contains(QStringLiteral("typed after the switch")));
    // Bands not touched in the pages are stored exactly as they were.
    EXPECT_EQ(stored(QStringLiteral("SELECT footer FROM Template WHERE sno = '002'")),
              footerBefore);
    // The data module must give the new text as well, without a reload by the test.
    EXPECT_TRUE(da->templateNumbered(QStringLiteral("002"))
                    .text(QStringLiteral("header"))
                    .contains(QStringLiteral("typed after the switch")));
}

TEST_F(TemplateWindowTest, NewRowIsHtmlAndTakesTheBandsChosen) {
    const struct {
        const char* sno;
        // No value means the choice was cancelled and is stored as NULL, while an empty string is
        // a choice of its own and is stored as empty.
        std::optional<QString> chosen;
        const char* expected;
    } cases[] = {
        {"097", QString(), ""},
        {"098", QStringLiteral("header,ticket,footer"), "header,ticket,footer"},
        {"099", std::nullopt, "<null>"},
    };
    for (const auto& c : cases) {
        int asked = 0;
        // Set anew in each round, because the function refers to the counter and the case of that
        // round.
        window->setBandChooser([&] {
            ++asked;
            return c.chosen;
        });
        window->insertRow();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(window->typeList()->currentText(), QStringLiteral("HTML"));
        // A row without a number is refused, so the number is filled in before saving.
        window->table()->setText(window->currentRow(), QStringLiteral("sno"),
                                 QString::fromLatin1(c.sno));
        ASSERT_TRUE(save()) << c.sno;
        // IFNULL keeps a NULL band list apart from an empty one: case 099 reads "HTML|<null>" and
        // case 097 reads "HTML|".
        EXPECT_EQ(stored(QStringLiteral("SELECT ext || '|' || IFNULL(bands, '<null>') FROM "
                                        "Template WHERE sno = '%1'")
                             .arg(QString::fromLatin1(c.sno))),
                  QStringLiteral("HTML|") + QString::fromUtf8(c.expected));
    }
    // An empty band list prints the default bands.
    EXPECT_EQ(visibleTabs().size(), 5);
}

TEST_F(TemplateWindowTest, NewRowWithoutNumberIsRefusedAndKept) {
    window->setBandChooser([] { return QStringLiteral("header"); });
    window->insertRow();
    window->memo(QStringLiteral("header"))->setText(QStringLiteral("kept"));
    window->toggleSourceView(); // to source: the memo is what is stored
    // Set again after the switch, so the text to be stored does not depend on what the switch did
    // to the memo.
    window->memo(QStringLiteral("header"))->setText(QStringLiteral("kept"));
    EXPECT_FALSE(save());
    ASSERT_FALSE(prompter.messages().isEmpty());
    // The number was left empty, and the error names that field by caption and name. The last
    // message is taken, since others may come before it.
    EXPECT_TRUE(prompter.messages().last().text.contains(QStringLiteral("\"編號\" (sno)")));
    EXPECT_TRUE(window->hasUnsavedEdits());
    EXPECT_EQ(window->memo(QStringLiteral("header"))->text(), QStringLiteral("kept"));
}

TEST_F(TemplateWindowTest, DefaultButtonMakesTheTemplateTheOneSelectedAtTheNextStart) {
    show(QStringLiteral("005"));
    window->makeDefaultTemplate();
    EXPECT_EQ(da->tbSysdb.fieldText(QStringLiteral("ctmpdef")), QStringLiteral("005"));
    // Window and data module are closed, so the workspace below has to find the choice in the
    // files and not in memory.
    window.reset();
    da.reset();
    Workspace next(folder.path(), prompter);
    EXPECT_EQ(next.defaultTemplate(), QStringLiteral("005"));
}

TEST_F(TemplateWindowTest, PlaceholderListAndInsertionIntoTheSourceView) {
    QComboBox* params = window->paramsList();
    ASSERT_GT(params->count(), 10);
    EXPECT_TRUE(params->itemText(0).startsWith(QStringLiteral("--")));
    // The list has one entry for each Params row that is not of kind 'system', headings included.
    EXPECT_EQ(QString::number(params->count()),
              stored(QStringLiteral("SELECT count(*) FROM Params WHERE kind <> 'system'")));
    EXPECT_EQ(params->findText(QStringLiteral("YEAR="), Qt::MatchStartsWith), -1);
    int placeholder = -1;
    // Stops at the first entry that starts with "@". Its code is the part before "=", so "@x=text"
    // would give "@x".
    for (int i = 0; i < params->count() && placeholder < 0; ++i)
        if (params->itemText(i).startsWith(QLatin1Char('@')))
            placeholder = i;
    ASSERT_GE(placeholder, 0);
    const QString code = params->itemText(placeholder).section(QLatin1Char('='), 0, 0);

    show(QStringLiteral("001"));
    const QString page = body(QStringLiteral("header"));
    window->toggleSourceView();
    BandSourceEditor* memo = window->memo(QStringLiteral("header"));
    memo->setText(QStringLiteral("Dear REPLACE, welcome"));
    memo->setSelection(0, 5, 0, 12);
    window->insertPlaceholder(0); // a heading inserts nothing
    EXPECT_EQ(memo->text(), QStringLiteral("Dear REPLACE, welcome"));
    window->insertPlaceholder(placeholder);
    EXPECT_EQ(memo->text(), QStringLiteral("Dear ") + code + QStringLiteral(", welcome"));
    EXPECT_EQ(memo->markedPlaceholders().size(), 1);
    settle();
    EXPECT_EQ(body(QStringLiteral("header")), page) << "the page is not touched";

    // In visual view the code goes into the page and stays selected.
    window->toggleSourceView();
    settle();
    window->insertPlaceholder(placeholder);
    settle();
    // One copy came from the source text when the view was switched, and the second is the one
    // just inserted.
    EXPECT_EQ(body(QStringLiteral("header")).count(code), 2);
    EXPECT_EQ(RunScript(window->visual(QStringLiteral("header"))->page(),
                        QStringLiteral("document.getSelection().toString()"))
                  .toString(),
              code);
}

TEST_F(TemplateWindowTest, FirstFormattingCommandActsOnTheHeaderBand) {
    show(QStringLiteral("002"));
    const QString detail = body(QStringLiteral("detail"));
    // Replaces the page's content and selects all of it, because an editing command needs a
    // selection to act on.
    window->runInBand(QStringLiteral("header"),
                      QStringLiteral("document.body.innerHTML = 'plain words';"
                                     "var r = document.createRange();"
                                     "r.selectNodeContents(document.body);"
                                     "document.getSelection().removeAllRanges();"
                                     "document.getSelection().addRange(r);"));
    settle();
    window->runEditingCommand(QStringLiteral("Bold"));
    settle();
    EXPECT_EQ(body(QStringLiteral("header")), QStringLiteral("<b>plain words</b>"));
    // No band was chosen beforehand, so the command must go to the header and leave the detail
    // page as it was.
    EXPECT_EQ(body(QStringLiteral("detail")), detail);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST(BandDialog, ChecksBecomeTheBandListInPrintOrder) {
    TFmBand dialog;
    EXPECT_EQ(dialog.bands(), QString());
    // The boxes are ticked in the order footer, ticket, header, while the result must follow the
    // print order.
    dialog.box(QStringLiteral("cbFooter"))->setChecked(true);
    dialog.box(QStringLiteral("cbTicket"))->setChecked(true);
    dialog.box(QStringLiteral("cbHeader"))->setChecked(true);
    EXPECT_EQ(dialog.bands(), QStringLiteral("header,ticket,footer"));
}

TEST_F(TemplateWindowTest, ColoursComeFromTheDialogAndACancelChangesNothing) {
    show(QStringLiteral("002"));
    window->runInBand(QStringLiteral("header"),
                      QStringLiteral("document.body.innerHTML = 'red words';"
                                     "var r = document.createRange();"
                                     "r.selectNodeContents(document.body);"
                                     "document.getSelection().removeAllRanges();"
                                     "document.getSelection().addRange(r);"));
    settle();
    // An empty string stands for a cancelled dialog, and the page must then keep its plain text
    // without any added markup.
    window->setColourChooser([] { return QString(); });
    window->chooseTextColour();
    settle();
    EXPECT_EQ(body(QStringLiteral("header")), QStringLiteral("red words"));
    window->setColourChooser([] { return QStringLiteral("#FF0000"); });
    window->chooseTextColour();
    settle();
    const QString coloured = body(QStringLiteral("header"));
    // The page may write the colour in hexadecimal or as rgb(), and both forms mean the same red.
    EXPECT_TRUE(coloured.contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive) ||
                coloured.contains(QStringLiteral("rgb(255, 0, 0)")))
        << coloured.toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(TemplateWindowTest, MovingAndEditingRowsLeavesTheDataModuleOnItsRow) {
    ASSERT_TRUE(da->tbTemplate.locate(QStringLiteral("sno"), QStringLiteral("001")));
    show(QStringLiteral("005"));
    window->memo(QStringLiteral("header"))->setText(QStringLiteral("<b>changed</b>"));
    // show() and the edit moved the window to 005, but the data module's own table has to stay on
    // 001.
    EXPECT_EQ(da->tbTemplate.fieldText(QStringLiteral("sno")), QStringLiteral("001"));
    EXPECT_NE(da->templateNumbered(QStringLiteral("005")).text(QStringLiteral("header")),
              QStringLiteral("<b>changed</b>"));

    // Located again after the lookup of 005, so the check after the save starts from a known row.
    ASSERT_TRUE(da->tbTemplate.locate(QStringLiteral("sno"), QStringLiteral("001")));
    window->toggleSourceView(); // the source view is what is stored
    ASSERT_TRUE(save());
    EXPECT_EQ(da->tbTemplate.fieldText(QStringLiteral("sno")), QStringLiteral("001"));
    EXPECT_EQ(da->templateNumbered(QStringLiteral("005")).text(QStringLiteral("header")),
              QStringLiteral("<b>changed</b>"));
}

// The top panel's navigator moves through the templates with their bands; delete asks
// first: "No" keeps the template, "Yes" deletes it and shows the one now in its place.
TEST_F(TemplateWindowTest, NavigatorMovesThroughTemplatesAndDeletesOnlyWhenConfirmed) {
    auto* navigator = window->findChild<RecordNavigator*>();
    ASSERT_TRUE(navigator);
    using Button = RecordNavigator::Button;
    RecordTable* table = window->table();
    const int count = table->rowCount();
    ASSERT_GT(count, 2);
    navigator->button(Button::Last)->click();
    EXPECT_EQ(window->currentRow(), count - 1);
    navigator->button(Button::First)->click();
    navigator->button(Button::Next)->click();
    ASSERT_EQ(window->currentRow(), 1);
    EXPECT_EQ(window->memo(QStringLiteral("header"))->text(),
              table->text(1, QStringLiteral("header")));
    settle();

    const QString sno = table->text(1, QStringLiteral("sno"));
    const QString following = table->text(2, QStringLiteral("sno"));
    const QString sql = QStringLiteral("SELECT count(*) FROM Template WHERE sno = '%1'").arg(sno);
    prompter.setAnswer(false);
    navigator->button(Button::Delete)->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);
    EXPECT_EQ(stored(sql), QStringLiteral("1"));
    prompter.setAnswer(true);
    navigator->button(Button::Delete)->click();
    EXPECT_EQ(stored(sql), QStringLiteral("0"));
    EXPECT_EQ(table->rowCount(), count - 1);
    EXPECT_EQ(table->text(window->currentRow(), QStringLiteral("sno")), following);
}
