#include "filedownload.h"

#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace trov {
namespace {

// A source dated ahead of this workstation's clock gets the clock's time, so that a date
// far ahead cannot keep later copies of the file out.
QDateTime NotAheadOfClock(const QDateTime& time) {
    const QDateTime now = Clock::now();
    return time.isValid() && time > now ? now : time;
}

} // namespace

FileDownload::FileDownload(QString source, QString destination, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_destination(std::move(destination)),
      m_url(SourceUrl(m_source)) {}

QUrl FileDownload::SourceUrl(const QString& source) {
    const QUrl url(source);
    // A one-letter scheme is a drive letter of a path written the Windows way.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(source);
}

void FileDownload::start() {
    const QString scheme = m_url.scheme().toLower();
    if (scheme == QStringLiteral("file")) {
        // A local source: the same steps, answered at once but reported like a transfer.
        QTimer::singleShot(0, this, [this] {
            const QFileInfo info(m_url.toLocalFile());
            if (!info.isFile()) {
                m_headerFailed = true;
                finish(Result::Cancel, QStringLiteral("%1 does not exist")
                                           .arg(QDir::toNativeSeparators(info.filePath())));
                return;
            }
            m_sourceTime = NotAheadOfClock(info.lastModified());
            if (destinationIsCurrent()) {
                finish(Result::No);
                return;
            }
            try {
                const QByteArray data = ReadWholeFile(info.filePath());
                Q_EMIT progress(data.size(), data.size());
                store(data);
            } catch (const Error& e) {
                finish(Result::Cancel, e.message());
            }
        });
        return;
    }
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        QTimer::singleShot(0, this, [this] {
            m_headerFailed = true;
            finish(Result::Cancel,
                   QStringLiteral("Unsupported download address: %1").arg(m_source));
        });
        return;
    }
    m_reply = send("HEAD");
    connect(m_reply, &QNetworkReply::finished, this, &FileDownload::headerDone);
}

QNetworkReply* FileDownload::send(const QByteArray& verb) {
    QNetworkRequest request(m_url);
    request.setTransferTimeout(kTransferTimeoutMs);
    return verb == "HEAD" ? m_network.head(request) : m_network.get(request);
}

void FileDownload::headerDone() {
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        m_headerFailed = true;
        finish(Result::Cancel, reply->errorString());
        return;
    }
    m_sourceTime = NotAheadOfClock(reply->header(QNetworkRequest::LastModifiedHeader).toDateTime());
    if (destinationIsCurrent()) {
        finish(Result::No);
        return;
    }
    startFetch();
}

void FileDownload::startFetch() {
    m_reply = send("GET");
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FileDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownload::fetchDone);
}

void FileDownload::fetchDone() {
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        finish(Result::Cancel, reply->errorString());
        return;
    }
    try {
        store(reply->readAll());
    } catch (const Error& e) {
        finish(Result::Cancel, e.message());
    }
}

bool FileDownload::destinationIsCurrent() const {
    // Without a time from the source nothing says the local copy is current.
    if (!m_sourceTime.isValid())
        return false;
    const QFileInfo local(m_destination);
    return local.isFile() && !(local.lastModified() < m_sourceTime);
}

void FileDownload::store(const QByteArray& data) {
    WriteFileAtomically(m_destination, data);
    if (m_sourceTime.isValid()) {
        QFile file(m_destination);
        if (file.open(QIODevice::ReadOnly))
            file.setFileTime(m_sourceTime, QFileDevice::FileModificationTime);
    }
    finish(Result::Ok);
}

void FileDownload::finish(Result result, const QString& error) {
    m_result = result;
    m_error = error;
    m_finished = true;
    Q_EMIT finished(result);
}

} // namespace trov
