#pragma once

#include "app/filedownload.h"
#include "app/updatesignature.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace trov {

class ProcessList;
class Settings;

// Fetches the agency's updater and starts it: the release manifest and its signature
// first (checked with the public key of the settings, against the release the
// workstation accepted), then the program, which runs only when its size and SHA-256 are
// those the release lists for "update". The updater in place is kept aside while the new
// one comes, and given back when the new one cannot be started. Every outcome ends with
// finished().
class UpdateService : public QObject {
    Q_OBJECT
public:
    // Starts a program without waiting for it; false when it could not be started.
    using StartProgram = std::function<bool(const QString& program)>;

    UpdateService(QString programFolder, Settings& settings, ProcessList& processes,
                  StartProgram start, QObject* parent = nullptr);

    // The updater's path in the program folder.
    QString updaterPath() const;
    // Fetches from downloadBase (the agency's update address, without the file name).
    // Does nothing while a run is under way.
    void start(const QString& downloadBase);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // An updater of the program folder runs already: nothing is fetched.
    void alreadyRunning();
    // A file is being fetched (its name in the program folder).
    void downloading(const QString& fileName);
    void progress(qint64 received, qint64 total);
    // Something went wrong; the text says what (and the run may go on, see finished).
    void failed(const QString& problem);
    // The run is over: started tells whether the new updater was started.
    void finished(bool started);

private:
    void fetch(const QString& source, const QString& destination,
               const std::function<void(FileDownload&)>& done);
    void manifestFetched(FileDownload& download);
    void signatureFetched(FileDownload& download);
    void previousSignatureFetched(FileDownload& download);
    void accept(const std::optional<QByteArray>& previousSignature);
    void programFetched(FileDownload& download);
    void finish(bool started);
    QString manifestPart(const char* name) const;

    QString m_programFolder;
    Settings& m_settings;
    ProcessList& m_processes;
    StartProgram m_start;
    QString m_base;
    QString m_source;
    QString m_publicKey;
    std::unique_ptr<QTemporaryDir> m_work; // the manifest and its signatures
    ReleaseFile m_entry;
    QString m_kept;
    bool m_hadUpdater = false;
    bool m_running = false;
    QPointer<FileDownload> m_download;
};

} // namespace trov
