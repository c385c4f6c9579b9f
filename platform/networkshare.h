#pragma once

#include <QString>

#include <memory>

struct _SMBCCTX;

namespace trov {

// A connection to a network share (\\server\share) with a user name and password: the
// stand-in of the workstation's mapped network connections, through libsmbclient.

// The network path \\server\share\folder as the SMB client names it:
// smb://server/share/folder. A server may carry a port ("\\host:4455\share"). Empty
// when the path does not start with two backslashes.
QString ShareUrl(const QString& uncPath);

// "error N: description" for a system error number of the share client.
QString ShareErrorText(int errorCode);

class NetworkShare {
public:
    // ConnectShare: connects to the share root (\\server\share) with user and password
    // (an empty user name connects as the current user); the root must answer as a
    // folder. Returns null and sets errorCode to the system error number when it cannot.
    static std::unique_ptr<NetworkShare> Connect(const QString& root, const QString& user,
                                                 const QString& password, int& errorCode);
    ~NetworkShare();
    NetworkShare(const NetworkShare&) = delete;
    NetworkShare& operator=(const NetworkShare&) = delete;

    // DisconnectShare: ends the connection and releases the client; 0 on success, else
    // the system error number. Later calls do nothing and answer 0.
    int disconnect();

    // The client of the connection, for file operations on its share; null once
    // disconnected.
    _SMBCCTX* context() const { return m_context; }

    // The client's address (smb://...) of a path on the share (\\server\share\...).
    static QByteArray Address(const QString& uncPath);

private:
    explicit NetworkShare(_SMBCCTX* context) : m_context(context) {}
    _SMBCCTX* m_context;
};

} // namespace trov
