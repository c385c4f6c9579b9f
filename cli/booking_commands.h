#pragma once

#include "cli_commands.h"

#include <QList>

namespace trov::cli {

// The commands on one booking of a program folder: import, compose, command, sms, check
// and ics.
QList<Command> BookingCommands();

// The exit code of a check that found a "stop".
constexpr int kStopFound = 3;

} // namespace trov::cli
