/*
 * Encrypts texts with a libsodium secret box and turns them back, using one key file per user.
 * Protecting creates the key file when there is none; unprotecting insists on an existing one, and
 * passes values without the prefix through before any key is read. Both directions share one
 * layout: prefix, then base64 of nonce, authentication tag and cipher text. The key is read from
 * disk again on each call that needs it, so nothing is cached between calls.
 */
#include "protectedtext.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace trov {
namespace {

// sodium_init may be called repeatedly: it returns 1 when the library is already set up, so only a
// negative result is a failure.
void InitSodium() {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("The cryptography library libsodium cannot be initialised"));
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

ProtectedText::ProtectedText(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QString ProtectedText::DefaultKeyFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/wayfolio/secret.key");
}

bool ProtectedText::isProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(kPrefix));
}

// Returns the key from an existing file after checking its permissions and length. For a missing
// file, create decides between making a new random key and throwing.
QByteArray ProtectedText::key(bool create) const {
    InitSodium();
    QFile file(m_keyFile);
    if (file.exists()) {
        // A key others can read protects nothing: refuse it rather than use it.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        if (file.permissions() & others)
            throw Error(QStringLiteral("The key file %1 can be read or changed by other users; "
                                       "allow only its owner (chmod 600)")
                            .arg(Native(m_keyFile)));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("The key file %1 cannot be read: %2")
                            .arg(Native(m_keyFile), file.errorString()));
        const QByteArray key = file.readAll();
        // libsodium reads exactly this many bytes from the pointer it is given, so a shorter array
        // would be read past its end.
        if (key.size() != crypto_secretbox_KEYBYTES)
            throw Error(QStringLiteral("The key file %1 is damaged (it must hold %2 bytes)")
                            .arg(Native(m_keyFile))
                            .arg(crypto_secretbox_KEYBYTES));
        return key;
    }
    // A new key could not open a value sealed under the old one, so reading reports the loss
    // instead of creating a file.
    if (!create)
        throw Error(QStringLiteral("The key file %1 does not exist, so the stored password "
                                   "cannot be read; enter the password again")
                        .arg(Native(m_keyFile)));
    const QString folder = QFileInfo(m_keyFile).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("The folder %1 cannot be made").arg(Native(folder)));
    // Applied to a folder that already existed as well as to one just made.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write does not
    // leave a partial key under the real name.
    QSaveFile out(m_keyFile);
    // The permissions are set before the key is written, so it is never readable by others.
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(key) != key.size() || !out.commit())
        throw Error(QStringLiteral("The key file %1 cannot be written: %2")
                        .arg(Native(m_keyFile), out.errorString()));
    return key;
}

QString ProtectedText::protect(const QString& clear) const {
    if (clear.isEmpty())
        return {};
    const QByteArray k = key(true);
    const QByteArray message = clear.toUtf8();
    // For "abc" the box holds 24 bytes of nonce, 16 of tag and 3 of cipher text: 43 bytes, which
    // become 60 base64 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh nonce for each call, because a secret box must not reuse a nonce under the same key.
    // Protecting the same text twice therefore gives different values.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(k.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(box.toBase64());
}

QString ProtectedText::unprotect(const QString& stored) const {
    if (!isProtected(stored))
        return stored;
    const QByteArray k = key(false);
    // Aborting on errors makes a stray character count as damage; the default decoding would skip
    // it silently.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(qsizetype(qstrlen(kPrefix))).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Fewer than 40 bytes would make the size of the clear text below negative. Exactly 40 is the
    // box of an empty text.
    if (!decoded || decoded.decoded.size() < overhead)
        throw Error(QStringLiteral("A stored password is damaged; enter it again"));
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray clear(box.size() - overhead, Qt::Uninitialized);
    // The tag is checked before anything is decrypted, so a wrong key and an altered value both
    // end here and cannot be told apart.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(k.constData())) != 0)
        throw Error(QStringLiteral("A stored password cannot be opened with the key %1 (it was "
                                   "stored by another user or the key changed); enter it again")
                        .arg(Native(m_keyFile)));
    return QString::fromUtf8(clear);
}

} // namespace trov
