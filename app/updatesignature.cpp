#include "updatesignature.h"

#include "base/errors.h"
#include "platform/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <sodium.h>

#include <cmath>

namespace trov {
namespace {

constexpr QFileDevice::Permissions kExecute =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
// The largest integer a JSON number (a double) carries exactly.
constexpr double kMaxExactInteger = 9007199254740992.0;
const QString kManifest = QString::fromLatin1(kManifestName);

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void MakeExecutable(const QString& path, bool executable) {
    const QFileDevice::Permissions now = QFile::permissions(path);
    QFile::setPermissions(path, executable ? now | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                           : now & ~kExecute);
}

[[noreturn]] void Refuse(const QString& what) {
    throw Error(kManifest + QStringLiteral(": ") + what);
}

QString JsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

// A whole number member of at least minimum.
qint64 Integer(const QJsonObject& object, const QString& member, const QString& where,
               qint64 minimum) {
    const QJsonValue value = object.value(member);
    if (value.isUndefined())
        Refuse(QStringLiteral("%1 has no member \"%2\"").arg(where, member));
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || number < double(minimum) ||
        number > kMaxExactInteger)
        Refuse(QStringLiteral("\"%1\" of %2 must be a whole number of at least %3, not %4")
                   .arg(member, where)
                   .arg(minimum)
                   .arg(value.isDouble() ? QString::number(number, 'g', 17) : JsonTypeName(value)));
    return qint64(number);
}

QString Text(const QJsonObject& object, const QString& member, const QString& where) {
    const QJsonValue value = object.value(member);
    if (!value.isString())
        Refuse(QStringLiteral("\"%1\" of %2 must be a string, not %3")
                   .arg(member, where, JsonTypeName(value)));
    return value.toString();
}

QDateTime ExpiryTime(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    QDateTime time;
    if (shape.match(text).hasMatch())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        Refuse(QStringLiteral("\"expires\" must be a UTC time written YYYY-MM-DDTHH:MM:SSZ, "
                              "not \"%1\"")
                   .arg(text));
    return time.toUTC();
}

ReleaseFile FileEntry(const QString& name, const QJsonValue& value) {
    const QString where = QStringLiteral("files[\"%1\"]").arg(name);
    if (name.isEmpty())
        Refuse(QStringLiteral("files has an entry without a name"));
    if (!value.isObject())
        Refuse(QStringLiteral("%1 must be an object, not %2").arg(where, JsonTypeName(value)));
    const QJsonObject object = value.toObject();
    ReleaseFile file;
    file.name = name;
    file.size = Integer(object, QStringLiteral("size"), where, 0);
    const QString hash = Text(object, QStringLiteral("sha256"), where);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(hash).hasMatch())
        Refuse(QStringLiteral("\"sha256\" of %1 must be 64 lower-case hex digits, not \"%2\"")
                   .arg(where, hash.left(80)));
    file.sha256 = QByteArray::fromHex(hash.toLatin1());
    return file;
}

} // namespace

const ReleaseFile* ReleaseManifest::file(const QString& name) const {
    const auto it = files.constFind(ManifestNameKey(name));
    return it == files.constEnd() ? nullptr : &*it;
}

QString ManifestNameKey(const QString& name) {
    QString key = name;
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

ReleaseManifest ParseReleaseManifest(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(
            QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        Refuse(QStringLiteral("the document must be a JSON object"));
    const QJsonObject root = document.object();
    const QString top = QStringLiteral("the manifest");
    const qint64 format = Integer(root, QStringLiteral("format"), top, 0);
    if (format != 1)
        Refuse(QStringLiteral("format %1 is not known; this program reads format 1").arg(format));

    ReleaseManifest manifest;
    manifest.release = Integer(root, QStringLiteral("release"), top, 1);
    manifest.expires = ExpiryTime(Text(root, QStringLiteral("expires"), top));

    const QJsonValue files = root.value(QStringLiteral("files"));
    if (!files.isObject())
        Refuse(QStringLiteral("\"files\" must be an object, not %1").arg(JsonTypeName(files)));
    const QJsonObject list = files.toObject();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const ReleaseFile file = FileEntry(it.key(), it.value());
        const QString key = ManifestNameKey(file.name);
        if (const auto same = manifest.files.constFind(key); same != manifest.files.constEnd())
            Refuse(QStringLiteral("files names \"%1\" and \"%2\", which differ only in letter case")
                       .arg(same->name, file.name));
        manifest.files.insert(key, file);
    }

    const QJsonValue next = root.value(QStringLiteral("nextKey"));
    if (!next.isUndefined()) {
        const QString text = next.isString() ? next.toString() : QString();
        manifest.nextKey = DecodePublicKey(text);
        if (manifest.nextKey.isEmpty())
            Refuse(QStringLiteral("\"nextKey\" must be the base64 of a 32-byte Ed25519 public "
                                  "key"));
    }
    return manifest;
}

ReleaseManifest
AcceptReleaseManifest(const QByteArray& json, const QByteArray& signature,
                      const std::function<std::optional<QByteArray>()>& previousSignature,
                      const QByteArray& publicKey, qint64 acceptedRelease, const QDateTime& now) {
    if (!IsSignedBy(json, signature, publicKey)) {
        const std::optional<QByteArray> previous =
            previousSignature ? previousSignature() : std::nullopt;
        if (!previous)
            throw Error(QStringLiteral("%1 does not match its signature %2 by the key of this "
                                       "workstation ([Update] PublicKey): it is not the agency's "
                                       "release.")
                            .arg(kManifest, QString::fromLatin1(kManifestSignatureName)));
        if (!IsSignedBy(json, *previous, publicKey))
            throw Error(QStringLiteral("%1 matches neither %2 nor %3 by the key of this "
                                       "workstation ([Update] PublicKey): it is not the agency's "
                                       "release.")
                            .arg(kManifest, QString::fromLatin1(kManifestSignatureName),
                                 QString::fromLatin1(kManifestPreviousSignatureName)));
    }
    ReleaseManifest manifest = ParseReleaseManifest(json);
    if (manifest.expires <= now.toUTC())
        throw Error(QStringLiteral("%1 of release %2 expired on %3.")
                        .arg(kManifest)
                        .arg(manifest.release)
                        .arg(manifest.expires.toString(Qt::ISODate)));
    if (manifest.release < acceptedRelease)
        throw Error(QStringLiteral("%1 is release %2, lower than release %3 that this workstation "
                                   "has already accepted: an older release is not installed again.")
                        .arg(kManifest)
                        .arg(manifest.release)
                        .arg(acceptedRelease));
    return manifest;
}

QString ReleaseFileMismatch(const ReleaseFile& entry, qint64 size, const QByteArray& sha256,
                            const QString& what) {
    if (size != entry.size)
        return QStringLiteral("%1 does not match %2: its size is %3 bytes, the release lists %4.")
            .arg(what, kManifest)
            .arg(size)
            .arg(entry.size);
    if (sha256 != entry.sha256)
        return QStringLiteral("%1 does not match %2: its SHA-256 is %3, the release lists %4.")
            .arg(what, kManifest, QString::fromLatin1(sha256.toHex()),
                 QString::fromLatin1(entry.sha256.toHex()));
    return {};
}

QByteArray FileSha256(const QString& path, qint64* size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    if (size)
        *size = file.size();
    return hash.result();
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

QByteArray DecodePublicKey(const QString& publicKeyBase64) {
    const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    return decoded.decoded;
}

QString PublicKeyProblem(const QString& publicKeyBase64) {
    const SettingDefinition key = Setting(SettingKey::UpdatePublicKey);
    const QString where =
        QStringLiteral("[%1] %2 of %3").arg(key.section, key.key, Settings::kFileName);
    const QString howTo = QStringLiteral(
        "Set it to the base64 public key of the agency's update key (the README's section "
        "\"Publishing a release\" shows how an agency makes its key).");
    if (publicKeyBase64.trimmed().isEmpty())
        return QStringLiteral("No key to check updates with: %1 is empty. %2").arg(where, howTo);
    if (DecodePublicKey(publicKeyBase64).isEmpty())
        return QStringLiteral("The key to check updates with, %1, is not a base64 Ed25519 public "
                              "key of 32 bytes. %2")
            .arg(where, howTo);
    return {};
}

QString StartListedUpdate(const QString& path, const ReleaseFile& entry,
                          const std::function<bool(const QString& program)>& start) {
    qint64 size = -1;
    const QByteArray sha256 = FileSha256(path, &size);
    QString problem = sha256.isEmpty() ? QStringLiteral("Cannot read %1.").arg(Native(path))
                                       : ReleaseFileMismatch(entry, size, sha256, Native(path));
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
