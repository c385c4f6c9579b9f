#include "dataprotection.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace trov {
namespace {

const QString kMark = QStringLiteral("protected:");

QByteArray ReadKey(const QString& keyFile) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the protection key %1: %2")
                        .arg(QDir::toNativeSeparators(keyFile), file.errorString()));
    const QByteArray key = file.readAll();
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw Error(QStringLiteral("The protection key %1 is damaged: it has %2 bytes, not %3.")
                        .arg(QDir::toNativeSeparators(keyFile))
                        .arg(key.size())
                        .arg(crypto_secretbox_KEYBYTES));
    return key;
}

// The user's key, made (readable by the user only) when there is none yet.
QByteArray KeyForProtecting(const QString& keyFile) {
    if (QFileInfo::exists(keyFile))
        return ReadKey(keyFile);
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QSaveFile file(keyFile);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) ||
        file.write(key) != key.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the protection key %1: %2")
                        .arg(QDir::toNativeSeparators(keyFile), file.errorString()));
    return key;
}

void InitSodium() {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("The cryptography library cannot be started."));
}

} // namespace

QString DefaultProtectionKeyFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Wayfolio/protection.key");
}

QString ProtectText(const QString& text, const QString& keyFile) {
    InitSodium();
    const QByteArray key = KeyForProtecting(keyFile);
    const QByteArray plain = text.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kMark + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectText(const QString& stored, const QString& keyFile) {
    if (!stored.startsWith(kMark))
        return stored;
    InitSodium();
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead)
        throw Error(QStringLiteral("The protected value is damaged."));
    const QByteArray key = ReadKey(keyFile);
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray plain(decoded.decoded.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(decoded.decoded.size() - crypto_secretbox_NONCEBYTES),
            nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        throw Error(QStringLiteral("The protected value cannot be opened with this user's key %1.")
                        .arg(QDir::toNativeSeparators(keyFile)));
    return QString::fromUtf8(plain);
}

} // namespace trov
