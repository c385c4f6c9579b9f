#pragma once

#include "downloadsource.h"

#include <QString>

#include <functional>
#include <memory>

struct _SMBCCTX;

namespace trov {

class StepProgress;

// The network path \\server\share\folder as the SMB client names it:
// smb://server/share/folder. A server may carry a port ("\\host:4455\share"). Empty
// when the path does not start with two backslashes.
QString ShareUrl(const QString& uncPath);

// "error N: description" for a system error number of the share client.
QString ShareErrorText(int errorCode);

// A download location on a network share, read through libsmbclient. Opening it is
// ConnectShare (the share root must answer as a folder with the given account);
// close() is DisconnectShare. Remote names use backslashes as the log shows them.
class ShareSource : public DownloadSource {
public:
    // Connects to the share root of folder (\\server\share) with user and password
    // (an empty user connects as guest). Returns null and sets errorCode to the system
    // error number when the connection fails.
    static std::unique_ptr<ShareSource> ConnectShare(const QString& folder, const QString& root,
                                                     const QString& user, const QString& password,
                                                     StepProgress& progress, int& errorCode);
    ~ShareSource() override;

    QString remoteName(const QString& name) const override;
    QDateTime remoteTime(const QString& name) override;
    void fetchTo(const QString& name, QIODevice& out) override;
    QByteArray fetchSmall(const QString& name, qint64 maxSize) override;
    bool quietProgramFileErrors() const override { return true; }
    // DisconnectShare: the connection is ended and the client's state released.
    bool close() override;

private:
    ShareSource(_SMBCCTX* context, QString base, StepProgress& progress);
    QByteArray url(const QString& name) const;
    qint64 readInto(const QString& name, const std::function<void(const char*, qint64)>& sink,
                    qint64 maxSize);

    _SMBCCTX* m_context;
    QString m_base; // \\server\share\folder\ with a trailing backslash
    StepProgress& m_progress;
};

} // namespace trov
