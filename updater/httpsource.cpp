#include "httpsource.h"

#include "base/errors.h"
#include "stepprogress.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <climits>

namespace trov {
namespace {

constexpr qint64 kReadBufferSize = 1024 * 1024;

// Progress bars count in int: large files are shown in KiB.
int ProgressUnits(qint64 bytes, qint64 total) {
    // The total picks the unit for both numbers, so value and maximum always match. A total of 3
    // GiB exceeds INT_MAX and becomes 3145728, and 1 GiB received then shows as 1048576.
    return int(total > INT_MAX ? bytes / 1024 : bytes);
}

} // namespace

HttpSource::HttpSource(const QString& base, StepProgress& progress, const TransferLimits& limits)
    : m_base(base), m_progress(progress) {
    setLimits(limits);
}

QNetworkRequest HttpSource::Request(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    // This limits how long a transfer may stand still, not how long it may take. It also makes
    // sure that waitFor returns when a server stops answering.
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html, */*");
    // The bytes as published: their length and signature are checked as they arrive.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QString HttpSource::remoteName(const QString& name) const {
    return m_base + name;
}

void HttpSource::waitFor(QNetworkReply* reply, qint64 deadlineMs, const QString& remote) {
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    bool passed = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        passed = true;
        reply->abort();
        loop.quit();
    });
    deadline.start(std::chrono::milliseconds(deadlineMs));
    loop.exec();
    if (passed)
        throw Error(QStringLiteral("%1 did not arrive within %2 s (a file may take %3 s and "
                                   "one more second for every %4 bytes)")
                        .arg(remote)
                        .arg(double(deadlineMs) / 1000.0, 0, 'f', 1)
                        .arg(double(m_limits.graceMs) / 1000.0, 0, 'f', 1)
                        .arg(m_limits.minimumBytesPerSecond));
}

void HttpSource::checkReply(QNetworkReply* reply, const QString& remote) {
    if (reply->error() != QNetworkReply::NoError)
        throw Error(reply->errorString());
    // Network failures are caught above. A reply without a status reads as 0 here and is refused
    // as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw Error(
            QStringLiteral("%1: the server answered %2 %3")
                .arg(remote)
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}

QDateTime HttpSource::remoteTime(const QString& name) {
    const QString remote = remoteName(name);
    std::unique_ptr<QNetworkReply> reply(m_network.head(Request(QUrl(remote), m_limits.silenceMs)));
    waitFor(reply.get(), m_limits.deadlineMs(0), remote);
    checkReply(reply.get(), remote);
    return reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
}

QNetworkReply* HttpSource::get(const QString& name) {
    return m_network.get(Request(QUrl(remoteName(name)), m_limits.silenceMs));
}

void HttpSource::fetchTo(const QString& name, QIODevice& out, qint64 expectedSize) {
    const QString remote = remoteName(name);
    std::unique_ptr<QNetworkReply> reply(get(name));
    // The network waits while this much is unread, so memory stays the same for any size.
    reply->setReadBufferSize(kReadBufferSize);
    qint64 written = 0;
    QString writeError;
    QByteArray buffer(256 * 1024, Qt::Uninitialized); // one buffer for the whole transfer
    auto drain = [&] {
        while (writeError.isEmpty() && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(buffer.data(), buffer.size());
            if (n <= 0)
                return;
            if (out.write(buffer.constData(), n) != n) {
                writeError = out.errorString();
                reply->abort();
                return;
            }
            written += n;
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [this](qint64 received, qint64 total) {
                         if (total > 0) {
                             m_progress.setMaximum(ProgressUnits(total, total));
                             m_progress.setValue(ProgressUnits(received, total));
                         }
                         m_progress.processEvents();
                     });
    waitFor(reply.get(), m_limits.deadlineMs(expectedSize), remote);
    if (!writeError.isEmpty())
        throw Error(QStringLiteral("Cannot write the file: %1").arg(writeError));
    checkReply(reply.get(), remote);
    drain();
    if (!writeError.isEmpty())
        throw Error(QStringLiteral("Cannot write the file: %1").arg(writeError));
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != written)
        throw Error(QStringLiteral("%1: the transfer ended after %2 of %3 bytes")
                        .arg(remote)
                        .arg(written)
                        .arg(length.toLongLong()));
}

QByteArray HttpSource::fetchSmall(const QString& name, qint64 maxSize) {
    const QString remote = remoteName(name);
    std::unique_ptr<QNetworkReply> reply(get(name));
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (reply->bytesAvailable() > maxSize) {
            tooLarge = true;
            reply->abort();
        }
    });
    waitFor(reply.get(), m_limits.deadlineMs(maxSize), remote);
    if (!tooLarge)
        checkReply(reply.get(), remote);
    const QByteArray data = tooLarge ? QByteArray() : reply->readAll();
    if (tooLarge || data.size() > maxSize)
        throw Error(QStringLiteral("%1 is larger than %2 bytes").arg(remote).arg(maxSize));
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != data.size())
        throw Error(QStringLiteral("%1: the transfer ended after %2 of %3 bytes")
                        .arg(remote)
                        .arg(data.size())
                        .arg(length.toLongLong()));
    return data;
}

} // namespace trov
