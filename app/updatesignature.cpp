#include "updatesignature.h"

#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace trov {
namespace {

constexpr QFileDevice::Permissions kExecute =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The 32 key bytes, or empty when the text is not a base64 Ed25519 public key.
QByteArray DecodePublicKey(const QString& publicKeyBase64) {
    const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    return decoded.decoded;
}

void MakeExecutable(const QString& path, bool executable) {
    const QFileDevice::Permissions now = QFile::permissions(path);
    QFile::setPermissions(path, executable ? now | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                           : now & ~kExecute);
}

} // namespace

QString SignatureOf(const QString& file) {
    return file + QStringLiteral(".sig");
}

bool IsSignedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QString PublicKeyProblem(const QString& publicKeyBase64) {
    const SettingDefinition key = Setting(SettingKey::UpdatePublicKey);
    const QString where =
        QStringLiteral("section %1, key %2 of the settings file").arg(key.section, key.key);
    if (publicKeyBase64.trimmed().isEmpty())
        return QStringLiteral("No public key to check updates with (%1).").arg(where);
    if (DecodePublicKey(publicKeyBase64).isEmpty())
        return QStringLiteral("The public key to check updates with (%1) is not a base64 "
                              "Ed25519 public key of 32 bytes.")
            .arg(where);
    return {};
}

QString CheckSignedFile(const QString& path, const QString& signaturePath,
                        const QString& publicKeyBase64) {
    const QString keyProblem = PublicKeyProblem(publicKeyBase64);
    if (!keyProblem.isEmpty())
        return keyProblem;
    QFile signatureFile(signaturePath);
    if (!QFileInfo(signaturePath).isFile() || !signatureFile.open(QIODevice::ReadOnly))
        return QStringLiteral("The signature %1 of %2 is missing.")
            .arg(Native(signaturePath), Native(path));
    const QByteArray signature = signatureFile.readAll();
    if (signature.size() != crypto_sign_BYTES)
        return QStringLiteral("%1 is not a signature: an Ed25519 signature has %2 bytes, the "
                              "file has %3.")
            .arg(Native(signaturePath))
            .arg(crypto_sign_BYTES)
            .arg(signature.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(Native(path), file.errorString());
    if (!IsSignedBy(file.readAll(), signature, DecodePublicKey(publicKeyBase64)))
        return QStringLiteral("%1 does not match its signature %2: it is not the agency's "
                              "update.")
            .arg(Native(path), Native(signaturePath));
    return {};
}

QString StartSignedUpdate(const QString& path, const QString& publicKeyBase64,
                          const std::function<bool(const QString& program)>& start) {
    QString problem = CheckSignedFile(path, SignatureOf(path), publicKeyBase64);
    if (problem.isEmpty()) {
        MakeExecutable(path, true);
        if (start(QFileInfo(path).absoluteFilePath()))
            return {};
        return QStringLiteral("Cannot start %1.").arg(Native(path));
    }
    if (QFileInfo::exists(path))
        MakeExecutable(path, false);
    return problem + QStringLiteral(" The update is not started.");
}

} // namespace trov
