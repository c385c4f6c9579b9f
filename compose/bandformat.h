#pragma once

#include "booking/compositionstate.h"
#include "booking/worktables.h"

#include <QString>
#include <QStringList>

namespace trov {

class Da;

// Value shapes shared by the flight, hotel, car and ticket band builders.

// The pieces of a working-table date "yyyymmdd", cut by position, as HTML text.
struct HostDateParts {
    QString yyyy, yy, mm, dd;
    int month = 0;
};
HostDateParts SplitHostDate(const QString& date);

// A system word of Params (kind "system"), or fallback when the row is missing. An
// existing row with an empty word gives the empty word.
QString SystemWordOr(const Da& da, const QString& code, bool english, const QString& fallback);

// MM + MONTH + DD + DAY with the Chinese words of Params ("05月06日"); a missing word row
// stands as two non-breaking spaces so the date keeps its width.
QString ChineseMonthDay(const Da& da, const HostDateParts& date);

// Whether every dated flight, hotel and car of the booking lies within the year: then its
// trip dates need no year.
bool TripWithinYear(const WorkTables& tables, int year);

// A trip date in the one shape of each language, "03月12日" and "12 Mar", with the year
// ("2027年03月12日", "12 Mar 2027") when withYear; empty for a date that is not "yyyymmdd".
QString TripDate(const Da& da, const QString& date, bool english, bool withYear);

// ",12A(Window)" for seat row of seats appended to seatsE and seatsC: the seat and its
// kind described in each language (the host's status where no description has it).
void AppendSeatText(const Da& da, const SeatTable& seats, int row, QString& seatsE,
                    QString& seatsC);

// nameE and nameC set to the English and Chinese TripDate of the date.
void SetTripDate(PlaceholderList& list, const Da& da, const QString& date, bool withYear,
                 const QString& nameE, const QString& nameC);

// "第&nbsp;T1&nbsp;航站" for a terminal (the host's text escaped), empty when there is none.
QString ChineseTerminal(const QString& terminal);

// A departure or arrival time as shown; five non-breaking spaces when the host gave
// none: the time is just ":", or the segment has no date (an open segment, whose times
// the import fills with zeros).
QString SegmentTime(const QString& time, bool dated);

// A journey time "HH:MM" (possibly followed by "(*)") with the hour and minute words:
// 13:05(*) gives 13h05m(*). Empty when there is no journey time.
QString FlyingTime(const QString& journeyTime, const QString& hourWord, const QString& minuteWord);

// The Chinese airport names of "/"-separated stop airports that have a CityCode row,
// joined by "<br>".
QString ChineseStopCities(const Da& da, const QString& stopCities);

// The locator of a vendor in the "vendor=locator" lines of the booking; empty when the
// vendor is not listed.
QString VendorLocator(const QStringList& vendorLocators, const QString& vendor);

// An airline's own record locator: the locator listed under its airsno, else under its
// air_no. Empty when the airline has no AirLines row.
QString AirlineRecordLocator(const Da& da, const QStringList& vendorLocators,
                             const QString& airline);

// Host text that the import joined with "<br>" (the remarks of an air segment, the
// ticket's tax lines) as HTML text: each "<br>" stays a line break, everything else is
// escaped (HtmlEscaped).
QString HtmlEscapedKeepingBreaks(const QString& remarks);

// The first row of a working table whose fields equal the values (exact text), or -1.
// Unlike WorkTable::locate this leaves the table's current row alone.
template <typename Field>
int FindRow(const Table<Field>& table, std::initializer_list<Field> fields,
            std::initializer_list<QString> values) {
    for (int row = 0; row < table.rowCount(); ++row) {
        bool equal = true;
        auto value = values.begin();
        for (auto field = fields.begin(); field != fields.end() && equal; ++field, ++value)
            equal = table.holds(row, *field, *value);
        if (equal)
            return row;
    }
    return -1;
}
template <typename Field>
int FindRow(const Table<Field>& table, Field field, const QString& value) {
    for (int row = 0; row < table.rowCount(); ++row)
        if (table.holds(row, field, value))
            return row;
    return -1;
}
// The same by field names, for what works on any table; throws trov::Error for a name
// the table does not have.
int FindRow(const WorkTable& table, const QStringList& fields, const QStringList& values);
int FindRow(const WorkTable& table, const QString& field, const QString& value);

// Makes row current, stores list as its placeholder list and posts it.
void WriteParams(WorkTable& table, int row, PlaceholderList list);

// The text without its leading separator: lists are built as separator + item per item.
QString DropLeading(const QString& text, const QString& separator);

} // namespace trov
