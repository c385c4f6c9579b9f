#include "atomicfile.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trov {
namespace {

Error CannotWrite(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The target opened for writing in place when it is no regular file; -1 when it is a
// regular file or does not exist yet (it is then replaced whole). Throws for a target that
// can be neither.
int OpenInPlace(const QString& path) {
    const int own = OwnStreamDescriptor(path);
    if (own >= 0) {
        const int fd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw CannotWrite(path, SystemReason(errno));
        return fd;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A target that cannot be looked at (no such file, a folder on the way not readable)
    // is left to the replacement, which gives the reason.
    if (::stat(native.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return -1;
    if (S_ISDIR(st.st_mode))
        throw CannotWrite(path, QStringLiteral("it is a folder"));
    if (S_ISSOCK(st.st_mode))
        throw CannotWrite(path, QStringLiteral("it is a socket"));
    int fd;
    do
        fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw CannotWrite(path, SystemReason(errno));
    return fd;
}

void WriteAll(int fd, const QByteArray& data, const QString& path) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw CannotWrite(path, SystemReason(n < 0 ? errno : EIO));
        written += n;
    }
}

void CloseInPlace(int fd, const QString& path) {
    if (::close(fd) != 0 && errno != EINTR)
        throw CannotWrite(path, SystemReason(errno));
}

void ReplaceWhole(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CannotWrite(path, file.errorString());
    // A short write (a full disk) sets no error; writing the rest brings out the system's
    // reason ("No space left on device").
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0)
            throw CannotWrite(path, file.errorString());
        written += n;
    }
    if (!file.commit())
        throw CannotWrite(path, file.errorString());
}

} // namespace

int OwnStreamDescriptor(const QString& path) {
    static const QRegularExpression descriptorPath(
        QStringLiteral("^/(?:dev/fd|proc/self/fd|proc/(\\d+)/fd)/(\\d+)$"));
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int links = 0; links < 16; ++links) {
        if (current == QLatin1String("/dev/stdin"))
            return STDIN_FILENO;
        if (current == QLatin1String("/dev/stdout"))
            return STDOUT_FILENO;
        if (current == QLatin1String("/dev/stderr"))
            return STDERR_FILENO;
        const QRegularExpressionMatch match = descriptorPath.match(current);
        if (match.hasMatch()) {
            if (match.hasCaptured(1) && match.captured(1).toLongLong() != ::getpid())
                return -1;
            bool ok = false;
            const int fd = match.captured(2).toInt(&ok);
            return ok ? fd : -1;
        }
        // One link further: the descriptors' own links lead to "pipe:[…]" and the like,
        // so the chain is followed by hand up to them.
        char target[PATH_MAX];
        const ssize_t n =
            ::readlink(QFile::encodeName(current).constData(), target, sizeof target - 1);
        if (n <= 0)
            return -1;
        const QString next = QFile::decodeName(QByteArray(target, n));
        current =
            QDir::cleanPath(next.startsWith(QLatin1Char('/'))
                                ? next
                                : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
    }
    return -1;
}

void WriteFileAtomically(const QString& path, const QByteArray& data) {
    const int fd = OpenInPlace(path);
    if (fd < 0) {
        ReplaceWhole(path, data);
        return;
    }
    try {
        WriteAll(fd, data, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    CloseInPlace(fd, path);
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

OutputFile::OutputFile(QString path) : m_path(std::move(path)) {
    m_descriptor = OpenInPlace(m_path);
    if (m_descriptor >= 0)
        return;
    // Proves that the file can be replaced (its folder exists and takes a new file), and
    // leaves nothing behind: the temporary file goes with the probe.
    QSaveFile probe(m_path);
    if (!probe.open(QIODevice::WriteOnly))
        throw CannotWrite(m_path, probe.errorString());
    probe.cancelWriting();
}

OutputFile::~OutputFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void OutputFile::write(const QByteArray& data) {
    if (m_descriptor >= 0)
        WriteAll(m_descriptor, data, m_path);
    else
        m_pending += data;
}

void OutputFile::commit() {
    if (m_descriptor < 0) {
        ReplaceWhole(m_path, m_pending);
        m_pending.clear();
        return;
    }
    const int fd = std::exchange(m_descriptor, -1);
    CloseInPlace(fd, m_path);
}

} // namespace trov
