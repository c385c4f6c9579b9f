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
    // Connects the share; returns null and sets error (a system error number as text)
    // when it cannot. Empty: shares are not supported.
    std::function<std::unique_ptr<DownloadSource>(const ShareLocation& share,
                                                  StepProgress& progress, QString& error)>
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

// Brings the program files of the install folder up to the download location and
// fetches the two databases when their day changed, installing only what the release
// manifest lists with its size and SHA-256. Logs every step through log. Returns false
// when nothing could be requested or checked: no usable update key, no usable download
// location, a share that cannot be connected, a release manifest that cannot be fetched
// (an unreachable location) or is not the agency's, malformed, expired or older than the
// one accepted. Single files and databases that fail are logged and the
// run goes on (run.flags.fileFailed). Sets run.flags, run.accepted, run.pendingDays and
// run.translationCode. Throws trov::Error when the installed system database cannot be
// read.
bool DownloadFiles(UpdateRun& run, UpdateLog& log, StepProgress& progress,
                   const DownloadOptions& options);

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
