#pragma once

#include "base/caseinsensitive.h"
#include "placeholders.h"

#include <QAnyStringView>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace trov {

// One field of a working table: a text cut to width characters on write, a memo (width
// 0) of any length, or the row's placeholder list.
struct WorkField {
    enum class Kind { Text, PlaceholderList };
    QString name;
    int width = 20;
    Kind kind = Kind::Text;
};

// An in-memory table of one booking: named fields, rows in order, a current row. Every
// field holds text, empty when not filled, except a table's one placeholder-list field
// (the row's memo list, "Params"), which holds a PlaceholderList. Asked for as text, that
// field gives the list's text form, made then; composition reads the list itself.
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

    // The placeholder list of a row (empty for a table without a list field, or a row out
    // of range).
    const PlaceholderList& list(int row) const;
    // Sets the placeholder list of a row. Throws trov::Error when the table has no list
    // field or the row does not exist.
    void setList(int row, PlaceholderList list);
    // The same for the current row.
    void setList(PlaceholderList list);
    bool hasListField() const { return m_listColumn >= 0; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void first() { m_current = m_rows.isEmpty() ? -1 : 0; }
    void next();
    // True when iteration has passed the last row (or the table is empty).
    bool eof() const { return m_current < 0 || m_current >= m_rows.size(); }

    QString value(int row, QAnyStringView field) const;
    // A placeholder-list field gives the list's text form.
    QString value(int row, int column) const;
    void setValue(int row, int column, const QString& value);

    // Positions on the first row whose field equals value exactly. False when none
    // matches; the current row then stays.
    bool locate(QAnyStringView field, const QString& value);

    // Sorts the rows on fields separated by ";", ascending text order, stable.
    void sort(const QString& fieldList);

    // Rows as objects with the field names; a list field as its text form.
    QJsonArray toJson() const;

private:
    struct Row {
        QStringList cells; // a list field's cell stays empty
        PlaceholderList list;
    };
    void store(Row& row, int column, const QString& value) const;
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
    int m_listColumn = -1;
    QList<Row> m_rows;
    QList<Row> m_spareRows; // emptied rows of earlier bookings, used again by append()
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
