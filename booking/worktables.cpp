/*
 * Stores a booking's tables as rows of text cells plus one placeholder list per row, with a cursor
 * that append, locate, sort and iteration move. Writes by field name resolve to a column and end
 * in store(), which cuts text to its width or parses a list. A caller appends a row, sets its
 * fields and then calls post(), which is when an ordered table puts the row in its place. Changes
 * to rows or texts raise a revision counter, and WorkTables adds the counters up so that a reader
 * can detect a change in any table.
 */
#include "worktables.h"

#include "base/errors.h"

#include <QJsonArray>

#include <algorithm>

namespace trov {

WorkTable::WorkTable(QString name, QList<WorkField> fields, int orderColumn)
    : m_name(std::move(name)), m_fields(std::move(fields)), m_orderColumn(orderColumn) {
    for (int i = 0; i < m_fields.size(); ++i) {
        m_index.emplace(m_fields[i].name, i);
        // Remembering the list column here lets reads and writes tell it from text cells by
        // comparing one number.
        if (m_fields[i].kind == WorkField::Kind::PlaceholderList)
            m_listColumn = i;
    }
}

QStringList WorkTable::fieldNames() const {
    QStringList names;
    for (const WorkField& f : m_fields)
        names.append(f.name);
    return names;
}

int WorkTable::fieldIndex(QAnyStringView field) const {
    const auto it = m_index.find(field);
    return it == m_index.end() ? -1 : it->second;
}

int WorkTable::requireField(QAnyStringView field) const {
    const int c = fieldIndex(field);
    if (c < 0)
        throw Error(QStringLiteral("The table %1 has no field %2").arg(m_name, field.toString()));
    return c;
}

// A width of 0 means no limit; the list field carries 0 as well.
QString WorkTable::cut(int column, const QString& value) const {
    const int width = m_fields[column].width;
    return width > 0 && value.size() > width ? value.left(width) : value;
}

// Rows are blanked and set aside rather than destroyed. Their cell lists keep one entry per field,
// which append() relies on when it takes a spare row without resizing it.
void WorkTable::reset() {
    ++m_textRevision;
    for (Row& row : m_rows) {
        std::fill(row.cells.begin(), row.cells.end(), QString());
        row.list.clear();
        m_spareRows.append(std::move(row));
    }
    m_rows.clear();
    m_current = -1;
}

void WorkTable::append() {
    ++m_textRevision;
    if (m_spareRows.isEmpty())
        m_rows.append(Row{QStringList(m_fields.size()), {}});
    else
        m_rows.append(m_spareRows.takeLast());
    m_current = int(m_rows.size()) - 1;
}

void WorkTable::post() {
    ++m_textRevision;
    if (m_orderColumn >= 0)
        restoreOrder();
}

// Puts the current row in key order, assuming the other rows are already sorted. With keys "0501",
// "0510" and a current "0503", the row is taken out, its place is found at 1, and the cursor
// follows it there.
void WorkTable::restoreOrder() {
    const int column = m_orderColumn;
    // Without a current row there is no single row to place, so the whole table is sorted.
    if (m_current < 0) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [column](const Row& a, const Row& b) {
            return a.cells[column] < b.cells[column];
        });
        return;
    }
    const QString& key = m_rows[m_current].cells[column];
    // Equal neighbours count as in order, so a row whose key still fits does not move.
    const bool inPlace =
        (m_current == 0 || m_rows[m_current - 1].cells[column] <= key) &&
        (m_current + 1 >= m_rows.size() || key <= m_rows[m_current + 1].cells[column]);
    if (inPlace)
        return;
    // Move the current row to its place among the others, after rows of equal key.
    Row row = m_rows.takeAt(m_current);
    // The row must be out of the list before this search, which needs the remaining rows sorted.
    // upper_bound lands after equal keys, so rows of one date keep the order they were posted in.
    const auto at =
        std::upper_bound(m_rows.begin(), m_rows.end(), row, [column](const Row& v, const Row& r) {
            return v.cells[column] < r.cells[column];
        });
    m_current = int(at - m_rows.begin());
    m_rows.insert(m_current, std::move(row));
}

void WorkTable::setField(QAnyStringView field, const QString& value) {
    setColumn(requireField(field), value);
}

void WorkTable::setColumn(int column, const QString& value) {
    ++m_textRevision;
    if (m_current < 0 || m_current >= m_rows.size())
        throw Error(QStringLiteral("The table %1 has no current row").arg(m_name));
    store(m_rows[m_current], column, value);
}

// A list column parses the text into row.list and leaves its cell empty, so sorting on that column
// finds all rows equal.
void WorkTable::store(Row& row, int column, const QString& value) const {
    if (column == m_listColumn)
        row.list = PlaceholderList::fromText(value);
    else
        row.cells[column] = cut(column, value);
}

QString WorkTable::field(QAnyStringView field) const {
    return column(requireField(field));
}

// With no current row the index is -1 or past the end, and value() answers that with empty text.
QString WorkTable::column(int column) const {
    return value(m_current, column);
}

const PlaceholderList& WorkTable::list(int row) const {
    // A shared empty list gives the returned reference something lasting to refer to when the row
    // or field does not exist.
    static const PlaceholderList none;
    return m_listColumn < 0 || row < 0 || row >= m_rows.size() ? none : m_rows[row].list;
}

void WorkTable::setList(int row, PlaceholderList list) {
    if (m_listColumn < 0)
        throw Error(QStringLiteral("The table %1 has no placeholder list").arg(m_name));
    if (row < 0 || row >= m_rows.size())
        throw Error(QStringLiteral("The table %1 has no row %2").arg(m_name).arg(row));
    // The text revision stays as it is, because lists are not part of what it tracks.
    m_rows[row].list = std::move(list);
}

void WorkTable::setList(PlaceholderList list) {
    if (m_current < 0 || m_current >= m_rows.size())
        throw Error(QStringLiteral("The table %1 has no current row").arg(m_name));
    setList(m_current, std::move(list));
}

QString WorkTable::value(int row, int column) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return column == m_listColumn ? m_rows[row].list.text() : m_rows[row].cells[column];
}

// For a list column the text form is built for the comparison; other cells are compared in place.
bool WorkTable::holds(int row, int column, QStringView text) const {
    if (row < 0 || row >= m_rows.size())
        return false;
    return column == m_listColumn ? m_rows[row].list.text() == text
                                  : m_rows[row].cells[column] == text;
}

// The view points into the cell, so it must not be kept across a change to the table.
QStringView WorkTable::text(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column == m_listColumn)
        return {};
    const QStringList& cells = m_rows[row].cells;
    return column >= 0 && column < cells.size() ? QStringView(cells[column]) : QStringView();
}

void WorkTable::setCurrentRow(int row) {
    if (row >= 0 && row < m_rows.size())
        m_current = row;
}

// Stops one past the last row, where eof() is true. A cursor of -1 stays at -1.
void WorkTable::next() {
    if (m_current >= 0 && m_current < m_rows.size())
        ++m_current;
}

QString WorkTable::value(int row, QAnyStringView field) const {
    return value(row, requireField(field));
}

// The row must exist, as the index is not checked here.
void WorkTable::setValue(int row, int column, const QString& value) {
    ++m_textRevision;
    store(m_rows[row], column, value);
    if (m_orderColumn >= 0 && column == m_orderColumn) {
        // restoreOrder() works on the current row, so the cursor is lent to the edited row and
        // then set back to its former index.
        const int keep = m_current;
        m_current = row;
        restoreOrder();
        m_current = keep;
    }
}

bool WorkTable::locate(QAnyStringView field, const QString& value) {
    return locateColumn(requireField(field), value);
}

bool WorkTable::locateColumn(int column, const QString& value) {
    for (int r = 0; r < m_rows.size(); ++r)
        if (this->value(r, column) == value) {
            m_current = r;
            return true;
        }
    return false;
}

// All names are resolved before any row moves, so an unknown field throws with the order
// unchanged.
void WorkTable::sort(const QString& fieldList) {
    QList<int> columns;
    for (const QString& f : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        columns.append(requireField(f.trimmed()));
    sortColumns(columns);
}

void WorkTable::sortColumns(const QList<int>& columns) {
    ++m_textRevision;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&columns](const Row& a, const Row& b) {
        for (int c : columns) {
            // Cells compare as text, so "10" sorts before "9". Later columns decide only when
            // earlier ones are equal.
            const int cmp = a.cells[c].compare(b.cells[c], Qt::CaseSensitive);
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    });
    first();
}

QJsonArray WorkTable::toJson() const {
    QJsonArray rows;
    for (int r = 0; r < m_rows.size(); ++r) {
        QJsonObject object;
        for (int c = 0; c < m_fields.size(); ++c)
            object.insert(m_fields[c].name, value(r, c));
        rows.append(object);
    }
    return rows;
}

QList<WorkTable*> WorkTables::all() {
    return {&tbPassenger, &tbCardInfo, &tbAirInfo, &tbSeatInfo,   &tbHotelInfo,
            &tbCarInfo,   &tbMealInfo, &tbSSRInfo, &tbTicketInfo, &tbTicketSeg};
}

QList<const WorkTable*> WorkTables::all() const {
    QList<const WorkTable*> tables;
    // The cast reuses the one list of tables; only addresses are taken, and they are handed out as
    // const.
    for (WorkTable* t : const_cast<WorkTables*>(this)->all())
        tables.append(t);
    return tables;
}

void WorkTables::resetAll() {
    for (WorkTable* t : all())
        t->reset();
}

// Each counter only grows, so the sum changes whenever one table does and changes cannot cancel
// out.
quint64 WorkTables::textRevision() const {
    quint64 revision = 0;
    for (const WorkTable* t : all())
        revision += t->textRevision();
    return revision;
}

QJsonObject WorkTables::toJson() const {
    QJsonObject object;
    for (const WorkTable* t : all())
        object.insert(t->name(), t->toJson());
    return object;
}

} // namespace trov
