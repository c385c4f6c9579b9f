#pragma once

#include <QStringList>

namespace trov::cli {

// trov-cli import [--folder DIR] [--host DIR] [--pnr LOCATOR] [--now ISO-8601] [--log FILE]
int RunImportCommand(const QStringList& arguments);

// trov-cli compose [same options] [--template SNO] [--split] [--debug] [--uncheck NODE]...
//                  --out FILE|-
int RunComposeCommand(const QStringList& arguments);

// trov-cli command ENTRY [--pages N] [compose options]
int RunCommandCommand(const QStringList& arguments);

// trov-cli sms [import options]: the SMS text and the mobile numbers of a booking.
int RunSmsCommand(const QStringList& arguments);

// trov-cli check [import options]: the trip check of a booking as JSON; exit 3 when a
// "stop" finding exists.
int RunCheckCommand(const QStringList& arguments);

// trov-cli ics [import options] --out FILE|-: the booking as an iCalendar file.
int RunIcsCommand(const QStringList& arguments);

// The exit code of a check that found a "stop".
constexpr int kStopFound = 3;

} // namespace trov::cli
