#pragma once

#include "maintenancepage.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QModelIndex;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

namespace trov {

// "資料編輯": the code lookup tables of the language database, one tab per table, each
// with a search row (column list, incremental search), a navigator and its grid. The
// airline tab also shows the airport telephones and the 26 booking-class names of the
// airline shown.
class TFmTable : public MaintenancePage {
    Q_OBJECT
public:
    TFmTable(Da& da, Prompter& prompter, QWidget* parent = nullptr);
    ~TFmTable() override;

    // The Chinese columns are hidden for translation code "EN" (any case), shown
    // otherwise.
    void setTranslationCode(const QString& code);

    // Every tab's search edit: goes to the first row whose chosen column begins with
    // the text, ignoring case; nothing without a chosen column or a match.
    void findAsTyped(int tab);
    // Reads a tab's table again after it was changed elsewhere; edits not yet saved there
    // are kept, and the table is then left as it is.
    void reloadTable(const QString& tabName);

    QTabWidget* pages() const { return m_tabs; }
    QTableView* grid(const QString& tabName) const;
    QComboBox* searchList(const QString& tabName) const;
    QLineEdit* searchEdit(const QString& tabName) const;
    QTableView* phoneGrid() const { return m_phoneGrid; }
    QLineEdit* classEdit(const QString& field) const;
    RecordTable* table(const QString& tabName) const;
    RecordTable* phoneTable() const { return m_phones.get(); }
    // The row of the tab's table shown as current, or -1.
    int currentRow(const QString& tabName) const;

protected:
    QList<RecordTable*> boundTables() const override;

private:
    struct Tab;
    class TabRows;
    class PhoneRows;
    void buildTab(Tab& tab);
    QWidget* buildAirlineExtras(Tab& tab);
    void loadModels();
    void releaseModels();
    void bindTab(Tab& tab);
    // The telephones and class names of the airline row shown.
    void showAirlineDetails();
    bool postRowChange(Tab& tab, const QModelIndex& previous);
    // Why a Params row may not be written: its code cannot name a placeholder (empty if it
    // can).
    QString refusedParamsCode(const RecordTable& params, int row) const;
    void applyColumnVisibility();
    int tabIndex(const QString& tabName) const;

    QTabWidget* m_tabs = nullptr;
    std::vector<std::unique_ptr<Tab>> m_tabList;
    std::unique_ptr<RecordTable> m_phones;
    QTableView* m_phoneGrid = nullptr;
    QList<QLineEdit*> m_classEdits;
    QString m_translationCode;
    bool m_movingBack = false;
    bool m_showingClasses = false; // the class edits are being filled from the row
};

} // namespace trov
