#pragma once

#include <QList>
#include <QWidget>

class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace trov {

class WorkTableModel;
class WorkTables;

// The developer's viewer of the working tables: one read-only grid per table and the
// document-wide placeholder list.
class TFmTransData : public QWidget {
    Q_OBJECT
public:
    explicit TFmTransData(WorkTables& tables, QWidget* parent = nullptr);

    QPlainTextEdit* paramsAll() const { return m_paramsAll; }
    QTabWidget* pages() const { return m_pages; }
    QTableView* grid(int page) const { return m_grids.value(page); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Re-reads the current page's table and fits its columns and rows.
    void fitCurrentGrid();

    QTabWidget* m_pages;
    QList<QTableView*> m_grids;
    QList<WorkTableModel*> m_models;
    QPlainTextEdit* m_paramsAll;
};

} // namespace trov
