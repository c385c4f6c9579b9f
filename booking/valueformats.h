#pragma once

// The forms of the values placeholders carry: month and weekday words, the host's dates,
// host text made safe for HTML, the host's terminal tags.

#include <QDate>
#include <QString>

namespace trov {

// Month and weekday words. Out-of-range numbers give empty text.
QString MonthAbbrev(int month, bool upper);
QString MonthNumber(const QString& upperAbbrev);
QString MonthChinese(int month);
// weekday: 1 = Sunday ... 7 = Saturday.
QString WeekdayAbbrev(int weekday);
QString WeekdayChinese(int weekday);
int WeekdayNumber(const QDate& date);
QString WeekdayAbbrev(const QDate& date);
QString WeekdayChinese(const QDate& date);

// Reads a "yyyymmdd" text; an invalid date when the text is not of that form.
QDate ParseHostDate(const QString& text);
QString FormatHostDate(const QDate& date);

// A value from the host (or any text that is not markup) as HTML text: "&", "<", ">",
// '"' and "'" written as character references, so that the itinerary shows it as the
// text it is and never as markup. Values the program builds itself (its own "<br>",
// "&nbsp;", tables) and the agency's reference data are not passed through it.
QString HtmlEscaped(const QString& text);

// Turns the host's inline terminal tags into plain characters.
QString NormaliseTerminalText(const QString& text);

} // namespace trov
