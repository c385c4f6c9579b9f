#pragma once

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace trov {

// Fetches one file when the source is newer than the local copy: the source's headers
// first (its last-modified time), then, unless the destination is at least as new, the
// whole file. The file is written beside the destination and renamed into place, so a
// failed download leaves the old file untouched; it then gets the source's time (the
// workstation's clock for a source dated ahead of it).
// Sources are http, https and local files (file: addresses or plain paths).
class FileDownload : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Ok,     // downloaded
        No,     // the destination is already as new as the source
        Cancel, // an error; errorText() says which
    };

    FileDownload(QString source, QString destination, QObject* parent = nullptr);

    // Starts the work; finished() follows, also for an error found at once.
    void start();

    bool isFinished() const { return m_finished; }
    Result result() const { return m_result; }
    QString errorText() const { return m_error; }
    // True when the error came from the header request (nothing was fetched).
    bool headerFailed() const { return m_headerFailed; }
    const QString& destination() const { return m_destination; }
    // The source's last-modified time; invalid when the server gave none.
    QDateTime sourceTime() const { return m_sourceTime; }

    // A stalled transfer ends with an error after this long without data.
    static constexpr int kTransferTimeoutMs = 60000;

    // The source address as a URL: an address with a scheme as it is, anything else a
    // local path.
    static QUrl SourceUrl(const QString& source);

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void finished(trov::FileDownload::Result result);

private:
    void headerDone();
    void fetchDone();
    void startFetch();
    void store(const QByteArray& data);
    bool destinationIsCurrent() const;
    void finish(Result result, const QString& error = {});
    QNetworkReply* send(const QByteArray& verb);

    QString m_source;
    QString m_destination;
    QUrl m_url;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QDateTime m_sourceTime;
    Result m_result = Result::Cancel;
    QString m_error;
    bool m_finished = false;
    bool m_headerFailed = false;
};

} // namespace trov
