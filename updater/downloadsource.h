#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace trov {

// How long a transfer may take. Silence (no byte at all) ends a request after silenceMs;
// a whole file must also arrive within its deadline, which grows with its size, so that
// a server sending a byte now and then cannot hold the run on one file for ever.
struct TransferLimits {
    int silenceMs = 30000;
    int graceMs = 30000;                  // the deadline of an empty file
    qint64 minimumBytesPerSecond = 32768; // and the slowest rate a file may come at
    // The deadline of a file of size bytes.
    qint64 deadlineMs(qint64 size) const {
        return graceMs + (size > 0 ? size * 1000 / qMax<qint64>(1, minimumBytesPerSecond) : 0);
    }
};

// The agency's download location as the update run reads it: a web folder or a folder
// on a network share. Names are relative to the download base and use '/'.
class DownloadSource {
public:
    virtual ~DownloadSource() = default;

    void setLimits(const TransferLimits& limits) { m_limits = limits; }
    const TransferLimits& limits() const { return m_limits; }

    // The full remote name as the log shows it (download base + name).
    virtual QString remoteName(const QString& name) const = 0;

    // The remote file's modification time; invalid when the location gives none.
    // Throws trov::Error when the file cannot be reached.
    virtual QDateTime remoteTime(const QString& name) = 0;

    // Writes the whole remote file to out as it arrives, within the deadline of a file of
    // expectedSize bytes. Throws trov::Error when the transfer fails, is cut off, passes
    // its deadline or cannot be written; out then holds part of the file.
    virtual void fetchTo(const QString& name, QIODevice& out, qint64 expectedSize) = 0;

    // A small remote file (the release manifest, a signature) read into memory; more than
    // maxSize bytes is an error. Throws trov::Error.
    virtual QByteArray fetchSmall(const QString& name, qint64 maxSize) = 0;

    // Whether a program file that cannot be checked or copied is left alone without a
    // log line (the share's rule) rather than logged as an error (the web's rule).
    virtual bool quietProgramFileErrors() const { return false; }

    // Ends the connection to the location; true when it was ended (or there is none).
    virtual bool close() { return true; }

protected:
    TransferLimits m_limits;
};

} // namespace trov
