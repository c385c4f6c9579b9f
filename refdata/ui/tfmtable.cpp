/*
 * Builds a page of lookup-table editors from the design list in TabDesigns. In a tab, rows pass
 * from a RecordTable through a GridColumns proxy to the grid, while a navigator drives the same
 * table through TabRows. Changing the grid's current row saves the row left, and a failed save
 * brings the grid back to it. The airline tab also feeds a telephone table and class name edits
 * that follow its current row. Widgets are built once, but models are dropped and rebuilt when the
 * language database changes, so code here must expect null models. The shared flag m_movingBack
 * marks moves made by the code itself, which must not save.
 */
#include "tfmtable.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "recordnavigator.h"
#include "refdata/cataloguecode.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSqlField>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace trov {
namespace {

// A grid's view of a table: only the grid's fields, some of them read-only.
class GridColumns : public QSortFilterProxyModel {
public:
    // The shown fields are kept in lower case, so the lookup in filterAcceptsColumn ignores case.
    // The read-only names stay as given because flags compares them without regard to case.
    GridColumns(QStringList fields, QStringList readOnly, QObject* parent)
        : QSortFilterProxyModel(parent), m_readOnly(std::move(readOnly)) {
        for (const QString& f : fields)
            m_fields.insert(f.toLower());
    }
    // The grid column of a field, or -1.
    int columnOf(const QString& field) const {
        auto* table = static_cast<RecordTable*>(sourceModel());
        const int source = table ? table->fieldColumn(field) : -1;
        if (source < 0 || !filterAcceptsColumn(source, {}))
            return -1;
        // The grid column is the number of accepted columns before the source column. If a table
        // holds id, code and ename and id is not shown, ename has source column 2 and grid column
        // 1.
        int column = 0;
        for (int c = 0; c < source; ++c)
            column += filterAcceptsColumn(c, {}) ? 1 : 0;
        return column;
    }
    // Takes the editable flag away from read-only fields and leaves the other flags as they are.
    // The index belongs to the proxy, so it is mapped to the source before the field name is
    // looked up.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
        const auto* table = static_cast<RecordTable*>(sourceModel());
        const QString field = table->record().fieldName(mapToSource(index).column());
        for (const QString& r : m_readOnly)
            if (r.compare(field, Qt::CaseInsensitive) == 0)
                f &= ~Qt::ItemIsEditable;
        return f;
    }

protected:
    bool filterAcceptsColumn(int column, const QModelIndex&) const override {
        const auto* table = static_cast<RecordTable*>(sourceModel());
        return m_fields.contains(table->record().fieldName(column).toLower());
    }

private:
    QSet<QString> m_fields;
    QStringList m_readOnly;
};

struct Column {
    const char* field;
    const char* title;
};

// The strings are literals, so the bare pointers stay valid. The order of columns serves twice: as
// the visual order in the grid and as the order of entries in the search list, whose index is used
// directly to pick a column.
struct TabDesign {
    const char* name;
    const char* caption;
    const char* table;
    QList<Column> columns;
    const char* list;
    const char* edit;
    QStringList chinese; // hidden for translation code "EN"
};

// These column sets are shared by tables of the same shape. They differ in the key field (code or
// status) and in the name of the description fields, so a new tab must take the set that matches
// its table.
const QList<Column> kCodeNames = {{"code", "代碼"}, {"ename", "英文名稱"}, {"cname", "中文名稱"}};
const QList<Column> kStatusDes = {{"status", "代碼"}, {"edes", "英文描述"}, {"cdes", "中文描述"}};
const QList<Column> kCodeDes = {{"code", "代碼"}, {"edes", "英文描述"}, {"cdes", "中文描述"}};
const QList<Column> kCodeText = {{"code", "代碼"}, {"ename", "英文描述"}, {"cname", "中文描述"}};

// The airline tab has to stay first, because other methods reach it as m_tabList.front(). The last
// entry of a design lists the fields hidden for "EN"; where it is empty, as for TabRoomType, the
// Chinese column stays visible for that code too.
QList<TabDesign> TabDesigns() {
    const QStringList cname{QStringLiteral("cname")};
    const QStringList cdes{QStringLiteral("cdes")};
    return {
        {"TabAirNo",
         "航空公司",
         "AirLines",
         {{"air_no", "代碼"},
          {"ename", "英文名稱"},
          {"cname", "中文名稱"},
          {"airsno", "NO"},
          {"tktno", "TK"}},
         "cbAirLines",
         "edAirNo",
         cname},
        {"TabCity",
         "城市代碼",
         "CityCode",
         {{"code", "代碼"},
          {"cityname_e", "城市英文名稱"},
          {"cityname_c", "城市中文名稱"},
          {"ename", "機場英文城市名稱"},
          {"cname", "機場中文城市名稱"}},
         "cbCityCode",
         "edCitycode",
         {QStringLiteral("cityname_c"), QStringLiteral("cname")}},
        {"TabAircraft",
         "飛機機型",
         "aircraft",
         {{"code", "機型"}, {"ename", "英文描述"}, {"cname", "中文描述"}},
         "cbAircraft",
         "edAircraft",
         cname},
        {"TabSeat", "訂位狀態", "SeatStatus", kStatusDes, "cbSeat", "edSeat", cdes},
        {"TabSeatDes", "選位狀態", "SeatDes", kStatusDes, "cbSeatDes", "edSeatDes", cdes},
        {"TabHotel", "訂房狀態", "HtlStatus", kStatusDes, "cbHotel", "edHotel", cdes},
        {"TabRoomType", "房型描述", "RoomType", kCodeDes, "cbRoomType", "edRoomType", {}},
        {"TabCarStatus", "租車狀態", "CarStatus", kStatusDes, "cbCarStatus", "edCarStatus", cdes},
        {"TabCarType", "車型描述", "CarType", kCodeDes, "cbCarType", "edCarType", cdes},
        {"TabCarComp", "租車公司", "CarVendor", kCodeNames, "cbCarComp", "edCarComp", cname},
        {"TabMeal", "餐食描速", "Meal", kCodeText, "cbMeal", "edMeal", cname},
        {"TabMealStatus", "餐食狀態", "MealStatus", kStatusDes, "cbMealStatus", "edMealStatus", {}},
        {"TabDaydef", "到達日期描述", "Daydef", kCodeText, "cbDaydef", "edDaydef", cname},
        {"TabSsr", "備註描述", "Ssr", kCodeText, "cbSsr", "edSsr", {}},
        {"TabParams", "翻譯變數描述", "Params", kCodeText, "cbParams", "edParams", cname},
    };
}

const QString kAirlineTab = QStringLiteral("TabAirNo");
constexpr int kClassRowHeight = 23;

// Makes an SQL string literal by doubling inner quotes: O'K becomes 'O''K'. The replacement works
// on a copy, so the caller's value is unchanged.
QString QuotedSql(const QString& value) {
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

// One tab's widgets and data. The widgets belong to their Qt parents and the model to this struct;
// columns is a child of the window but is deleted by hand in releaseModels. Tabs are held by
// pointer, so references to a Tab in navigators and lambdas stay valid while m_tabList grows.
struct TFmTable::Tab {
    TabDesign design;
    QWidget* page = nullptr;
    QComboBox* list = nullptr;
    QLineEdit* edit = nullptr;
    QTableView* grid = nullptr;
    std::unique_ptr<RecordTable> model;
    GridColumns* columns = nullptr;
    // This is a grid row, written by the row change handler in bindTab even while m_movingBack is
    // set.
    int lastRow = 0; // the row shown as current, kept over a reload after saving
    QString name() const { return QString::fromLatin1(design.name); }
};

// A tab's table under its navigator. The airline tab's telephones are written and
// cancelled together with their airline.
class TFmTable::TabRows : public NavigatedRows {
public:
    TabRows(TFmTable& window, Tab& tab) : m_window(window), m_tab(tab) {}
    // False while the models are released. Other methods here use the model without a check, so
    // they depend on this being asked first.
    bool isOpen() const override { return bool(m_tab.model); }
    int rowCount() const override { return m_tab.model->rowCount(); }
    int currentRow() const override { return m_tab.grid->currentIndex().row(); }
    // The grid posts the row left when its current row changes.
    void moveTo(int row) override {
        // Keeps the current column, so stepping through the rows stays in the same field.
        m_tab.grid->setCurrentIndex(m_tab.columns->index(row, m_tab.grid->currentIndex().column()));
    }
    void insert() override {
        // The row count before the insertion is the index of the new last row: with 5 rows, the
        // new one is row 5.
        const int at = m_tab.model->rowCount();
        m_window.m_movingBack = true; // a new row is not a move that posts
        m_tab.model->insertRow(at);
        m_tab.grid->setCurrentIndex(m_tab.columns->index(at, 0));
        m_window.m_movingBack = false;
        m_tab.grid->edit(m_tab.grid->currentIndex());
    }
    bool confirmDelete() override { return m_window.confirmDeleteRow(); }
    void remove(int row) override {
        m_tab.model->removeRow(row);
        // Saving straight after the removal writes the deletion at once, without waiting for a row
        // change.
        m_window.saveTable(m_tab.model.get());
    }
    void post() override {
        // The telephones go first, as in postRowChange. If they cannot be saved, the airline is
        // not written either and both keep their edits.
        if (isAirlines() && !m_window.saveTable(m_window.m_phones.get()))
            return;
        m_window.saveTable(m_tab.model.get());
    }
    void cancel() override {
        // The order matters: showAirlineDetails saves pending telephone edits, so these must be
        // discarded before it runs. It is called to refill the class edits from the restored row,
        // since they still hold what was typed.
        m_tab.model->discard();
        if (isAirlines()) {
            m_window.m_phones->discard();
            m_window.showAirlineDetails();
        }
    }

private:
    bool isAirlines() const { return m_tab.name() == kAirlineTab; }

    TFmTable& m_window;
    Tab& m_tab;
};

// The airport telephones of the airline shown, under their own navigator.
class TFmTable::PhoneRows : public NavigatedRows {
public:
    // The telephone grid shows m_phones directly, without a proxy, so row and column numbers here
    // are those of the table itself.
    explicit PhoneRows(TFmTable& window) : m_window(window) {}
    bool isOpen() const override { return bool(m_window.m_phones); }
    int rowCount() const override { return m_window.m_phones->rowCount(); }
    int currentRow() const override { return m_window.m_phoneGrid->currentIndex().row(); }
    void moveTo(int row) override {
        m_window.m_phoneGrid->setCurrentIndex(m_window.m_phones->index(row, 1));
    }
    void insert() override {
        // The new row gets its air_no from the primeInsert handler set up in loadModels.
        // m_movingBack is not needed, because no handler posts on a row change in this grid.
        const int at = m_window.m_phones->rowCount();
        m_window.m_phones->insertRow(at);
        m_window.m_phoneGrid->setCurrentIndex(m_window.m_phones->index(at, 1));
        m_window.m_phoneGrid->edit(m_window.m_phoneGrid->currentIndex());
    }
    // A telephone row is deleted without a question.
    void remove(int row) override {
        m_window.m_phones->removeRow(row);
        m_window.saveTable(m_window.m_phones.get());
    }
    void post() override { m_window.saveTable(m_window.m_phones.get()); }
    void cancel() override { m_window.m_phones->discard(); }

private:
    TFmTable& m_window;
};

TFmTable::TFmTable(Da& da, Prompter& prompter, QWidget* parent)
    : MaintenancePage(da, prompter, parent), m_translationCode(da.translationCode()) {
    setObjectName(QStringLiteral("FmTable"));
    setWindowTitle(QStringLiteral("資料編輯"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    // buildTab must run before the tab is appended, because it takes the current size of m_tabList
    // as the tab's index.
    for (const TabDesign& design : TabDesigns()) {
        auto tab = std::make_unique<Tab>();
        tab->design = design;
        buildTab(*tab);
        m_tabList.push_back(std::move(tab));
    }
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &TFmTable::closePage);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);

    // Leaving a tab with unsaved edits asks first; a failed save keeps the tab.
    auto previousTab = std::make_shared<int>(0);
    // The signal carries only the new index and arrives after the switch, so the tab left is
    // remembered in previousTab. Going from tab 2 to tab 5 gives index 5 while previousTab still
    // holds 2. Connecting after the tabs are added keeps their creation from running this handler.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, previousTab](int index) {
        if (m_movingBack || index == *previousTab)
            return;
        Tab& left = *m_tabList[size_t(*previousTab)];
        const bool edited = (left.model && left.model->hasUnsavedEdits()) ||
                            (left.name() == kAirlineTab && m_phones && m_phones->hasUnsavedEdits());
        bool stay = false;
        if (edited) {
            // The telephones come before the airlines, the same saving order as in postRowChange.
            // Entries may be null when the models could not be loaded, hence the checks in the
            // loops below.
            QList<RecordTable*> bound;
            if (left.name() == kAirlineTab)
                bound.append(m_phones.get());
            bound.append(left.model.get());
            if (m_prompter.askYesNo(message(QStringLiteral("UnsavedEdits")))) {
                // Once a save has failed, stay is true and the remaining tables are not tried, so
                // their edits are kept as well.
                for (RecordTable* table : bound)
                    stay = stay || (table && !saveTable(table));
            } else {
                for (RecordTable* table : bound)
                    if (table)
                        table->discard();
            }
        }
        if (stay) {
            // Switching back emits currentChanged again. The flag makes the handler ignore that,
            // and previousTab still names the tab that is kept.
            m_movingBack = true;
            m_tabs->setCurrentIndex(*previousTab);
            m_movingBack = false;
            return;
        }
        *previousTab = index;
    });

    loadModels();
    m_tabs->setCurrentIndex(0); // the airline tab first
    // The callbacks can be called after the page is gone. The guarded pointer is then null and
    // they do nothing.
    const QPointer<TFmTable> self(this);
    da.addLanguageDatabaseListener({[self] {
                                        if (self)
                                            self->releaseModels();
                                    },
                                    [self] {
                                        if (!self)
                                            return;
                                        // Loading binds new proxies to the grids, which loses the
                                        // hidden state of the columns, so the translation code has
                                        // to be applied again afterwards.
                                        self->loadModels();
                                        self->setTranslationCode(self->m_da.translationCode());
                                    }});
    // Must follow loadModels, because tabs without bound columns are skipped.
    applyColumnVisibility();
}

// Defined here because Tab is complete only in this file, and destroying m_tabList needs the
// complete type.
TFmTable::~TFmTable() = default;

// Creates the widgets of one tab and connects the search. No model is attached here; loadModels
// and bindTab do that, and may do it again later while these widgets stay.
void TFmTable::buildTab(Tab& tab) {
    tab.page = new QWidget;
    tab.page->setObjectName(tab.name());
    m_tabs->addTab(tab.page, QString::fromUtf8(tab.design.caption));

    auto* queryLabel = new QLabel(QStringLiteral("查詢:"), tab.page);
    // Dropping the first three letters of the tab name gives the suffix of the widget names:
    // TabCity yields LbQueryCity, LbValueCity and GridCity.
    queryLabel->setObjectName(QStringLiteral("LbQuery") + tab.name().mid(3));
    tab.list = new QComboBox(tab.page);
    tab.list->setObjectName(QString::fromLatin1(tab.design.list));
    // The column titles as they are now, before the interface language is applied.
    for (const Column& c : tab.design.columns)
        tab.list->addItem(QString::fromUtf8(c.title));
    // No column is chosen at first, and findAsTyped does nothing until one is.
    tab.list->setCurrentIndex(-1);
    auto* valueLabel = new QLabel(QStringLiteral("值:"), tab.page);
    valueLabel->setObjectName(QStringLiteral("LbValue") + tab.name().mid(3));
    tab.edit = new QLineEdit(tab.page);
    tab.edit->setObjectName(QString::fromLatin1(tab.design.edit));
    // The tab is not yet in m_tabList, so the size of the list is the index it is about to get.
    const int index = int(m_tabList.size());
    connect(tab.edit, &QLineEdit::textChanged, this, [this, index] { findAsTyped(index); });

    auto* navigator = new RecordNavigator(std::make_unique<TabRows>(*this, tab), tab.page);
    tab.grid = new QTableView(tab.page);
    tab.grid->setObjectName(QStringLiteral("Grid") + tab.name().mid(3));
    tab.grid->setAccessibleName(QStringLiteral("資料列"));
    tab.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    tab.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    tab.grid->verticalHeader()->setDefaultSectionSize(22);

    auto* search = new QHBoxLayout;
    search->addWidget(queryLabel);
    search->addWidget(tab.list);
    search->addWidget(valueLabel);
    search->addWidget(tab.edit, 1);
    search->addWidget(navigator);
    auto* layout = new QVBoxLayout(tab.page);
    layout->addLayout(search);
    if (tab.name() == kAirlineTab) {
        auto* splitter = new QSplitter(Qt::Horizontal, tab.page);
        splitter->addWidget(tab.grid);
        splitter->addWidget(buildAirlineExtras(tab));
        splitter->setStretchFactor(0, 1);
        layout->addWidget(splitter, 1);
    } else {
        layout->addWidget(tab.grid, 1);
    }
}

// Builds the telephone grid and the class name edits beside the airline grid. It sets m_phoneGrid,
// which releaseModels and loadModels use without a null check, so it must have run before either
// of them.
QWidget* TFmTable::buildAirlineExtras(Tab& tab) {
    auto* panel = new QWidget(tab.page);
    auto* phoneBox = new QGroupBox(QStringLiteral("機場確認電話"), panel);
    phoneBox->setObjectName(QStringLiteral("GbAirLinePhone"));
    m_phoneGrid = new QTableView(phoneBox);
    m_phoneGrid->setObjectName(QStringLiteral("GridAirLinePhone"));
    m_phoneGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* phoneNavigator = new RecordNavigator(std::make_unique<PhoneRows>(*this), phoneBox);
    auto* phoneLayout = new QVBoxLayout(phoneBox);
    phoneLayout->addWidget(phoneNavigator);
    phoneLayout->addWidget(m_phoneGrid);

    auto* classBox = new QGroupBox(QStringLiteral("艙等"), panel);
    classBox->setObjectName(QStringLiteral("GbClass"));
    auto* scroll = new QScrollArea(classBox);
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setVerticalSpacing(1);
    auto* englishTitle = new QLabel(QStringLiteral("英文名稱"), rows);
    englishTitle->setObjectName(QStringLiteral("LbClassE"));
    auto* chineseTitle = new QLabel(QStringLiteral("中文名稱"), rows);
    chineseTitle->setObjectName(QStringLiteral("LbClassC"));
    grid->addWidget(englishTitle, 0, 1);
    grid->addWidget(chineseTitle, 0, 2);
    // One row per booking class letter, each bound to the letter's "E" and "C" fields.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Grid row 0 holds the titles, so A goes to row 1 and Z to row 26.
        const int row = letter - 'A' + 1;
        grid->addWidget(new QLabel(QString(QLatin1Char(letter)), rows), row, 0);
        for (const char kind : {'E', 'C'}) {
            auto* edit = new QLineEdit(rows);
            // The object name, such as AE or AC, is also the name of the airline field that is
            // read and written through this edit, and the key that classEdit looks up. Renaming a
            // widget would break that binding.
            edit->setObjectName(QString(QLatin1Char(letter)) + QLatin1Char(kind));
            edit->setFixedHeight(kClassRowHeight - 2);
            // What is typed goes into the airline row shown.
            connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
                // While showAirlineDetails fills the edits, textChanged fires as well; without
                // this check the fill would be treated as typing.
                if (m_showingClasses)
                    return;
                RecordTable* airlines = m_tabList.front()->model.get();
                const int row = currentRow(kAirlineTab);
                // Writing only a differing text avoids marking the row as edited when nothing has
                // changed.
                if (airlines && row >= 0 && airlines->text(row, edit->objectName()) != text)
                    airlines->setText(row, edit->objectName(), text);
            });
            grid->addWidget(edit, row, kind == 'E' ? 1 : 2);
            m_classEdits.append(edit);
        }
    }
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    auto* classLayout = new QVBoxLayout(classBox);
    classLayout->addWidget(scroll);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(phoneBox, 1);
    layout->addWidget(classBox, 2);
    return panel;
}

// Takes the binding apart from the outside in: first the views let go of their models, then the
// proxy is deleted, then the table. Clearing columns matters because currentRow, the reset handler
// and applyColumnVisibility test it. Calling this with nothing loaded is harmless.
void TFmTable::releaseModels() {
    m_phoneGrid->setModel(nullptr);
    m_phones.reset();
    for (auto& tab : m_tabList) {
        tab->grid->setModel(nullptr);
        delete tab->columns;
        tab->columns = nullptr;
        tab->model.reset();
    }
}

// Can be called repeatedly, as it starts by releasing what was loaded before. If either database
// is unavailable it returns with every tab unbound and no telephone table.
void TFmTable::loadModels() {
    releaseModels();
    QSqlDatabase language;
    QSqlDatabase system;
    try {
        language = m_da.database(Da::Connection::Language);
        system = m_da.database(Da::Connection::System);
    } catch (const Error&) {
        return; // the data module has reported the missing database at its opening
    }
    for (auto& tab : m_tabList) {
        // The first field of the design is handed to the table, for example status for SeatStatus,
        // so the order of a design's columns matters beyond display.
        tab->model = std::make_unique<RecordTable>(QString::fromLatin1(tab->design.table), language,
                                                   tab->design.columns.first().field);
        QHash<QString, QString> labels;
        for (const Column& c : tab->design.columns)
            labels.insert(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
        tab->model->setFieldLabels(labels);
        if (tab->name() == QStringLiteral("TabParams"))
            tab->model->setRowRule([this](const RecordTable& params, int row) {
                return refusedParamsCode(params, row);
            });
        // A table that fails to load is reported and still bound, so one bad table does not stop
        // the remaining tabs.
        try {
            tab->model->load();
        } catch (const Error& e) {
            m_prompter.error(e.message());
        }
        // Binding follows the load, so the rows are there when bindTab selects the first one, and
        // this first load does not reach the reset handler it connects.
        bindTab(*tab);
    }
    // The telephones come from the system database, unlike the tab tables, but are rebuilt
    // together with them.
    m_phones = std::make_unique<RecordTable>(QStringLiteral("AirLinePhone"), system,
                                             QStringLiteral("citycode"));
    m_phones->setFieldLabels({{QStringLiteral("citycode"), QStringLiteral("城市")},
                              {QStringLiteral("tel1"), QStringLiteral("電話1")},
                              {QStringLiteral("tel2"), QStringLiteral("電話2")},
                              {QStringLiteral("fax"), QStringLiteral("傳真")}});
    // Gives a new telephone row the code of the airline shown, since the air_no column is hidden
    // and cannot be typed. Setting a value does not mark a field as generated, and an unmarked
    // field is left out of the INSERT statement, so the mark is set explicitly.
    connect(m_phones.get(), &QSqlTableModel::primeInsert, this, [this](int, QSqlRecord& record) {
        const Tab& airlines = *m_tabList.front();
        record.setValue(QStringLiteral("air_no"),
                        airlines.model->text(currentRow(kAirlineTab), QStringLiteral("air_no")));
        record.setGenerated(QStringLiteral("air_no"), true);
    });
    m_phoneGrid->setModel(m_phones.get());
    const QList<QPair<QString, QString>> phoneTitles = {
        {QStringLiteral("citycode"), QStringLiteral("城市")},
        {QStringLiteral("tel1"), QStringLiteral("電話1")},
        {QStringLiteral("tel2"), QStringLiteral("電話2")},
        {QStringLiteral("fax"), QStringLiteral("傳真")}};
    for (const auto& [field, title] : phoneTitles)
        m_phones->setHeaderData(m_phones->fieldColumn(field), Qt::Horizontal, title);
    m_phoneGrid->setColumnHidden(m_phones->fieldColumn(QStringLiteral("air_no")), true);

    // The telephone table has not been read yet: this call sets its filter and loads it. Selecting
    // the first airline in bindTab does not do so, because the row handler returns when there was
    // no previous row.
    showAirlineDetails();
}

// Connects table, proxy and grid for one tab. It has to run for each new model, because setting a
// model gives the grid a new selection model and the row handler is attached to that.
void TFmTable::bindTab(Tab& tab) {
    QStringList fields;
    for (const Column& c : tab.design.columns)
        fields.append(QString::fromLatin1(c.field));
    // The placeholder codes are named by the templates: they are not edited here.
    const QStringList readOnly = tab.name() == QStringLiteral("TabParams")
                                     ? QStringList{QStringLiteral("code")}
                                     : QStringList{};
    tab.columns = new GridColumns(fields, readOnly, this);
    tab.columns->setSourceModel(tab.model.get());
    // Titles are set on the table; the proxy passes them on to the grid.
    for (const Column& c : tab.design.columns)
        tab.model->setHeaderData(tab.model->fieldColumn(QString::fromLatin1(c.field)),
                                 Qt::Horizontal, QString::fromUtf8(c.title));
    tab.grid->setModel(tab.columns);
    // The grid shows the columns in its own order.
    QHeaderView* header = tab.grid->horizontalHeader();
    // Places column i of the design at visual position i. If the table's order is cname, code,
    // ename, code moves from 1 to 0, giving code, cname, ename, and then ename moves from 2 to 1.
    // The visual index is read on each pass because earlier moves shift it. A field the table
    // lacks is skipped.
    for (int i = 0; i < tab.design.columns.size(); ++i) {
        const int logical = tab.columns->columnOf(QString::fromLatin1(tab.design.columns[i].field));
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), i);
    }
    connect(tab.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &tab](const QModelIndex& current, const QModelIndex& previous) {
                // Recorded before the save below, because saving resets the model and the reset
                // handler returns the grid to lastRow. Recorded later, the grid would jump back to
                // the row just left.
                if (current.isValid())
                    tab.lastRow = current.row();
                // Without a previous row, as on the first selection, there is nothing to post.
                if (m_movingBack || !previous.isValid() || current.row() == previous.row())
                    return;
                if (!postRowChange(tab, previous))
                    return;
                if (tab.name() == kAirlineTab)
                    showAirlineDetails();
            });
    // Saving reads the table again: the grid stays on its row (the grid has already
    // taken the reset, as it was connected first).
    connect(tab.model.get(), &QAbstractItemModel::modelReset, this, [this, &tab] {
        if (!tab.columns || tab.columns->rowCount() == 0)
            return;
        // The old value is restored instead of false, so a reset that happens while a caller has
        // set the flag does not clear it early.
        const bool wasMovingBack = m_movingBack;
        m_movingBack = true;
        // The remembered row is limited to the rows left: with lastRow 9 and 9 rows after the
        // reload, row 8 becomes current.
        tab.grid->setCurrentIndex(
            tab.columns->index(qMin(tab.lastRow, tab.columns->rowCount() - 1), 0));
        m_movingBack = wasMovingBack;
        // The row handler was held off by m_movingBack, so the details are refreshed here.
        if (tab.name() == kAirlineTab)
            showAirlineDetails();
    });
    if (tab.model->rowCount() > 0)
        tab.grid->setCurrentIndex(tab.columns->index(0, 0));
}

QString TFmTable::refusedParamsCode(const RecordTable& params, int row) const {
    const QString code = params.text(row, QStringLiteral("code"));
    // Rows of kind system are accepted whatever their code; other rows need a code that passes
    // IsUsableCatalogueCode. An empty result means the row may be written.
    if (params.text(row, QStringLiteral("kind")) == QStringLiteral("system") ||
        IsUsableCatalogueCode(code))
        return {};
    const QString key = QStringLiteral("ParamsCodeRefused");
    QString text = message(key);
    // Getting the key itself back from message is the sign that no text was found for it.
    if (text == key) // no language file text: the built-in one
        text = QStringLiteral(
            "代碼「%1」不能作為翻譯變數：不可只有「@」或空白，也不可含「=」或換行。");
    return text.arg(code);
}

// Returns true when the saves succeeded. On false the caller must not refresh the airline details,
// as the grid is about to return to the previous row.
bool TFmTable::postRowChange(Tab& tab, const QModelIndex& previous) {
    // Moving to another row posts the row left; a rejected row is shown again.
    // The telephones first: writing the airline reloads them for the airline shown.
    bool ok = tab.name() != kAirlineTab || !m_phones || saveTable(m_phones.get());
    // Not tried when the telephones failed, so the airline's edits stay pending too.
    ok = ok && saveTable(tab.model.get());
    if (ok)
        return true;
    const int row = previous.row();
    // The move back waits for the event loop because this code runs inside the grid's own row
    // change signal. Only the row number is kept, since a model index may not survive until then.
    // The flag stops the return move from posting again.
    QTimer::singleShot(0, this, [this, &tab, row] {
        m_movingBack = true;
        tab.grid->setCurrentIndex(tab.columns->index(row, 0));
        m_movingBack = false;
    });
    return false;
}

// Refreshes the class edits and the telephones from the current airline row. Without a current row
// the edits are disabled.
void TFmTable::showAirlineDetails() {
    const int row = currentRow(kAirlineTab);
    RecordTable* airlines = m_tabList.front()->model.get();
    if (!airlines)
        return;
    m_showingClasses = true;
    for (QLineEdit* edit : std::as_const(m_classEdits)) {
        edit->setText(airlines->text(row, edit->objectName()));
        edit->setEnabled(row >= 0);
    }
    m_showingClasses = false;
    if (!m_phones)
        return;
    // Telephone rows not yet written are never dropped by showing another airline.
    if (m_phones->hasUnsavedEdits() && !saveTable(m_phones.get()))
        return;
    // The filter limits the following load to one airline: code XY gives air_no = 'XY'. The code
    // is user-entered text, so it goes through QuotedSql.
    m_phones->setFilter(QStringLiteral("air_no = ") +
                        QuotedSql(airlines->text(row, QStringLiteral("air_no"))));
    try {
        m_phones->load();
    } catch (const Error& e) {
        m_prompter.error(e.message());
    }
}

// Lists the telephones before the airlines, the same order the saves use. Entries are null while
// the models are released.
QList<RecordTable*> TFmTable::boundTables() const {
    QList<RecordTable*> bound{m_phones.get()};
    for (const auto& tab : m_tabList)
        bound.append(tab->model.get());
    return bound;
}

void TFmTable::findAsTyped(int index) {
    Tab& tab = *m_tabList[size_t(index)];
    const int chosen = tab.list->currentIndex();
    if (chosen < 0 || !tab.model)
        return;
    const int column =
        tab.model->fieldColumn(QString::fromLatin1(tab.design.columns[chosen].field));
    // The search runs on the table, so the row found is mapped through the proxy before it is used
    // in the grid.
    const int row = tab.model->findPrefix(column, tab.edit->text());
    if (row < 0)
        return;
    const QModelIndex target =
        tab.columns->mapFromSource(tab.model->index(row, column)).siblingAtColumn(0);
    // This is an ordinary row change, so a search that moves to another row also saves the row
    // left.
    tab.grid->setCurrentIndex(tab.columns->index(target.row(), 0));
    // Saving can reset the model during the move, so the grid's current index is used here and not
    // the earlier target.
    tab.grid->scrollTo(tab.grid->currentIndex());
}

// An unknown tab name or a tab without a model is ignored. After the load, the reset handler from
// bindTab puts the grid back on its last row.
void TFmTable::reloadTable(const QString& tabName) {
    const int i = tabIndex(tabName);
    if (i < 0 || !m_tabList[size_t(i)]->model || m_tabList[size_t(i)]->model->hasUnsavedEdits())
        return;
    try {
        m_tabList[size_t(i)]->model->load();
    } catch (const Error& e) {
        m_prompter.error(e.message());
    }
}

void TFmTable::setTranslationCode(const QString& code) {
    m_translationCode = code;
    applyColumnVisibility();
}

// Works on the grids as they are bound now, so it must be repeated after each loadModels. Passing
// false shows the columns again, so the code can be switched both ways. For TabCity, "en" or "EN"
// hides cityname_c and cname.
void TFmTable::applyColumnVisibility() {
    const bool hide = m_translationCode.toUpper() == QStringLiteral("EN");
    for (const auto& tab : m_tabList) {
        if (!tab->columns)
            continue;
        for (const QString& field : tab->design.chinese)
            if (const int column = tab->columns->columnOf(field); column >= 0)
                tab->grid->setColumnHidden(column, hide);
    }
}

// Names must match exactly, including case. The accessors below turn the -1 for an unknown name
// into a null pointer.
int TFmTable::tabIndex(const QString& tabName) const {
    for (size_t i = 0; i < m_tabList.size(); ++i)
        if (m_tabList[i]->name() == tabName)
            return int(i);
    return -1;
}

QTableView* TFmTable::grid(const QString& tabName) const {
    const int i = tabIndex(tabName);
    return i < 0 ? nullptr : m_tabList[size_t(i)]->grid;
}

QComboBox* TFmTable::searchList(const QString& tabName) const {
    const int i = tabIndex(tabName);
    return i < 0 ? nullptr : m_tabList[size_t(i)]->list;
}

QLineEdit* TFmTable::searchEdit(const QString& tabName) const {
    const int i = tabIndex(tabName);
    return i < 0 ? nullptr : m_tabList[size_t(i)]->edit;
}

// Also null for a known tab while its model is released. The pointer is valid only until the next
// releaseModels, so callers should not keep it.
RecordTable* TFmTable::table(const QString& tabName) const {
    const int i = tabIndex(tabName);
    return i < 0 ? nullptr : m_tabList[size_t(i)]->model.get();
}

// Returns a row of the table, not of the proxy. With no current cell the mapped index is invalid
// and its row is -1, the same answer as for an unknown or unbound tab.
int TFmTable::currentRow(const QString& tabName) const {
    const int i = tabIndex(tabName);
    if (i < 0)
        return -1;
    const Tab& tab = *m_tabList[size_t(i)];
    if (!tab.columns)
        return -1;
    return tab.columns->mapToSource(tab.grid->currentIndex()).row();
}

// Looks an edit up by its field name, such as AE; the comparison is case-sensitive, and an unknown
// name gives null.
QLineEdit* TFmTable::classEdit(const QString& field) const {
    for (QLineEdit* edit : m_classEdits)
        if (edit->objectName() == field)
            return edit;
    return nullptr;
}

} // namespace trov
