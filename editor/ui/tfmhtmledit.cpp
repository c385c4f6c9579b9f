// The itinerary editor's window: its controls and how they are laid out. The editing
// page, the booking on screen and the deliveries have files of their own
// (tfmhtmleditpage.cpp, tfmhtmleditbooking.cpp, tfmhtmleditdelivery.cpp).
#include "tfmhtmledit.h"

#include "changespanel.h"
#include "tfmhtmledit_p.h"

#include "compose/ui/tfmetisetup.h"
#include "editor/bookingcheck.h"
#include "editor/documentfonts.h"
#include "editor/itinerarysession.h"
#include "editor/maildelivery.h"
#include "editor/passengertreemodel.h"
#include "editor/smsdelivery.h"
#include "editor/ui/editormail.h"
#include "editoricons.h"
#include "itinerarycheck/ui/tripcheckpanel.h"
#include "platform/settings.h"
#include "platform/ui/editingmenu.h"
#include "platform/ui/editorpage.h"
#include "platform/ui/languageui.h"
#include "platform/ui/sharedwebprofile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace trov {

using htmledit::EscapeMnemonic;

namespace {

// How long the engine gets to move the caret after a click or a key (milliseconds).
constexpr int kCaretSettleMs = 50;

// The toolbar buttons whose deliveries go through the PDF engine (print and preview are
// painted from the PDF; save and mail may make one).
bool IsPdfDeliveryButton(const QObject* object) {
    static const QStringList names = {QStringLiteral("BtnPrint"), QStringLiteral("BtnPreview"),
                                      QStringLiteral("BtnSave"), QStringLiteral("BtnMail")};
    return object && names.contains(object->objectName());
}

} // namespace

TFmHtmlEdit::TFmHtmlEdit(ItinerarySession& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace),
      m_language([&workspace] { return workspace.language().open(); }) {
    setObjectName(QStringLiteral("FmHtmlEdit"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("行程表編輯"));

    buildBrowser();
    createDeliveryServices();
    installStandardDialogs();
    layOutWindow();

    m_pageNum->setValue(workspace.settings().commandPageCount());
    loadDefaultPage();
    fillTemplateMenu();
}

void TFmHtmlEdit::buildBrowser() {
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_interceptor = new LocalOnlyInterceptor(this);
    m_page = new EditorPage(SharedWebProfile(), this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    m_view->setPage(m_page);
    (new EditingMenu(this))->attach(m_view);
}

void TFmHtmlEdit::createDeliveryServices() {
    m_etiSetup = new TFmEtiSetup(m_workspace.settings(), m_workspace.state(), this);
    m_bookingCheck = std::make_unique<BookingCheck>(m_workspace);
    m_mail = new EditorMail(m_workspace, this,
                            {[this]() -> PdfConverter& { return pdfConverter(); },
                             [this] { return writeMailCalendar(); }});
    connect(m_mail, &EditorMail::statusMessage, this, &TFmHtmlEdit::statusMessage);
    m_smsFactory = std::make_unique<ExternalProgramFactory>(m_workspace.programFolder());
}

void TFmHtmlEdit::installStandardDialogs() {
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
}

void TFmHtmlEdit::layOutWindow() {
    buildToolBar();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(buildLeftPanel());
    splitter->addWidget(buildDocumentColumn(splitter));
    splitter->addWidget(buildCheckPanel(splitter));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 1000, 260});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);
}

QWidget* TFmHtmlEdit::buildDocumentColumn(QWidget* parent) {
    // What changed since the last delivery stands above the document.
    auto* document = new QWidget(parent);
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_changesPanel = new ChangesPanel(document);
    documentLayout->addWidget(m_changesPanel);
    documentLayout->addWidget(m_view, 1);
    return document;
}

QWidget* TFmHtmlEdit::buildCheckPanel(QWidget* parent) {
    m_checkPanel = new TripCheckPanel(parent);
    m_checkPanel->setMessageSource(
        [this](const QString& key) { return m_workspace.language().message(key); });
    m_checkPanel->setVisible(false);
    connect(m_checkPanel, &TripCheckPanel::findingActivated, this, &TFmHtmlEdit::selectFinding);
    connect(m_checkPanel, &TripCheckPanel::openCountChanged, this, &TFmHtmlEdit::showFindingCount);
    return m_checkPanel;
}

TFmHtmlEdit::~TFmHtmlEdit() {
    // The page goes before the interceptor it asks.
    delete m_view;
    delete m_page;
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
    // The agent reaches for print, preview, save or mail: the PDF engine starts now, so
    // the delivery does not wait for it, and an itinerary only read costs no engine.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) &&
        m_hasComposedDocument && IsPdfDeliveryButton(watched))
        pdfConverter().prepare();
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
    buildTemplateButton();
    m_toolBar->addSeparator();
    buildFontBoxes();
    m_toolBar->addSeparator();
    buildFormattingButtons();
    m_toolBar->addSeparator();
    QToolButton* fields = addCommandButton(QStringLiteral("BtnChk"), QStringLiteral("列印欄位"),
                                           EditorIcon::PrintFields, {});
    fields->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(fields, &QToolButton::clicked, this, &TFmHtmlEdit::editPrintFields);
    buildDeliveryButtons();
}

void TFmHtmlEdit::buildTemplateButton() {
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
}

void TFmHtmlEdit::buildFontBoxes() {
    m_fontName = new QComboBox(m_toolBar);
    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    fillFontList();
    m_fontName->setMinimumContentsLength(14);
    m_fontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontName->setToolTip(QStringLiteral("字型"));
    m_toolBar->addWidget(m_fontName);
    m_fontSize = new QComboBox(m_toolBar);
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    const QStringList sizes = DocumentFontSizes();
    m_fontSize->addItems(sizes);
    m_fontSize->setCurrentIndex(sizes.indexOf(QStringLiteral("12")));
    m_fontSize->setToolTip(QStringLiteral("字型大小"));
    m_toolBar->addWidget(m_fontSize);
    // Only a choice of the agent sends a command, not the settings made here.
    connect(m_fontName, &QComboBox::activated, this, &TFmHtmlEdit::setFontFamily);
    connect(m_fontSize, &QComboBox::activated, this, &TFmHtmlEdit::setFontSize);
}

void TFmHtmlEdit::buildFormattingButtons() {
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
    buildMailMenu();
    QToolButton* mail = addDeliveryButton(QStringLiteral("BtnMail"), QStringLiteral("郵件"),
                                          QStringLiteral("mail-send"), {});
    mail->setMenu(m_mailMenu);
    mail->setPopupMode(QToolButton::InstantPopup);
    connect(addDeliveryButton(QStringLiteral("BtnSms"), QStringLiteral("簡訊"),
                              QStringLiteral("phone"), {}),
            &QToolButton::clicked, this, &TFmHtmlEdit::sendSms);
    for (QToolButton* button : std::as_const(m_deliveryButtons))
        if (IsPdfDeliveryButton(button))
            button->installEventFilter(this);
    buildFindingCount();
}

void TFmHtmlEdit::buildMailMenu() {
    m_mailMenu = new QMenu(this);
    m_mailMenu->setObjectName(QStringLiteral("PopupMenu2"));
    for (const MailVariant variant : AllMailVariants()) {
        const MailVariantDetails& details = DetailsOf(variant);
        QAction* entry = m_mailMenu->addAction(EscapeMnemonic(details.caption));
        entry->setObjectName(details.entryName);
        connect(entry, &QAction::triggered, this,
                [this, name = details.entryName] { mailItinerary(name); });
    }
    // The calendar file goes with any mail variant when the agent ticks it.
    m_mailMenu->addSeparator();
    m_mailCalendar = m_mailMenu->addAction(QStringLiteral("附加行事曆 (*.ics)"));
    m_mailCalendar->setObjectName(QStringLiteral("AtnMailCalendar"));
    m_mailCalendar->setCheckable(true);
}

void TFmHtmlEdit::buildFindingCount() {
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
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    addPassengerRows(panel, layout);
    addPrintModeRows(panel, layout);
    layout->addSpacing(8);
    addCommandRows(panel, layout);
    return panel;
}

void TFmHtmlEdit::addPassengerRows(QWidget* panel, QVBoxLayout* layout) {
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

    auto* top = new QHBoxLayout;
    top->addWidget(ticketLabel, 1);
    top->addWidget(pno);
    layout->addLayout(top);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_selectAll);
}

void TFmHtmlEdit::addPrintModeRows(QWidget* panel, QVBoxLayout* layout) {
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

    auto* mode = new QHBoxLayout;
    mode->addWidget(m_merge);
    mode->addWidget(m_split);
    mode->addStretch();
    layout->addWidget(modeLabel);
    layout->addLayout(mode);
    layout->addWidget(exportButton);
}

void TFmHtmlEdit::addCommandRows(QWidget* panel, QVBoxLayout* layout) {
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

    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(m_cmd, 1);
    cmdRow->addWidget(cmdButton);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(m_pageNum);
    pageRow->addStretch();
    layout->addWidget(cmdLabel);
    layout->addLayout(cmdRow);
    layout->addLayout(pageRow);
    layout->addWidget(m_mmCmd);
}

} // namespace trov
