#pragma once

#include "cli_commands.h"

#include <QList>

namespace trov::cli {

// The commands that exchange one message with the host: entry (a terminal entry, its
// response lines each ended by CR LF) and query (an XML Select request, its reply).
QList<Command> HostCommands();

} // namespace trov::cli
