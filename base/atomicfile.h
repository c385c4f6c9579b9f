#pragma once

#include <QByteArray>
#include <QString>

namespace trov {

// Writes data to path whole. A regular file (or a new one) is written into a temporary
// file beside it, then renamed into place, so a failure never leaves a half-written file.
// A target that exists and is no regular file (a device such as /dev/null, a named pipe,
// the standard output through /dev/stdout) is written in place instead: replacing it
// would put a file where the device or the pipe was. Throws trov::Error naming the file
// and the system's reason (a folder, a full device, a socket).
void WriteFileAtomically(const QString& path, const QByteArray& data);

// Reads a whole file; throws trov::Error naming the file when it cannot be read.
QByteArray ReadWholeFile(const QString& path);

// The file descriptor that path stands for when it names one of this process's own
// streams: /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N, directly or through
// symbolic links; -1 otherwise.
int OwnStreamDescriptor(const QString& path);

// An output file opened before the work that fills it, so that a target that cannot be
// written is known before anything is done. A regular (or new) target is checked at once
// (a temporary file can be made beside it) and written whole at commit(); any other target
// is opened in place at once and written as the data comes. Throws trov::Error naming the
// file and the reason, from the constructor as from write() and commit().
class OutputFile {
public:
    explicit OutputFile(QString path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& path() const { return m_path; }
    // Whether the target is written in place (a device, a pipe, a standard stream).
    bool inPlace() const { return m_descriptor >= 0; }

    void write(const QByteArray& data);
    // Ends the file: a regular one is renamed into place, an in-place one closed.
    void commit();

private:
    QString m_path;
    int m_descriptor = -1;
    QByteArray m_pending; // the regular file's contents until commit()
};

} // namespace trov
