#pragma once

#include <QStringList>

namespace trov::cli {

// Exit codes: 0 the work ran, 1 it failed, 2 it could not run (usage, setup).
enum ExitCode { Ok = 0, Failed = 1, CannotRun = 2 };

int Run(const QStringList& arguments);

// An argument as a message quotes it: a long one is cut, so that a runaway argument does
// not flood the terminal.
QString Shown(const QString& argument);

} // namespace trov::cli
