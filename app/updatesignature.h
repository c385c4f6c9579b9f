#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace trov {

// The agency publishes one signed release manifest per release at the root of its
// download location: release.json names every file of the release with its size and
// SHA-256, carries a release number that never goes back and an expiry, and is signed
// (release.json.sig, Ed25519 over its exact bytes) by the agency's key. While the agency
// rotates its key, release.json.prev.sig carries the signature by the previous key. The
// updater and the main program's update action install only files the manifest lists,
// with the listed size and hash.

inline constexpr char kManifestName[] = "release.json";
inline constexpr char kManifestSignatureName[] = "release.json.sig";
inline constexpr char kManifestPreviousSignatureName[] = "release.json.prev.sig";
// No real manifest comes near this; anything larger is refused unread.
inline constexpr qint64 kManifestMaxSize = 4 << 20;
inline constexpr qint64 kSignatureSize = 64;

// One file of a release.
struct ReleaseFile {
    QString name; // as the manifest writes it
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

struct ReleaseManifest {
    qint64 release = 0;
    QDateTime expires;  // UTC
    QByteArray nextKey; // 32 raw bytes of the key announced for the next runs; empty: none
    // The entry of a remote name ('/' between folders), ASCII letter case ignored; null
    // when the release does not list it.
    const ReleaseFile* file(const QString& name) const;

    QHash<QString, ReleaseFile> files; // by ASCII-lower-case name
};

// The remote name a manifest entry is found by: ASCII letters in lower case.
QString ManifestNameKey(const QString& name);

// Reads the manifest's bytes, strictly: UTF-8 JSON of the published shape (other members
// are ignored), format 1, a positive release, an expiry written YYYY-MM-DDTHH:MM:SSZ,
// files with a non-negative size and 64 lower-case hex digits of SHA-256, and an
// optional nextKey of 32 bytes in base64. Throws trov::Error naming what is wrong.
ReleaseManifest ParseReleaseManifest(const QByteArray& json);

// The whole check of a fetched manifest: its signature by publicKey (32 bytes) through
// signature, else through the previous key's signature that previousSignature fetches
// (nullopt: none published), then its shape, its expiry against now and its release
// against the highest one this workstation accepted. Throws trov::Error saying why the
// release is refused.
ReleaseManifest
AcceptReleaseManifest(const QByteArray& json, const QByteArray& signature,
                      const std::function<std::optional<QByteArray>()>& previousSignature,
                      const QByteArray& publicKey, qint64 acceptedRelease, const QDateTime& now);

// Why the bytes of a file (their size and SHA-256) do not match its entry: which of the
// two differs; empty when they match. what names the file in the text.
QString ReleaseFileMismatch(const ReleaseFile& entry, qint64 size, const QByteArray& sha256,
                            const QString& what);

// The SHA-256 of a file on disk, read in pieces; empty when it cannot be read.
QByteArray FileSha256(const QString& path, qint64* size = nullptr);

// Whether signature is an Ed25519 signature of data by publicKey (32 bytes). False for
// keys and signatures of the wrong size.
bool IsSignedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// The 32 bytes of a base64 Ed25519 public key (the settings' updatePublicKey()); empty
// when the text is not one.
QByteArray DecodePublicKey(const QString& publicKeyBase64);

// Why the public key (base64, as in the settings file) cannot be used, with what to do
// about it; empty when it can.
QString PublicKeyProblem(const QString& publicKeyBase64);

// Starts the updater at path only when its bytes match the release's entry (size and
// SHA-256, given or read from the file): it is then made executable and given to start,
// which must not wait. Otherwise it is not started, and it is made not executable so
// that neither this program nor the daily automatic start runs it. Returns an empty
// text when started, otherwise what went wrong.
QString StartListedUpdate(const QString& path, const ReleaseFile& entry,
                          const std::function<bool(const QString& program)>& start);

} // namespace trov
