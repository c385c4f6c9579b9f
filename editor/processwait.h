#pragma once

#include <QString>

class QProcess;

namespace trov {

// Waits for a started process to end while pending events keep running, so the windows
// stay responsive. limitMs < 0 waits without limit. Returns false when the process did
// not start, is still running at the limit, or the program was asked to end meanwhile
// (SIGTERM or SIGINT recorded, see base/termination.h); it is then left running. The
// caller reads how it ended from the process.
bool WaitForProcess(QProcess& process, int limitMs);

// The same for a converter program that must end within limitMs: when it does not start,
// has to be stopped at the limit or because the program was asked to end, throws Error
// naming what happened ("Cannot start shownProgram: …", "name did not finish within N
// seconds", "name was stopped: the run was interrupted").
void WaitForProgramWithin(QProcess& process, int limitMs, const QString& shownProgram,
                          const QString& name);

// Makes the process end with this one: started after this call, it gets SIGTERM when the
// program that started it dies, however it dies (set in the child before it runs, and
// checked there against a parent that is already gone).
void EndWithThisProcess(QProcess& process);

// The program's executable: the file of that name in folder when it is executable there,
// otherwise the first one on PATH; empty when there is none.
QString FindProgram(const QString& folder, const QString& name);

} // namespace trov
