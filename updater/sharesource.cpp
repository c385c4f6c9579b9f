#include "sharesource.h"

#include "base/errors.h"
#include "stepprogress.h"

#include <QIODevice>

#include <libsmbclient.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace trov {
namespace {

constexpr int kTimeoutMs = 30000;
constexpr qint64 kChunk = 64 * 1024;

// The account of a connection, read by the client whenever a server asks.
struct Account {
    QByteArray user;
    QByteArray password;
};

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

} // namespace

QString ShareErrorText(int code) {
    return QStringLiteral("error %1: %2")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
}

namespace {

// The server part may name a port: \\host:4455\share.
struct ParsedShare {
    QString url; // smb://host/share/...
    int port = 0;
};

ParsedShare Parse(const QString& uncPath) {
    if (!uncPath.startsWith(QStringLiteral("\\\\")))
        return {};
    QString rest = uncPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString server = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash);
    ParsedShare parsed;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool number = false;
        const int port = server.mid(colon + 1).toInt(&number);
        if (number && port > 0 && port < 65536) {
            parsed.port = port;
            server = server.left(colon);
        }
    }
    QString encodedPath = path;
    encodedPath.replace(QLatin1Char('%'), QStringLiteral("%25"));
    parsed.url = QStringLiteral("smb://") + server + encodedPath;
    return parsed;
}

void FreeContext(SMBCCTX* context) {
    delete static_cast<Account*>(smbc_getOptionUserData(context));
    smbc_free_context(context, 1);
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

std::unique_ptr<ShareSource> ShareSource::ConnectShare(const QString& folder, const QString& root,
                                                       const QString& user, const QString& password,
                                                       StepProgress& progress, int& errorCode) {
    const ParsedShare share = Parse(root);
    if (share.url.isEmpty()) {
        errorCode = EINVAL;
        return nullptr;
    }
    SMBCCTX* context = smbc_new_context();
    if (!context) {
        errorCode = errno ? errno : ENOMEM;
        return nullptr;
    }
    smbc_setOptionUserData(context, new Account{user.toUtf8(), password.toUtf8()});
    smbc_setFunctionAuthDataWithContext(context, ProvideAccount);
    smbc_setOptionUseKerberos(context, false);
    smbc_setOptionFallbackAfterKerberos(context, true);
    smbc_setTimeout(context, kTimeoutMs);
    if (share.port)
        smbc_setPort(context, uint16_t(share.port));
    if (!smbc_init_context(context)) {
        errorCode = errno ? errno : EINVAL;
        FreeContext(context);
        return nullptr;
    }
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, share.url.toUtf8().constData());
    if (!dir) {
        errorCode = errno ? errno : EIO;
        FreeContext(context);
        return nullptr;
    }
    smbc_getFunctionClosedir(context)(context, dir);
    errorCode = 0;
    QString base = folder;
    base.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('\\');
    return std::unique_ptr<ShareSource>(new ShareSource(context, base, progress));
}

ShareSource::ShareSource(SMBCCTX* context, QString base, StepProgress& progress)
    : m_context(context), m_base(std::move(base)), m_progress(progress) {}

ShareSource::~ShareSource() {
    close();
}

bool ShareSource::close() {
    if (!m_context)
        return true;
    delete static_cast<Account*>(smbc_getOptionUserData(m_context));
    const bool ended = smbc_free_context(m_context, 1) == 0;
    m_context = nullptr;
    return ended;
}

QString ShareSource::remoteName(const QString& name) const {
    QString remote = m_base + name;
    remote.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return remote;
}

QByteArray ShareSource::url(const QString& name) const {
    return Parse(remoteName(name)).url.toUtf8();
}

QDateTime ShareSource::remoteTime(const QString& name) {
    struct stat info {};
    if (smbc_getFunctionStat(m_context)(m_context, url(name).constData(), &info) != 0)
        throw Error(QStringLiteral("%1: %2").arg(remoteName(name), ShareErrorText(errno)));
    // Milliseconds, as the local file keeps them.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

qint64 ShareSource::readInto(const QString& name,
                             const std::function<void(const char*, qint64)>& sink, qint64 maxSize) {
    const QByteArray address = url(name);
    SMBCFILE* file = smbc_getFunctionOpen(m_context)(m_context, address.constData(), O_RDONLY, 0);
    if (!file)
        throw Error(QStringLiteral("%1: %2").arg(remoteName(name), ShareErrorText(errno)));
    struct stat info {};
    const bool sized = smbc_getFunctionFstat(m_context)(m_context, file, &info) == 0;
    const qint64 expected = sized ? qint64(info.st_size) : -1;
    if (expected > 0 && expected <= INT_MAX)
        m_progress.setMaximum(int(expected));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    try {
        for (;;) {
            const ssize_t n =
                smbc_getFunctionRead(m_context)(m_context, file, buffer.data(), size_t(kChunk));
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
            if (expected > 0 && expected <= INT_MAX)
                m_progress.setValue(int(total));
            m_progress.processEvents();
        }
    } catch (...) {
        smbc_getFunctionClose(m_context)(m_context, file);
        throw;
    }
    smbc_getFunctionClose(m_context)(m_context, file);
    if (expected >= 0 && total != expected)
        throw Error(QStringLiteral("%1: the copy ended after %2 of %3 bytes")
                        .arg(remoteName(name))
                        .arg(total)
                        .arg(expected));
    return total;
}

void ShareSource::fetchTo(const QString& name, QIODevice& out) {
    readInto(
        name,
        [&](const char* data, qint64 size) {
            if (out.write(data, size) != size)
                throw Error(QStringLiteral("Cannot write the file: %1").arg(out.errorString()));
        },
        -1);
}

QByteArray ShareSource::fetchSmall(const QString& name, qint64 maxSize) {
    QByteArray data;
    readInto(
        name, [&](const char* chunk, qint64 size) { data.append(chunk, size); }, maxSize);
    return data;
}

} // namespace trov
