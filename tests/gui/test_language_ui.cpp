/*
 * Exercises the texts of the interface in three ways: on a small hand-built window, on a whole
 * main window started from an installed program folder, and on the shipped language files.
 * ApplyLanguage and SaveLanguage move texts between a window and the section of an IniFile that
 * bears its object name. For the whole program, TextsOf gathers what a window displays,
 * LanguageDetector picks out a character or word of another language, and Foreign joins the two
 * into a list for the failure message. The editor's page works asynchronously, so tests on it wait
 * for a condition before they go on.
 */
#include "app/ui/helpwindow.h"
#include "app/ui/tfmdownloadfile.h"
#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "bookingimport/ui/tfmpno.h"
#include "compose/ui/tfmetisetup.h"
#include "editor/ui/tfmhtmledit.h"
#include "editor/ui/tfmmailsend.h"
#include "editor/ui/tfmmailserver.h"
#include "hostaccess/ui/tfmhostconnection.h"
#include "hostaccess/ui/tfmlog.h"
#include "platform/ui/editingmenu.h"
#include "platform/ui/languageui.h"
#include "platform/ui/radiogroup.h"
#include "refdata/ui/tfmband.h"
#include "tests/support/guifixture.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QWebEngineView>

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
    // The widgets belong to form through their Qt parents, so the pointers are not deleted here.
    // The model has no parent: setModel() takes no ownership, and the model lives as a member. The
    // texts set here are the designed ones, which a component keeps when the language file has
    // nothing for it.
    TestWindow() {
        form.setObjectName(QStringLiteral("FmTest"));
        // The mark makes the window a section of its own, named after its object name: FmTest here
        // and FmInner for the docked window below.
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
        group->setItems(
            {QStringLiteral("預覽"), QStringLiteral("直接列印"), QStringLiteral("傳真")});
        named(group, "rgPrint");
        dataCombo = new QComboBox(&form);
        dataCombo->addItems({QStringLiteral("PDF"), QStringLiteral("Doc")});
        // The mark tells ApplyLanguage and SaveLanguage that the items are texts to translate;
        // plainCombo goes without it, so its font name stays as it is.
        MarkAsItemList(dataCombo);
        named(dataCombo, "cbFileExt");
        plainCombo = new QComboBox(&form);
        plainCombo->addItems({QStringLiteral("Arial")});
        named(plainCombo, "cbFontName");
        model.setHorizontalHeaderLabels(
            {QStringLiteral("代碼"), QStringLiteral("名稱"), QStringLiteral("電話")});
        grid = new QTableView(&form);
        grid->setModel(&model);
        named(grid, "GridAirno");
        tabs = new QTabWidget(&form);
        page = new QWidget;
        named(page, "TabAirNo");
        // addTab() takes over the parentless page. The tab's caption is filed under the page's
        // name, TabAirNo; the tab widget itself has no name.
        tabs->addTab(page, QStringLiteral("航空公司"));
        menu = new QMenu(QStringLiteral("其他範本"), &form);
        named(menu, "MenuOther");
        inner = new QWidget(tabs);
        inner->setObjectName(QStringLiteral("FmInner"));
        MarkAsLanguageWindow(inner);
        innerButton = new QPushButton(QStringLiteral("存檔"), inner);
        named(innerButton, "BtnSave");
        tabs->addTab(inner, QStringLiteral("docked"));
    }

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

// The section carries two entries that must have no effect: cbFontName, whose combo box is not
// marked as an item list, and BtnSave, whose button lies in FmInner and not in FmTest.
TEST(LanguageUi, EveryKindOfComponentTakesItsText) {
    TestWindow w;
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "[FmTest]\r\nCaption=Test\r\nlbTwo=Two#13#10Lines\r\nBtnTool=Tool tip\r\n"
        "rgPrint=Print,Preview#13#10Direct\r\ncbFileExt=A#13#10B#13#10C\r\ncbFontName=Nope\r\n"
        "GridAirno=Code#13#10Name\r\nTabAirNo=Airlines\r\nMenuOther=Other\r\nBtnSave=Wrong\r\n"));
    ApplyLanguage(&w.form, ini);

    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Test"));
    EXPECT_EQ(w.label->text(), QStringLiteral("Two\nLines"));
    EXPECT_EQ(w.tool->text(), QStringLiteral("Tool tip"));
    EXPECT_EQ(w.tool->toolTip(), QStringLiteral("Tool tip"));
    EXPECT_EQ(w.group->title(), QStringLiteral("Print"));
    // Print,Preview#13#10Direct is split at the comma into the title Print and the items Preview
    // and Direct; the three designed items are replaced by two.
    EXPECT_EQ(w.group->items(), (QStringList{QStringLiteral("Preview"), QStringLiteral("Direct")}));
    EXPECT_EQ(w.dataCombo->count(), 3);
    EXPECT_EQ(w.plainCombo->itemText(0), QStringLiteral("Arial")); // not a data combo box
    EXPECT_EQ(w.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    EXPECT_EQ(w.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Two titles for three columns: the third keeps its designed text.
    EXPECT_EQ(w.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("電話"));
    EXPECT_EQ(w.tabs->tabText(0), QStringLiteral("Airlines"));
    EXPECT_EQ(w.menu->title(), QStringLiteral("Other"));
    // The docked window's components belong to its own section.
    EXPECT_EQ(w.innerButton->text(), QStringLiteral("存檔"));
}

TEST(LanguageUi, SavedSectionHoldsTheDesignedTexts) {
    TestWindow w;
    w.label->setText(QStringLiteral("第一行\n第二行"));
    IniFile ini;
    SaveLanguage(&w.form, ini);
    const QString s = QStringLiteral("FmTest");
    // The keys come in the order in which TestWindow creates the components. cbFontName is left
    // out because it is unmarked, and BtnSave because it belongs to FmInner.
    EXPECT_EQ(ini.sectionKeys(s),
              (QStringList{QStringLiteral("Caption"), QStringLiteral("lbTwo"),
                           QStringLiteral("BtnTool"), QStringLiteral("rgPrint"),
                           QStringLiteral("cbFileExt"), QStringLiteral("GridAirno"),
                           QStringLiteral("TabAirNo"), QStringLiteral("MenuOther")}));
    EXPECT_EQ(ini.readString(s, QStringLiteral("lbTwo")), QStringLiteral("第一行#13#10第二行"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("rgPrint")),
              QStringLiteral("列印,預覽#13#10直接列印#13#10傳真"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("GridAirno")),
              QStringLiteral("代碼#13#10名稱#13#10電話"));

    // Applying what was written gives the same texts back.
    TestWindow other;
    // The new window starts with a one-line label, so the equal label below proves that the saved
    // text was read back.
    ApplyLanguage(&other.form, ini);
    EXPECT_EQ(other.label->text(), w.label->text());
    EXPECT_EQ(other.group->items(), w.group->items());
}

namespace {

// A program folder as installed (databases and the shipped language files), started in
// one interface language, with the language menu offering all three.
class InstalledProgram {
public:
    explicit InstalledProgram(const QString& languageCode) {
        // The language files and Trov.ini have to be in place before TFmMain is constructed,
        // because it reads them at start.
        folder.copyLanguageFiles();
        folder.write(QStringLiteral("Trov.ini"),
                     QStringLiteral("[System]\r\nLanguage=%1\r\n[Language]\r\nCT=繁體中文\r\n"
                                    "CS=简体中文\r\nEN=English\r\n")
                         .arg(languageCode));
        MainOptions options;
        options.programFolder = folder.path();
        options.executablePath = folder.filePath(QStringLiteral("Trov"));
        options.recordFolder = records.path();
        // No process is launched; the program is told that the start succeeded.
        options.startDetached = [](const QString&, const QStringList&) { return true; };
        main = std::make_unique<TFmMain>(options, prompter);
    }

    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir records;
    RecordingPrompter prompter;
    // Declared last and so destroyed first, while the folder and the prompter it was given still
    // exist.
    std::unique_ptr<TFmMain> main;
};

void ChooseLanguage(TFmMain& main, const char* code) {
    auto* entry = main.findChild<QAction*>(QStringLiteral("AtnLang") + QLatin1String(code));
    ASSERT_TRUE(entry) << code;
    entry->trigger();
}

} // namespace

// A caption set through the language file must not take a button's own shortcut away:
// Ctrl+S saves and Ctrl+P prints in every language, also after a switch at run time.
TEST(LanguageUi, EditorShortcutsWorkInEveryLanguageAndAfterASwitch) {
    InstalledProgram program(QStringLiteral("CS"));
    TFmMain& main = *program.main;
    TFmHtmlEdit* editor = main.editor();
    QStringList opened;
    TFmHtmlEdit::Dialogs dialogs;
    // The replaced dialogs note their name and return at once, as a real one would block the test.
    dialogs.print = [&](QPrinter&) {
        opened << QStringLiteral("print");
        return false;
    };
    dialogs.preview = [&](QPrinter&, const std::function<bool(QPrinter*)>&) {
        opened << QStringLiteral("preview");
    };
    dialogs.save = [&](SaveDialogState&) {
        opened << QStringLiteral("save");
        return QString();
    };
    editor->setDialogs(dialogs);
    main.resize(1200, 800);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_TRUE(WaitUntil([&] { return editor->isPageLoaded(); }));

    // The first choice is the language already in use, and EN comes twice, once from CS and once
    // from CT.
    for (const char* code : {"CS", "EN", "CT", "EN"}) {
        ChooseLanguage(main, code);
        // A button's shortcut clicks it after a short animation.
        opened.clear();
        QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }, 3000)) << code;
        // The wait above ends at the first dialog; these 50 ms leave time for a second one, which
        // the comparison below would then report.
        QTest::qWait(50);
        EXPECT_EQ(opened, QStringList{QStringLiteral("save")}) << code;
        opened.clear();
        QTest::keyClick(&main, Qt::Key_P, Qt::ControlModifier);
        // Printing waits for the document to be prepared, then asks for the printer (or
        // previews, as the workstation's setting says).
        EXPECT_TRUE(WaitUntil([&] { return !opened.isEmpty() && !editor->isDelivering(); }, 10000))
            << code;
        EXPECT_EQ(opened.size(), 1) << code;
        EXPECT_TRUE(opened.value(0) == QStringLiteral("print") ||
                    opened.value(0) == QStringLiteral("preview"))
            << code;
        // In Qt, setting a button's text replaces its shortcut by the one the text marks with an
        // ampersand, or clears it when there is none. A new caption without a mark would therefore
        // leave these empty unless the shortcut is put back.
        for (const char* name : {"BtnSave", "BtnPrint", "BtnPreview", "BtnBold"})
            EXPECT_FALSE(
                editor->findChild<QAbstractButton*>(QLatin1String(name))->shortcut().isEmpty())
                << code << " " << name;
    }
    // The menu's actions keep theirs too: Ctrl+L shows the log window.
    ASSERT_FALSE(main.logWindow()->isVisible());
    // An action is triggered while the key event is handled, without a button's click animation,
    // so no wait is needed.
    QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(main.logWindow()->isVisible());
}

namespace {

// Collects each Chinese character of the values once, in the order first met; keys, Latin letters
// and punctuation are left out.
QString HanOf(const IniFile& ini) {
    QString chars;
    for (const QString& section : ini.sections())
        for (const auto& [key, value] : ini.sectionValues(section))
            for (const QChar c : value)
                if (c.script() == QChar::Script_Han && !chars.contains(c))
                    chars.append(c);
    return chars;
}

// The characters that one Chinese script writes differently from the other: where the
// shipped files' texts of one key have the same length, the characters in which they
// differ (檔 and 档), less any that the other script's file uses itself and those that
// differ by the choice of word (列印 and 打印), which both scripts write alike.
QString ForeignHan(bool traditional) {
    // Characters that the comparison by position could otherwise take for the other script's. 列印
    // against 打印 pairs 列 with 打, a choice of word, so both are listed.
    static const QString kBothScripts =
        QStringLiteral("列案速芳路逾保信份制居布序座打撤注源短系超量默");
    const IniFile ct(QStringLiteral(TROV_SOURCE_DIR "/demo/download/ct.ini"));
    const IniFile cs(QStringLiteral(TROV_SOURCE_DIR "/demo/download/cs.ini"));
    // Own is the script being tested, other the one whose characters are sought: for Traditional,
    // own comes from ct.ini and other from cs.ini.
    const QString ownChars = HanOf(traditional ? ct : cs);
    const QString otherChars = HanOf(traditional ? cs : ct);
    QString foreign;
    for (const QString& section : ct.sections())
        for (const auto& [key, value] : ct.sectionValues(section)) {
            const QString other = cs.readString(section, key);
            if (other.size() != value.size())
                continue;
            for (qsizetype i = 0; i < value.size(); ++i) {
                const QChar c = traditional ? other[i] : value[i];
                // A variant pair: its own script's form is not used by the other file.
                const QChar partner = traditional ? value[i] : other[i];
                if (otherChars.contains(partner))
                    continue;
                // Take 存檔 in ct.ini and 存档 in cs.ini, with traditional true. At index 0 both have
                // 存, so nothing is added. At index 1, c is 档 and partner 檔; if cs.ini never uses 檔
                // and ct.ini never uses 档, then 档 is added.
                if (value[i] != other[i] && c.script() == QChar::Script_Han &&
                    !ownChars.contains(c) && !kBothScripts.contains(c) && !foreign.contains(c))
                    foreign.append(c);
            }
        }
    return foreign;
}

// Judges texts against one interface language. For CT and CS the constructor compares both shipped
// files to find the other script's characters; EN needs no such list.
class LanguageDetector {
public:
    explicit LanguageDetector(const QString& code) : m_code(code.toUpper()) {
        if (m_code != QStringLiteral("EN"))
            m_foreignHan = ForeignHan(m_code == QStringLiteral("CT"));
    }

    // Why text is not of the language; empty when it is.
    QString foreignPart(const QString& text) const {
        // English is judged by characters alone: the first Chinese character, or one from U+3000
        // to U+30FF, which covers CJK punctuation and kana, is returned.
        if (m_code == QStringLiteral("EN")) {
            for (const QChar c : text)
                if (c.script() == QChar::Script_Han || (c >= QChar(0x3000) && c <= QChar(0x30FF)))
                    return c;
            return {};
        }
        for (const QChar c : text)
            if (m_foreignHan.contains(c))
                return c;
        // English words: proper names, formats and codes are the same in every language.
        static const QStringList kSame = {
            QStringLiteral("Galileo"), QStringLiteral("EMail"),     QStringLiteral("logo"),
            QStringLiteral("Big"),     QStringLiteral("UniCode"),   QStringLiteral("Wayfolio"),
            QStringLiteral("Ver"),     QStringLiteral("Select"),    QStringLiteral("ics"),
            QStringLiteral("pdf"),     QStringLiteral("htm"),       QStringLiteral("doc"),
            QStringLiteral("Doc"),     QStringLiteral("PublicKey"), QStringLiteral("Update"),
            QStringLiteral("Ed"),      QStringLiteral("base"),      QStringLiteral("Language"),
            QStringLiteral("Qt"),      QStringLiteral("Debian"),    QStringLiteral("xdg"),
            QStringLiteral("utils"),
        };
        // At least one lower-case letter is needed: Print is a word, while PDF and CT are passed
        // over as abbreviations.
        static const QRegularExpression word(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
        // An example address, a path, a key's name and a file's extension are no words.
        static const QRegularExpression address(QStringLiteral(
            "https?://\\S*|(/[\\w.<>\\x{4e00}-\\x{9fff}-]+)+|Ctrl\\+\\w|\\.[a-z]{2,}\\b"));
        // PDF 檔 (*.pdf) loses .pdf here, and PDF has no lower-case letter, so no word of it is
        // left to report.
        const QString words = QString(text).remove(address);
        for (auto it = word.globalMatch(words); it.hasNext();) {
            const QString w = it.next().captured();
            // Single letters pass, and the comparison is case-sensitive, which is why doc and Doc
            // are both listed.
            if (w.size() > 1 && !kSame.contains(w))
                return w;
        }
        return {};
    }

private:
    QString m_code;
    // Empty for EN, whose check does not use it.
    QString m_foreignHan;
};

bool IsDeveloperOnly(const QObject* object) {
    // The walk begins at the object itself and climbs through its parents, so a button deep inside
    // PnTool is recognised too.
    for (const QObject* o = object; o; o = o->parent())
        if (o->objectName() == QStringLiteral("PnTool") ||
            o->objectName() == QStringLiteral("FmTransData"))
            return true; // the developer's panel and viewer keep their texts
    return false;
}

// Adds one line such as QPushButton BtnSave: Save. The class and object name are there to locate a
// failure; Foreign relies on the colon and space to cut them off again. Blank texts are dropped,
// and the ampersand goes because Qt uses it to mark a shortcut letter.
void AddText(QStringList& out, const QObject* where, const QString& text) {
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    if (!shown.trimmed().isEmpty())
        out << where->metaObject()->className() + (QStringLiteral(" ") + where->objectName()) +
                   QStringLiteral(": ") + shown;
}

void CollectMenu(QStringList& out, const QMenu* menu) {
    AddText(out, menu, menu->title());
    for (const QAction* action : menu->actions()) {
        // Unnamed entries are data (the templates of the database); so are the entries
        // whose captions come from the settings.
        if (!action->objectName().isEmpty() && !action->property("trovLanguageData").toBool())
            AddText(out, action, action->text());
        // Submenus are followed even when their own entry is unnamed or data, since the entries
        // inside are judged one by one.
        if (action->menu())
            CollectMenu(out, action->menu());
    }
}

// Every text a person reads in a window and the windows inside it.
QStringList TextsOf(QWidget* window) {
    QStringList out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren() returns the descendants at every depth but not the window itself.
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (IsDeveloperOnly(w))
            continue;
        // A title is gathered from a window, from a direct child of a tab widget, or from a docked
        // window marked as a language window. Other widgets can carry a title nobody sees.
        if (w->isWindow() || qobject_cast<QTabWidget*>(w->parentWidget()) ||
            w->property("trovLanguageWindow").toBool())
            AddText(out, w, w->windowTitle());
        AddText(out, w, w->toolTip());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            AddText(out, w, button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            AddText(out, w, label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            AddText(out, w, group->title());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                AddText(out, w, tabs->tabText(i));
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            CollectMenu(out, menu);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            AddText(out, w, edit->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(w);
                   combo && combo->property("trovLanguageItems").toBool()) {
            // Items count only in a combo box marked as an item list; the items of others, such as
            // fonts, are data.
            for (int i = 0; i < combo->count(); ++i)
                AddText(out, w, combo->itemText(i));
        } else if (auto* grid = qobject_cast<QTableView*>(w); grid && grid->model()) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                AddText(out, w, grid->model()->headerData(c, Qt::Horizontal).toString());
        }
    }
    // Actions are no widgets, so the loop above finds them only through a menu. This pass adds the
    // named ones that sit elsewhere. A text may be listed twice, which does no harm in a search
    // for foreign parts.
    for (const QAction* action : window->findChildren<QAction*>())
        if (!IsDeveloperOnly(action) && !action->objectName().isEmpty() &&
            !action->property("trovLanguageData").toBool())
            AddText(out, action, action->text());
    return out;
}

QStringList Foreign(const LanguageDetector& detector, const QStringList& texts) {
    QStringList foreign;
    for (const QString& text : texts) {
        // Cuts after the first colon and space: in QPushButton BtnSave: 存檔 they stand at index 19,
        // so the text begins at 21. A colon inside the text itself is left alone, as the search
        // stops at the first.
        const QString part = detector.foreignPart(text.mid(text.indexOf(QStringLiteral(": ")) + 2));
        if (!part.isEmpty())
            foreign << text + QStringLiteral("   <- ") + part;
    }
    return foreign;
}

} // namespace

// Every window, dialog, menu entry and message of an interface language, Qt's own dialogs
// included, reads in that language alone: started in it and after switching to it.
TEST(LanguageUi, EveryWindowReadsInOneLanguage) {
    for (const char* start : {"CT", "CS", "EN"}) {
        InstalledProgram program(QString::fromLatin1(start));
        TFmMain& main = *program.main;
        main.show();
        EXPECT_TRUE(program.prompter.messages().isEmpty()) << start;
        QCoreApplication::processEvents();
        // Measured after the pending events are handled, so that the first layout has settled
        // before the size becomes the reference.
        const QSize startSize = main.size();
        // Started in one language, then switched through the others and back.
        const QString startCode = QString::fromLatin1(start);
        QStringList order = {QStringLiteral("CT"), QStringLiteral("CS"), QStringLiteral("EN")};
        order.removeAll(startCode);
        order << startCode;
        // For CT the order becomes CT, CS, EN, CT: the first pass looks at the language as
        // started, the last at the return to it.
        order.prepend(startCode);
        bool first = true;
        for (const QString& code : order) {
            if (!first)
                ChooseLanguage(main, code.toLatin1().constData());
            first = false;
            const LanguageDetector detector(code);
            const std::string at =
                QString(QStringLiteral("started in ") + startCode + QStringLiteral(", now ") + code)
                    .toStdString();

            QStringList texts = TextsOf(&main);
            texts << TextsOf(main.logWindow()) << TextsOf(main.editor()->printFieldDialog());
            // The dialogs are made here with main as parent and are destroyed at the end of each
            // pass. The next TextsOf(&main), which searches main's children, therefore meets none
            // of them left in the previous language. ApplyLanguage is called by hand for the
            // program's own windows, since the main window did not create these.
            TFmPno pno(&main);
            ApplyLanguage(&pno, main.languageFile());
            texts << TextsOf(&pno);
            TFmBand band(&main);
            ApplyLanguage(&band, main.languageFile());
            texts << TextsOf(&band);
            TFmHostConnection host(HostSettings(), &main);
            host.setMessageSource([&](const QString& key) { return main.message(key); });
            ApplyLanguage(&host, main.languageFile());
            texts << TextsOf(&host);
            TFmMailServer mailServer(MailSettings(), QString(), &main);
            mailServer.setMessageSource([&](const QString& key) { return main.message(key); });
            ApplyLanguage(&mailServer, main.languageFile());
            texts << TextsOf(&mailServer);
            TFmMailSend mailSend(MailEnvelope(), false, &main);
            ApplyLanguage(&mailSend, main.languageFile());
            texts << TextsOf(&mailSend);
            // Qt's standard dialogs, as the program opens them.
            QMessageBox question(QMessageBox::Question, QStringLiteral("Wayfolio"),
                                 main.message(QStringLiteral("DiscardEdits")),
                                 QMessageBox::Yes | QMessageBox::No, &main);
            texts << TextsOf(&question);
            QFileDialog save(&main, main.message(QStringLiteral("SaveDialogTitle")));
            // A native dialog has no Qt widgets for TextsOf to search.
            save.setOption(QFileDialog::DontUseNativeDialog);
            save.setAcceptMode(QFileDialog::AcceptSave);
            save.setNameFilters(
                main.message(QStringLiteral("SaveDialogFilters")).split(QStringLiteral("\r\n")));
            texts << TextsOf(&save);
            TFmHelp help(&main);
            ApplyLanguage(&help, main.languageFile());
            texts << TextsOf(&help);
            TFmAbout about(ProgramLocations{}, &main);
            ApplyLanguage(&about, main.languageFile());
            texts << TextsOf(&about);
            TFmDownLoadFile download(QString(), QString(), false, program.prompter,
                                     main.message(QStringLiteral("Error")), &main);
            ApplyLanguage(&download, main.languageFile());
            texts << TextsOf(&download);
            // Declared before the two dialogs that point to it, so it is destroyed after them.
            QPrinter printer;
            QPrintPreviewDialog preview(&printer, &main);
            texts << TextsOf(&preview);
            QPrintDialog print(&printer, &main);
            texts << TextsOf(&print);
            const QStringList foreign = Foreign(detector, texts);
            EXPECT_TRUE(foreign.isEmpty()) << at << ":\n" << foreign.join('\n').toStdString();

            // The title keeps the version and the window its size through a switch (the
            // layouts have taken the new captions).
            QCoreApplication::processEvents();
            EXPECT_TRUE(main.windowTitle().contains(QStringLiteral(" Ver "))) << at;
            EXPECT_EQ(main.size(), startSize) << at;
        }
        // No language file is missing, so nothing was said.
        EXPECT_TRUE(program.prompter.messages().isEmpty()) << start;
    }
}

// Every text of the shipped language files is of that file's language, messages
// included (the developer's panel keeps its own texts everywhere).
TEST(LanguageUi, ShippedLanguageFilesHoldOneLanguageEach) {
    // The detector itself tells the scripts and English apart.
    EXPECT_EQ(LanguageDetector(QStringLiteral("CS")).foreignPart(QStringLiteral("存檔")),
              QStringLiteral("檔"));
    EXPECT_EQ(LanguageDetector(QStringLiteral("CT")).foreignPart(QStringLiteral("存档")),
              QStringLiteral("档"));
    EXPECT_EQ(LanguageDetector(QStringLiteral("CT")).foreignPart(QStringLiteral("列印 Print")),
              QStringLiteral("Print"));
    EXPECT_EQ(LanguageDetector(QStringLiteral("EN")).foreignPart(QStringLiteral("Save 存檔")),
              QStringLiteral("存"));
    EXPECT_TRUE(LanguageDetector(QStringLiteral("CT"))
                    .foreignPart(QStringLiteral("PDF 檔 (*.pdf)"))
                    .isEmpty());
    for (const char* code : {"ct", "cs", "en"}) {
        const IniFile ini(QStringLiteral(TROV_SOURCE_DIR "/demo/download/") + QLatin1String(code) +
                          QStringLiteral(".ini"));
        const LanguageDetector detector(QString::fromLatin1(code));
        QStringList foreign;
        for (const QString& section : ini.sections())
            for (const auto& [key, value] : ini.sectionValues(section)) {
                static const QStringList kDeveloper = {
                    QStringLiteral("BitData"), QStringLiteral("IsDebug"), QStringLiteral("BtnTest"),
                    QStringLiteral("BtnIni")};
                // Skipped in FmMain alone; the same key in another section would be checked.
                if (section == QStringLiteral("FmMain") && kDeveloper.contains(key))
                    continue;
                // Placeholders (%1) and line-break marks are no words.
                QString text = value;
                text.remove(QRegularExpression(QStringLiteral("#13#10|%\\d")));
                if (const QString part = detector.foreignPart(text); !part.isEmpty())
                    foreign << section + QLatin1Char('/') + key + QStringLiteral(": ") + value +
                                   QStringLiteral("   <- ") + part;
            }
        EXPECT_TRUE(foreign.isEmpty()) << code << ":\n" << foreign.join('\n').toStdString();
    }
}

// A settings file of random bytes and a missing language file are each a warning naming
// the file; the program starts with the defaults and the built-in texts of the language.
TEST(LanguageUi, GarbledSettingsAndMissingLanguageFileAreNamedAtStart) {
    // Only the databases are copied, so ct.ini is missing by construction.
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QByteArray random;
    // The bytes are the same on each run: 7, 138, 13 and so on. As 131 is odd, every 256 steps
    // give each byte value once, zero included, so 2048 bytes hold each value eight times.
    for (int i = 0; i < 2048; ++i)
        random.append(char((i * 131 + 7) % 256));
    {
        // The inner block closes the file, and so writes out its buffer, before TFmMain reads it.
        QFile file(folder.filePath(QStringLiteral("Trov.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(random);
    }
    QTemporaryDir records;
    RecordingPrompter prompter;
    MainOptions options;
    options.programFolder = folder.path();
    options.executablePath = folder.filePath(QStringLiteral("Trov"));
    options.recordFolder = records.path();
    TFmMain main(options, prompter);
    // The list is indexed below, so the count is asserted. The settings file is reported first,
    // then the language file.
    ASSERT_EQ(prompter.messages().size(), 2);
    for (const auto& m : prompter.messages())
        EXPECT_EQ(m.kind, Prompter::Kind::Warning);
    EXPECT_TRUE(prompter.messages()[0].text.contains(folder.filePath(QStringLiteral("Trov.ini"))))
        << prompter.messages()[0].text.toStdString();
    EXPECT_TRUE(prompter.messages()[1].text.contains(folder.filePath(QStringLiteral("ct.ini"))))
        << prompter.messages()[1].text.toStdString();
    // The default language's built-in texts, not the windows' internal names.
    EXPECT_EQ(main.languageCode(), QStringLiteral("CT"));
    EXPECT_TRUE(main.editor()->windowTitle().startsWith(QStringLiteral("行程表編輯")))
        << main.editor()->windowTitle().toStdString();
    EXPECT_EQ(main.logWindow()->windowTitle(), QStringLiteral("記錄檔"));
}

// The editor's own context menu, in the interface language, works on the document.
TEST(LanguageUi, EditorContextMenuSpeaksTheLanguageAndEditsTheDocument) {
    InstalledProgram program(QStringLiteral("EN"));
    TFmHtmlEdit* editor = program.main->editor();
    editor->resize(1000, 700);
    editor->show();
    QApplication::setActiveWindow(editor);
    // The page loads asynchronously; a script run before that would meet a document about to be
    // replaced.
    ASSERT_TRUE(WaitUntil([&] { return editor->isPageLoaded(); }));
    editor->browser()->setFocus();
    EXPECT_EQ(editor->browser()->contextMenuPolicy(), Qt::CustomContextMenu);
    // The page has to be editable and focused for a later cut to remove text. The closing true
    // gives the script a plain result.
    RunScript(editor->page(), QStringLiteral("document.body.contentEditable = 'true';"
                                             "document.body.innerHTML = 'Taipei to Tokyo';"
                                             "document.body.focus(); true"));
    auto* menu = editor->findChild<EditingMenu*>()->menuFor(editor->browser());
    QStringList captions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Undo"), QStringLiteral("Redo"),
                                     QStringLiteral("Cut"), QStringLiteral("Copy"),
                                     QStringLiteral("Paste"), QStringLiteral("Select All")}));
    // The view passes the command on to the page, which carries it out later; the selection is
    // therefore polled for up to ten seconds.
    editor->findChild<QAction*>(QStringLiteral("AtnEditSelectAll"))->trigger();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunScript(editor->page(), QStringLiteral("String(window.getSelection())"))
                       .toString() == QStringLiteral("Taipei to Tokyo");
        },
        10000));
    // Opened again over the selection, the menu offers to cut it.
    QAction* cut = editor->findChild<QAction*>(QStringLiteral("AtnEditCut"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            // menuFor() is called again on each try, because preparing the menu is what brings the
            // enabled state of its actions up to date.
            editor->findChild<EditingMenu*>()->menuFor(editor->browser());
            return cut->isEnabled();
        },
        10000));
    cut->trigger();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunScript(editor->page(), QStringLiteral("document.body.textContent"))
                .toString()
                .isEmpty();
        },
        10000));
}

// Qt's own translations are installed with the program's packages; a Chinese interface
// that cannot find them would show Qt's dialogs in English.
TEST(LanguageUi, QtTranslationsFollowTheInterfaceLanguage) {
    // A function and not a stored text: each call translates anew with the translators installed
    // at that moment.
    const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    EXPECT_TRUE(LoadQtTranslations(QStringLiteral("CT")));
    const QString traditional = yes();
    EXPECT_TRUE(LoadQtTranslations(QStringLiteral("cs")));
    const QString simplified = yes();
    // False for English, whose texts are the source strings. The comparison below also shows that
    // the Chinese translators have been taken out again.
    EXPECT_FALSE(LoadQtTranslations(QStringLiteral("EN")));
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    EXPECT_NE(traditional, QStringLiteral("&Yes"));
    EXPECT_NE(simplified, QStringLiteral("&Yes"));
    // Yes could read alike in both scripts, so a word that differs is used to tell the two
    // translations apart.
    const auto save = [] { return QCoreApplication::translate("QPlatformTheme", "Save"); };
    LoadQtTranslations(QStringLiteral("CT"));
    const QString traditionalSave = save();
    LoadQtTranslations(QStringLiteral("CS"));
    EXPECT_NE(save(), traditionalSave); // 儲存 and 保存
    LoadQtTranslations(QStringLiteral("EN"));
    // An unknown code has no Qt locale and yields an empty name.
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("XX")), QString());
}
