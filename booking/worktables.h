#pragma once

#include "base/caseinsensitive.h"

#include <QAnyStringView>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace trov {

// One field of a working table: a text cut to width characters on write, or a memo
// (width 0) of any length.
struct WorkField {
    QString name;
    int width = 20;
};

// An in-memory table of one booking: named text fields, rows in order, a current row.
// Every field holds text, empty when not filled.
class WorkTable {
public:
    // orderField: when set, rows are always kept in that field's order (stable).
    WorkTable(QString name, QList<WorkField> fields, QString orderField = {});

    const QString& name() const { return m_name; }
    const QList<WorkField>& fields() const { return m_fields; }
    QStringList fieldNames() const;
    int fieldIndex(QAnyStringView field) const; // -1 when unknown; letter case ignored

    // Empties the table; the fields stay defined.
    void reset();

    // Adds an empty row at the end and makes it current.
    void append();
    // Makes the current row editable again (kept for the shape of the import's steps).
    void edit() {}
    // Ends an append or edit; an ordered table moves the row to its place.
    void post();
    // Sets a field of the current row, cut to the field's width. Throws trov::Error for
    // an unknown field or when there is no current row.
    void setField(QAnyStringView field, const QString& value);
    QString field(QAnyStringView field) const;

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void first() { m_current = m_rows.isEmpty() ? -1 : 0; }
    void next();
    // True when iteration has passed the last row (or the table is empty).
    bool eof() const { return m_current < 0 || m_current >= m_rows.size(); }

    QString value(int row, QAnyStringView field) const;
    QString value(int row, int column) const { return m_rows[row][column]; }
    void setValue(int row, int column, const QString& value);

    // Positions on the first row whose field equals value exactly. False when none
    // matches; the current row then stays.
    bool locate(QAnyStringView field, const QString& value);

    // Sorts the rows on fields separated by ";", ascending text order, stable.
    void sort(const QString& fieldList);

    QJsonArray toJson() const;

private:
    int requireField(QAnyStringView field) const;
    int exactFieldIndex(QAnyStringView field) const;
    QString cut(int column, const QString& value) const;
    void restoreOrder();

    QString m_name;
    QList<WorkField> m_fields;
    CaseInsensitiveMap<int> m_index; // field name -> column
    // The same columns by their exact spelling, the common way of asking: an open-addressing
    // table of column + 1 (0: empty slot), a power of two in size.
    std::vector<int> m_exact;
    QString m_orderField;
    QList<QStringList> m_rows;
    QList<QStringList> m_spareRows; // emptied rows of earlier bookings, used again by append()
    int m_current = -1;
};

// The ten working tables of one imported booking.
class WorkTables {
public:
    WorkTables();

    WorkTable tbPassenger;
    WorkTable tbCardInfo;
    WorkTable tbAirInfo;
    WorkTable tbSeatInfo;
    WorkTable tbHotelInfo;
    WorkTable tbCarInfo;
    WorkTable tbMealInfo;
    WorkTable tbSSRInfo;
    WorkTable tbTicketInfo;
    WorkTable tbTicketSeg;

    QList<WorkTable*> all();
    QList<const WorkTable*> all() const;
    void resetAll();
    // Every table by name, rows as objects with the field names, in iteration order.
    QJsonObject toJson() const;
};

} // namespace trov
