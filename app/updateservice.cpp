/*
 * Carries out one update attempt as a chain of downloads: the release manifest, its signature, if
 * needed the previous key's signature, and last the updater program, which is then started. Each
 * fetch hands its result to a handler that either begins the next fetch or reports the problem and
 * ends the attempt through finish(). The manifest and signatures lie in a temporary folder that
 * lives as long as the attempt, while the program is written straight to its place in the program
 * folder. The public key and the accepted manifest entry are kept as members because later
 * handlers need them.
 */
#include "updateservice.h"

#include "app/processlist.h"
#include "app/updatesignature.h"
#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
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

// A call during a running attempt is dropped without any signal. An attempt that does begin holds
// m_running until finish() clears it.
void UpdateService::start(const QString& downloadBase) {
    if (m_running)
        return;
    m_running = true;
    const QString updater = updaterPath();
    // Checked before anything is fetched, because the last download writes to this same path.
    if (m_processes.IsProgramRunning(updater)) {
        Q_EMIT alreadyRunning();
        finish(false);
        return;
    }
    // Downloaded code runs only when the agency's signed release vouches for it: without
    // the key to check the release with nothing is fetched, and the release comes first.
    m_publicKey = m_settings.updatePublicKey();
    if (const QString problem = PublicKeyProblem(m_publicKey); !problem.isEmpty()) {
        Q_EMIT failed(problem + QStringLiteral(" The update is not started."));
        finish(false);
        return;
    }
    // The folder and the files in it are deleted when finish() resets m_work, so the handlers must
    // read them before that.
    m_work = std::make_unique<QTemporaryDir>();
    if (!m_work->isValid()) {
        Q_EMIT failed(QStringLiteral("Cannot make a temporary folder for the release manifest: "
                                     "%1. The update is not started.")
                          .arg(m_work->errorString()));
        finish(false);
        return;
    }
    // The slash is added unconditionally, so downloadBase is expected without one at its end.
    m_base = downloadBase + QLatin1Char('/');
    m_source = m_base + ExecutableName(QStringLiteral("update"));
    fetch(m_base + QString::fromLatin1(kManifestName), manifestPart(kManifestName),
          [this](FileDownload& download) { manifestFetched(download); });
}

QString UpdateService::manifestPart(const char* name) const {
    return m_work->filePath(QString::fromLatin1(name));
}

// The callback runs before the download is released, so it may use the reference it gets but must
// not keep it. deleteLater() is needed because the object is still emitting its own signal at that
// point.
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

void UpdateService::manifestFetched(FileDownload& download) {
    if (download.result() == FileDownload::Result::Cancel) {
        Q_EMIT failed(QStringLiteral("The release manifest cannot be fetched: %1 The update is "
                                     "not started.")
                          .arg(download.errorText()));
        finish(false);
        return;
    }
    fetch(m_base + QString::fromLatin1(kManifestSignatureName),
          manifestPart(kManifestSignatureName),
          [this](FileDownload& next) { signatureFetched(next); });
}

// The check made here only decides whether the previous key's signature must be fetched too;
// accept() reads both files again and makes the decision that counts. A read error leaves
// signedByKey false and so takes the longer path.
void UpdateService::signatureFetched(FileDownload& download) {
    if (download.result() == FileDownload::Result::Cancel) {
        Q_EMIT failed(QStringLiteral("The signature of the release manifest cannot be fetched: "
                                     "%1 The update is not started.")
                          .arg(download.errorText()));
        finish(false);
        return;
    }
    bool signedByKey = false;
    try {
        signedByKey = IsSignedBy(ReadWholeFile(manifestPart(kManifestName)),
                                 ReadWholeFile(manifestPart(kManifestSignatureName)),
                                 DecodePublicKey(m_publicKey));
    } catch (const Error&) {
        // Read again, and reported, when the release is accepted or refused.
    }
    if (signedByKey) {
        accept(std::nullopt);
        return;
    }
    // Signed by another key: while the agency rotates its key, the previous key's
    // signature is published beside it.
    fetch(m_base + QString::fromLatin1(kManifestPreviousSignatureName),
          manifestPart(kManifestPreviousSignatureName),
          [this](FileDownload& next) { previousSignatureFetched(next); });
}

void UpdateService::previousSignatureFetched(FileDownload& download) {
    QByteArray previous; // empty: none published, and the manifest is refused below
    if (download.result() != FileDownload::Result::Cancel) {
        try {
            previous = ReadWholeFile(manifestPart(kManifestPreviousSignatureName));
        } catch (const Error&) {
        }
    }
    accept(previous);
}

// previousSignature has three states: nullopt when the current key's signature matched and none
// was looked for, empty when one was looked for and not obtained, otherwise its bytes. The first
// two both reach the manifest check as nullopt.
void UpdateService::accept(const std::optional<QByteArray>& previousSignature) {
    try {
        const QByteArray json = ReadWholeFile(manifestPart(kManifestName));
        const QByteArray signature = ReadWholeFile(manifestPart(kManifestSignatureName));
        const auto previous = [&]() -> std::optional<QByteArray> {
            if (previousSignature && previousSignature->isEmpty())
                return std::nullopt;
            return previousSignature;
        };
        const ReleaseManifest manifest =
            AcceptReleaseManifest(json, signature, previous, DecodePublicKey(m_publicKey),
                                  m_settings.updateRelease(), Clock::now());
        const ReleaseFile* entry = manifest.file(ExecutableName(QStringLiteral("update")));
        if (!entry)
            throw Error(QStringLiteral("%1 of release %2 does not list the updater \"%3\".")
                            .arg(QString::fromLatin1(kManifestName))
                            .arg(manifest.release)
                            .arg(ExecutableName(QStringLiteral("update"))));
        // Copied because entry points into the local manifest, while programFetched() needs the
        // data after this method has returned.
        m_entry = *entry;
    } catch (const Error& e) {
        Q_EMIT failed(e.message() + QStringLiteral(" The update is not started."));
        finish(false);
        return;
    }
    // The updater in place is kept aside, so a download that fails its check gives it
    // back instead of leaving an unusable program behind.
    const QString updater = updaterPath();
    m_kept = updater + QStringLiteral(".previous");
    // QFile::copy() does not overwrite, so a copy left from an earlier attempt would make the new
    // one fail and m_hadUpdater false.
    QFile::remove(m_kept);
    m_hadUpdater = QFile::exists(updater) && QFile::copy(updater, m_kept);
    fetch(m_source, updater, [this](FileDownload& next) { programFetched(next); });
}

void UpdateService::programFetched(FileDownload& download) {
    const QString updater = updaterPath();
    const bool fetched = download.result() != FileDownload::Result::Cancel;
    if (!fetched)
        Q_EMIT failed(download.errorText());
    // A failed fetch leaves the updater in place, which is started when the release
    // lists it.
    bool started = false;
    // After a failed fetch with an updater in place, failed() has already been emitted and the
    // attempt can still end with finished(true).
    if (!download.headerFailed() && (fetched || QFileInfo::exists(updater))) {
        const QString problem = StartListedUpdate(updater, m_entry, m_start);
        started = problem.isEmpty();
        if (!started) {
            // QFile::rename() does not replace an existing file either, so the refused program has
            // to be gone first.
            if (m_hadUpdater && QFile::remove(updater))
                QFile::rename(m_kept, updater);
            Q_EMIT failed(problem);
        }
    }
    // After a restore the kept copy has been renamed away and this does nothing.
    QFile::remove(m_kept);
    finish(started);
}

// State is cleared before the signal, so a slot on finished() can call start() again without its
// new folder being wiped.
void UpdateService::finish(bool started) {
    m_running = false;
    m_work.reset();
    Q_EMIT finished(started);
}

} // namespace trov
