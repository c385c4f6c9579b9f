#pragma once

#include "stepresult.h"

#include <QString>

namespace trov {

class StepProgress;
class UpdateLog;
struct UpdateRun;

// Brings the structure of the installed database at targetPath up to that of the
// downloaded copy at sourcePath: missing tables and columns are created, columns whose
// type or size differs get the downloaded type, indexes that are missing or differ are
// dropped and created again. Nothing that only the installed database has is removed.
// Every statement is logged as the update log shows it and tried on its own; a failure
// is logged with the statement and the next one is still tried. Returns why when the
// pair could not be handled to its end (a database that cannot be opened or read).
StepResult SyncDatabaseStructure(const QString& sourcePath, const QString& targetPath,
                                 UpdateLog& log, StepProgress& progress);

// The run's structure step: the system database when it was downloaded in this run, then
// the language database when it was. A pair that cannot be handled is logged as
// "Error: <reason>" and the next one is still handled.
void SyncStructure(const UpdateRun& run, UpdateLog& log, StepProgress& progress);

} // namespace trov
