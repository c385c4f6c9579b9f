#pragma once

#include <QString>

class QProcess;

namespace trov {

// Waits for a started process to end while pending events keep running, so the windows
// stay responsive. limitMs < 0 waits without limit. Returns false when the process did
// not start or is still running at the limit (it is then left running); the caller
// reads how it ended from the process.
bool WaitForProcess(QProcess& process, int limitMs);

// The same for a converter program that must end within limitMs: when it does not start
// or has to be stopped at the limit, false with error naming what happened ("Cannot
// start shownProgram: …", "name did not finish within N seconds").
bool WaitForProgramWithin(QProcess& process, int limitMs, const QString& shownProgram,
                          const QString& name, QString& error);

// The program's executable: the file of that name in folder when it is executable there,
// otherwise the first one on PATH; empty when there is none.
QString FindProgram(const QString& folder, const QString& name);

} // namespace trov
