/*
 * Builds the main window's Help menu and the two windows behind it: a guide read as HTML from the
 * program's resources, and an About box with the version, the file locations and the linked
 * libraries. The menu object keeps the guide window after its first use and shows it again, while
 * the About box is made anew on request. Texts set here are the designed ones; the interface
 * language file then replaces them, with the menu entries' object names serving as keys. The menu
 * also gives the main window a factory for both windows, so that their texts can be written to the
 * language file.
 */
#include "helpwindow.h"

#include "platform/ui/languageui.h"
#include "tfmmain.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace trov {
namespace {

// The menu entries' captions are kept in the main window's section, the one tfmmain.cpp uses for
// its own actions, and not in a section for the menu.
const QString kMainSection = QStringLiteral("FmMain");

// The object name goes to the caption label and not to the value label, because the caption is a
// text to translate and the value is a path found at run time. Returns the value label, which the
// calls below do not need.
QLabel* AddCaptionedValue(QFormLayout* form, QWidget* parent, const char* name,
                          const QString& caption, const QString& value) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    auto* shown = new QLabel(value, parent);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path wraps instead of forcing the dialog wider.
    shown->setWordWrap(true);
    form->addRow(label, shown);
    return shown;
}

} // namespace

// Qt::Window makes this a top-level window although it has a parent; the parent still deletes it.
TFmHelp::TFmHelp(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("FmHelp"));
    setWindowTitle(QStringLiteral("使用說明"));
    m_browser->setObjectName(QStringLiteral("TxtGuide"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true); // the guide's own contents links jump within it
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    // Closing only hides the window, since WA_DeleteOnClose is not set. HelpMenu::showGuide relies
    // on this to show the same window again.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);
    resize(640, 560);
}

// The code is lowercased to form the name: "CT" gives ":/help/guide-ct.html". If no such resource
// is built in, the English path is returned without a further check.
QString TFmHelp::guideResource(const QString& languageCode) {
    const QString own = QStringLiteral(":/help/guide-%1.html").arg(languageCode.toLower());
    return QFile::exists(own) ? own : QStringLiteral(":/help/guide-en.html");
}

void TFmHelp::showGuideFor(const QString& languageCode) {
    QFile guide(guideResource(languageCode));
    // When the resource cannot be opened, the browser keeps what it showed before.
    if (guide.open(QIODevice::ReadOnly))
        m_browser->setHtml(QString::fromUtf8(guide.readAll()));
}

// TROV_VERSION is fixed when the program is built and must be a string literal, while qVersion()
// names the Qt library loaded at run time. Passing the three values to one arg() call keeps a
// percent sign in one of them from being taken as a place marker.
QString TFmAbout::versionLine() {
    return QStringLiteral("%1 Ver %2 · Qt %3")
        .arg(QString::fromLatin1(TFmMain::kApplicationTitle), QStringLiteral(TROV_VERSION),
             QString::fromLatin1(qVersion()));
}

TFmAbout::TFmAbout(const ProgramLocations& where, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmAbout"));
    setWindowTitle(QStringLiteral("關於 Wayfolio"));

    auto* product = new QLabel(versionLine(), this);
    // The label's own font is copied and scaled, so the heading follows the desktop's font size:
    // 10 points become 13.
    QFont bigger = product->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    bigger.setBold(true);
    product->setFont(bigger);
    product->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* places = new QFormLayout;
    AddCaptionedValue(places, this, "LbProgramFolder", QStringLiteral("程式資料夾:"),
                      where.programFolder);
    AddCaptionedValue(places, this, "LbSettingsFile", QStringLiteral("設定檔:"),
                      where.settingsFile);
    AddCaptionedValue(places, this, "LbLanguageFile", QStringLiteral("介面語言檔:"),
                      where.languageFile);
    AddCaptionedValue(places, this, "LbSystemData", QStringLiteral("系統資料庫:"),
                      where.systemDatabase);
    AddCaptionedValue(places, this, "LbLanguageData", QStringLiteral("語言資料庫（翻譯與樣板）:"),
                      where.languageDatabase);
    AddCaptionedValue(places, this, "LbUpdateLog", QStringLiteral("更新程式紀錄:"),
                      where.updateLog);
    AddCaptionedValue(places, this, "LbMailFolder", QStringLiteral("郵件附件:"), where.mailFolder);
    AddCaptionedValue(places, this, "LbUserKey", QStringLiteral("使用者金鑰:"), where.userKey);
    auto* logNote = new QLabel(
        QStringLiteral(
            "主機往來的紀錄顯示在「紀錄檔」視窗（Ctrl+L），只保留到程式結束，不寫入檔案。"),
        this);
    logNote->setObjectName(QStringLiteral("LbLogNote"));
    logNote->setWordWrap(true);

    auto* librariesLabel = new QLabel(QStringLiteral("本程式連結的程式庫及其授權:"), this);
    librariesLabel->setObjectName(QStringLiteral("LbLibraries"));
    const QList<LinkedLibrary> libraries = LinkedLibraries();
    m_libraries = new QTableWidget(this); // after its label: "make INI" writes them in this order
    m_libraries->setObjectName(QStringLiteral("GridLibraries"));
    m_libraries->setColumnCount(2);
    m_libraries->setHorizontalHeaderLabels({QStringLiteral("程式庫"), QStringLiteral("授權")});
    // The rows must exist before the loop, because setItem does not add rows to the table.
    m_libraries->setRowCount(int(libraries.size()));
    for (int row = 0; row < libraries.size(); ++row) {
        m_libraries->setItem(row, 0, new QTableWidgetItem(libraries[row].name));
        m_libraries->setItem(row, 1, new QTableWidgetItem(libraries[row].licence));
    }
    m_libraries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_libraries->verticalHeader()->hide();
    // The library names get the width they need and the licence column takes the rest.
    m_libraries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_libraries->horizontalHeader()->setStretchLastSection(true);
    auto* licenceTexts = new QLabel(
        QStringLiteral("各程式庫的授權全文在 /usr/share/doc/<套件名稱>/copyright。"), this);
    licenceTexts->setObjectName(QStringLiteral("LbLicenceTexts"));
    licenceTexts->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addLayout(places);
    layout->addWidget(logNote);
    layout->addSpacing(6);
    layout->addWidget(librariesLabel);
    layout->addWidget(m_libraries, 1);
    layout->addWidget(licenceTexts);
    layout->addLayout(buttons);
    resize(680, 620);
}

// The main window is the parent, so this object is deleted with it and the m_main reference stays
// valid for as long as the menu exists. The constructor needs the menu bar, and its menu lands
// after those already there.
HelpMenu::HelpMenu(TFmMain& main) : QObject(&main), m_main(main) {
    m_menu = main.menuBar()->addMenu(QStringLiteral("說明"));
    m_menu->setObjectName(QStringLiteral("MnHelp"));
    m_guideAction = m_menu->addAction(QStringLiteral("使用說明"));
    m_guideAction->setObjectName(QStringLiteral("AtnHelp"));
    m_guideAction->setShortcut(QKeySequence::HelpContents);
    connect(m_guideAction, &QAction::triggered, this, &HelpMenu::showGuide);
    m_aboutAction = m_menu->addAction(QStringLiteral("關於 Wayfolio"));
    m_aboutAction->setObjectName(QStringLiteral("AtnAbout"));
    // On macOS this role moves the entry into the application menu; elsewhere it stays here.
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &HelpMenu::showAbout);

    // "make INI" writes the two windows' sections with the designed texts.
    main.addLanguageDialog([this]() -> std::unique_ptr<QWidget> {
        // Made without a parent, since the caller owns it through the unique_ptr. The guide's HTML
        // is not loaded: it comes from the resources and is no part of the language file.
        auto guide = std::make_unique<TFmHelp>();
        ApplyLanguage(guide.get(), m_main.languageFile());
        return guide;
    });
    main.addLanguageDialog([this]() -> std::unique_ptr<QWidget> {
        auto about = std::make_unique<TFmAbout>(locations());
        ApplyLanguage(about.get(), m_main.languageFile());
        return about;
    });
}

// The present text is the default for readString, so an entry that the file lacks keeps the
// caption it shows now. A guide window that exists is translated and gets its HTML reloaded;
// before the first showGuide the pointer is null and this is skipped.
void HelpMenu::applyLanguage(const IniFile& languageFile) {
    for (QAction* action : {m_guideAction, m_aboutAction})
        action->setText(
            languageFile.readString(kMainSection, action->objectName(), action->text()));
    if (m_guide) {
        ApplyLanguage(m_guide, languageFile);
        m_guide->showGuideFor(m_main.languageCode());
    }
}

QList<QPair<QString, QString>> HelpMenu::languageKeys() const {
    return {{m_guideAction->objectName(), m_guideAction->text()},
            {m_aboutAction->objectName(), m_aboutAction->text()}};
}

// Worked out at the time of the call, so a changed interface or translation language gives the
// paths now in use.
ProgramLocations HelpMenu::locations() const {
    return LocateProgramFiles(m_main.workspace().programFolder(), m_main.languageCode(),
                              m_main.workspace().da().translationCode());
}

void HelpMenu::showGuide() {
    // The window is made at the first request; later ones just bring it to the front, with the
    // guide as the reader left it.
    if (!m_guide) {
        m_guide = new TFmHelp(&m_main);
        MarkAsLanguageWindow(m_guide);
        ApplyLanguage(m_guide, m_main.languageFile());
        m_guide->showGuideFor(m_main.languageCode());
    }
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void HelpMenu::showAbout() {
    // Made afresh each time: the language and the translation data may have changed.
    if (m_about)
        m_about->close();
    // The pointer moves on to the new box at once, while the closed one is deleted through its own
    // WA_DeleteOnClose. When this box is closed and deleted, the QPointer becomes null by itself.
    m_about = new TFmAbout(locations(), &m_main);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    MarkAsLanguageWindow(m_about);
    ApplyLanguage(m_about, m_main.languageFile());
    // open() returns at once, unlike exec(), so the box has to live on the heap.
    m_about->open();
}

} // namespace trov
