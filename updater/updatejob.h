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
        Failed,    // nothing could be requested or checked: no key, no location, no share
                   // connection, no acceptable release manifest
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
        bool lastUpdateWritten = false;
        QString logError; // why update.log could not be written; empty when it was
    };

    UpdateJob(UpdateRun& run, UpdateLog& log, StepProgress& progress, DataSteps& steps,
              DownloadOptions options);

    Result run();

private:
    bool runSteps();
    // The update key and the release accepted, from the installed settings file.
    void readTrust();
    // The download step, its refusal logged; whether the files were requested.
    bool download();
    // [Update] LastUpdate = today; false, logged, when it cannot be written.
    bool recordLastUpdate();
    // Writes the log to update.log; throws trov::Error when it cannot.
    void saveLog() const;
    // After the data steps: the days of the databases they brought over, and, when every
    // fetched file was installed, the release accepted and the key it announces.
    void recordRelease(bool databasesBroughtOver);

    UpdateRun& m_run;
    UpdateLog& m_log;
    StepProgress& m_progress;
    DataSteps& m_steps;
    DownloadOptions m_options;
};

// The settings file of a folder, found without regard to letter case.
QString SettingsFileIn(const QString& folder);

} // namespace trov
