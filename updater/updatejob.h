#pragma once

#include "downloadfiles.h"

namespace trov {

class DataSteps;
class StepProgress;
class UpdateLog;
struct UpdateRun;

// One update run: the download, the data steps in their order, the date of the last
// update and the run's log file. The window's start button and timer and the batch run
// all start it; the closing message and what happens to the window afterwards are the
// caller's part, told by the result.
class UpdateJob {
public:
    enum class Outcome {
        Succeeded, // the download step could request its files (single failures are logged)
        Failed,    // nothing could be requested: no key, no location, no share connection
        Stopped,   // a step failed as a whole; nothing was written
    };
    // How the closing message is shown; None: there is none to show.
    enum class MessageKind { None, Information, Error };
    struct Result {
        Outcome outcome = Outcome::Stopped;
        // The message that closes the run, for the caller to show: "update finish!" as
        // information, "update Error!" as an error, or the error that stopped the run. A
        // run in the tray that did not stop has none.
        MessageKind messageKind = MessageKind::None;
        QString message;
        // The class refresh met the desktop's sign-in screen: the caller tells the user
        // ("Please sign in Galileo Desktop!") before the closing message.
        bool signInRequired = false;
        bool lastUpdateWritten = false;
        QString logError; // why update.log could not be written; empty when it was
    };

    UpdateJob(UpdateRun& run, UpdateLog& log, StepProgress& progress, DataSteps& steps,
              DownloadOptions options);

    Result run();

private:
    bool runSteps();
    bool m_signInRequired = false;

    UpdateRun& m_run;
    UpdateLog& m_log;
    StepProgress& m_progress;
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
