#include "updatejob.h"

#include "app/updatesignature.h"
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

void ForgetDatabaseDates(const QString& installFolder, bool system, bool language) {
    if (!system && !language)
        return;
    try {
        Settings settings(IniFile(SettingsFileIn(installFolder)), SettingsReader::Updater);
        QList<SettingKey> dates;
        if (system)
            dates.append(SettingKey::SysDataDate);
        if (language)
            dates.append(SettingKey::LangDataDate);
        settings.remove(dates);
    } catch (const Error&) {
    }
}

namespace {

// A run that stopped after its download keeps its fetched databases, but their structure
// and rows were not brought over: the next run fetches them again and does the steps it
// missed.
void ForgetFetchedDatabaseDates(const UpdateRun& run) {
    ForgetDatabaseDates(run.installFolder, run.flags.systemDataDownloaded,
                        run.flags.languageDataDownloaded);
}

} // namespace

UpdateJob::UpdateJob(UpdateRun& run, UpdateLog& log, StepProgress& progress, DataSteps& steps,
                     DownloadOptions options)
    : m_run(run), m_log(log), m_progress(progress), m_steps(steps), m_options(std::move(options)) {}

bool UpdateJob::runSteps() {
    if (!DownloadFiles(m_run, m_log, m_progress, m_options))
        return false;
    if (m_run.flags.filesMissing)
        m_steps.registerButtonBar(m_run, m_log, m_progress);
    m_steps.syncStructure(m_run, m_log, m_progress);
    if (m_run.flags.languageDataDownloaded)
        m_steps.mergeData(m_run, m_log, m_progress);
    if (m_run.mode != UpdaterMode::Tray)
        m_signInRequired = m_steps.refreshClasses(m_run, m_log, m_progress);
    m_progress.showStep(QStringLiteral("finish ......"));
    m_log.append(QStringLiteral("finish ......"));
    return true;
}

UpdateJob::Result UpdateJob::run() {
    Result result;
    m_progress.showStep(QStringLiteral("begin update......"));
    m_log.append(QStringLiteral("begin update......"));
    m_run.flags.systemDataDownloaded = false;
    m_run.flags.languageDataDownloaded = false;

    bool ok = false;
    try {
        // Every file of this run is checked with the key installed now; a settings file
        // with a new key takes effect at the next run.
        m_options.publicKey =
            Settings(IniFile(SettingsFileIn(m_run.installFolder)), SettingsReader::Updater)
                .updatePublicKey();
        ok = runSteps();
        result.signInRequired = m_signInRequired;
    } catch (const Error& e) {
        ForgetFetchedDatabaseDates(m_run);
        result.signInRequired = m_signInRequired;
        result.messageKind = MessageKind::Error;
        result.message = e.message();
        return result;
    } catch (const std::exception& e) {
        ForgetFetchedDatabaseDates(m_run);
        result.signInRequired = m_signInRequired;
        result.messageKind = MessageKind::Error;
        result.message = QString::fromLocal8Bit(e.what());
        return result;
    }
    m_progress.processEvents();
    result.outcome = ok ? Outcome::Succeeded : Outcome::Failed;

    const bool tray = m_run.mode == UpdaterMode::Tray;
    if (!tray) {
        result.messageKind = ok ? MessageKind::Information : MessageKind::Error;
        result.message = ok ? QStringLiteral("update finish!") : QStringLiteral("update Error!");
    }
    if (ok) {
        try {
            Settings settings(IniFile(SettingsFileIn(m_run.installFolder)),
                              SettingsReader::Updater);
            settings.setLastUpdate(Clock::today());
            result.lastUpdateWritten = true;
        } catch (const Error& e) {
            m_log.append(QStringLiteral("Error: ") + e.message());
        }
    }
    try {
        WriteFileAtomically(FindFileIgnoringCase(m_run.installFolder, QStringLiteral("update.log")),
                            (m_log.lines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const Error& e) {
        result.logError = e.message();
    }
    return result;
}

} // namespace trov
