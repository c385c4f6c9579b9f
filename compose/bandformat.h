#pragma once

#include "compositionstate.h"

#include <QString>
#include <QStringList>

namespace trov {

class Da;
class WorkTable;

// Value shapes shared by the flight, hotel, car and ticket band builders.

// The pieces of a working-table date "yyyymmdd", cut by position.
struct HostDateParts {
    QString yyyy, yy, mm, dd;
    int month = 0;
};
HostDateParts SplitHostDate(const QString& date);

// A system word of Params (kind "system"), or fallback when the row is missing. An
// existing row with an empty word gives the empty word.
QString SystemWordOr(Da& da, const QString& code, bool english, const QString& fallback);

// MM + MONTH + DD + DAY with the Chinese words of Params ("05月06日"); a missing word row
// stands as two non-breaking spaces so the date keeps its width.
QString ChineseMonthDay(Da& da, const HostDateParts& date);

// "第&nbsp;T1&nbsp;航站" for a terminal, empty when there is none.
QString ChineseTerminal(const QString& terminal);

// A journey time "HH:MM" (possibly followed by "(*)") with the hour and minute words:
// 13:05(*) gives 13h05m(*). Empty when there is no journey time.
QString FlyingTime(const QString& journeyTime, const QString& hourWord, const QString& minuteWord);

// The Chinese airport names of "/"-separated stop airports that have a CityCode row,
// joined by "<br>".
QString ChineseStopCities(Da& da, const QString& stopCities);

// The locator of a vendor in the "vendor=locator" lines of the booking; empty when the
// vendor is not listed.
QString VendorLocator(const QStringList& vendorLocators, const QString& vendor);

// An airline's own record locator: the locator listed under its airsno, else under its
// air_no. Empty when the airline has no AirLines row. Positions tbAirNo on the airline.
QString AirlineRecordLocator(Da& da, const QStringList& vendorLocators, const QString& airline);

// The first row of a working table whose fields equal the values (exact text), or -1.
// Unlike WorkTable::locate this leaves the table's current row alone.
int FindRow(const WorkTable& table, const QStringList& fields, const QStringList& values);
int FindRow(const WorkTable& table, const QString& field, const QString& value);

// Writes the text of list into the Params memo of a row and posts it; the list is
// remembered in memos for composing.
void WriteParams(WorkTable& table, int row, const PlaceholderList& list, MemoLists& memos);

// The text without its leading separator: lists are built as separator + item per item.
QString DropLeading(const QString& text, const QString& separator);

} // namespace trov
