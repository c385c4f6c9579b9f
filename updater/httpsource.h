#pragma once

#include "downloadsource.h"

#include <QNetworkAccessManager>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

namespace trov {

class StepProgress;

// A download location on a web server, read with HEAD (for the Last-Modified time) and
// GET, streamed to the destination as it arrives. The caller's thread waits in a local
// event loop, so the window keeps painting; progress goes to the step's progress bar.
class HttpSource : public DownloadSource {
public:
    // base: the download base address, ending in '/'.
    HttpSource(const QString& base, StepProgress& progress, const TransferLimits& limits = {});

    QString remoteName(const QString& name) const override;
    QDateTime remoteTime(const QString& name) override;
    void fetchTo(const QString& name, QIODevice& out, qint64 expectedSize) override;
    QByteArray fetchSmall(const QString& name, qint64 maxSize) override;

    // The request headers every request carries.
    static QNetworkRequest Request(const QUrl& url, int timeoutMs);

private:
    QNetworkReply* get(const QString& name);
    // Waits until the reply has finished or its deadline has passed (then it is aborted
    // and trov::Error says so).
    void waitFor(QNetworkReply* reply, qint64 deadlineMs, const QString& remote);
    static void checkReply(QNetworkReply* reply, const QString& remote);

    QString m_base;
    StepProgress& m_progress;
    QNetworkAccessManager m_network;
};

} // namespace trov
