/*
 * Keeps the weekday, day-change and arrival fields of an air segment row consistent by deriving
 * them all from one departure date and day change, and reads the arrival part back as text.
 */
#include "segmentdays.h"

#include "placeholders.h"

namespace trov {
namespace {
// What DayChg stores for a segment that arrives on its day of departure.
constexpr int kSameDayCode = 2;
} // namespace

QString DayChangeCode(int days) {
    return QString::number(days + kSameDayCode);
}

// Blank or non-numeric text gives none, which stays distinct from a real negative: "1" gives -1.
std::optional<int> DayChangeDays(const QString& code) {
    bool ok = false;
    const int stored = code.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return stored - kSameDayCode;
}

// A Saturday departure with day change 1 stores StartWeek "7", DayChg "3" and EndWeek "1".
void SetSegmentDays(AirTable& air, const QDate& departure, int dayChange) {
    const QString departureWeekday =
        departure.isValid() ? QString::number(WeekdayNumber(departure)) : QString();
    const QDate arrival = departure.isValid() ? departure.addDays(dayChange) : QDate();
    air.setField(AirField::StartWeek, departureWeekday);
    air.setField(AirField::DayChg, DayChangeCode(dayChange));
    air.setField(AirField::Et, FormatHostDate(arrival));
    air.setField(AirField::EndWeek, dayChange == 0      ? departureWeekday
                                    : arrival.isValid() ? QString::number(WeekdayNumber(arrival))
                                                        : QString());
}

SegmentArrival ArrivalOf(const AirTable& air, int row) {
    return {air.value(row, AirField::DayChg), air.value(row, AirField::Et),
            air.value(row, AirField::EndWeek)};
}

} // namespace trov
