#include "sharesource.h"

#include "base/errors.h"
#include "stepprogress.h"

#include <QElapsedTimer>
#include <QIODevice>

#include <libsmbclient.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace trov {
namespace {

constexpr qint64 kChunk = 64 * 1024;

} // namespace

ShareSource::ShareSource(std::unique_ptr<NetworkShare> share, const QString& folder,
                         StepProgress& progress)
    : m_share(std::move(share)), m_base(folder), m_progress(progress) {
    m_base.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!m_base.endsWith(QLatin1Char('\\')))
        m_base += QLatin1Char('\\');
}

bool ShareSource::close() {
    return m_share->disconnect() == 0;
}

QString ShareSource::remoteName(const QString& name) const {
    QString remote = m_base + name;
    remote.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return remote;
}

QDateTime ShareSource::remoteTime(const QString& name) {
    SMBCCTX* context = m_share->context();
    struct stat info {};
    if (smbc_getFunctionStat(context)(context, NetworkShare::Address(remoteName(name)).constData(),
                                      &info) != 0)
        throw Error(QStringLiteral("%1: %2").arg(remoteName(name), ShareErrorText(errno)));
    // Milliseconds, as the local file keeps them.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

qint64 ShareSource::readInto(const QString& name,
                             const std::function<void(const char*, qint64)>& sink, qint64 maxSize,
                             qint64 deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    SMBCCTX* context = m_share->context();
    const QByteArray address = NetworkShare::Address(remoteName(name));
    SMBCFILE* file = smbc_getFunctionOpen(context)(context, address.constData(), O_RDONLY, 0);
    if (!file)
        throw Error(QStringLiteral("%1: %2").arg(remoteName(name), ShareErrorText(errno)));
    struct stat info {};
    const bool sized = smbc_getFunctionFstat(context)(context, file, &info) == 0;
    const qint64 expected = sized ? qint64(info.st_size) : -1;
    if (expected > 0 && expected <= INT_MAX)
        m_progress.setMaximum(int(expected));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    try {
        for (;;) {
            const ssize_t n =
                smbc_getFunctionRead(context)(context, file, buffer.data(), size_t(kChunk));
            if (n < 0)
                throw Error(QStringLiteral("%1: %2").arg(remoteName(name), ShareErrorText(errno)));
            if (n == 0)
                break;
            total += n;
            if (maxSize >= 0 && total > maxSize)
                throw Error(QStringLiteral("%1 is larger than %2 bytes")
                                .arg(remoteName(name))
                                .arg(maxSize));
            sink(buffer.constData(), n);
            if (clock.elapsed() > deadlineMs)
                throw Error(QStringLiteral("%1 did not arrive within %2 s")
                                .arg(remoteName(name))
                                .arg(double(deadlineMs) / 1000.0, 0, 'f', 1));
            if (expected > 0 && expected <= INT_MAX)
                m_progress.setValue(int(total));
            m_progress.processEvents();
        }
    } catch (...) {
        smbc_getFunctionClose(context)(context, file);
        throw;
    }
    smbc_getFunctionClose(context)(context, file);
    if (expected >= 0 && total != expected)
        throw Error(QStringLiteral("%1: the copy ended after %2 of %3 bytes")
                        .arg(remoteName(name))
                        .arg(total)
                        .arg(expected));
    return total;
}

void ShareSource::fetchTo(const QString& name, QIODevice& out, qint64 expectedSize) {
    readInto(
        name,
        [&](const char* data, qint64 size) {
            if (out.write(data, size) != size)
                throw Error(QStringLiteral("Cannot write the file: %1").arg(out.errorString()));
        },
        -1, m_limits.deadlineMs(expectedSize));
}

QByteArray ShareSource::fetchSmall(const QString& name, qint64 maxSize) {
    QByteArray data;
    readInto(
        name, [&](const char* chunk, qint64 size) { data.append(chunk, size); }, maxSize,
        m_limits.deadlineMs(maxSize));
    return data;
}

} // namespace trov
