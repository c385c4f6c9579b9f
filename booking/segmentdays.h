#pragma once

#include "worktables.h"

#include <QDate>
#include <QString>

#include <optional>

namespace trov {

// The days of an air segment: the departure weekday and when it arrives. The host gives
// the arrival as a day change (days after the departure day, -1 to 2); a segment row
// stores it in DayChg as the days plus 2, so that "2" arrives on the day of departure,
// "3" one day later and "1" one day earlier.

// DayChg for a day change.
QString DayChangeCode(int days);
// The day change of a stored DayChg; none when it is not a number.
std::optional<int> DayChangeDays(const QString& code);

// Writes StartWeek, DayChg, Et and EndWeek of the current air segment row from its
// departure date and day change. Without a departure date (an open segment) the
// weekdays and the arrival date stay empty.
void SetSegmentDays(AirTable& air, const QDate& departure, int dayChange);

// An air segment's arrival as its row stores it.
struct SegmentArrival {
    QString dayChangeCode; // DayChg
    QString date;          // Et, "yyyymmdd"
    QString weekday;       // EndWeek, "1" Sunday to "7" Saturday
};
SegmentArrival ArrivalOf(const AirTable& air, int row);

} // namespace trov
