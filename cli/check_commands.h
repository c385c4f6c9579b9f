#pragma once

#include <QStringList>

namespace trov::cli {

// trov-cli check [import options]: the trip check of a booking as JSON; exit 3 when a
// "stop" finding exists.
int RunCheckCommand(const QStringList& arguments);

// trov-cli ics [import options] --out FILE|-: the booking as an iCalendar file.
int RunIcsCommand(const QStringList& arguments);

// The exit code of a check that found a "stop".
constexpr int kStopFound = 3;

} // namespace trov::cli
