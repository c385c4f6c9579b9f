#include "updatejob.h"

#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "datasteps.h"
#include "platform/settings.h"
#include "stepprogress.h"
#include "updatelog.h"
#include "updaterun.h"

namespace trov {

QString SettingsFileIn(const QString& folder) {
    return FindFileIgnoringCase(folder, Settings::kFileName);
}

UpdateJob::UpdateJob(UpdateRun& run, UpdateLog& log, StepProgress& progress, DataSteps& steps,
                     DownloadOptions options)
    : m_run(run), m_log(log), m_progress(progress), m_steps(steps), m_options(std::move(options)) {}

bool UpdateJob::download() {
    DownloadResult result = DownloadFiles(m_run, m_log, m_progress, m_options);
    for (const QString& line : result.refusal)
        m_log.append(line);
    result.closeLocation(m_log);
    return result.requested();
}

bool UpdateJob::runSteps() {
    if (!download())
        return false;
    if (m_run.flags.filesMissing)
        m_steps.registerButtonBar(m_run, m_log, m_progress);
    m_steps.syncStructure(m_run, m_log, m_progress);
    bool merged = true;
    if (m_run.flags.languageDataDownloaded) {
        const StepResult merge = m_steps.mergeData(m_run, m_log, m_progress);
        if (!merge)
            m_log.append(QStringLiteral("Error->") + merge.failure().message());
        merged = merge.ok();
    }
    recordRelease(merged);
    if (m_run.mode != UpdaterMode::Tray) {
        const StepResult refresh = m_steps.refreshClasses(m_run, m_log, m_progress);
        if (!refresh)
            m_log.append(QStringLiteral("Error->") + refresh.failure().message());
    }
    m_progress.showStep(QStringLiteral("finish ......"));
    m_log.append(QStringLiteral("finish ......"));
    return true;
}

void UpdateJob::recordRelease(bool databasesBroughtOver) {
    try {
        Settings settings(IniFile(SettingsFileIn(m_run.installFolder)), SettingsReader::Updater);
        // A database's day is stored only once its rows are in: a run that stops before
        // (a failed merge, a kill, a power cut) leaves the day, and the next run fetches
        // and merges the database again.
        if (databasesBroughtOver)
            for (const PendingDatabaseDay& pending : m_run.pendingDays)
                settings.setValue(pending.system ? SettingKey::SysDataDate
                                                 : SettingKey::LangDataDate,
                                  pending.day);
        if (m_run.flags.fileFailed || !databasesBroughtOver || m_run.accepted.release <= 0)
            return;
        if (m_run.accepted.release > settings.updateRelease())
            settings.setUpdateRelease(m_run.accepted.release);
        if (!m_run.accepted.nextKey.isEmpty() &&
            m_run.accepted.nextKey != settings.updatePublicKey()) {
            settings.setUpdatePublicKey(m_run.accepted.nextKey);
            m_log.append(QStringLiteral("The agency's new key checks the releases from the "
                                        "next run on."));
        }
    } catch (const Error& e) {
        m_log.append(QStringLiteral("Error: ") + e.message());
    }
}

void UpdateJob::readTrust() {
    // The release is checked with the key and against the release installed now; a key
    // the release announces takes effect at the next run.
    const Settings installed(IniFile(SettingsFileIn(m_run.installFolder)), SettingsReader::Updater);
    m_options.publicKey = installed.updatePublicKey();
    m_options.acceptedRelease = installed.updateRelease();
}

bool UpdateJob::recordLastUpdate() {
    try {
        Settings settings(IniFile(SettingsFileIn(m_run.installFolder)), SettingsReader::Updater);
        settings.setLastUpdate(Clock::today());
        return true;
    } catch (const Error& e) {
        m_log.append(QStringLiteral("Error: ") + e.message());
        return false;
    }
}

void UpdateJob::saveLog() const {
    WriteFileAtomically(FindFileIgnoringCase(m_run.installFolder, QStringLiteral("update.log")),
                        (m_log.lines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

UpdateJob::Result UpdateJob::run() {
    Result result;
    m_progress.showStep(QStringLiteral("begin update......"));
    m_log.append(QStringLiteral("begin update......"));
    m_run.flags.systemDataDownloaded = false;
    m_run.flags.languageDataDownloaded = false;

    bool ok = false;
    try {
        readTrust();
        ok = runSteps();
    } catch (const Error& e) {
        result.messageKind = MessageKind::Error;
        result.message = e.message();
        return result;
    } catch (const std::exception& e) {
        result.messageKind = MessageKind::Error;
        result.message = QString::fromLocal8Bit(e.what());
        return result;
    }
    m_progress.processEvents();
    result.outcome = ok ? Outcome::Succeeded : Outcome::Failed;
    if (m_run.mode != UpdaterMode::Tray) {
        result.messageKind = ok ? MessageKind::Information : MessageKind::Error;
        result.message = ok ? QStringLiteral("update finish!") : QStringLiteral("update Error!");
    }
    if (ok)
        result.lastUpdateWritten = recordLastUpdate();
    try {
        saveLog();
    } catch (const Error& e) {
        result.logError = e.message();
    }
    return result;
}

} // namespace trov
