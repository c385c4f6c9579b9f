/*
 * Opens a connection to an SMB share through a libsmbclient context and hands that context out for
 * file work. A network path is first parsed into a URL and an optional port; connecting then
 * builds the context, attaches the account, and opens the share's root once to prove that it
 * answers. The account lives on the heap behind the context's user data, so every path that frees
 * the context releases the account before it.
 */
#include "networkshare.h"

#include <QByteArray>

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>

namespace trov {
namespace {

constexpr int kTimeoutMs = 30000;

// The account of a connection, read by the client whenever a server asks.
struct Account {
    QByteArray user;
    QByteArray password;
};

// Copies at most size - 1 bytes and always ends them with a zero: "admin" into a buffer of 4
// becomes "adm". A size of zero or less leaves the buffer untouched.
void CopyInto(char* buffer, int size, const QByteArray& text) {
    if (size <= 0)
        return;
    const int n = int(qMin<qsizetype>(text.size(), size - 1));
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = '\0';
}

void ProvideAccount(SMBCCTX* context, const char*, const char*, char*, int, char* user,
                    int userSize, char* password, int passwordSize) {
    // Without a user name the client's own defaults (the current user) stay.
    const auto* account = static_cast<const Account*>(smbc_getOptionUserData(context));
    if (account->user.isEmpty())
        return;
    CopyInto(user, userSize, account->user);
    CopyInto(password, passwordSize, account->password);
}

// The server part may name a port: \\host:4455\share.
struct ParsedShare {
    QString url; // smb://host/share/... without the port
    int port = 0;
};

ParsedShare Parse(const QString& uncPath) {
    if (!uncPath.startsWith(QStringLiteral("\\\\")))
        return {};
    QString rest = uncPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString server = slash < 0 ? rest : rest.left(slash);
    QString path = slash < 0 ? QString() : rest.mid(slash);
    ParsedShare parsed;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool number = false;
        const int port = server.mid(colon + 1).toInt(&number);
        // Only a number from 1 to 65535 is cut off as a port; otherwise the colon and what follows
        // stay in the server name and port remains 0.
        if (number && port > 0 && port < 65536) {
            parsed.port = port;
            server = server.left(colon);
        }
    }
    if (server.isEmpty())
        return {};
    // The client decodes %XX sequences in URLs, so a literal percent sign has to be escaped: "50%"
    // is sent as "50%25".
    path.replace(QLatin1Char('%'), QStringLiteral("%25"));
    parsed.url = QStringLiteral("smb://") + server + path;
    return parsed;
}

// Must run while the context still exists, because the account is reached only through it.
void Release(SMBCCTX* context) {
    delete static_cast<Account*>(smbc_getOptionUserData(context));
    smbc_setOptionUserData(context, nullptr);
}

} // namespace

QString ShareUrl(const QString& uncPath) {
    const ParsedShare parsed = Parse(uncPath);
    if (parsed.url.isEmpty() || parsed.port == 0)
        return parsed.url;
    qsizetype hostEnd = parsed.url.indexOf(QLatin1Char('/'), 6);
    if (hostEnd < 0)
        hostEnd = parsed.url.size();
    QString url = parsed.url;
    return url.insert(hostEnd, QStringLiteral(":%1").arg(parsed.port));
}

QString ShareErrorText(int code) {
    return QStringLiteral("error %1: %2")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
}

QByteArray NetworkShare::Address(const QString& uncPath) {
    return Parse(uncPath).url.toUtf8();
}

std::unique_ptr<NetworkShare> NetworkShare::Connect(const QString& root, const QString& user,
                                                    const QString& password, int& errorCode) {
    const ParsedShare share = Parse(root);
    if (share.url.isEmpty()) {
        errorCode = EINVAL;
        return nullptr;
    }
    SMBCCTX* context = smbc_new_context();
    if (!context) {
        // Falls back to a fixed code when errno is 0, so that a failure is not reported as 0,
        // which means success.
        errorCode = errno ? errno : ENOMEM;
        return nullptr;
    }
    // The context only carries this pointer; Release deletes it.
    smbc_setOptionUserData(context, new Account{user.toUtf8(), password.toUtf8()});
    smbc_setFunctionAuthDataWithContext(context, ProvideAccount);
    smbc_setOptionUseKerberos(context, false);
    smbc_setOptionFallbackAfterKerberos(context, true);
    smbc_setTimeout(context, kTimeoutMs);
    // The port goes into the context because the parsed URL leaves it out. With 0 the client keeps
    // its own default.
    if (share.port)
        smbc_setPort(context, uint16_t(share.port));
    if (!smbc_init_context(context)) {
        errorCode = errno ? errno : EINVAL;
        Release(context);
        smbc_free_context(context, 1);
        return nullptr;
    }
    // Setting up the context contacts no server. Opening the root is what tests the address, the
    // account and the share.
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, share.url.toUtf8().constData());
    if (!dir) {
        errorCode = errno ? errno : EIO;
        Release(context);
        smbc_free_context(context, 1);
        return nullptr;
    }
    smbc_getFunctionClosedir(context)(context, dir);
    errorCode = 0;
    return std::unique_ptr<NetworkShare>(new NetworkShare(context));
}

NetworkShare::~NetworkShare() {
    disconnect();
}

int NetworkShare::disconnect() {
    if (!m_context)
        return 0;
    // The account goes first, since it cannot be reached once the context is freed.
    Release(m_context);
    // Closed even with files open, as a forced disconnection is.
    const int result = smbc_free_context(m_context, 1);
    // Cleared whatever the result was, so that a second call, or the destructor after an explicit
    // call, returns at once.
    m_context = nullptr;
    return result == 0 ? 0 : (errno ? errno : EBUSY);
}

} // namespace trov
