/*
 * Builds a window for inspecting the working tables, with one tab per table and a last tab of
 * plain text. Each grid reads its table through a model that holds no rows of its own. The current
 * grid is re-read and measured when the window is shown and when the current tab changes.
 */
#include "tfmtransdata.h"

#include "booking/worktablemodel.h"
#include "booking/worktables.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace trov {

// The models keep references to these tables, so tables must outlive the window.
TFmTransData::TFmTransData(WorkTables& tables, QWidget* parent)
    : QWidget(parent, Qt::Window), m_pages(new QTabWidget(this)),
      m_paramsAll(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FmTransData"));
    setWindowTitle(QStringLiteral("Translate Data"));
    resize(1000, 600);
    const QList<QPair<QString, WorkTable*>> pages = {
        {QStringLiteral("Passenger"), &tables.tbPassenger},
        {QStringLiteral("CardInfo"), &tables.tbCardInfo},
        {QStringLiteral("SeatInfo"), &tables.tbSeatInfo},
        {QStringLiteral("AirInfo"), &tables.tbAirInfo},
        {QStringLiteral("HotelInfo"), &tables.tbHotelInfo},
        {QStringLiteral("CarInfo"), &tables.tbCarInfo},
        {QStringLiteral("MealInfo"), &tables.tbMealInfo},
        {QStringLiteral("TicketInfo"), &tables.tbTicketInfo},
        {QStringLiteral("TicketSeg"), &tables.tbTicketSeg},
        {QStringLiteral("SSRInfo"), &tables.tbSSRInfo},
    };
    for (const auto& [caption, table] : pages) {
        auto* model = new WorkTableModel(*table, this);
        auto* grid = new QTableView(m_pages);
        grid->setModel(model);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setFrameShape(QFrame::Box);
        grid->setWordWrap(true);
        // The tab's index equals the grid's position in m_grids and m_models, which fitCurrentGrid
        // relies on, so the table tabs must come before any other.
        m_pages->addTab(grid, caption);
        m_grids.append(grid);
        m_models.append(model);
    }
    m_paramsAll->setObjectName(QStringLiteral("MmParamsAll"));
    m_paramsAll->setReadOnly(true);
    m_paramsAll->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pages->addTab(m_paramsAll, QStringLiteral("ParamsALL"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // Connected last, because adding the first tab already emits currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, &TFmTransData::fitCurrentGrid);
}

void TFmTransData::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitCurrentGrid();
}

void TFmTransData::fitCurrentGrid() {
    const int page = m_pages->currentIndex();
    // The text tab has no grid: with ten tables its index is 10, equal to m_grids.size().
    if (page < 0 || page >= m_grids.size())
        return;
    m_models[page]->refresh();
    QTableView* grid = m_grids[page];
    grid->resizeColumnsToContents();
    // Memo cells are shown whole, within reason for very long lists.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, qMin(grid->columnWidth(c), 600));
    // Rows come after columns, since wrapped text has no final height until its width is settled.
    grid->resizeRowsToContents();
}

} // namespace trov
