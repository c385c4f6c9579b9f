#pragma once

#include "base/caseinsensitive.h"

#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace trov {

// One row of a reference table, read by value: it keeps the row's values as they were
// when it was looked up, so a later reload or a grid moving its current row changes
// nothing here. Empty (false) when the lookup found no row.
class RefRow {
public:
    RefRow() = default;

    bool found() const { return m_columns != nullptr; }
    explicit operator bool() const { return found(); }

    // Empty when the row was not found or the table has no such field.
    QVariant value(QAnyStringView field) const;
    QString text(QAnyStringView field) const;
    // Yes/no fields: 0/1, -1 and "True"/"False" are all read.
    bool yesNo(QAnyStringView field) const;

private:
    friend class Dataset;
    using Columns = CaseInsensitiveMap<int>;
    RefRow(std::shared_ptr<const Columns> columns, QList<QVariant> cells)
        : m_columns(std::move(columns)), m_cells(std::move(cells)) {}

    std::shared_ptr<const Columns> m_columns; // field name -> index into m_cells
    QList<QVariant> m_cells;
};

// A whole table held in memory with a current row, as the program's lookups and
// maintenance windows use it. Rows are loaded in the dataset's order; field names are
// matched without regard to letter case; edits are written straight back by row id.
class Dataset {
public:
    // orderBy: field names separated by ";" (empty: the table's primary key, else row id).
    Dataset(QString name, QString table, QString orderBy = {});

    const QString& name() const { return m_name; }
    const QString& table() const { return m_table; }

    // Loads every row. Throws trov::Error when the table cannot be read.
    void open(const QSqlDatabase& db);
    void close();
    bool isOpen() const { return m_open; }

    QStringList fieldNames() const { return m_fields; }
    bool hasField(QAnyStringView field) const;

    // Changes whenever the rows or the visible rows change (open, close, post, delete, a
    // new detail filter), so what is made from them can tell it is stale.
    quint64 revision() const { return m_revision; }

    // Rows visible through the detail filter, in order.
    int rowCount() const { return int(m_visible.size()); }
    int currentRow() const { return m_current; }
    bool isEmpty() const { return m_visible.isEmpty(); }
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }

    // The first row, in the dataset's order, whose fields equal values (whole,
    // case-sensitive values, as the tables hold them), regardless of the detail filter
    // and without moving the current row. Each key field list gets a hash index on first
    // use, kept until the rows change (open, reload, post, delete).
    RefRow find(QAnyStringView field, const QString& value) const;
    RefRow find(const QStringList& fields, const QStringList& values) const;
    // A visible row by position (empty past the end); the current row stays.
    RefRow rowAt(int row) const;

    // Grids: positions the dataset on the first visible row whose fields equal values (whole,
    // case-sensitive values). Returns false and stays where it was when none matches.
    bool locate(const QStringList& fields, const QStringList& values);
    bool locate(QAnyStringView field, const QString& value);

    // Values of the current row; empty when there is none or the field is unknown.
    QString fieldText(QAnyStringView field) const;
    QVariant fieldValue(QAnyStringView field) const;
    // Yes/no fields: 0/1, -1 and "True"/"False" are all read.
    bool fieldBool(QAnyStringView field) const;
    QString textAt(int row, QAnyStringView field) const;

    // Editing the current row or a new one; post writes it to the database.
    void edit();
    void append();
    void setFieldText(const QString& field, const QString& value);
    void setFieldValue(const QString& field, const QVariant& value);
    void post();
    void cancel();
    void deleteCurrent();

    // Detail link: only rows whose field equals value are visible (empty field: all).
    void setDetailFilter(const QString& field, const QString& value);
    // Called whenever the current row changes, for detail datasets.
    void setCurrentChangedHandler(std::function<void()> handler) {
        m_onCurrentChanged = std::move(handler);
    }

private:
    int fieldIndex(QAnyStringView field) const;
    void positionOn(int visibleRow);
    void rebuildVisible();
    void forgetIndexes();
    void notifyCurrentChanged();
    const QVariant* cell(int visibleRow, QAnyStringView field) const;

    QString m_name;
    QString m_table;
    QString m_orderBy;
    QSqlDatabase m_db;
    bool m_open = false;
    QStringList m_fields;
    std::shared_ptr<const CaseInsensitiveMap<int>> m_fieldIndex; // name -> column
    QList<QList<QVariant>> m_rows;                               // column 0 is the row id
    QList<int> m_visible;
    int m_current = -1;
    QString m_filterField;
    QString m_filterValue;
    // First visible row per key value, per key field list; rebuilt after changes.
    QHash<QString, QHash<QString, int>> m_locateIndex;
    QHash<int, QHash<QString, int>> m_columnIndex; // the same for one field, by column
    // For find: the first row of m_rows per key value, per key field list / column.
    mutable QHash<QString, QHash<QString, int>> m_findIndex;
    mutable QHash<int, QHash<QString, int>> m_findColumnIndex;

    enum class EditState { Browse, Edit, Insert };
    EditState m_state = EditState::Browse;
    QList<QVariant> m_buffer;
    std::function<void()> m_onCurrentChanged;
    quint64 m_revision = 0;
};

// Reads a yes/no value as the databases hold it: 0/1, -1, "True"/"False".
bool ReadYesNo(const QVariant& value);

} // namespace trov
