#pragma once

#include "downloadfiles.h"

namespace trov {

class DataSteps;
class Prompter;
class StepProgress;
class UpdateLog;
struct UpdateRun;

// One update run: the download, the data steps in their order, the closing message,
// the date of the last update and the run's log file. The window's start button and
// timer and the batch run all start it; what happens to the window afterwards is the
// caller's part, told by the result.
class UpdateJob {
public:
    enum class Outcome {
        Succeeded, // the download step could request its files (single failures are logged)
        Failed,    // nothing could be requested: no key, no location, no share connection
        Stopped,   // a step failed as a whole; its error was shown, nothing was written
    };
    struct Result {
        Outcome outcome = Outcome::Stopped;
        bool lastUpdateWritten = false;
        QString logError; // why update.log could not be written; empty when it was
    };

    UpdateJob(UpdateRun& run, UpdateLog& log, StepProgress& progress, Prompter& prompter,
              DataSteps& steps, DownloadOptions options);

    Result run();

private:
    bool runSteps();

    UpdateRun& m_run;
    UpdateLog& m_log;
    StepProgress& m_progress;
    Prompter& m_prompter;
    DataSteps& m_steps;
    DownloadOptions m_options;
};

// The settings file of a folder, found without regard to letter case.
QString SettingsFileIn(const QString& folder);

// Forgets the stored dates of the system and the language database of the install
// folder's settings file, as chosen, so that the next run fetches them again and repeats
// the steps on them. Best effort: a settings file that cannot be written stays as it is.
void ForgetDatabaseDates(const QString& installFolder, bool system, bool language);

} // namespace trov
