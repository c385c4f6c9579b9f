/*
 * Seals texts under a key file of the user's own and opens them again, with a marker in front of
 * the base64 text to tell sealed values from clear ones. Sealing may create the key; opening never
 * does, and looks at the key only after the value has proved to be well formed. Both take the key
 * from the same helper, which also narrows the permissions of an existing key file that is open
 * too wide.
 */
#include "protectedvalue.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace trov {
namespace {

// Stored values depend on this text. If it changed, values sealed earlier would no longer be
// recognised and would be returned unopened as if they were clear text.
const QString kMarker = QStringLiteral("sbox1:");

// Called before each use of the key; a repeated sodium_init returns 1, which is not an error.
void InitSodium() {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("The encryption library could not be started"));
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

ProtectedValue::ProtectedValue(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QString ProtectedValue::DefaultKeyFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Wayfolio/protection.key");
}

bool ProtectedValue::IsSealed(const QString& stored) {
    return stored.startsWith(kMarker);
}

// Reads the key or, when the file is missing and the caller allows it, makes one. The same bytes
// are written and returned, so the first seal needs no second read.
QByteArray ProtectedValue::readKey(bool createWhenMissing) const {
    InitSodium();
    const QString shown = QDir::toNativeSeparators(m_keyFile);
    QFile file(m_keyFile);
    if (!file.exists()) {
        if (!createWhenMissing)
            throw Error(QStringLiteral("The key file %1 does not exist, so the protected "
                                       "value cannot be read")
                            .arg(shown));
        // The result is not looked at here: if the folder is still missing, opening the file below
        // fails and that error is thrown.
        QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
        QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
        // The file is owner-only before the key is written into it.
        QSaveFile out(m_keyFile);
        // The steps run in this order and stop at the first failure. Until commit succeeds,
        // nothing appears under the key file's real name.
        if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnly) ||
            out.write(key) != key.size() || !out.commit())
            throw Error(QStringLiteral("The key file %1 cannot be written: %2")
                            .arg(shown, out.errorString()));
        return key;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("The key file %1 cannot be read: %2").arg(shown, file.errorString()));
    const QByteArray key = file.readAll();
    // The secret box functions take a bare pointer and expect exactly this length, so other sizes
    // are rejected here.
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        throw Error(QStringLiteral("The key file %1 is damaged (it must hold %2 bytes)")
                        .arg(shown)
                        .arg(crypto_secretbox_KEYBYTES));
    // Qt reports the current user's rights in separate User flags beside the Owner ones, so these
    // are allowed too. A file of mode 0644 has group and other read bits left over and is set to
    // 0600.
    if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kOwnerOnly); // others must not read the key
    return key;
}

QString ProtectedValue::seal(const QString& clear) const {
    if (clear.isEmpty())
        return {};
    const QByteArray key = readKey(true);
    const QByteArray message = clear.toUtf8();
    // Nonce, tag and cipher text lie in one buffer: "hi" takes 24 + 16 + 2 = 42 bytes, or 56
    // base64 characters after the marker.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Drawn anew for each value, since a nonce must not repeat under one key. It is not secret and
    // is stored with the value, because opening needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          quint64(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kMarker + QString::fromLatin1(box.toBase64());
}

QString ProtectedValue::open(const QString& stored) const {
    if (!IsSealed(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Checked before the subtraction below: with fewer than 40 bytes the message size would be
    // negative.
    if (!decoded || decoded.decoded.size() < overhead)
        throw Error(QStringLiteral("A protected value is damaged and cannot be read"));
    const QByteArray key = readKey(false);
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray message(box.size() - overhead, Qt::Uninitialized);
    // Verifies the tag first and returns non-zero on a wrong key or changed bytes, so no partly
    // decrypted text is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        throw Error(QStringLiteral("A protected value cannot be read with the key file %1 "
                                   "(it was protected by another user or is damaged)")
                        .arg(QDir::toNativeSeparators(m_keyFile)));
    return QString::fromUtf8(message);
}

} // namespace trov
