#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace trov {

// The agency's download location as the update run reads it: a web folder or a folder
// on a network share. Names are relative to the download base and use '/'.
class DownloadSource {
public:
    virtual ~DownloadSource() = default;

    // The full remote name as the log shows it (download base + name).
    virtual QString remoteName(const QString& name) const = 0;

    // The remote file's modification time; invalid when the location gives none.
    // Throws trov::Error when the file cannot be reached.
    virtual QDateTime remoteTime(const QString& name) = 0;

    // Writes the whole remote file to out as it arrives. Throws trov::Error when the
    // transfer fails, is cut off or cannot be written; out then holds part of the file.
    virtual void fetchTo(const QString& name, QIODevice& out) = 0;

    // A small remote file (a signature) read into memory; more than maxSize bytes is an
    // error. Throws trov::Error.
    virtual QByteArray fetchSmall(const QString& name, qint64 maxSize) = 0;

    // Whether a program file that cannot be checked or copied is left alone without a
    // log line (the share's rule) rather than logged as an error (the web's rule).
    virtual bool quietProgramFileErrors() const { return false; }

    // Ends the connection to the location; true when it was ended (or there is none).
    virtual bool close() { return true; }
};

} // namespace trov
