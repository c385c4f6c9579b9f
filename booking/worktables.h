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

namespace trov {

// One field of a working table: a text cut to width characters on write, a memo (width
// 0) of any length, or the row's placeholder list.
struct WorkField {
    enum class Kind { Text, PlaceholderList };
    QString name;
    int width = 20;
    Kind kind = Kind::Text;
};

// The fields of the ten working tables, in column order, each as X(name, width). The
// name is the field's text as files and peers see it (the import's JSON, the viewer,
// placeholders), so it is spelt exactly. kMemo: text of any length; kList: the row's
// placeholder list ("Params").
// clang-format off
#define TROV_PASSENGER_FIELDS(X) \
    X(PsgrIdx, 3) \
    X(LName, 50) \
    X(FName, 50) \
    X(Name, 100) \
    X(NameRmk, 50) \
    X(TkNo, 200) \
    X(Foid, 100) \
    X(Params, kList)

#define TROV_CARD_FIELDS(X) \
    X(PsgrIdx, 3) \
    X(CustV, 10) \
    X(CustNum, 20) \
    X(AirV, 20)

#define TROV_AIR_FIELDS(X) \
    X(SegNum, 2) \
    X(AirV, 5) \
    X(FltNum, 5) \
    X(BIC, 1) \
    X(Status, 5) \
    X(Dt, 10) \
    X(StartTm, 5) \
    X(StartAirp, 5) \
    X(StartWeek, 1) \
    X(DayChg, 2) \
    X(Et, 10) \
    X(EndTm, 5) \
    X(EndAirp, 5) \
    X(EndWeek, 1) \
    X(Equip, 3) \
    X(StTerm, 3) \
    X(EndTerm, 3) \
    X(StopCity, 100) \
    X(JrnyTm, 10) \
    X(NumLegs, 1) \
    X(MarriageNum, 2) \
    X(Meal, 100) \
    X(OPAirV, 100) \
    X(Rmk, 200) \
    X(SSR, kMemo) \
    X(Params, kList)

#define TROV_SEAT_FIELDS(X) \
    X(FltSegNum, 2) \
    X(PsgrIdx, 3) \
    X(Locn, 4) \
    X(Status, 5)

#define TROV_HOTEL_FIELDS(X) \
    X(SegNum, 2) \
    X(StartDt, 10) \
    X(EndDt, 10) \
    X(NumNights, 2) \
    X(PropName, 100) \
    X(Status, 5) \
    X(Phone, 50) \
    X(FaxNum, 50) \
    X(Address, 200) \
    X(RoomType, 6) \
    X(Price, 20) \
    X(ConfNum, 30) \
    X(Pt, 5) \
    X(Rmk, 200) \
    X(Params, kList)

#define TROV_CAR_FIELDS(X) \
    X(SegNum, 2) \
    X(StartDt, 10) \
    X(CarV, 3) \
    X(Status, 2) \
    X(EndDt, 10) \
    X(Days, 2) \
    X(CarType, 2) \
    X(Price, 20) \
    X(ConfNum, 30) \
    X(Phone, 50) \
    X(Address, 200) \
    X(Rmk, 200) \
    X(Params, kList)

#define TROV_MEAL_FIELDS(X) \
    X(SegNum, 2) \
    X(PsgrIdx, 3) \
    X(Status, 2) \
    X(Code, 4) \
    X(Des, 50)

#define TROV_SSR_FIELDS(X) \
    X(SegNum, 2) \
    X(PsgrIdx, 3) \
    X(Status, 2) \
    X(Code, 4) \
    X(Des, 50)

#define TROV_TICKET_FIELDS(X) \
    X(PsgrIdx, 3) \
    X(Name, 100) \
    X(AirV, 3) \
    X(TkNum, 30) \
    X(Currency, 3) \
    X(Fare, 20) \
    X(Dt, 10) \
    X(Tm, 10) \
    X(VndIssueDt, 10) \
    X(FareText, 250) \
    X(BaseFareCurrency, 5) \
    X(BaseFareAmt, 20) \
    X(EquivCurrency, 5) \
    X(EquivAmt, 20) \
    X(TotCurrency, 5) \
    X(TotAmt, 20) \
    X(TaxDataL1, 100) \
    X(TaxDataL3, 200) \
    X(TaxData, 200) \
    X(Endors1, 100) \
    X(Endors2, 100) \
    X(Endors3, 100) \
    X(FOPC1, 5) \
    X(FOP1, 20) \
    X(FOPC2, 100) \
    X(FOP2, 20) \
    X(FOPC3, 20) \
    X(FOP3, 20) \
    X(TourCode, 20) \
    X(OriginalTkNum, 200) \
    X(Params, kList)

#define TROV_COUPON_FIELDS(X) \
    X(TkNum, 30) \
    X(AirV, 5) \
    X(FltNum, 5) \
    X(BIC, 1) \
    X(Dt, 10) \
    X(StartAirp, 5) \
    X(EndAirp, 5) \
    X(StartTm, 5) \
    X(Status, 5) \
    X(FIC, 20) \
    X(CouponNum, 2) \
    X(CouponStatus, 10) \
    X(AllowCnt, 10) \
    X(AllowInd, 10) \
    X(NotValidBeforeDt, 10) \
    X(NotValidAfterDt, 10) \
    X(Params, kList)

// clang-format on

#define TROV_FIELD_ENUMERATOR(name, width) name,

// The fields of each table as compile-time names; the enumerator's value is its column.
enum class PassengerField { TROV_PASSENGER_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class CardField { TROV_CARD_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class AirField { TROV_AIR_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class SeatField { TROV_SEAT_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class HotelField { TROV_HOTEL_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class CarField { TROV_CAR_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class MealField { TROV_MEAL_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class SsrField { TROV_SSR_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class TicketField { TROV_TICKET_FIELDS(TROV_FIELD_ENUMERATOR) };
enum class CouponField { TROV_COUPON_FIELDS(TROV_FIELD_ENUMERATOR) };

#undef TROV_FIELD_ENUMERATOR

// A field's text and width as the table definition gives it.
struct FieldSpec {
    const char* name;
    int width;
};

// The widths that are not a count of characters.
struct FieldWidths {
    static constexpr int kMemo = 0;
    static constexpr int kList = -1;
};

// What defines the table of a field enum: its name, its fields in column order and the
// field its rows are kept in order of (-1: none).
template <typename Field> struct TableSpec;

#define TROV_FIELD_SPEC(name, width) FieldSpec{#name, width},
#define TROV_TABLE_SPEC(FieldEnum, tableName, FIELDS, order)                                       \
    template <> struct TableSpec<FieldEnum> : FieldWidths {                                        \
        static constexpr const char* name = tableName;                                             \
        static constexpr FieldSpec fields[] = {FIELDS(TROV_FIELD_SPEC)};                           \
        static constexpr int orderColumn = order;                                                  \
    };

TROV_TABLE_SPEC(PassengerField, "tbPassenger", TROV_PASSENGER_FIELDS, -1)
TROV_TABLE_SPEC(CardField, "tbCardInfo", TROV_CARD_FIELDS, -1)
TROV_TABLE_SPEC(AirField, "tbAirInfo", TROV_AIR_FIELDS, -1)
TROV_TABLE_SPEC(SeatField, "tbSeatInfo", TROV_SEAT_FIELDS, -1)
TROV_TABLE_SPEC(HotelField, "tbHotelInfo", TROV_HOTEL_FIELDS, int(HotelField::StartDt))
TROV_TABLE_SPEC(CarField, "tbCarInfo", TROV_CAR_FIELDS, -1)
TROV_TABLE_SPEC(MealField, "tbMealInfo", TROV_MEAL_FIELDS, -1)
TROV_TABLE_SPEC(SsrField, "tbSSRInfo", TROV_SSR_FIELDS, -1)
TROV_TABLE_SPEC(TicketField, "tbTicketInfo", TROV_TICKET_FIELDS, -1)
TROV_TABLE_SPEC(CouponField, "tbTicketSeg", TROV_COUPON_FIELDS, -1)

#undef TROV_TABLE_SPEC
#undef TROV_FIELD_SPEC
#undef TROV_PASSENGER_FIELDS
#undef TROV_CARD_FIELDS
#undef TROV_AIR_FIELDS
#undef TROV_SEAT_FIELDS
#undef TROV_HOTEL_FIELDS
#undef TROV_CAR_FIELDS
#undef TROV_MEAL_FIELDS
#undef TROV_SSR_FIELDS
#undef TROV_TICKET_FIELDS
#undef TROV_COUPON_FIELDS

// An in-memory table of one booking: fields, rows in order, a current row. Every field
// holds text, empty when not filled, except a table's one placeholder-list field (the
// row's memo list, "Params"), which holds a PlaceholderList. Asked for as text, that field
// gives the list's text form, made then; composition reads the list itself.
//
// The program names fields through the typed tables below (Table<Field>); a field by its
// text is for what works on any table (the viewer, the JSON) and for tests. A name the
// table does not have is an error there, also on reading.
class WorkTable {
public:
    // orderColumn: when set, rows are always kept in that field's order (stable).
    WorkTable(QString name, QList<WorkField> fields, int orderColumn = -1);

    const QString& name() const { return m_name; }
    const QList<WorkField>& fields() const { return m_fields; }
    QStringList fieldNames() const;
    int fieldIndex(QAnyStringView field) const; // -1 when unknown; letter case ignored
    // The column of a field; throws trov::Error when the table has no such field.
    int requireField(QAnyStringView field) const;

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
    void setColumn(int column, const QString& value);
    // A field of the current row; empty when there is no current row. Throws
    // trov::Error for an unknown field.
    QString field(QAnyStringView field) const;
    QString column(int column) const;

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

    // Empty for a row out of range; throws trov::Error for an unknown field.
    QString value(int row, QAnyStringView field) const;
    // A placeholder-list field gives the list's text form. Empty for a row out of range.
    QString value(int row, int column) const;
    // A cell's text without a copy, for reading many; empty for a list field or a row out
    // of range.
    QStringView text(int row, int column) const;
    void setValue(int row, int column, const QString& value);
    // Whether a field of a row holds exactly text (false for a row out of range), without
    // a copy of the field: a lookup compares it on many rows.
    bool holds(int row, int column, QStringView text) const;

    // Positions on the first row whose field equals value exactly. False when none
    // matches; the current row then stays. Throws trov::Error for an unknown field.
    bool locate(QAnyStringView field, const QString& value);
    bool locateColumn(int column, const QString& value);

    // Sorts the rows on fields separated by ";", ascending text order, stable, and makes
    // the first row current. Throws trov::Error for an unknown field.
    void sort(const QString& fieldList);
    void sortColumns(const QList<int>& columns);

    // Rows as objects with the field names; a list field as its text form.
    QJsonArray toJson() const;

    // Grows with every change of the rows or their texts (not of their placeholder
    // lists), so that a reader can tell whether what it read from the table still holds.
    quint64 textRevision() const { return m_textRevision; }

private:
    struct Row {
        QStringList cells; // a list field's cell stays empty
        PlaceholderList list;
    };
    void store(Row& row, int column, const QString& value) const;
    QString cut(int column, const QString& value) const;
    void restoreOrder();

    QString m_name;
    QList<WorkField> m_fields;
    CaseInsensitiveMap<int> m_index; // field name -> column
    int m_orderColumn = -1;
    int m_listColumn = -1;
    QList<Row> m_rows;
    QList<Row> m_spareRows; // emptied rows of earlier bookings, used again by append()
    int m_current = -1;
    quint64 m_textRevision = 0;
};

// The fields of a table definition as WorkTable takes them.
template <typename Field> QList<WorkField> WorkFieldsOf() {
    QList<WorkField> fields;
    for (const FieldSpec& f : TableSpec<Field>::fields)
        fields.append(f.width == FieldWidths::kList
                          ? WorkField{QString::fromLatin1(f.name), FieldWidths::kMemo,
                                      WorkField::Kind::PlaceholderList}
                          : WorkField{QString::fromLatin1(f.name), f.width});
    return fields;
}

// A working table whose fields are the enumerators of Field: the column of a field is
// known at compile time, and a name the table does not have does not compile.
template <typename Field> class Table : public WorkTable {
public:
    using FieldType = Field;

    Table()
        : WorkTable(QString::fromLatin1(TableSpec<Field>::name), WorkFieldsOf<Field>(),
                    TableSpec<Field>::orderColumn) {}

    static constexpr int columnOf(Field f) { return int(f); }
    // The field's text, as files and peers see it.
    static QLatin1StringView nameOf(Field f) { return QLatin1StringView(spellingOf(f)); }
    static constexpr const char* spellingOf(Field f) {
        return TableSpec<Field>::fields[columnOf(f)].name;
    }

    // A typed table takes only its own fields; a field by its text is asked of the
    // WorkTable (what works on any table).
    QString value(int row, int column) const { return WorkTable::value(row, column); }

    QString field(Field f) const { return column(columnOf(f)); }
    void setField(Field f, const QString& value) { setColumn(columnOf(f), value); }
    QString value(int row, Field f) const { return WorkTable::value(row, columnOf(f)); }
    bool holds(int row, Field f, QStringView text) const {
        return WorkTable::holds(row, columnOf(f), text);
    }
    QStringView text(int row, Field f) const { return WorkTable::text(row, columnOf(f)); }
    bool locate(Field f, const QString& value) { return locateColumn(columnOf(f), value); }
    void sort(std::initializer_list<Field> fields) {
        QList<int> columns;
        for (Field f : fields)
            columns.append(columnOf(f));
        sortColumns(columns);
    }
};

using PassengerTable = Table<PassengerField>;
using CardTable = Table<CardField>;
using AirTable = Table<AirField>;
using SeatTable = Table<SeatField>;
using HotelTable = Table<HotelField>;
using CarTable = Table<CarField>;
using MealTable = Table<MealField>;
using SsrTable = Table<SsrField>;
using TicketTable = Table<TicketField>;
using CouponTable = Table<CouponField>;

// The ten working tables of one imported booking.
class WorkTables {
public:
    PassengerTable tbPassenger;
    CardTable tbCardInfo;
    AirTable tbAirInfo;
    SeatTable tbSeatInfo;
    HotelTable tbHotelInfo;
    CarTable tbCarInfo;
    MealTable tbMealInfo;
    SsrTable tbSSRInfo;
    TicketTable tbTicketInfo;
    CouponTable tbTicketSeg;

    QList<WorkTable*> all();
    QList<const WorkTable*> all() const;
    void resetAll();
    // Grows with every change of any table's rows or texts (see WorkTable::textRevision).
    quint64 textRevision() const;
    // Every table by name, rows as objects with the field names, in iteration order.
    QJsonObject toJson() const;
};

} // namespace trov
