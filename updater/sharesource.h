#pragma once

#include "downloadsource.h"
#include "platform/networkshare.h"

#include <QString>

#include <functional>
#include <memory>

namespace trov {

class StepProgress;

// A download location on a network share, read through its connection. Remote names
// use backslashes as the log shows them; close() is DisconnectShare.
class ShareSource : public DownloadSource {
public:
    // folder: the download folder \\server\share\folder... on the connected share.
    ShareSource(std::unique_ptr<NetworkShare> share, const QString& folder, StepProgress& progress);

    QString remoteName(const QString& name) const override;
    QDateTime remoteTime(const QString& name) override;
    void fetchTo(const QString& name, QIODevice& out, qint64 expectedSize) override;
    QByteArray fetchSmall(const QString& name, qint64 maxSize) override;
    bool quietProgramFileErrors() const override { return true; }
    bool close() override;

private:
    qint64 readInto(const QString& name, const std::function<void(const char*, qint64)>& sink,
                    qint64 maxSize, qint64 deadlineMs);

    std::unique_ptr<NetworkShare> m_share;
    QString m_base; // the download folder with a trailing backslash
    StepProgress& m_progress;
};

} // namespace trov
