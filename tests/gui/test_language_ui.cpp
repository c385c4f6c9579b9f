/*
 * Checks that window texts can be loaded from and saved to a language file. TestWindow builds a
 * form with one component of each supported kind, and its object names double as the ini keys
 * under a section named after the window. One test applies a hand-written section and looks at
 * each component; the other saves the designed texts, checks the stored form and applies them to a
 * second window. Line breaks are stored as #13#10 and turned back on reading.
 */
#include "platform/ui/languageui.h"
#include "platform/ui/radiogroup.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace trov;

namespace {

// A window with one component of every kind, and a docked window of its own inside.
struct TestWindow {
    // Children are created in a fixed order, which the save test relies on when it compares the
    // list of keys. A component added here changes that list.
    TestWindow() {
        form.setObjectName(QStringLiteral("FmTest"));
        // The mark makes the form a language window, and its object name "FmTest" is the section
        // its texts are kept in.
        MarkAsLanguageWindow(&form);
        form.setWindowTitle(QStringLiteral("測試"));
        auto named = [](QObject* object, const char* name) {
            object->setObjectName(QString::fromLatin1(name));
        };
        label = new QLabel(QStringLiteral("標籤"), &form);
        named(label, "lbTwo");
        tool = new QToolButton(&form);
        tool->setText(QStringLiteral("工具"));
        named(tool, "BtnTool");
        group = new RadioGroup(QStringLiteral("列印"), &form);
        // Title and items share one key, so both have to survive a single stored string.
        group->setItems(
            {QStringLiteral("預覽"), QStringLiteral("直接列印"), QStringLiteral("傳真")});
        named(group, "rgPrint");
        dataCombo = new QComboBox(&form);
        dataCombo->addItems({QStringLiteral("PDF"), QStringLiteral("Doc")});
        // Marks the entries as translatable data. The second combo box is left unmarked to show
        // that its entries are neither replaced nor saved.
        MarkAsItemList(dataCombo);
        named(dataCombo, "cbFileExt");
        plainCombo = new QComboBox(&form);
        plainCombo->addItems({QStringLiteral("Arial")});
        named(plainCombo, "cbFontName");
        // Three columns, so that a language file with fewer headings can be tried against them.
        model.setHorizontalHeaderLabels(
            {QStringLiteral("代碼"), QStringLiteral("名稱"), QStringLiteral("電話")});
        grid = new QTableView(&form);
        grid->setModel(&model);
        named(grid, "GridAirno");
        tabs = new QTabWidget(&form);
        page = new QWidget;
        named(page, "TabAirNo");
        // The tab's caption belongs to the tab widget, but it is stored under the object name of
        // the page.
        tabs->addTab(page, QStringLiteral("航空公司"));
        menu = new QMenu(QStringLiteral("其他範本"), &form);
        named(menu, "MenuOther");
        inner = new QWidget(tabs);
        inner->setObjectName(QStringLiteral("FmInner"));
        // Marked as a language window too, so its button must not be read from or written to the
        // section of the surrounding form.
        MarkAsLanguageWindow(inner);
        innerButton = new QPushButton(QStringLiteral("存檔"), inner);
        named(innerButton, "BtnSave");
        tabs->addTab(inner, QStringLiteral("docked"));
    }

    // Declared first and therefore destroyed last. The components below belong to it through Qt's
    // parent links, so the raw pointers are not deleted here.
    QWidget form;
    QLabel* label;
    QToolButton* tool;
    RadioGroup* group;
    QComboBox* dataCombo;
    QComboBox* plainCombo;
    QStandardItemModel model;
    QTableView* grid;
    QTabWidget* tabs;
    QWidget* page;
    QMenu* menu;
    QWidget* inner;
    QPushButton* innerButton;
};

} // namespace

TEST(LanguageUi, EveryKindOfComponentTakesItsText) {
    TestWindow w;
    // In "Print,Preview#13#10Direct" the comma ends the title and the line break separates the
    // items. cbFontName and BtnSave are traps: the first names an unmarked combo box, the second a
    // button of the docked window, and neither may change.
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "[FmTest]\r\nCaption=Test\r\nlbTwo=Two#13#10Lines\r\nBtnTool=Tool tip\r\n"
        "rgPrint=Print,Preview#13#10Direct\r\ncbFileExt=A#13#10B#13#10C\r\ncbFontName=Nope\r\n"
        "GridAirno=Code#13#10Name\r\nTabAirNo=Airlines\r\nMenuOther=Other\r\nBtnSave=Wrong\r\n"));
    ApplyLanguage(&w.form, ini);

    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Test"));
    EXPECT_EQ(w.label->text(), QStringLiteral("Two\nLines"));
    EXPECT_EQ(w.tool->text(), QStringLiteral("Tool tip"));
    // One key sets both the caption and the tool tip of a tool button.
    EXPECT_EQ(w.tool->toolTip(), QStringLiteral("Tool tip"));
    EXPECT_EQ(w.group->title(), QStringLiteral("Print"));
    // The new list replaces the old one: three designed items become two.
    EXPECT_EQ(w.group->items(), (QStringList{QStringLiteral("Preview"), QStringLiteral("Direct")}));
    // Grows from the two designed entries to the three in the file.
    EXPECT_EQ(w.dataCombo->count(), 3);
    EXPECT_EQ(w.plainCombo->itemText(0), QStringLiteral("Arial")); // not a data combo box
    EXPECT_EQ(w.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    EXPECT_EQ(w.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // The file gives only two headings, so the third column keeps its designed one.
    EXPECT_EQ(w.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("電話"));
    EXPECT_EQ(w.tabs->tabText(0), QStringLiteral("Airlines"));
    EXPECT_EQ(w.menu->title(), QStringLiteral("Other"));
    // The docked window's components belong to its own section.
    EXPECT_EQ(w.innerButton->text(), QStringLiteral("存檔"));
}

TEST(LanguageUi, SavedSectionHoldsTheDesignedTexts) {
    TestWindow w;
    // The designed label has a single line; two lines are needed to see how a break is stored.
    w.label->setText(QStringLiteral("第一行\n第二行"));
    IniFile ini;
    SaveLanguage(&w.form, ini);
    const QString s = QStringLiteral("FmTest");
    // Caption comes first, then the components in the order they were created. cbFontName is
    // missing because it is unmarked, and BtnSave because it belongs to the docked window.
    EXPECT_EQ(ini.sectionKeys(s),
              (QStringList{QStringLiteral("Caption"), QStringLiteral("lbTwo"),
                           QStringLiteral("BtnTool"), QStringLiteral("rgPrint"),
                           QStringLiteral("cbFileExt"), QStringLiteral("GridAirno"),
                           QStringLiteral("TabAirNo"), QStringLiteral("MenuOther")}));
    EXPECT_EQ(ini.readString(s, QStringLiteral("lbTwo")), QStringLiteral("第一行#13#10第二行"));
    // The title ends at the comma and the items follow, joined by the stored line break.
    EXPECT_EQ(ini.readString(s, QStringLiteral("rgPrint")),
              QStringLiteral("列印,預覽#13#10直接列印#13#10傳真"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("GridAirno")),
              QStringLiteral("代碼#13#10名稱#13#10電話"));

    // Applying what was written gives the same texts back.
    TestWindow other;
    ApplyLanguage(&other.form, ini);
    EXPECT_EQ(other.label->text(), w.label->text());
    EXPECT_EQ(other.group->items(), w.group->items());
}
