#include "tfmhtmledit.h"

#include "changespanel.h"

#include "base/atomicfile.h"
#include "base/companylogo.h"
#include "base/errors.h"
#include "base/prompter.h"
#include "bookingimport/ui/tfmpno.h"
#include "compose/ui/tfmetisetup.h"
#include "editor/deliveryrecorder.h"
#include "editor/itinerarysession.h"
#include "editor/maildelivery.h"
#include "editor/passengertreemodel.h"
#include "editor/printscripts.h"
#include "editor/smsdelivery.h"
#include "editor/ui/editormail.h"
#include "editoricons.h"
#include "itinerarycheck/ui/tripcheckpanel.h"
#include "pdfconverterfactory.h"
#include "platform/settings.h"
#include "platform/ui/editingmenu.h"
#include "platform/ui/editorpage.h"
#include "platform/ui/languageui.h"
#include "platform/ui/sharedwebprofile.h"
#include "printeditinerary.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>
#include <memory>
#include <optional>

namespace trov {
namespace {

// Marks the template entries of the menus, which are refilled.
const char* const kTemplateEntry = "trovTemplateEntry";
// The resolution of the print preview's page pictures.
constexpr int kPreviewDotsPerInch = 120;

// Runs work that opens a dialog or waits for the engine in an event loop of its own, once
// the engine's callback that asks for it has returned. Run from a zero-delay call (a
// posted event, queued inside the engine's callback), such loops could starve the
// engine's own queued work: its answers stopped coming, and a print hung until its
// limit. A real timer starts the work outside the posted events.
void RunAfterEngineCallback(QObject* context, std::function<void()> work) {
    QTimer::singleShot(1, Qt::PreciseTimer, context, std::move(work));
}

const QStringList kFontSizes = {QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("12"),
                                QStringLiteral("14"), QStringLiteral("18"), QStringLiteral("24"),
                                QStringLiteral("36")};

// How long the engine gets to move the caret after a click or a key (milliseconds).
constexpr int kCaretSettleMs = 50;
// The body's font of every composed itinerary.
const QString kDocumentFonts = QStringLiteral("細明體,Courier New");

// The families a font-family value or a face attribute names, in order, without the
// generic ones.
QStringList FamiliesOf(const QString& value) {
    static const QStringList generic = {QStringLiteral("serif"),     QStringLiteral("sans-serif"),
                                        QStringLiteral("monospace"), QStringLiteral("cursive"),
                                        QStringLiteral("fantasy"),   QStringLiteral("system-ui"),
                                        QStringLiteral("inherit"),   QStringLiteral("initial")};
    QStringList families;
    for (QString family : value.split(QLatin1Char(','))) {
        family = family.trimmed();
        while (family.startsWith(QLatin1Char('"')) || family.startsWith(QLatin1Char('\'')))
            family.remove(0, 1);
        while (family.endsWith(QLatin1Char('"')) || family.endsWith(QLatin1Char('\'')))
            family.chop(1);
        family = family.trimmed();
        if (!family.isEmpty() && !generic.contains(family, Qt::CaseInsensitive))
            families.append(family);
    }
    return families;
}

// The font families an HTML text uses: style font-family values and font faces.
QStringList FamiliesUsedIn(const QString& html) {
    static const QRegularExpression style(QStringLiteral("font-family\\s*:\\s*([^;}<>\"]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression face(
        QStringLiteral("\\bface\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList families;
    for (auto it = style.globalMatch(html); it.hasNext();)
        families << FamiliesOf(it.next().captured(1));
    for (auto it = face.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        families << FamiliesOf(m.captured(1) + m.captured(2) + m.captured(3));
    }
    return families;
}

// The entry of the size list nearest to a size in CSS pixels (the list's entries are the
// points of the document's seven sizes).
int NearestSizeEntry(const QStringList& sizes, double pixels) {
    const double points = pixels * 0.75;
    int best = 0;
    for (int i = 1; i < sizes.size(); ++i)
        if (std::abs(sizes[i].toDouble() - points) < std::abs(sizes[best].toDouble() - points))
            best = i;
    return best;
}

// Script arguments travel as one JSON array, so no text of the itinerary can become code.
QString ScriptArguments(const QJsonArray& arguments) {
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

bool IsYes(const QString& value) {
    return value == QStringLiteral("1") || value == QStringLiteral("-1") ||
           value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// A message of the interface language; fallback where the language file lacks it.
QString MessageOr(const ItinerarySession& session, const char* key, const char* fallback) {
    const QString text = session.language().message(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString EscapeMnemonic(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

TFmHtmlEdit::TFmHtmlEdit(ItinerarySession& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace),
      m_language([&workspace] { return workspace.language().open(); }) {
    setObjectName(QStringLiteral("FmHtmlEdit"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("行程表編輯"));

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_interceptor = new LocalOnlyInterceptor(this);
    m_page = new EditorPage(SharedWebProfile(), this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    m_view->setPage(m_page);
    (new EditingMenu(this))->attach(m_view);

    m_etiSetup = new TFmEtiSetup(workspace.settings(), workspace.state(), this);
    m_bookingCheck = std::make_unique<BookingCheck>(workspace);
    m_mail = new EditorMail(workspace, this,
                            {[this]() -> PdfConverter& { return pdfConverter(); },
                             [this] { return writeMailCalendar(); }});
    connect(m_mail, &EditorMail::statusMessage, this, &TFmHtmlEdit::statusMessage);
    m_smsFactory = std::make_unique<ExternalProgramFactory>(workspace.programFolder());
    m_dialogs.print = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    m_dialogs.preview = [this](QPrinter& printer, const std::function<bool(QPrinter*)>& render) {
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                [&render](QPrinter* target) { render(target); });
        dialog.exec();
    };
    m_dialogs.save = [this](SaveDialogState& state) { return askSaveFile(state); };

    buildToolBar();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(buildLeftPanel());
    // What changed since the last delivery stands above the document.
    auto* document = new QWidget(splitter);
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_changesPanel = new ChangesPanel(document);
    documentLayout->addWidget(m_changesPanel);
    documentLayout->addWidget(m_view, 1);
    splitter->addWidget(document);
    m_checkPanel = new TripCheckPanel(splitter);
    m_checkPanel->setMessageSource(
        [this](const QString& key) { return m_workspace.language().message(key); });
    m_checkPanel->setVisible(false);
    splitter->addWidget(m_checkPanel);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 1000, 260});
    connect(m_checkPanel, &TripCheckPanel::findingActivated, this, &TFmHtmlEdit::selectFinding);
    connect(m_checkPanel, &TripCheckPanel::openCountChanged, this, &TFmHtmlEdit::showFindingCount);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);

    m_pageNum->setValue(workspace.settings().commandPageCount());
    loadDefaultPage();
    fillTemplateMenu();
}

TFmHtmlEdit::~TFmHtmlEdit() {
    // The page goes before the interceptor it asks.
    delete m_view;
    delete m_page;
}

QWebEnginePage* TFmHtmlEdit::page() const {
    return m_page;
}

bool TFmHtmlEdit::eventFilter(QObject* watched, QEvent* event) {
    // A click or a key in the document may move the caret: the font boxes follow it once
    // the engine has taken the input.
    if (watched == m_view->focusProxy() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)) {
        QTimer::singleShot(kCaretSettleMs, this, &TFmHtmlEdit::followCaret);
        return false;
    }
    if (watched == m_cmd->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runCommandBox();
            return true; // the combo box would report the same key a second time
        }
    }
    return QWidget::eventFilter(watched, event);
}

QToolButton* TFmHtmlEdit::addCommandButton(const QString& name, const QString& caption,
                                           EditorIcon icon, const QString& command) {
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(MakeEditorIcon(icon));
    button->setAutoRaise(true);
    m_toolBar->addWidget(button);
    if (!command.isEmpty())
        connect(button, &QToolButton::clicked, this,
                [this, command] { execEditorCommand(command); });
    return button;
}

void TFmHtmlEdit::buildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(20, 20));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_separator = m_popup->addSeparator();
    m_menuOther = new QMenu(QStringLiteral("其他範本"), m_popup);
    m_menuOther->setObjectName(QStringLiteral("MenuOther"));
    m_popup->addMenu(m_menuOther);
    m_templateButton = new QToolButton(m_toolBar);
    m_templateButton->setObjectName(QStringLiteral("ToolButton25"));
    m_templateButton->setText(QStringLiteral("選擇範本"));
    m_templateButton->setToolTip(m_templateButton->text());
    m_templateButton->setIcon(MakeEditorIcon(EditorIcon::Template));
    m_templateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_templateButton->setPopupMode(QToolButton::InstantPopup);
    m_templateButton->setMenu(m_popup);
    m_templateButton->setAutoRaise(true);
    m_toolBar->addWidget(m_templateButton);
    m_toolBar->addSeparator();

    m_fontName = new QComboBox(m_toolBar);
    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    fillFontList();
    m_fontName->setMinimumContentsLength(14);
    m_fontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontName->setToolTip(QStringLiteral("字型"));
    m_toolBar->addWidget(m_fontName);
    m_fontSize = new QComboBox(m_toolBar);
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    m_fontSize->addItems(kFontSizes);
    m_fontSize->setCurrentIndex(kFontSizes.indexOf(QStringLiteral("12")));
    m_fontSize->setToolTip(QStringLiteral("字型大小"));
    m_toolBar->addWidget(m_fontSize);
    // Only a choice of the agent sends a command, not the settings made here.
    connect(m_fontName, &QComboBox::activated, this, &TFmHtmlEdit::setFontFamily);
    connect(m_fontSize, &QComboBox::activated, this, &TFmHtmlEdit::setFontSize);
    m_toolBar->addSeparator();

    addCommandButton(QStringLiteral("BtnBold"), QStringLiteral("粗體"), EditorIcon::Bold,
                     QStringLiteral("Bold"))
        ->setShortcut(QKeySequence::Bold);
    addCommandButton(QStringLiteral("BtnItalic"), QStringLiteral("斜體"), EditorIcon::Italic,
                     QStringLiteral("Italic"))
        ->setShortcut(QKeySequence::Italic);
    addCommandButton(QStringLiteral("BtnUnderline"), QStringLiteral("底線"), EditorIcon::Underline,
                     QStringLiteral("Underline"))
        ->setShortcut(QKeySequence::Underline);
    m_toolBar->addSeparator();
    addCommandButton(QStringLiteral("BtnJustifyLeft"), QStringLiteral("靠左對齊"),
                     EditorIcon::JustifyLeft, QStringLiteral("JustifyLeft"));
    addCommandButton(QStringLiteral("BtnJustifyCenter"), QStringLiteral("置中對齊"),
                     EditorIcon::JustifyCenter, QStringLiteral("JustifyCenter"));
    addCommandButton(QStringLiteral("BtnJustifyRight"), QStringLiteral("靠右對齊"),
                     EditorIcon::JustifyRight, QStringLiteral("JustifyRight"));
    m_toolBar->addSeparator();
    connect(addCommandButton(QStringLiteral("ToolButton20"), QStringLiteral("文字顏色"),
                             EditorIcon::ForeColor, {}),
            &QToolButton::clicked, this, &TFmHtmlEdit::chooseTextColour);
    connect(addCommandButton(QStringLiteral("ToolButton21"), QStringLiteral("背景顏色"),
                             EditorIcon::BackColor, {}),
            &QToolButton::clicked, this, &TFmHtmlEdit::chooseBackgroundColour);
    addCommandButton(QStringLiteral("BtnInsertHorizontalRule"), QStringLiteral("插入水平線"),
                     EditorIcon::HorizontalRule, QStringLiteral("InsertHorizontalRule"));
    connect(addCommandButton(QStringLiteral("BtnBR"), QStringLiteral("換行"), EditorIcon::LineBreak,
                             {}),
            &QToolButton::clicked, this, &TFmHtmlEdit::insertLineBreak);
    m_toolBar->addSeparator();
    QToolButton* fields = addCommandButton(QStringLiteral("BtnChk"), QStringLiteral("列印欄位"),
                                           EditorIcon::PrintFields, {});
    fields->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(fields, &QToolButton::clicked, this, &TFmHtmlEdit::editPrintFields);
    buildDeliveryButtons();
}

QToolButton* TFmHtmlEdit::addDeliveryButton(const QString& name, const QString& caption,
                                            const QString& iconName, const QKeySequence& shortcut) {
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(QIcon::fromTheme(iconName));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    if (!shortcut.isEmpty())
        button->setShortcut(shortcut);
    m_toolBar->addWidget(button);
    m_deliveryButtons.append(button);
    return button;
}

void TFmHtmlEdit::buildDeliveryButtons() {
    m_toolBar->addSeparator();
    connect(addDeliveryButton(QStringLiteral("BtnPrint"), QStringLiteral("列印"),
                              QStringLiteral("document-print"), QKeySequence::Print),
            &QToolButton::clicked, this, [this] { printItinerary(false); });
    connect(addDeliveryButton(QStringLiteral("BtnPreview"), QStringLiteral("預覽列印"),
                              QStringLiteral("document-print-preview"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)),
            &QToolButton::clicked, this, [this] { printItinerary(true); });
    connect(addDeliveryButton(QStringLiteral("BtnSave"), QStringLiteral("存檔"),
                              QStringLiteral("document-save"), QKeySequence::Save),
            &QToolButton::clicked, this, &TFmHtmlEdit::saveItinerary);

    m_mailMenu = new QMenu(this);
    m_mailMenu->setObjectName(QStringLiteral("PopupMenu2"));
    for (const MailVariant variant : AllMailVariants()) {
        const MailVariantDetails& details = DetailsOf(variant);
        QAction* entry = m_mailMenu->addAction(EscapeMnemonic(details.caption));
        entry->setObjectName(details.entryName);
        connect(entry, &QAction::triggered, this,
                [this, name = details.entryName] { mailItinerary(name); });
    }
    QToolButton* mail = addDeliveryButton(QStringLiteral("BtnMail"), QStringLiteral("郵件"),
                                          QStringLiteral("mail-send"), {});
    mail->setMenu(m_mailMenu);
    mail->setPopupMode(QToolButton::InstantPopup);
    connect(addDeliveryButton(QStringLiteral("BtnSms"), QStringLiteral("簡訊"),
                              QStringLiteral("phone"), {}),
            &QToolButton::clicked, this, &TFmHtmlEdit::sendSms);

    // The calendar file goes with any mail variant when the agent ticks it.
    m_mailMenu->addSeparator();
    m_mailCalendar = m_mailMenu->addAction(QStringLiteral("附加行事曆 (*.ics)"));
    m_mailCalendar->setObjectName(QStringLiteral("AtnMailCalendar"));
    m_mailCalendar->setCheckable(true);

    // The number of open trip-check findings; shows or hides their panel.
    m_checkCount = new QToolButton(m_toolBar);
    // Unnamed: its text is the count, which no language file may replace.
    m_checkCount->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    m_checkCount->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_checkCount->setAutoRaise(true);
    m_checkCountAction = m_toolBar->addWidget(m_checkCount);
    m_checkCountAction->setVisible(false);
    connect(m_checkCount, &QToolButton::clicked, this,
            [this] { m_checkPanel->setVisible(!m_checkPanel->isVisible()); });
}

QWidget* TFmHtmlEdit::buildLeftPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnLeft"));
    panel->setMinimumWidth(180);

    auto* ticketLabel = new QLabel(QStringLiteral("旅客／機票資料"), panel);
    ticketLabel->setObjectName(QStringLiteral("lbTicket"));
    ticketLabel->setWordWrap(true); // longer translations take a second line
    auto* pno = new QPushButton(QStringLiteral("電腦代號"), panel);
    pno->setObjectName(QStringLiteral("BtnPno"));
    connect(pno, &QPushButton::clicked, this, &TFmHtmlEdit::importByRecordLocator);

    m_passengers = new PassengerTreeModel(m_workspace.tree(), this);
    m_tree = new QTreeView(panel);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_passengers);
    m_tree->setItemsExpandable(false); // the tree stays fully expanded
    m_tree->setExpandsOnDoubleClick(false);
    connect(m_tree, &QTreeView::collapsed, m_tree, &QTreeView::expand);

    m_selectAll = new QCheckBox(QStringLiteral("全選"), panel);
    m_selectAll->setObjectName(QStringLiteral("cbSelectAll"));
    connect(m_selectAll, &QCheckBox::toggled, this, &TFmHtmlEdit::selectAllPassengers);

    auto* modeLabel = new QLabel(QStringLiteral("行程表-列印方式:"), panel);
    modeLabel->setObjectName(QStringLiteral("lbPrintMode"));
    m_merge = new QRadioButton(QStringLiteral("合併"), panel);
    m_merge->setObjectName(QStringLiteral("rbMerge"));
    m_merge->setChecked(true);
    m_split = new QRadioButton(QStringLiteral("分開"), panel);
    m_split->setObjectName(QStringLiteral("rbSplit"));

    auto* exportButton = new QPushButton(QStringLiteral("轉出行程表"), panel);
    exportButton->setObjectName(QStringLiteral("BtnExport"));
    connect(exportButton, &QPushButton::clicked, this, &TFmHtmlEdit::recompose);

    auto* cmdLabel = new QLabel(QStringLiteral("指令:"), panel);
    cmdLabel->setObjectName(QStringLiteral("lbCmd"));
    m_cmd = new QComboBox(panel);
    m_cmd->setObjectName(QStringLiteral("cbCMD"));
    m_cmd->setEditable(true);
    m_cmd->setInsertPolicy(QComboBox::NoInsert);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    m_cmd->setFont(courier);
    QLineEdit* cmdEdit = m_cmd->lineEdit();
    connect(cmdEdit, &QLineEdit::textEdited, this, [cmdEdit](const QString& text) {
        const int cursor = cmdEdit->cursorPosition();
        cmdEdit->setText(text.toUpper());
        cmdEdit->setCursorPosition(cursor);
    });
    cmdEdit->installEventFilter(this);
    auto* cmdButton = new QPushButton(QStringLiteral("執行"), panel);
    cmdButton->setObjectName(QStringLiteral("BtnCmd"));
    connect(cmdButton, &QPushButton::clicked, this, &TFmHtmlEdit::runCommandBox);

    auto* pageLabel = new QLabel(QStringLiteral("下一頁次數:"), panel);
    pageLabel->setObjectName(QStringLiteral("lbPageNum"));
    m_pageNum = new QSpinBox(panel);
    m_pageNum->setObjectName(QStringLiteral("EdPageNum"));
    m_pageNum->setRange(0, 9);

    m_mmCmd = new QPlainTextEdit(panel);
    m_mmCmd->setObjectName(QStringLiteral("MmCmd"));
    m_mmCmd->setVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(ticketLabel, 1);
    top->addWidget(pno);
    auto* mode = new QHBoxLayout;
    mode->addWidget(m_merge);
    mode->addWidget(m_split);
    mode->addStretch();
    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(m_cmd, 1);
    cmdRow->addWidget(cmdButton);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(m_pageNum);
    pageRow->addStretch();

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_selectAll);
    layout->addWidget(modeLabel);
    layout->addLayout(mode);
    layout->addWidget(exportButton);
    layout->addSpacing(8);
    layout->addWidget(cmdLabel);
    layout->addLayout(cmdRow);
    layout->addLayout(pageRow);
    layout->addWidget(m_mmCmd);
    return panel;
}

void TFmHtmlEdit::loadDefaultPage() {
    QFile resource(QStringLiteral(":/editor/default.htm"));
    QString html;
    if (resource.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(resource.readAll());
    allowLocalFiles();
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (m_pageLoaded)
            return;
        m_pageLoaded = true;
        if (QWidget* input = m_view->focusProxy())
            input->installEventFilter(this);
        Q_EMIT pageLoaded();
        if (m_hasPendingDocument) {
            m_hasPendingDocument = false;
            showDocument(m_pendingDocument);
        }
    });
    // Relative addresses in templates (the logo) are looked up in the program folder.
    m_page->setHtml(html, QUrl::fromLocalFile(m_workspace.programFolder()));
}

void TFmHtmlEdit::allowLocalFiles() {
    m_interceptor->setAllowedFolders({m_workspace.programFolder()});
    Dataset& company = m_workspace.da().tbComp;
    const CompanyLogo logo = FindCompanyLogo(
        company.isOpen() ? company.fieldText(QStringLiteral("cmp_logo")) : QString(),
        m_workspace.programFolder());
    m_interceptor->setAllowedFiles(logo.file.isEmpty() ? QStringList() : QStringList{logo.file});
    // The agent hears of an unusable logo when an itinerary is shown, once, not at every
    // composition.
    static QString warnedOf;
    const QString problem = logo.warning();
    if (!m_pageLoaded || problem.isEmpty() || problem == warnedOf)
        return;
    warnedOf = problem;
    const char* key = logo.problem == CompanyLogo::Problem::TooLarge     ? "LogoTooLarge"
                      : logo.problem == CompanyLogo::Problem::Unreadable ? "LogoUnreadable"
                                                                         : "LogoNotRegular";
    QString text = m_workspace.language()
                       .message(QLatin1String(key))
                       .arg(QDir::toNativeSeparators(logo.unusable));
    if (logo.problem == CompanyLogo::Problem::TooLarge)
        text = text.arg(CompanyLogo::kSizeLimit / (1024 * 1024));
    m_workspace.prompter().warning(text);
}

void TFmHtmlEdit::runScript(const QString& script,
                            const std::function<void(const QVariant&)>& done) {
    m_page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, done ? done : [](const QVariant&) {});
}

void TFmHtmlEdit::execEditorCommand(const QString& name, const QString& value) {
    const QJsonArray arguments{name, false,
                               value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value)};
    // The document answers false when it refuses the command (no caret in the
    // itinerary's text, or a command it does not know); the document stays as it was.
    QPointer<TFmHtmlEdit> self(this);
    runScript(QStringLiteral("document.execCommand.apply(document, ") + ScriptArguments(arguments) +
                  QStringLiteral(") === true"),
              [self, name](const QVariant& accepted) {
                  if (!self)
                      return;
                  if (!accepted.toBool()) {
                      // Shown outside the engine's callback, as the application shows errors.
                      RunAfterEngineCallback(self.data(), [self, name] {
                          if (self)
                              self->m_workspace.prompter().error(
                                  self->m_workspace.errorPrefix() + QStringLiteral(": ") +
                                  MessageOr(self->m_workspace, "EditCommandRefused",
                                            "The itinerary refused the formatting command "
                                            "\"%1\".")
                                      .arg(name));
                      });
                      return;
                  }
                  self->followCaret();
              });
    m_view->setFocus();
}

void TFmHtmlEdit::setFontFamily(int index) {
    execEditorCommand(QStringLiteral("FontName"), m_fontName->itemText(index));
}

void TFmHtmlEdit::setFontSize(int index) {
    // The document's seven font sizes follow the list: "8" is 1, "36" is 7.
    execEditorCommand(QStringLiteral("FontSize"), QString::number(index + 1));
}

QString TFmHtmlEdit::chooseColour() {
    const QColor colour = QColorDialog::getColor(Qt::black, window());
    return colour.isValid() ? colour.name(QColor::HexRgb).toUpper() : QString();
}

void TFmHtmlEdit::chooseTextColour() {
    const QString colour = chooseColour();
    if (!colour.isEmpty())
        execEditorCommand(QStringLiteral("ForeColor"), colour);
}

void TFmHtmlEdit::chooseBackgroundColour() {
    const QString colour = chooseColour();
    if (!colour.isEmpty())
        execEditorCommand(QStringLiteral("BackColor"), colour);
}

void TFmHtmlEdit::insertLineBreak() {
    execEditorCommand(QStringLiteral("insertHTML"), QStringLiteral("<br>"));
}

void TFmHtmlEdit::fillTemplateMenu() {
    for (QMenu* menu : {m_popup, m_menuOther}) {
        for (QAction* action : menu->actions()) {
            if (action->property(kTemplateEntry).toBool()) {
                menu->removeAction(action);
                delete action;
            }
        }
    }
    Dataset& templates = m_workspace.da().tbTemplate;
    if (!templates.isOpen())
        return;
    for (int row = 0; row < templates.rowCount(); ++row) {
        const QString kind = templates.textAt(row, QStringLiteral("kind"));
        if (kind != QStringLiteral("1") && kind != QStringLiteral("2"))
            continue; // short messages and anything else are not itineraries
        const QString sno = templates.textAt(row, QStringLiteral("sno"));
        const QString caption =
            sno + QLatin1Char('-') + templates.textAt(row, QStringLiteral("name"));
        const bool other = IsYes(templates.textAt(row, QStringLiteral("nolist")));
        auto* action = new QAction(EscapeMnemonic(caption), other ? m_menuOther : m_popup);
        action->setProperty(kTemplateEntry, true);
        action->setData(sno);
        connect(action, &QAction::triggered, this,
                [this, action] { chooseTemplate(action->data().toString()); });
        if (other)
            m_menuOther->addAction(action);
        else
            m_popup->insertAction(m_separator, action);
    }
    fillFontList();
}

void TFmHtmlEdit::fillFontList() {
    QStringList used = FamiliesOf(kDocumentFonts);
    Dataset& templates = m_workspace.da().tbTemplate;
    if (templates.isOpen()) {
        for (int row = 0; row < templates.rowCount(); ++row)
            for (const char* band : {"header", "detail", "ticket_header", "ticket", "ticket_footer",
                                     "hotel", "car", "footer"})
                used << FamiliesUsedIn(templates.textAt(row, QString::fromLatin1(band)));
    }
    QStringList first;
    for (const QString& family : std::as_const(used))
        if (!first.contains(family, Qt::CaseInsensitive))
            first.append(family);
    const QSignalBlocker blocker(m_fontName);
    m_fontName->clear();
    m_fontName->addItems(first);
    m_fontName->insertSeparator(m_fontName->count());
    for (const QString& family : QFontDatabase::families())
        if (!first.contains(family, Qt::CaseInsensitive))
            m_fontName->addItem(family);
    m_fontName->setCurrentIndex(0);
}

void TFmHtmlEdit::followCaret() {
    if (!m_pageLoaded)
        return;
    static const QString script =
        QStringLiteral("(function () {"
                       "  var s = document.getSelection();"
                       "  var n = s && s.rangeCount ? s.focusNode : null;"
                       "  if (n && n.nodeType !== 1) n = n.parentElement;"
                       "  if (!n) return null;"
                       "  var style = getComputedStyle(n);"
                       "  return [style.fontFamily, parseFloat(style.fontSize)];"
                       "})()");
    QPointer<TFmHtmlEdit> self(this);
    runScript(script, [self](const QVariant& font) {
        if (!self)
            return;
        const QVariantList parts = font.toList();
        if (parts.size() == 2)
            self->showCaretFont(parts[0].toString(), parts[1].toDouble());
        Q_EMIT self->fontsFollowed();
    });
}

void TFmHtmlEdit::showCaretFont(const QString& familyValue, double pixels) {
    const QStringList families = FamiliesOf(familyValue);
    if (!families.isEmpty()) {
        const QSignalBlocker blocker(m_fontName);
        int index = m_fontName->findText(families.first(), Qt::MatchFixedString);
        if (index < 0) {
            // A family only this document uses joins those of the templates.
            m_fontName->insertItem(0, families.first());
            index = 0;
        }
        m_fontName->setCurrentIndex(index);
    }
    if (pixels > 0) {
        const QSignalBlocker blocker(m_fontSize);
        m_fontSize->setCurrentIndex(NearestSizeEntry(kFontSizes, pixels));
    }
}

void TFmHtmlEdit::chooseTemplate(const QString& sno) {
    if (!confirmDiscardEdits())
        return;
    selectTemplate(sno);
    composeItinerary();
}

void TFmHtmlEdit::selectTemplate(const QString& sno) {
    const QString name = m_workspace.selectTemplate(sno);
    // The number of the template really loaded (an unknown one keeps the one in use).
    m_captionTemplate = {m_workspace.state().currentTemplate, name};
    showTemplateInCaption();
}

void TFmHtmlEdit::languageApplied() {
    showTemplateInCaption();
    const LanguageFile& language = m_workspace.language();
    const QString fontName = language.message(QStringLiteral("FontNameHint"));
    const QString fontSize = language.message(QStringLiteral("FontSizeHint"));
    if (!fontName.isEmpty())
        m_fontName->setToolTip(fontName);
    if (!fontSize.isEmpty())
        m_fontSize->setToolTip(fontSize);
}

void TFmHtmlEdit::showTemplateInCaption() {
    if (!m_captionTemplate.first.isEmpty())
        setWindowTitle(DocumentAssembly::CaptionWithTemplate(windowTitle(), m_captionTemplate.first,
                                                             m_captionTemplate.second));
}

void TFmHtmlEdit::composeItinerary() {
    const bool debug = m_debugMode && m_debugMode();
    showDocument(m_workspace.compose(m_split->isChecked(), debug));
}

void TFmHtmlEdit::showDocument(const ComposedDocument& document) {
    if (!m_pageLoaded) {
        m_pendingDocument = document;
        m_hasPendingDocument = true;
        return;
    }
    allowLocalFiles(); // the logo may have changed since the last composition
    static const QString script = QStringLiteral(
        "(function (html, family, size) {"
        "  var body = document.body;"
        "  body.style.fontFamily = family;"
        "  if (size) {"
        "    body.style.fontSize = size + 'pt';"
        "    var sheet = document.styleSheets[0];"
        "    if (sheet && sheet.cssRules.length) sheet.cssRules[0].style.fontSize = size + 'pt';"
        "  }"
        "  body.innerHTML = html;"
        "  if (!window.trovWatchesEdits) {"
        "    document.addEventListener('input', function () { window.trovEdited = true; }, true);"
        "    window.trovWatchesEdits = true;"
        "  }"
        "  window.trovEdited = false;"
        "  return true;"
        "})");
    const QJsonArray arguments{document.bodyHtml, document.fontFamily, document.fontSize};
    runScript(script + QStringLiteral(".apply(null, ") + ScriptArguments(arguments) +
                  QStringLiteral(")"),
              [this](const QVariant&) {
                  m_hasComposedDocument = true;
                  Q_EMIT documentComposed();
                  // While the agent reads the itinerary, the PDF engine gets ready, so a
                  // save or mail as PDF does not wait for its start.
                  QTimer::singleShot(500, this, [this] { pdfConverter().prepare(); });
              });
}

bool TFmHtmlEdit::isDocumentEdited() {
    if (!m_hasComposedDocument)
        return false;
    // The answer may come after this returns (a page that hangs): it goes to shared state.
    auto answer = std::make_shared<std::optional<bool>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    runScript(QStringLiteral("window.trovEdited === true"),
              [answer, waiting](const QVariant& value) {
                  *answer = value.toBool();
                  if (waiting)
                      waiting->quit();
              });
    if (!answer->has_value()) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A document that does not answer is taken as edited, so the agent is asked.
    return answer->value_or(true);
}

bool TFmHtmlEdit::confirmDiscardEdits() {
    if (!isDocumentEdited())
        return true;
    QString question = m_workspace.language().message(QStringLiteral("DiscardEdits"));
    if (question.isEmpty())
        question = QStringLiteral("The itinerary has been edited. Discard the changes?\r\n"
                                  "(No keeps the edited itinerary.)");
    return m_workspace.prompter().askYesNo(question);
}

bool TFmHtmlEdit::importBooking(const QString& recordLocator) {
    {
        const QSignalBlocker boxBlocker(m_selectAll);
        m_selectAll->setChecked(false);
    }
    m_passengers->beginRebuild();
    bool read = false;
    {
        const auto rebuilt = qScopeGuard([this] { m_passengers->endRebuild(); });
        read = m_workspace.importBooking(recordLocator).bookingRead;
    }
    refreshTree();
    runTripCheck();
    m_changesPanel->showChanges(
        m_workspace.state().SinceDelivery, m_workspace.settings().languageCode(),
        [this](const QString& key) { return m_workspace.language().message(key); });
    // The booking on screen before is gone: the document must not look as if it were read.
    if (!read)
        showNoBooking();
    return read;
}

void TFmHtmlEdit::showNoBooking() {
    const QString notice = MessageOr(m_workspace, "NoBookingLoaded", "No booking is loaded.");
    m_hasComposedDocument = false;
    m_hasPendingDocument = false;
    if (!m_pageLoaded)
        return; // the page comes up empty
    runScript(QStringLiteral("(function (text) {"
                             "  var p = document.createElement('p');"
                             "  p.id = 'trov_no_booking';"
                             "  p.textContent = text;"
                             "  document.body.replaceChildren(p);"
                             "  window.trovEdited = false;"
                             "  return true;"
                             "})") +
                  QStringLiteral(".apply(null, ") + ScriptArguments(QJsonArray{notice}) +
                  QStringLiteral(")"),
              [this](const QVariant&) { Q_EMIT documentComposed(); });
}

void TFmHtmlEdit::refreshTree() {
    m_passengers->reload();
    m_tree->expandAll();
    showSelectAll();
    // The first passenger is selected (and the tree focused) only when he has tickets.
    const QModelIndex first = m_passengers->indexOf(0);
    if (first.isValid() && m_passengers->rowCount(first) > 0) {
        m_tree->setCurrentIndex(first);
        m_tree->setFocus();
    } else {
        m_tree->setCurrentIndex(QModelIndex());
    }
}

void TFmHtmlEdit::showSelectAll() {
    const QSignalBlocker blocker(m_selectAll);
    m_selectAll->setChecked(m_workspace.tree().selectAll());
}

void TFmHtmlEdit::selectAllPassengers(bool checked) {
    m_passengers->setSelectAll(checked);
}

void TFmHtmlEdit::recompose() {
    if (m_workspace.tree().isEmpty()) {
        // Nothing to compose from: the agent learns why, and what to do without a host.
        QString text = m_workspace.errorPrefix() + QStringLiteral(": ") +
                       MessageOr(m_workspace, "NoBookingLoaded", "No booking is loaded.");
        if (!m_workspace.host().hasStructuredQuery())
            text += QStringLiteral("\r\n") +
                    MessageOr(m_workspace, "NoHostConnected",
                              "no host is connected: set one up under Host connection…");
        m_workspace.prompter().error(text);
        return;
    }
    if (!confirmDiscardEdits())
        return;
    composeItinerary();
}

void TFmHtmlEdit::editPrintFields() {
    if (m_etiSetup->exec() != QDialog::Accepted)
        return;
    // The print fields are stored; an edited document may stay until the next composing.
    if (!confirmDiscardEdits())
        return;
    // Reloading the template applies the changed print fields.
    selectTemplate(m_workspace.state().currentTemplate);
    composeItinerary();
}

void TFmHtmlEdit::importByRecordLocator() {
    TFmPno dialog(this);
    ApplyLanguage(&dialog, m_language());
    dialog.setRecordLocator(m_workspace.state().currentRecordLocator);
    if (dialog.exec() != QDialog::Accepted || !confirmDiscardEdits())
        return;
    // A booking that could not be read has been reported; composing would only show an
    // empty itinerary as if it were the booking's.
    if (importBooking(dialog.chosenRecordLocator()))
        composeItinerary();
}

void TFmHtmlEdit::runCommandBox() {
    // A schedule itinerary replaces the document.
    if (!confirmDiscardEdits())
        return;
    const QString command = m_cmd->currentText();
    m_cmd->insertItem(0, command); // the history keeps every run, repeats included
    m_cmd->setCurrentIndex(0);
    if (m_commandRunner)
        m_commandRunner(command);
    else
        runTerminalCommand(command);
    reportErrors([this] { m_workspace.rememberCommandPages(m_pageNum->value()); });
}

void TFmHtmlEdit::runTerminalCommand(const QString& text) {
    const bool debug = m_debugMode && m_debugMode();
    m_passengers->beginRebuild();
    const auto rebuilt = qScopeGuard([this] { m_passengers->endRebuild(); });
    const TerminalCommandMode::Result result =
        m_workspace.runCommand(text, m_pageNum->value(), m_split->isChecked(), debug);
    m_passengers->endRebuild();
    m_mmCmd->setPlainText(result.lastReply);
    if (!result.composed) {
        m_tree->expandAll();
        return; // the previous document and tree stay
    }
    refreshTree();
    CheckRequest schedule;
    schedule.scheduleOnly = true;
    runTripCheck(schedule);
    showDocument(result.document);
}

void TFmHtmlEdit::runTripCheck(const CheckRequest& request) {
    QList<Finding> findings;
    reportErrors([&] { findings = m_bookingCheck->check(request); });
    m_checkPanel->setFindings(m_workspace.state().currentRecordLocator, findings);
    m_checkPanel->setVisible(!m_checkPanel->findings().open().isEmpty());
}

void TFmHtmlEdit::showFindingCount(int count) {
    m_checkCount->setText(QString::number(count));
    m_checkCount->setToolTip(
        m_checkPanel->findings().hasOpenStop()
            ? m_workspace.language().message(QStringLiteral("TripCheckStopCount")).arg(count)
            : QString::number(count));
    m_checkCountAction->setVisible(count > 0);
}

void TFmHtmlEdit::selectFinding(const Finding& finding) {
    const TreePlace place = PlaceInTree(m_bookingCheck->trip(), m_workspace.tree(), finding);
    m_tree->setCurrentIndex(m_passengers->indexOf(place.passenger, place.ticket));
}

bool TFmHtmlEdit::confirmOpenStops() {
    if (!m_checkPanel->findings().hasOpenStop())
        return true;
    QStringList stops;
    for (const Finding& f : m_checkPanel->findings().open())
        if (f.severity == Severity::Stop)
            stops << f.text;
    QString question = m_workspace.language().message(QStringLiteral("TripCheckConfirm"));
    if (question.isEmpty())
        question = QStringLiteral("The trip check found problems that should stop this "
                                  "itinerary:\r\n%1\r\nGo on anyway?");
    m_checkPanel->setVisible(true);
    return m_workspace.prompter().askYesNo(
        FillArguments(question, {stops.join(QStringLiteral("\r\n"))}));
}

QString TFmHtmlEdit::writeMailCalendar() {
    const QString locator = m_workspace.state().currentRecordLocator;
    const QString path = m_workspace.programFolder() + QStringLiteral("Mail/") +
                         (locator.isEmpty() ? QStringLiteral("itinerary") : locator) +
                         QStringLiteral(".ics");
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileAtomically(path, m_bookingCheck->calendar());
    return path;
}

void TFmHtmlEdit::setMailClient(std::unique_ptr<MailClient> client) {
    m_mail->setMailClient(std::move(client));
}

void TFmHtmlEdit::setAutomationFactory(std::unique_ptr<AutomationFactory> factory) {
    m_sms.reset(); // it refers to the factory
    m_smsFactory = std::move(factory);
}

void TFmHtmlEdit::setDelivering(bool delivering) {
    m_delivering = delivering;
    for (QToolButton* button : m_deliveryButtons)
        button->setEnabled(!delivering);
}

void TFmHtmlEdit::finishDelivery() {
    setDelivering(false);
    Q_EMIT deliveryFinished();
}

void TFmHtmlEdit::reportErrors(const std::function<void()>& action) {
    // Deliveries run after the document has answered, outside the click that started
    // them, so their errors are shown here as the application's handler shows them.
    try {
        action();
    } catch (const std::exception& e) {
        m_workspace.prompter().error(ErrorText(e, m_workspace.language()));
    }
}

void TFmHtmlEdit::withBodyHtml(std::function<void(const QString& bodyHtml)> action) {
    setDelivering(true);
    QPointer<TFmHtmlEdit> self(this);
    runScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
              [self, action = std::move(action)](const QVariant& html) {
                  if (!self)
                      return;
                  // Conversions wait and dialogs open only after the engine's callback.
                  RunAfterEngineCallback(self.data(), [self, action, body = html.toString()] {
                      if (!self)
                          return;
                      self->reportErrors([&] { action(body); });
                      self->finishDelivery();
                  });
              });
}

void TFmHtmlEdit::printItinerary(bool previewButton) {
    if (m_delivering || !confirmOpenStops())
        return;
    const bool preview = previewButton || m_workspace.previewInsteadOfPrinting();
    setDelivering(true);
    QPointer<TFmHtmlEdit> self(this);
    runScript(PrintPreparationScript(), [self, preview](const QVariant&) {
        // The body as it is printed (rulers hidden); the dialog and the conversion wait
        // for the engine in event loops of their own.
        if (self)
            self->runScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
                            [self, preview](const QVariant& html) {
                                if (self)
                                    RunAfterEngineCallback(
                                        self.data(), [self, preview, body = html.toString()] {
                                            if (self)
                                                self->printPrepared(preview, body);
                                        });
                            });
    });
}

void TFmHtmlEdit::printPrepared(bool preview, const QString& bodyHtml) {
    // Rulers, cell borders and editing come back whatever happens below.
    const auto restore = qScopeGuard([this] {
        QPointer<TFmHtmlEdit> self(this);
        runScript(PrintRestorationScript(), [self](const QVariant&) {
            if (self)
                self->finishDelivery();
        });
    });
    reportErrors([&] {
        const QString printFailed = m_workspace.errorPrefix() + QStringLiteral(": ") +
                                    m_workspace.language().message(QStringLiteral("PrintFailed"));
        // Preview and paper show the pages of the PDF the converter makes, as saved.
        std::optional<PrintedItinerary> printed;
        {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
            try {
                printed.emplace(m_workspace, bodyHtml, pdfConverter());
            } catch (const PdfSaveError& e) {
                m_workspace.host().AddLogLine(QStringLiteral("PDF conversion failed: ") +
                                              e.reason());
                throw Error(printFailed);
            } catch (const Error& e) {
                m_workspace.host().AddLogLine(e.message());
                throw Error(printFailed);
            }
        }
        QPrinter printer;
        // The pages go to the printer as pictures: 300 dpi prints sharp text, where the
        // 1200 dpi of a high-resolution printer take a gigabyte and many seconds for a few
        // pages. The preview keeps a picture per page in memory: screen sharpness is enough.
        printer.setResolution(300);
        printed->preparePrinter(printer);
        bool rendered = true;
        if (preview) {
            m_dialogs.preview(printer, [&printed, &rendered](QPrinter* target) {
                const bool ok = printed->paint(target, kPreviewDotsPerInch);
                rendered = rendered && ok;
                return ok;
            });
        } else if (m_dialogs.print(printer)) {
            rendered = printed->paint(&printer, printer.resolution());
            if (rendered)
                RecordPrintedFile(m_workspace,
                                  printer.outputFileName().isEmpty() ? printer.printerName()
                                                                     : printer.outputFileName(),
                                  printed->pdfPath());
        }
        if (!rendered)
            throw Error(printFailed);
    });
}

void TFmHtmlEdit::saveItinerary() {
    if (m_delivering || !confirmOpenStops())
        return;
    ProposeSave(m_saveDialog, m_workspace);
    const QString chosen = m_dialogs.save(m_saveDialog);
    if (chosen.isEmpty())
        return;
    if (chosen.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive)) {
        reportErrors([&] {
            const CalendarFile calendar = m_bookingCheck->calendarFile();
            WriteFileAtomically(chosen, calendar.text);
            RecordCalendarDelivery(m_workspace, chosen, calendar);
            QString note = m_workspace.language().message(QStringLiteral("SavedTo"));
            if (note.isEmpty())
                note = QStringLiteral("Saved:");
            Q_EMIT statusMessage(note + QLatin1Char(' ') + QDir::toNativeSeparators(chosen));
        });
        return;
    }
    withBodyHtml([this, chosen](const QString& body) {
        try {
            SaveItinerary(m_workspace, body, chosen, pdfConverter());
            RecordSavedFile(m_workspace, chosen);
        } catch (const PdfSaveError& e) {
            m_workspace.prompter().error(e.message());
            m_workspace.host().AddLogLine(QStringLiteral("PDF conversion failed: ") + e.reason());
            return;
        }
        try {
            RememberSaveFolder(m_workspace, chosen);
        } catch (const Error& e) {
            m_workspace.prompter().warning(e.message());
        }
        QString note = m_workspace.language().message(QStringLiteral("SavedTo"));
        if (note.isEmpty())
            note = QStringLiteral("Saved:");
        Q_EMIT statusMessage(note + QLatin1Char(' ') + QDir::toNativeSeparators(chosen));
    });
}

QString TFmHtmlEdit::askSaveFile(SaveDialogState& state) {
    // The itinerary's file types, then the traveller's calendar.
    QStringList filters = SaveDialogState::filters() << QStringLiteral("Calendar (*.ics)");
    // The same entries in the interface language, in the same order.
    const LanguageFile& language = m_workspace.language();
    const QStringList named =
        language.message(QStringLiteral("SaveDialogFilters")).split(QStringLiteral("\r\n"));
    if (named.size() == filters.size())
        filters = named;
    const QString title = language.message(QStringLiteral("SaveDialogTitle"));
    QFileDialog dialog(this, title.isEmpty() ? SaveDialogState::title() : title, state.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(state.filterIndex, filters.first()));
    dialog.setDefaultSuffix(state.defaultSuffix);
    dialog.selectFile(state.fileName);
    // A name typed without an extension takes the one of the file type the agent picks.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& f) {
        static const QStringList suffixes = {QStringLiteral("pdf"), QStringLiteral("htm"),
                                             QStringLiteral("doc"), QStringLiteral("ics")};
        const int index = filters.indexOf(f);
        if (index >= 0)
            dialog.setDefaultSuffix(suffixes[index]);
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const int picked = filters.indexOf(dialog.selectedNameFilter());
    if (picked >= 0 && picked < SaveDialogState::filters().size())
        state.filterIndex = picked; // the calendar is no itinerary type to propose next time
    return dialog.selectedFiles().value(0);
}

void TFmHtmlEdit::mailItinerary(const QString& entryName) {
    if (m_delivering || !confirmOpenStops())
        return;
    const MailVariant variant = MailVariantFromEntryName(entryName);
    const bool withCalendar = m_mailCalendar && m_mailCalendar->isChecked();
    withBodyHtml([this, variant, withCalendar](const QString& body) {
        m_mail->start(variant, body, withCalendar);
    });
}

void TFmHtmlEdit::sendSms() {
    // The check learns that an SMS is about to go, and to which numbers.
    CheckRequest sms;
    sms.smsPending = true;
    sms.mobileNumbers = CollectMobileNumbers(m_workspace.state().lastBookingReply);
    runTripCheck(sms);
    if (!confirmOpenStops())
        return;
    if (!m_sms)
        m_sms = std::make_unique<SmsDelivery>(*m_smsFactory);
    reportErrors([this] {
        try {
            m_sms->send(m_workspace);
            RecordSms(m_workspace);
        } catch (const SmsNotSent& e) {
            for (const QString& message : e.messages())
                m_workspace.prompter().error(message);
        }
    });
}

PdfConverter& TFmHtmlEdit::pdfConverter() {
    return m_pdfConverters.current(m_workspace.settings(), m_workspace.programFolder(),
                                   m_workspace.prompter());
}

} // namespace trov
