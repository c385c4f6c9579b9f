#pragma once

#include "cli_commands.h"

#include <QList>

namespace trov::cli {

// The commands on the user's delivery history: history.
QList<Command> HistoryCommands();

} // namespace trov::cli
