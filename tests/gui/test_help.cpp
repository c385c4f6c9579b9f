/*
 * Checks the Help menu against the program's own data: the guide and the About box in each
 * interface language, the libraries the About box lists, and the language keys that "make INI"
 * writes. The fixture opens the main window on a copy of the program folder, and the language file
 * in that copy supplies the expected captions. The guide test chooses a language, triggers a menu
 * entry and only then fetches the window from helpMenu(). The library test needs the readelf tool
 * and the built program, and the last one reads the shipped file from the source tree.
 */
#include "app/aboutinfo.h"
#include "app/ui/helpwindow.h"
#include "app/ui/tfmmain.h"
#include "base/inifile.h"
#include "base/prompter.h"
#include "platform/protectedvalue.h"
#include "tests/support/guifixture.h"
#include "tests/support/qstringprinter.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextBrowser>

using namespace trov;

namespace {

// The fixture's members outlive the window that open() returns, because the test body's locals are
// destroyed first; the window can therefore use the folder and the prompter for its whole life.
class HelpTest : public ::testing::Test {
protected:
    std::unique_ptr<TFmMain> open() {
        MainOptions options;
        options.programFolder = folder.path();
        options.developerMode = true;
        options.executablePath = folder.filePath(QStringLiteral("Trov"));
        options.recordFolder = records.path();
        return std::make_unique<TFmMain>(options, prompter);
    }
    // The entry is found by its object name, so CT looks for AtnLangCT. The assertions here leave
    // this helper alone, not the calling test. The code is compared straight after the trigger, so
    // the switch has to be complete when trigger() returns.
    void chooseLanguage(TFmMain& main, const QString& code) {
        QAction* entry = main.findChild<QAction*>(QStringLiteral("AtnLang") + code);
        ASSERT_NE(entry, nullptr) << code.toStdString();
        entry->trigger();
        ASSERT_EQ(main.languageCode(), code);
    }
    // The files in the folder have lower-case names, so CT becomes ct.ini, which matters where
    // file names are case-sensitive.
    IniFile languageFile(const QString& code) const {
        return IniFile(folder.filePath(code.toLower() + QStringLiteral(".ini")));
    }

    trovtest::ProgramFolderCopy folder; // with the shipped language files
    QTemporaryDir records;
    RecordingPrompter prompter;
};

// One character is enough: U+3000 to U+9FFF takes in CJK punctuation, kana and the common
// ideographs, U+FF00 to U+FFEF the full-width forms. A full-width comma, U+FF0C, alone makes an
// English text fail.
bool HasCjk(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

} // namespace

// The guide and the About box in every interface language: their captions and texts
// come from that language's file, the guide is the one written for the language and
// names the controls by the captions the agent sees in that language.
TEST_F(HelpTest, GuideAndAboutBoxSpeakEachInterfaceLanguage) {
    ASSERT_TRUE(folder.isValid());
    auto main = open();
    main->show();
    // One window goes through the three languages, so the second and third passes also show that
    // texts left by the previous language are replaced.
    for (const QString& code : {QStringLiteral("CT"), QStringLiteral("CS"), QStringLiteral("EN")}) {
        SCOPED_TRACE(code.toStdString());
        chooseLanguage(*main, code);
        const IniFile ini = languageFile(code);

        QMenu* help = main->findChild<QMenu*>(QStringLiteral("MnHelp"));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->title(), ini.readString("FmMain", "MnHelp"));
        EXPECT_TRUE(main->menuBar()->actions().contains(help->menuAction()));
        QAction* guideEntry = main->findChild<QAction*>(QStringLiteral("AtnHelp"));
        QAction* aboutEntry = main->findChild<QAction*>(QStringLiteral("AtnAbout"));
        ASSERT_TRUE(guideEntry && aboutEntry);
        EXPECT_EQ(guideEntry->text(), ini.readString("FmMain", "AtnHelp"));
        EXPECT_EQ(aboutEntry->text(), ini.readString("FmMain", "AtnAbout"));
        // Two empty captions would compare equal above, so emptiness is ruled out separately.
        EXPECT_FALSE(guideEntry->text().isEmpty());

        guideEntry->trigger();
        TFmHelp* guide = main->helpMenu()->guideWindow();
        ASSERT_NE(guide, nullptr);
        EXPECT_TRUE(guide->isVisible());
        EXPECT_EQ(guide->windowTitle(), ini.readString("FmHelp", "Caption"));
        EXPECT_EQ(guide->findChild<QPushButton*>("BtnClose")->text(),
                  ini.readString("FmHelp", "BtnClose"));
        EXPECT_EQ(TFmHelp::guideResource(code),
                  QStringLiteral(":/help/guide-%1.html").arg(code.toLower()));
        // Plain text drops the markup, so a caption is found even where the guide puts it in bold
        // or in a link.
        const QString text = guide->browser()->toPlainText();
        // Every control the day's work goes through, by its caption in this language.
        struct Control {
            const char *section, *key;
        };
        for (const Control c : {
                 Control{"FmMain", "MnApplication"},
                 {"FmMain", "AtnHostConnection"},
                 {"FmMain", "AtnTemplate"},
                 {"FmMain", "AtnTable"},
                 {"FmMain", "AtnComp"},
                 {"FmMain", "AtnClient"},
                 {"FmMain", "AtnUpdate"},
                 {"FmMain", "AtnLog"},
                 {"FmMain", "AtnTranslation"},
                 {"FmMain", "AtnAbout"},
                 {"FmHtmlEdit", "BtnPno"},
                 {"FmPno", "RadioButton1"},
                 {"FmPno", "RadioButton2"},
                 {"FmHtmlEdit", "lbTicket"},
                 {"FmHtmlEdit", "cbSelectAll"},
                 {"FmHtmlEdit", "lbPrintMode"},
                 {"FmHtmlEdit", "rbMerge"},
                 {"FmHtmlEdit", "rbSplit"},
                 {"FmHtmlEdit", "ToolButton25"},
                 {"FmHtmlEdit", "MenuOther"},
                 {"FmHtmlEdit", "BtnChk"},
                 {"FmHtmlEdit", "BtnExport"},
                 {"FmHtmlEdit", "BtnBold"},
                 {"FmHtmlEdit", "BtnPrint"},
                 {"FmHtmlEdit", "BtnPreview"},
                 {"FmHtmlEdit", "BtnSave"},
                 {"FmHtmlEdit", "BtnMail"},
                 {"FmHtmlEdit", "BtnSms"},
                 {"FmHtmlEdit", "lbCmd"},
                 {"FmHtmlEdit", "lbPageNum"},
                 {"FmHtmlEdit", "BtnCmd"},
                 {"FmHtmlEdit", "lbTripCheck"},
                 {"FmHtmlEdit", "BtnDismiss"},
                 {"FmClient", "LbFileExt"},
                 {"FmTemplate", "BtnDefault"},
                 {"FmComp", "BtnClose"},
             }) {
            QString caption = ini.readString(c.section, c.key);
            // The ampersand marks a shortcut letter on a control and is not displayed, so the
            // guide is searched for the caption without it: &File is looked up as File.
            caption.remove(QLatin1Char('&'));
            // Every string contains the empty string, so an empty caption would pass the search
            // below; the test stops instead.
            ASSERT_FALSE(caption.isEmpty()) << c.section << "/" << c.key;
            EXPECT_TRUE(text.contains(caption))
                << c.section << "/" << c.key << " \"" << caption.toStdString() << "\"";
        }
        if (code == QStringLiteral("EN"))
            EXPECT_FALSE(HasCjk(text));
        else
            EXPECT_TRUE(HasCjk(text));
        // The window is closed so that the visibility check of the next pass depends on the
        // trigger opening it again.
        guide->close();

        aboutEntry->trigger();
        TFmAbout* about = main->helpMenu()->aboutBox();
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_EQ(about->windowTitle(), ini.readString("FmAbout", "Caption"));
        QStringList shown;
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            shown << label->text();
            // A label with an object name takes its text from the language file under that name.
            // Unnamed labels are just collected in shown, for the version and path checks below.
            if (!label->objectName().isEmpty()) {
                EXPECT_EQ(label->text(), ini.readString("FmAbout", label->objectName()))
                    << label->objectName().toStdString();
            }
        }
        EXPECT_EQ(about->findChild<QPushButton*>("BtnOK")->text(),
                  ini.readString("FmAbout", "BtnOK"));
        const QString all = shown.join('\n');
        EXPECT_TRUE(all.contains(QStringLiteral("Wayfolio Ver " TROV_VERSION)));
        // qVersion() is the version of the Qt library loaded at run time, which can differ from
        // the one compiled against.
        EXPECT_TRUE(all.contains(QString::fromLatin1(qVersion())));
        // The places of this installation.
        for (const QString& place :
             {folder.filePath("Trov.ini"), folder.filePath(code.toLower() + ".ini"),
              folder.filePath("Data/sys.mdb"), folder.filePath("Data/TW.mdb"),
              folder.filePath("update.log"), ProtectedValue::DefaultKeyFile()})
            EXPECT_TRUE(all.contains(QDir::cleanPath(place))) << place.toStdString();
        if (code == QStringLiteral("EN")) {
            EXPECT_FALSE(HasCjk(all)) << all.toStdString();
        }

        QTableWidget* libraries = about->libraries();
        // One key holds both column titles, parted by the written line break #13#10. The size is
        // asserted before the titles are indexed.
        const QStringList titles = ini.readString("FmAbout", "GridLibraries").split("#13#10");
        ASSERT_EQ(titles.size(), 2);
        EXPECT_EQ(libraries->horizontalHeaderItem(0)->text(), titles[0]);
        EXPECT_EQ(libraries->horizontalHeaderItem(1)->text(), titles[1]);
        const QList<LinkedLibrary> linked = LinkedLibraries();
        // Rows are compared in the order of LinkedLibraries(). A wrong count has to stop the test,
        // since item() returns null for a cell that does not exist.
        ASSERT_EQ(libraries->rowCount(), linked.size());
        for (int row = 0; row < linked.size(); ++row) {
            EXPECT_EQ(libraries->item(row, 0)->text(), linked[row].name);
            EXPECT_EQ(libraries->item(row, 1)->text(), linked[row].licence);
        }
        about->close();
    }
}

// The About box lists every library the built program loads, and only those.
TEST(AboutBoxTest, LibrariesAreThoseTheProgramLinks) {
    QProcess readelf;
    // readelf -d prints the dynamic section, whose NEEDED entries name the libraries the program
    // links directly, not those that these libraries load in turn.
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("-d"), QStringLiteral(TROV_PROGRAM_DIR "/Trov")});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
    QStringList needed;
    static const QRegularExpression line(
        QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (auto it = line.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput()));
         it.hasNext();)
        needed << it.next().captured(1);
    // Without an entry the first loop below would check nothing, and the second would blame the
    // list of libraries instead.
    ASSERT_FALSE(needed.isEmpty());

    const QList<LinkedLibrary> listed = LinkedLibraries();
    // Cuts the name at .so, so libm.so.6 becomes libm and the list need not follow the version
    // numbers. A name without .so stays whole, as left() returns the entire string for a negative
    // length.
    auto soname = [](const QString& file) { return file.left(file.indexOf(".so")); };
    QSet<QString> used;
    for (const QString& file : needed) {
        bool found = false;
        for (const LinkedLibrary& library : listed)
            if (library.sharedObjects.contains(soname(file))) {
                // The search goes on after a match, so that each library claiming this file counts
                // as used in the reverse check below.
                found = true;
                used.insert(library.name);
            }
        EXPECT_TRUE(found) << "the About box does not name " << file.toStdString();
    }
    for (const LinkedLibrary& library : listed)
        EXPECT_TRUE(used.contains(library.name))
            << "the program does not link " << library.name.toStdString();
}

// "Make INI" writes the guide's and the About box's sections and the menu's keys; the
// shipped Traditional Chinese file holds exactly those keys with the designed texts.
TEST(HelpLanguageKeysTest, MakeIniWritesTheKeysTheShippedFilesHold) {
    // Only the databases are copied, no language files, so what is written comes from the windows'
    // designed texts.
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir records;
    RecordingPrompter prompter;
    MainOptions options;
    options.programFolder = folder.path();
    options.developerMode = true;
    options.recordFolder = records.path();
    TFmMain main(options, prompter);
    main.writeLanguageFiles();

    const IniFile written(folder.filePath(QStringLiteral("ct.ini")));
    const IniFile shipped(QStringLiteral(TROV_SOURCE_DIR "/demo/download/ct.ini"));
    for (const char* section : {"FmHelp", "FmAbout"}) {
        SCOPED_TRACE(section);
        const QStringList keys = written.sectionKeys(section);
        EXPECT_FALSE(keys.isEmpty());
        // Lists compare element by element, so the order of the keys has to agree as well.
        EXPECT_EQ(keys, shipped.sectionKeys(section));
        // Without a language file a window's title is its component name, as for every
        // dialog "make INI" creates; the other texts are the designed ones.
        for (const QString& key : keys) {
            if (key != QStringLiteral("Caption")) {
                EXPECT_EQ(written.readString(section, key), shipped.readString(section, key))
                    << key.toStdString();
            }
        }
    }
    for (const char* key : {"MnHelp", "AtnHelp", "AtnAbout"}) {
        EXPECT_FALSE(written.readString("FmMain", key).isEmpty()) << key;
        EXPECT_EQ(written.readString("FmMain", key), shipped.readString("FmMain", key)) << key;
    }
}
