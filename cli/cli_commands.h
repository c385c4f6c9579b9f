#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trov::cli {

// Exit codes: 0 the work ran, 1 it failed, 2 it could not run (usage, setup).
enum ExitCode { Ok = 0, Failed = 1, CannotRun = 2 };

int Run(const QStringList& arguments);

// An argument as a message quotes it: a long one is cut, so that a runaway argument does
// not flood the terminal.
QString Shown(const QString& argument);

// Routes standard output through a stream that remembers the first write error with its
// reason; call at the start, before anything is written.
void GuardStandardOutput();

// Writes bytes to standard output and flushes them. A failure is reported at the end by
// StandardOutputIntact().
void WriteStandardOutput(const QByteArray& bytes);

// Whether everything written to standard output reached it; on false, reason holds the
// system's message (a full disk).
bool StandardOutputIntact(QString& reason);

} // namespace trov::cli
