/*
 * Edits the rows of table Template. The top panel's controls write a change straight into the row
 * through setField(), while a band has two editors on its tab: a source memo and a web page. Text
 * flows from the row into the memos (loadBands), from there into the pages (showBandsVisually),
 * back into the memos (takeBandsFromVisual) and finally into the row (commitControls or save). The
 * memo is therefore the meeting point, and the row lags behind until one of the last two runs.
 * Pages load only after the window is first shown and answer scripts asynchronously, so code that
 * needs their text must wait for a callback.
 */
#include "tfmtemplate.h"

#include "bandsourceeditor.h"
#include "base/errors.h"
#include "base/prompter.h"
#include "platform/ui/editingmenu.h"
#include "platform/ui/sharedwebprofile.h"
#include "recordnavigator.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"
#include "refdata/templatestore.h"
#include "tfmband.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace trov {
namespace {

// Used by arrangeBandTabs() when the row names no bands. "ticket" is not in the list, so the three
// ticket tabs stay hidden for such a row.
const QString kDefaultBands = QStringLiteral("header,detail,hotel,car,footer");
// The value of field ext that turns the visual editors off. Other values, an empty one included,
// count as HTML.
const QString kText = QStringLiteral("TEXT");

// The visual editors load their page from the program's resources and nothing else.
class ResourcesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // The scheme is compared in lower case, and a request that is neither qrc nor data is blocked
    // before it leaves the page. Images embedded in a band as data: URLs therefore still show,
    // while an http image does not.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme != QStringLiteral("qrc") && scheme != QStringLiteral("data"))
            info.block(true);
    }
};

// A band page: its own scripts never run, links do not navigate and no window opens.
class BandPage : public QWebEnginePage {
public:
    // JavascriptEnabled governs only the page's main world. The program's own scripts run in
    // ApplicationWorld and keep working with it switched off, and both filling and reading the
    // bands depend on that.
    BandPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    }

protected:
    // Only clicked links and submitted forms are refused. Other navigation must pass, because the
    // setHtml() call that loads the editor page is a navigation too.
    bool acceptNavigationRequest(const QUrl&, NavigationType type, bool) override {
        return type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted;
    }
    // Returning null means that a request for a new window is dropped.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Builds a call whose arguments travel as a JSON array, so quotes, backslashes and line breaks in
// a band's text need no escaping by hand. For function f with the arguments a"b and true the
// result is (f).apply(null, ["a\"b",true]).
QString ScriptCall(const QString& function, const QJsonArray& arguments) {
    return QStringLiteral("(") + function + QStringLiteral(").apply(null, ") +
           QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)) +
           QStringLiteral(")");
}

// Gives an empty string when the resource cannot be opened; the caller then loads an empty page.
QString TemplatePageHtml() {
    QFile resource(QStringLiteral(":/refdata/template.htm"));
    return resource.open(QIODevice::ReadOnly) ? QString::fromUtf8(resource.readAll()) : QString();
}

// A combo box entry: the caption is UTF-8 and shown, the value is Latin-1 and kept as item data.
// The value is what goes into the row, and showFields() finds the entry again by it.
struct Choice {
    const char* caption;
    const char* value;
};
const Choice kKinds[] = {{"行程", "1"}, {"機票", "2"}, {"簡訊", "3"}};
const Choice kLanguages[] = {{"英文", "e"}, {"中文", "c"}};

} // namespace

// The editors of one band and their state. The struct owns none of the widgets: memo and view are
// children of tab, and page is a child of view. Its address must stay fixed, since callbacks and
// m_currentBand hold plain pointers to it.
struct TFmTemplate::Band {
    // Both the column of table Template and the name by which runInBand(), memo() and visual()
    // find the band.
    QString field;
    QWidget* tab = nullptr;
    BandSourceEditor* memo = nullptr;
    QWebEngineView* view = nullptr;
    QWebEnginePage* page = nullptr;
    // Set at the first loadFinished and never cleared. Until then no script is sent to the page
    // and the memo alone holds the band.
    bool loaded = false;
    // The memo's text was to be shown before the page had loaded; bandPageLoaded() makes up for
    // it.
    bool showPending = false;
    QString shownHtml; // the body as the page made it of the memo's text
};

// The order must match the designs table in buildBands(), which is read by the same index. The
// part of a name before "_" is the group that a row's bands field lists, so "ticket" stands for
// three of these names.
const QStringList& TFmTemplate::BandNames() {
    static const QStringList names = {QStringLiteral("header"),        QStringLiteral("detail"),
                                      QStringLiteral("ticket_header"), QStringLiteral("ticket"),
                                      QStringLiteral("ticket_footer"), QStringLiteral("hotel"),
                                      QStringLiteral("car"),           QStringLiteral("footer")};
    return names;
}

// The order of the steps matters: the interceptor and the editing menu must exist before
// buildBands() hands them to the pages, and the controls and tabs before loadModel() and showRow()
// fill them.
TFmTemplate::TFmTemplate(Da& da, Prompter& prompter, const QString& itineraryLanguage,
                         QWidget* parent)
    : MaintenancePage(da, prompter, parent) {
    setObjectName(QStringLiteral("FmTemplate"));
    setWindowTitle(QStringLiteral("行程表樣板編輯"));
    // No value means that the dialog was cancelled, an empty string that it was accepted without a
    // band. insertRow() treats the two differently.
    m_chooseBands = [this]() -> std::optional<QString> {
        TFmBand dialog(this);
        if (m_dialogLanguage)
            m_dialogLanguage(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.bands();
    };
    // Gives upper-case "#RRGGBB", for example "#FF0000" for red. Cancelling yields an invalid
    // colour and so an empty string, on which the callers run no command.
    m_chooseColour = [this] {
        const QColor colour = QColorDialog::getColor(Qt::black, window());
        return colour.isValid() ? colour.name(QColor::HexRgb).toUpper() : QString();
    };
    m_interceptor = new ResourcesOnly(this);
    m_editingMenu = new EditingMenu(this);

    auto* top = new QWidget(this);
    buildTopPanel(top);
    auto* bar = new QWidget(this);
    buildToolBar(bar);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    buildBands();
    // Connected only after the tabs are made, so adding them does not reach followCurrentBand().
    // That is why the current band is set by hand below.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFmTemplate::followCurrentBand);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(bar);
    layout->addWidget(m_tabs, 1);

    fillParams(itineraryLanguage);
    loadModel();
    m_currentBand = m_bands.front().get();
    const QPointer<TFmTemplate> self(this);
    // The first callback drops the table and the second loads a new one and goes back to row 0. In
    // between m_table is null, a state the window's methods test for. The QPointer turns both
    // callbacks into no-ops once the window is gone.
    da.addLanguageDatabaseListener({[self] {
                                        if (self)
                                            self->m_table.reset();
                                    },
                                    [self] {
                                        if (!self)
                                            return;
                                        self->loadModel();
                                        self->showRow(0);
                                    }});
    showRow(0);
}

// Deleting a view takes its page along, as the page is the view's child. The view also leaves its
// parent tab, so the tab does not delete it a second time when the window's children go.
TFmTemplate::~TFmTemplate() {
    // The pages go before the interceptor they ask.
    for (const auto& band : m_bands)
        delete band->view;
}

// The template rows under the top panel's navigator: another row is shown with its
// bands once the row left is written.
class TFmTemplate::TemplateRows : public NavigatedRows {
public:
    // rowCount(), moveTo(), remove() and cancel() use the table without testing it, so they may be
    // called only while isOpen() is true.
    explicit TemplateRows(TFmTemplate& window) : m_window(window) {}
    bool isOpen() const override { return bool(m_window.m_table); }
    int rowCount() const override { return m_window.m_table->rowCount(); }
    int currentRow() const override { return m_window.m_row; }
    // Commits the editors first, because only then does hasUnsavedEdits() include changes made in
    // the bands. If saving fails, the window stays on the row it shows and the edits are kept.
    void moveTo(int row) override {
        if (row == m_window.m_row)
            return;
        m_window.commitControls();
        if (!m_window.hasUnsavedEdits() || m_window.saveTable(m_window.m_table.get()))
            m_window.showRow(row);
    }
    void insert() override { m_window.insertRow(); }
    bool confirmDelete() override { return m_window.confirmDeleteRow(); }
    // The removal is saved at once. Another row is shown only when that succeeded.
    void remove(int row) override {
        m_window.m_table->removeRow(row);
        if (m_window.saveTable(m_window.m_table.get()))
            showNearest();
    }
    void post() override { m_window.save(); }
    // The editors are filled again from the table after the discard, which also throws away band
    // text not yet committed.
    void cancel() override {
        m_window.m_table->discard();
        showNearest();
    }

private:
    // The row shown stays, or the last one when it is gone.
    void showNearest() { m_window.showRow(qMin(m_window.m_row, m_window.m_table->rowCount() - 1)); }

    TFmTemplate& m_window;
};

// The controls must exist before layOutTopPanel() runs, since it places them through their member
// pointers.
void TFmTemplate::buildTopPanel(QWidget* panel) {
    // The controls are made in the order of the tab key's path through them.
    auto* grid = new QGridLayout(panel);
    auto* navigator = new RecordNavigator(std::make_unique<TemplateRows>(*this), panel);
    buildNumberAndName(panel);
    buildKindTypeAndLanguage(panel);
    buildHideAndFontSize(panel);
    QHBoxLayout* buttons = buildRowButtons(panel);
    layOutTopPanel(grid, navigator, buttons);
}

// textEdited fires only when the user types, not on setText(). These two fields therefore need no
// m_showing test, unlike the combo boxes and the check box.
void TFmTemplate::buildNumberAndName(QWidget* panel) {
    m_sno = new QLineEdit(panel);
    m_sno->setObjectName(QStringLiteral("DBEdit1"));
    m_sno->setMaxLength(3);
    connect(m_sno, &QLineEdit::textEdited, this,
            [this](const QString& text) { setField(QStringLiteral("sno"), text); });
    m_name = new QLineEdit(panel);
    m_name->setObjectName(QStringLiteral("DBEdit2"));
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { setField(QStringLiteral("name"), text); });
}

// currentIndexChanged also fires when showFields() sets the index, so the handlers do nothing
// while m_showing is set. Index -1, no selection, is not stored either: a kind or language outside
// the lists stays in the row until the user picks another.
void TFmTemplate::buildKindTypeAndLanguage(QWidget* panel) {
    m_kind = new QComboBox(panel);
    m_kind->setObjectName(QStringLiteral("cbKind"));
    for (const Choice& c : kKinds)
        m_kind->addItem(QString::fromUtf8(c.caption), QString::fromLatin1(c.value));
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            setField(QStringLiteral("kind"), m_kind->itemData(index).toString());
    });
    m_type = new QComboBox(panel);
    m_type->setObjectName(QStringLiteral("cbType"));
    // showFields() selects these entries by position, HTML at 0 and TEXT at 1, and
    // storeTemplateType() stores their text. Neither the order nor the wording can change alone.
    m_type->addItems({QStringLiteral("HTML"), kText});
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showing)
            storeTemplateType();
    });
    m_lang = new QComboBox(panel);
    m_lang->setObjectName(QStringLiteral("cbLang"));
    for (const Choice& c : kLanguages)
        m_lang->addItem(QString::fromUtf8(c.caption), QString::fromLatin1(c.value));
    connect(m_lang, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            setField(QStringLiteral("lang"), m_lang->itemData(index).toString());
    });
}

void TFmTemplate::buildHideAndFontSize(QWidget* panel) {
    m_hide = new QCheckBox(QStringLiteral("隱藏不顯示"), panel);
    m_hide->setObjectName(QStringLiteral("chkHide"));
    connect(m_hide, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_showing)
            setField(QStringLiteral("nolist"), checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    m_font = new QComboBox(panel);
    m_font->setObjectName(QStringLiteral("cbFont"));
    m_font->setEditable(true);
    for (const char* size : {"9", "10", "11", "12", "13", "14", "15", "16", "18", "20", "22", "24",
                             "26", "30", "32", "36"})
        m_font->addItem(QString::fromLatin1(size));
    // Fires for typed text as well as for a chosen entry. Storing the type along with the size
    // means that a row whose ext is neither HTML nor TEXT, shown as HTML, gets "HTML" written
    // here.
    connect(m_font, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        setField(QStringLiteral("font_size"), text);
        storeTemplateType();
    });
}

// The layout returned has no parent until layOutTopPanel() adds it to the grid.
QHBoxLayout* TFmTemplate::buildRowButtons(QWidget* panel) {
    auto button = [panel](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton* saveButton = button("BtnSave", "存檔");
    // The lambda drops the signal's bool argument, which does not fit the callback parameter of
    // save().
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    QPushButton* makeDefault = button("BtnDefault", "設為預設值");
    connect(makeDefault, &QPushButton::clicked, this, &TFmTemplate::makeDefaultTemplate);
    QPushButton* close = button("BtnClose", "關閉");
    connect(close, &QPushButton::clicked, this, &TFmTemplate::closePage);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(makeDefault);
    buttons->addWidget(close);
    return buttons;
}

void TFmTemplate::layOutTopPanel(QGridLayout* grid, QWidget* navigator, QHBoxLayout* buttons) {
    // The captions are made after the controls: the language file lists a window's texts
    // in the order they were made.
    QWidget* panel = grid->parentWidget();
    auto label = [panel](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    grid->addWidget(navigator, 0, 0, 1, 4);
    grid->addWidget(label("Label1", "編號:"), 1, 0);
    grid->addWidget(m_sno, 1, 1);
    grid->addWidget(label("Label2", "名稱:"), 1, 2);
    grid->addWidget(m_name, 1, 3, 1, 3);
    grid->addWidget(label("Label3", "類別:"), 2, 0);
    grid->addWidget(m_kind, 2, 1);
    grid->addWidget(label("Label4", "類型:"), 2, 2);
    grid->addWidget(m_type, 2, 3);
    grid->addWidget(label("Label5", "語言:"), 2, 4);
    grid->addWidget(m_lang, 2, 5);
    grid->addWidget(label("Label6", "字型大小:"), 3, 0);
    grid->addWidget(m_font, 3, 1);
    grid->addWidget(m_hide, 3, 3);
    grid->addLayout(buttons, 3, 4, 1, 2);
}

// Only controls put into m_formatting are disabled outside visual mode. The source button and the
// placeholder list are left out on purpose of use: both also work on the source views.
void TFmTemplate::buildToolBar(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // A tool bar folds what does not fit into its extension menu: the captions of a
    // longer language never make the page (and the main window) wider.
    auto* strip = new QToolBar(bar);
    strip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(strip, 1);
    m_source = new QToolButton(bar);
    m_source->setObjectName(QStringLiteral("BtnSource"));
    m_source->setText(QStringLiteral("原始檔"));
    m_source->setCheckable(true);
    connect(m_source, &QToolButton::clicked, this, &TFmTemplate::toggleSourceView);
    strip->addWidget(m_source);

    m_fontName = new QComboBox(bar);
    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    m_fontName->addItems(QFontDatabase::families());
    // The handlers of both font lists hang on activated, which fires only on a choice by the user.
    // Setting an index here runs no editing command.
    m_fontName->setCurrentIndex(m_fontName->count() - 1);
    connect(m_fontName, &QComboBox::activated, this, &TFmTemplate::applyFontName);
    m_fontSize = new QComboBox(bar);
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    // The position of an entry carries the meaning, not its text: applyFontSize() sends index + 1,
    // so "5 (18 pt)" at index 4 becomes size 5.
    m_fontSize->addItems({QStringLiteral("1 (8 pt)"), QStringLiteral("2 (10 pt)"),
                          QStringLiteral("3 (12 pt)"), QStringLiteral("4 (14 pt)"),
                          QStringLiteral("5 (18 pt)"), QStringLiteral("6 (24 pt)"),
                          QStringLiteral("7 (36 pt)")});
    m_fontSize->setCurrentIndex(2);
    connect(m_fontSize, &QComboBox::activated, this, &TFmTemplate::applyFontSize);
    strip->addWidget(m_fontName);
    strip->addWidget(m_fontSize);
    m_formatting = {m_fontName, m_fontSize};

    struct Action {
        const char* name;
        const char* caption;
    };
    static const Action actions[] = {
        {"BtnUndo", "復原"},
        {"BtnBold", "粗體"},
        {"BtnItalic", "斜體"},
        {"BtnUnderline", "底線"},
        {"BtnStrikethrough", "刪除線"},
        {"BtnJustifyLeft", "靠左對齊"},
        {"BtnJustifyCenter", "置中對齊"},
        {"BtnJustifyRight", "靠右對齊"},
        {"BtnForeColor", "文字顏色"},
        {"BtnBackColor", "背景顏色"},
        {"BtnInsertHorizontalRule", "插入水平線"},
        {"BtnBR", "換行"},
    };
    // Except for the three buttons handled by name, the object name decides the command: "BtnBold"
    // without its first three characters is "Bold". Renaming such a button changes what it does.
    for (const Action& a : actions) {
        auto* b = new QToolButton(bar);
        const QString name = QString::fromLatin1(a.name);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(a.caption));
        b->setToolTip(b->text());
        if (name == QStringLiteral("BtnForeColor"))
            connect(b, &QToolButton::clicked, this, &TFmTemplate::chooseTextColour);
        else if (name == QStringLiteral("BtnBackColor"))
            connect(b, &QToolButton::clicked, this, &TFmTemplate::chooseBackgroundColour);
        else if (name == QStringLiteral("BtnBR"))
            connect(b, &QToolButton::clicked, this, &TFmTemplate::insertLineBreak);
        else // the command is the button's name without "Btn"
            connect(b, &QToolButton::clicked, this,
                    [this, name] { runEditingCommand(name.mid(3)); });
        strip->addWidget(b);
        m_formatting.append(b);
    }
    m_params = new QComboBox(bar);
    m_params->setObjectName(QStringLiteral("cbParams"));
    m_params->setMinimumContentsLength(24);
    connect(m_params, &QComboBox::activated, this, &TFmTemplate::insertPlaceholder);
    layout->addWidget(m_params, 1);
}

// Makes one tab per entry of BandNames(), with the memo and the view stacked in it.
// arrangeBandTabs() later lets only one of the two take up the space.
void TFmTemplate::buildBands() {
    struct BandDesign {
        const char* tab;
        const char* caption;
        const char* memo;
        const char* visual;
    };
    static const BandDesign designs[] = {
        {"Tab_Header", "頁首", "MmHeader", "HtmlHeader"},
        {"Tab_Detail", "航班", "MmDetail", "HtmlFlight"},
        {"Tab_Ticket_Header", "機票-表頭", "MmTicket_Header", "HtmlTicketHeader"},
        {"Tab_Ticket", "機票", "MmTicket", "htmlTicket"},
        {"Tab_Ticket_Footer", "機票-表尾", "MmTicket_Footer", "HtmlTicketFooter"},
        {"Tab_Hotel", "飯店", "MmHotel", "HtmlHotel"},
        {"Tab_Car", "租車", "MmCar", "HtmlCar"},
        {"Tab_Footer", "頁尾", "MmFooter", "HtmlFooter"},
    };
    for (int i = 0; i < BandNames().size(); ++i) {
        auto band = std::make_unique<Band>();
        band->field = BandNames()[i];
        band->tab = new QWidget;
        band->tab->setObjectName(QString::fromLatin1(designs[i].tab));
        band->memo = new BandSourceEditor(band->tab);
        band->memo->setObjectName(QString::fromLatin1(designs[i].memo));
        band->view = new QWebEngineView(band->tab);
        band->view->setObjectName(QString::fromLatin1(designs[i].visual));
        m_editingMenu->attach(band->view);
        band->page = new BandPage(SharedWebProfile(), band->view);
        // Set on the page rather than on the profile, so it filters only this page's requests and
        // not those of other pages that use the profile.
        band->page->setUrlRequestInterceptor(m_interceptor);
        band->view->setPage(band->page);
        auto* layout = new QVBoxLayout(band->tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(band->memo, 1);
        layout->addWidget(band->view, 1);
        m_tabs->addTab(band->tab, QString::fromUtf8(designs[i].caption));
        // The pointer stays valid while m_bands grows, because the vector moves the unique_ptr and
        // not the Band itself.
        Band* raw = band.get();
        // The success flag is ignored: a failed load also counts as loaded, so isReady() does not
        // wait for it for ever.
        connect(band->page, &QWebEnginePage::loadFinished, this,
                [this, raw](bool) { bandPageLoaded(*raw); });
        m_bands.push_back(std::move(band));
    }
}

void TFmTemplate::fillParams(const QString& itineraryLanguage) {
    // Fixed at creation: a later switch of database or language does not change it.
    m_params->clear();
    try {
        m_params->addItems(PlaceholderChoices(m_da, itineraryLanguage));
    } catch (const Error&) {
        // Without a language database the list stays empty (reported at opening).
    }
    // No entry is preselected. Choosing one inserts it, so the list has no current value to show.
    m_params->setCurrentIndex(-1);
}

// Replaces the table with a newly read one. When the database cannot be reached m_table stays
// null, and the window then shows empty fields. The caller must call showRow() afterwards, since
// this method neither sets m_row nor fills the controls.
void TFmTemplate::loadModel() {
    m_table.reset();
    try {
        m_table = std::make_unique<RecordTable>(QStringLiteral("Template"),
                                                m_da.database(Da::Connection::Language),
                                                QStringLiteral("sno"));
        m_table->setFieldLabels({{QStringLiteral("sno"), QStringLiteral("編號")},
                                 {QStringLiteral("name"), QStringLiteral("名稱")},
                                 {QStringLiteral("font_size"), QStringLiteral("字型大小")}});
        m_table->load();
    } catch (const Error&) {
        m_table.reset();
        return;
    }
    // Saving reads the table again: the row shown stays the same template.
    connect(m_table.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_table->setProperty("shownSno", m_table->text(m_row, QStringLiteral("sno")));
    });
    connect(m_table.get(), &QAbstractItemModel::modelReset, this, [this] {
        const QString sno = m_table->property("shownSno").toString();
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (m_table->text(row, QStringLiteral("sno")) == sno)
                m_row = row;
        // Without a match the old position is kept, cut to the last row, or to -1 when the table
        // is empty. Only the top panel is refilled; the band editors keep their text.
        m_row = qMin(m_row, m_table->rowCount() - 1);
        showFields();
    });
}

// loadBands() replaces the editors' text with that of the row, so it is skipped while edits are
// unsaved. On the first showing the pages are still loading, and their filling is only noted as
// pending.
void TFmTemplate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadBandPages();
    if (!hasUnsavedEdits())
        loadBands();
}

void TFmTemplate::loadBandPages() {
    // The pages and their renderer cost memory for as long as the program runs, so they
    // are made only once the agent opens the window; until then the bands live in their
    // source views alone.
    if (m_pagesRequested)
        return;
    m_pagesRequested = true;
    const QString pageHtml = TemplatePageHtml();
    // The base URL makes relative references in the page resolve to qrc addresses, which the
    // interceptor lets through.
    for (const auto& band : m_bands)
        band->page->setHtml(pageHtml, QUrl(QStringLiteral("qrc:/refdata/template.htm")));
}

// Without a table, or with a row past its end, m_row becomes -1. Opening an empty table with
// showRow(0) ends there too.
void TFmTemplate::showRow(int row) {
    m_row = m_table && row < m_table->rowCount() ? row : -1;
    showFields();
    loadBands();
}

// Fills the top panel from the row. While m_showing is set the controls' change handlers store
// nothing, otherwise showing a row would write into it.
void TFmTemplate::showFields() {
    m_showing = true;
    auto text = [this](const char* field) {
        return m_table ? m_table->text(m_row, QString::fromLatin1(field)) : QString();
    };
    m_sno->setText(text("sno"));
    m_name->setText(text("name"));
    // findData() gives -1 for a value that is not in the list, and the box then shows no
    // selection.
    m_kind->setCurrentIndex(m_kind->findData(text("kind")));
    m_type->setCurrentIndex(text("ext") == kText ? 1 : 0);
    m_lang->setCurrentIndex(m_lang->findData(text("lang")));
    m_hide->setChecked(m_table && m_row >= 0 &&
                       ReadYesNo(m_table->data(
                           m_table->index(m_row, m_table->fieldColumn(QStringLiteral("nolist"))))));
    m_font->setEditText(text("font_size"));
    m_showing = false;
}

// Does nothing without a row, and leaves the table alone when the value is the same. Committing
// all bands therefore touches only those whose text differs.
void TFmTemplate::setField(const QString& field, const QString& value) {
    if (m_table && m_row >= 0 && m_table->text(m_row, field) != value)
        m_table->setText(m_row, field, value);
}

// Commits and saves the row being left before adding the new one at the end; if saving fails no
// row is added. The new row is not saved here. When the band dialog is cancelled the row stays,
// and arrangeBandTabs() shows it with the default bands.
void TFmTemplate::insertRow() {
    if (!m_table)
        return;
    commitControls();
    if (hasUnsavedEdits() && !saveTable(m_table.get()))
        return;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_row = row;
    setField(QStringLiteral("ext"), QStringLiteral("HTML"));
    // "OK" stores the bands chosen, an empty list too; "cancel" stores nothing.
    if (const std::optional<QString> bands = m_chooseBands())
        m_table->setText(row, QStringLiteral("bands"),
                         bands->isEmpty() ? QStringLiteral("") : *bands); // empty, not NULL
    showFields();
    loadBands();
}

// Overwrites the memos and, through them, the pages, so uncommitted band text is lost. The tabs
// are arranged last because their visibility and the view mode depend on the row as well.
void TFmTemplate::loadBands() {
    for (const auto& band : m_bands) {
        band->memo->setText(m_table ? m_table->text(m_row, band->field) : QString());
        band->memo->setModified(false);
    }
    showBandsVisually();
    arrangeBandTabs();
}

// Puts the memos' text into the pages and keeps what the page returns as its own version. The
// browser normalises markup: "<B>x" comes back as "<b>x</b>". Comparing later with the memo's text
// would make an untouched band look edited, so shownHtml is the yardstick.
void TFmTemplate::showBandsVisually() {
    for (const auto& band : m_bands) {
        if (!band->loaded) {
            band->showPending = true;
            continue;
        }
        Band* raw = band.get();
        QPointer<TFmTemplate> self(this);
        runInBand(band->field,
                  ScriptCall(QStringLiteral("function (html) { document.body.innerHTML = html; "
                                            "return document.body.innerHTML; }"),
                             QJsonArray{band->memo->text()}),
                  [self, raw](const QVariant& shown) {
                      // The window owns the Band, so raw may be used only after self has been
                      // tested.
                      if (self)
                          raw->shownHtml = shown.toString();
                  });
    }
}

// Later loads of the same page are ignored, so ready() is emitted just once, when the last page
// has loaded. A pending band starts showBandsVisually() for all bands: loaded pages are filled
// again and the others are marked pending. The filling scripts may still be running when ready()
// is emitted.
void TFmTemplate::bandPageLoaded(Band& band) {
    if (band.loaded)
        return;
    band.loaded = true;
    if (band.showPending) {
        band.showPending = false;
        showBandsVisually();
    }
    if (isReady())
        Q_EMIT ready();
}

bool TFmTemplate::isReady() const {
    for (const auto& band : m_bands)
        if (!band->loaded)
            return false;
    return true;
}

// Asks each loaded page for its body and calls done after the last answer. The shared counter
// starts at the number of bands, and a band that is not loaded counts as answered at once and
// keeps its memo. If no page is loaded, done runs before this method returns. It also runs when
// the window has gone in the meantime, so a callback that uses the window must test for that
// itself.
void TFmTemplate::takeBandsFromVisual(std::function<void()> done) {
    auto remaining = std::make_shared<int>(int(m_bands.size()));
    auto finish = [remaining, done] {
        if (--*remaining == 0 && done)
            done();
    };
    QPointer<TFmTemplate> self(this);
    for (const auto& band : m_bands) {
        if (!band->loaded) {
            finish();
            continue;
        }
        Band* raw = band.get();
        runInBand(band->field, QStringLiteral("document.body.innerHTML"),
                  [self, raw, finish](const QVariant& html) {
                      // A band the agent has not touched keeps its text exactly as stored.
                      if (self && html.toString() != raw->shownHtml) {
                          raw->memo->setText(html.toString());
                          raw->shownHtml = html.toString();
                      }
                      finish();
                  });
    }
}

// Reads ext from the table and not from the type list, so a change of type must be stored before
// this is asked. Without a table the answer depends on m_sourceView alone.
bool TFmTemplate::isVisualMode() const {
    const QString ext = m_table ? m_table->text(m_row, QStringLiteral("ext")) : QString();
    return ext != kText && !m_sourceView;
}

void TFmTemplate::arrangeBandTabs() {
    const bool visual = isVisualMode();
    for (QWidget* control : std::as_const(m_formatting))
        control->setEnabled(visual);
    QString bands = m_table ? m_table->text(m_row, QStringLiteral("bands")) : QString();
    if (bands.isEmpty())
        bands = kDefaultBands;
    // The commas at both ends make whole names match. With bands "header,ticket" the search text
    // is ",header,ticket,": the field ticket_footer has the group "ticket" and is found, while
    // footer looks for ",footer," and stays hidden.
    const QString listed = QLatin1Char(',') + bands + QLatin1Char(',');
    const bool html = !m_table || m_table->text(m_row, QStringLiteral("ext")) != kText;
    for (const auto& band : m_bands) {
        const QString group = band->field.section(QLatin1Char('_'), 0, 0);
        m_tabs->setTabVisible(tabOf(*band),
                              listed.contains(QLatin1Char(',') + group + QLatin1Char(',')));
        band->memo->setVisible(!visual);
        band->memo->setHtmlLexer(html);
        // In source view the page stays alive as a thin strip.
        band->view->setMaximumHeight(visual ? QWIDGETSIZE_MAX : 1);
    }
    // A click has already flipped the checkable button, and this brings it back in line with the
    // flag. setChecked() does not emit clicked, so toggleSourceView() is not called again.
    m_source->setChecked(m_sourceView);
}

int TFmTemplate::tabOf(const Band& band) const {
    return m_tabs->indexOf(band.tab);
}

// On the way to the source views the memos take over the pages' text as the answers arrive, which
// may be after this method has returned. On the way back the memos' text replaces the pages'
// bodies.
void TFmTemplate::toggleSourceView() {
    if (!m_sourceView) {
        takeBandsFromVisual();
        m_sourceView = true;
    } else {
        showBandsVisually();
        m_sourceView = false;
    }
    arrangeBandTabs();
}

// Stores first and arranges second, because the view mode is read from the row.
void TFmTemplate::storeTemplateType() {
    setField(QStringLiteral("ext"), m_type->currentText());
    arrangeBandTabs();
}

// An index that belongs to no band, such as -1, leaves the current band as it was.
void TFmTemplate::followCurrentBand(int tabIndex) {
    for (const auto& band : m_bands)
        if (tabOf(*band) == tabIndex)
            m_currentBand = band.get();
}

QWebEnginePage* TFmTemplate::currentBandDocument() const {
    return m_currentBand ? m_currentBand->page : nullptr;
}

// An unknown band name runs nothing, and done is then not called either. An empty done is replaced
// by a function that ignores the result.
void TFmTemplate::runInBand(const QString& band, const QString& script,
                            std::function<void(const QVariant&)> done) {
    for (const auto& b : m_bands)
        if (b->field == band)
            b->page->runJavaScript(
                script, QWebEngineScript::ApplicationWorld, done ? done : [](const QVariant&) {});
}

// Runs a browser editing command in the current band, and does nothing in source view or for a
// TEXT template. An empty value is passed as null, for commands that take none.
void TFmTemplate::execCommand(const QString& name, const QString& value, bool selectInserted) {
    if (!m_currentBand || !isVisualMode())
        return;
    // Without a selection the command acts at the end of the band; inserted text can be
    // left selected.
    const QString script = ScriptCall(
        QStringLiteral("function (name, value, select) {"
                       "  var s = document.getSelection();"
                       "  if (!s.rangeCount || !document.body.contains(s.anchorNode)) {"
                       "    var r = document.createRange();"
                       "    r.selectNodeContents(document.body); r.collapse(false);"
                       "    s.removeAllRanges(); s.addRange(r);"
                       "  }"
                       "  var done = document.execCommand(name, false, value);"
                       "  if (done && select)"
                       "    for (var i = 0; i < value.length; ++i)"
                       "      s.modify('extend', 'backward', 'character');"
                       "  return done;"
                       "}"),
        QJsonArray{name, value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value),
                   selectInserted});
    QPointer<TFmTemplate> self(this);
    m_currentBand->page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [self, name](const QVariant& accepted) {
            // The browser answers false when it refuses a command. "Undo" is exempt, as it also
            // answers false when there is nothing left to undo.
            if (self && !accepted.toBool() && name != QStringLiteral("Undo"))
                self->m_prompter.error(
                    self->message(QStringLiteral("BandCommandRefused")).arg(name));
        });
    // A click in the tool bar takes the focus away; giving it back lets the user go on typing in
    // the band.
    m_currentBand->view->setFocus();
}

void TFmTemplate::applyFontName(int index) {
    execCommand(QStringLiteral("FontName"), m_fontName->itemText(index));
}

void TFmTemplate::applyFontSize(int index) {
    execCommand(QStringLiteral("FontSize"), QString::number(index + 1));
}

void TFmTemplate::runEditingCommand(const QString& command) {
    execCommand(command);
}

void TFmTemplate::chooseTextColour() {
    if (const QString colour = m_chooseColour(); !colour.isEmpty())
        execCommand(QStringLiteral("ForeColor"), colour);
}

void TFmTemplate::chooseBackgroundColour() {
    if (const QString colour = m_chooseColour(); !colour.isEmpty())
        execCommand(QStringLiteral("BackColor"), colour);
}

void TFmTemplate::insertLineBreak() {
    execCommand(QStringLiteral("insertHTML"), QStringLiteral("<br>"));
}

// The code is the part of the entry before the first "=": "ABC=some text" inserts "ABC". Index -1
// gives an empty text and inserts nothing.
void TFmTemplate::insertPlaceholder(int index) {
    const QString item = m_params->itemText(index);
    if (item.isEmpty() || item.startsWith(QLatin1Char('-')))
        return; // a group heading
    const QString code = item.section(QLatin1Char('='), 0, 0);
    if (isVisualMode()) {
        // insertHTML parses its value as markup, so a code such as <x> must go in as &lt;x&gt; to
        // appear as text. The source view below takes the code unescaped.
        execCommand(QStringLiteral("insertHTML"), code.toHtmlEscaped(), true);
        return;
    }
    for (const auto& band : m_bands) {
        if (band->tab == m_tabs->currentWidget()) {
            band->memo->replaceSelectedText(code);
            band->memo->setFocus();
        }
    }
}

// Returns only after the bands are in the row, so callers can ask hasUnsavedEdits() straight away.
// The local event loop keeps processing events during the wait, so other slots of the window can
// run in between.
void TFmTemplate::commitControls() {
    if (!m_table || m_row < 0)
        return;
    if (isVisualMode()) {
        // The pages answer asynchronously; the question about unsaved edits waits.
        QEventLoop loop;
        bool done = false;
        takeBandsFromVisual([&] {
            done = true;
            loop.quit();
        });
        // The callback has already run if no page is loaded. A quit() before exec() has no effect,
        // so the loop must not be entered in that case.
        if (!done) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    for (const auto& band : m_bands)
        setField(band->field, band->memo->text());
}

// Unlike commitControls() this does not block. In source view done runs before save() returns; in
// visual view it usually runs later, once the pages have answered, and not at all if the window
// has gone by then. Without a row it is called with false.
void TFmTemplate::save(std::function<void(bool saved)> done) {
    if (!m_table || m_row < 0) {
        if (done)
            done(false);
        return;
    }
    auto store = [this, done] {
        for (const auto& band : m_bands)
            setField(band->field, band->memo->text());
        const bool saved = saveTable(m_table.get());
        // The memos count as unmodified only after the table was really saved; after a failure
        // they keep their mark.
        if (saved)
            for (const auto& band : m_bands)
                band->memo->setModified(false);
        if (done)
            done(saved);
    };
    if (isVisualMode()) {
        QPointer<TFmTemplate> self(this);
        takeBandsFromVisual([self, store] {
            if (self)
                store();
        });
    } else {
        store();
    }
}

// Does nothing for a row without a number, since the number is what identifies the template. A
// database error is shown to the user and goes no further.
void TFmTemplate::makeDefaultTemplate() {
    const QString sno = m_table ? m_table->text(m_row, QStringLiteral("sno")) : QString();
    if (sno.isEmpty())
        return;
    try {
        MakeDefaultTemplate(m_da, sno);
    } catch (const Error& e) {
        m_prompter.error(e.message());
    }
}

// The list has one entry, which is a null pointer while no table is loaded.
QList<RecordTable*> TFmTemplate::boundTables() const {
    return {m_table.get()};
}

// Gives null for a name that is not in BandNames(), as visual() does.
BandSourceEditor* TFmTemplate::memo(const QString& band) const {
    for (const auto& b : m_bands)
        if (b->field == band)
            return b->memo;
    return nullptr;
}

QWebEngineView* TFmTemplate::visual(const QString& band) const {
    for (const auto& b : m_bands)
        if (b->field == band)
            return b->view;
    return nullptr;
}

} // namespace trov
