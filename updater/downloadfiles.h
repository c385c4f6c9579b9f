#pragma once

#include "app/updatesignature.h"
#include "base/errors.h"
#include "downloadsource.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trov {

class StepProgress;
class UpdateLog;
struct UpdateRun;

// The download location of a network share as the Company row gives it.
struct ShareLocation {
    QString folder; // the download folder, \\server\share\folder...
    QString root;   // \\server\share
    QString user;
    QString password; // in clear, after unprotecting; never logged
};

// What the download step needs from around it.
struct DownloadOptions {
    // The update key (base64 Ed25519 public key) of the installed settings file when the
    // run began: the release manifest must be signed by it.
    QString publicKey;
    // The highest release this workstation accepted ([Update] Release) when the run began.
    qint64 acceptedRelease = 0;
    TransferLimits limits;
    // Starts a program without waiting; false when it cannot be started.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // Waits, letting the window work; empty: a plain sleep.
    std::function<void(int milliseconds)> pause;
    // Connects the share; throws trov::Error (a system error number as text) when it
    // cannot. Empty: shares are not supported.
    std::function<std::unique_ptr<DownloadSource>(const ShareLocation& share,
                                                  StepProgress& progress)>
        connectShare;
    // Turns the stored share password into clear text. Empty: stored as it is.
    std::function<QString(const QString& stored)> revealPassword;
};

// One of the program files the run keeps current, in the order they are checked.
struct ProgramFile {
    QString name;    // remote name under the download base and local name under the install folder
    bool executable; // a program: made executable when installed
};
const QList<ProgramFile>& ProgramFiles();

// Whether a program file is fetched: when it is not installed, or when the installed
// copy is older than the remote one. Without a remote time an installed file is kept.
bool ShouldFetch(bool installed, const QDateTime& installedTime, const QDateTime& remoteTime);

// The share root of a download folder: the text before its fourth backslash
// ("\\server\share"). Empty when the folder has no server and share name.
QString ShareRoot(const QString& folder);

// The web address a system database made from the updater's seed gets (the demo's
// download location on this machine); run.defaultDownloadBase carries it.
inline constexpr char kDefaultDownloadBase[] = "http://127.0.0.1:8765/download/";

// What the download step hands back to the run. The location stays open until the run
// has logged the result, so that a share is disconnected after the refusal is told.
struct DownloadResult {
    // Why nothing could be requested or checked, as the log gives it (one to two lines);
    // empty when the files were requested.
    QStringList refusal;
    // The open download location; null when none could be opened.
    std::unique_ptr<DownloadSource> location;
    // The share's root while a share is connected; empty for a web folder.
    QString shareRoot;

    bool requested() const { return refusal.isEmpty(); }
    // Ends the connection to the location: a share that was disconnected is logged as
    // "DisConnect to <root> success!". Does nothing the second time.
    void closeLocation(UpdateLog& log);
};

// Brings the program files of the install folder up to the download location and
// fetches the two databases when their day changed, installing only what the release
// manifest lists with its size and SHA-256. Logs every step through log, and every file
// or database that fails (run.flags.fileFailed) as it goes on with the next. Returns
// the refusal, logged by the run, when nothing could be requested or checked: no usable
// update key, no usable download location, a share that cannot be connected, a release
// manifest that cannot be fetched (an unreachable location) or is not the agency's,
// malformed, expired or older than the one accepted. Sets run.flags, run.accepted,
// run.pendingDays and run.translationCode. Throws trov::Error when the installed system
// database cannot be made or read: the run stops.
DownloadResult DownloadFiles(UpdateRun& run, UpdateLog& log, StepProgress& progress,
                             const DownloadOptions& options);

// A first installation starts from the system database that comes with the updater:
// copies Data/cs.mdb (or else Data/sys.mdb) of the updater folder to the installed
// system database when there is none. Returns whether it did; throws trov::Error when
// there is no seed or it cannot be copied.
bool SeedSystemDatabase(const UpdateRun& run);

// A fetched file that the release does not list, or whose bytes differ from its entry:
// always the file's error, on a share too.
class ReleaseFileError : public Error {
public:
    using Error::Error;
};

// Fetches name from source into a file beside destination, hashing it as it is
// written, and installs it only when the manifest lists name with that size and SHA-256:
// prepare may then change the fetched file (its path given) before it gets modified as
// its modification time (when valid), is made executable when asked, and is renamed
// into place. On any failure the installed file is untouched and trov::Error says why
// (ReleaseFileError for a file the release does not vouch for).
void FetchAndInstall(DownloadSource& source, const QString& name, const QString& destination,
                     const ReleaseManifest& manifest, const QDateTime& modified, bool executable,
                     const std::function<void(const QString& fetched)>& prepare = {});

} // namespace trov
