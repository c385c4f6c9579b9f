#include "updateservice.h"

#include "app/processlist.h"
#include "app/updatesignature.h"
#include "base/paths.h"
#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace trov {

UpdateService::UpdateService(QString programFolder, Settings& settings, ProcessList& processes,
                             StartProgram start, QObject* parent)
    : QObject(parent), m_programFolder(WithTrailingSlash(programFolder)), m_settings(settings),
      m_processes(processes), m_start(std::move(start)) {}

QString UpdateService::updaterPath() const {
    return m_programFolder + ExecutableName(QStringLiteral("update"));
}

void UpdateService::start(const QString& downloadBase) {
    if (m_running)
        return;
    m_running = true;
    const QString updater = updaterPath();
    if (m_processes.IsProgramRunning(updater)) {
        Q_EMIT alreadyRunning();
        finish(false);
        return;
    }
    // Downloaded code runs only when it carries the agency's signature: without the key
    // to check it with nothing is fetched, and the signature comes before the program.
    m_publicKey = m_settings.updatePublicKey();
    if (const QString problem = PublicKeyProblem(m_publicKey); !problem.isEmpty()) {
        Q_EMIT failed(problem + QStringLiteral(" The update is not started."));
        finish(false);
        return;
    }
    m_source = downloadBase + QLatin1Char('/') + ExecutableName(QStringLiteral("update"));
    fetch(SignatureOf(m_source), SignatureOf(updater),
          [this](FileDownload& download) { signatureFetched(download); });
}

void UpdateService::fetch(const QString& source, const QString& destination,
                          const std::function<void(FileDownload&)>& done) {
    auto* download = new FileDownload(source, destination, this);
    m_download = download;
    connect(download, &FileDownload::progress, this, &UpdateService::progress);
    connect(download, &FileDownload::finished, this, [download, done] {
        done(*download);
        download->deleteLater();
    });
    Q_EMIT downloading(QFileInfo(destination).fileName());
    download->start();
}

void UpdateService::signatureFetched(FileDownload& download) {
    if (download.result() == FileDownload::Result::Cancel) {
        // An unsigned program is not fetched.
        Q_EMIT failed(download.errorText());
        finish(false);
        return;
    }
    // The updater in place is kept aside, so a download that fails its check gives it
    // back instead of leaving an unusable program behind.
    const QString updater = updaterPath();
    m_kept = updater + QStringLiteral(".previous");
    QFile::remove(m_kept);
    m_hadUpdater = QFile::exists(updater) && QFile::copy(updater, m_kept);
    fetch(m_source, updater, [this](FileDownload& next) { programFetched(next); });
}

void UpdateService::programFetched(FileDownload& download) {
    const QString updater = updaterPath();
    const bool fetched = download.result() != FileDownload::Result::Cancel;
    if (!fetched)
        Q_EMIT failed(download.errorText());
    // A failed fetch leaves the updater in place, which is started when it is signed.
    bool started = false;
    if (!download.headerFailed() && (fetched || QFileInfo::exists(updater))) {
        const QString problem = StartSignedUpdate(updater, m_publicKey, m_start);
        started = problem.isEmpty();
        if (!started) {
            if (m_hadUpdater && QFile::remove(updater))
                QFile::rename(m_kept, updater);
            Q_EMIT failed(problem);
        }
    }
    QFile::remove(m_kept);
    finish(started);
}

void UpdateService::finish(bool started) {
    m_running = false;
    Q_EMIT finished(started);
}

} // namespace trov
