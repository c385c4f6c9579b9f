#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace trov {

// The agency signs every updater it publishes with its Ed25519 key. The main program
// starts a downloaded updater only when the file matches the detached signature
// published beside it, checked with the public key from the settings file.

// The public key is the settings' updatePublicKey(): 32 bytes in base64.

// The address (or path) of the detached signature of a file: the file's + ".sig". The
// signature file holds the 64 bytes of the Ed25519 signature of the file's bytes.
QString SignatureOf(const QString& file);

// Whether signature is an Ed25519 signature of data by publicKey (32 bytes). False for
// keys and signatures of the wrong size.
bool IsSignedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Why the public key (base64, as in the settings file) cannot be used; empty when it can.
QString PublicKeyProblem(const QString& publicKeyBase64);

// Checks the file at path against the signature file at signaturePath with the public
// key (base64). Returns an empty text when the file is signed by that key, otherwise the
// reason it is not.
QString CheckSignedFile(const QString& path, const QString& signaturePath,
                        const QString& publicKeyBase64);

// Starts the updater at path only when it is signed (CheckSignedFile against path's
// signature file): it is then made executable and given to start, which must not wait.
// Otherwise it is not started, and it is made not executable so that neither this
// program nor the daily automatic start runs it. Returns an empty text when started,
// otherwise what went wrong.
QString StartSignedUpdate(const QString& path, const QString& publicKeyBase64,
                          const std::function<bool(const QString& program)>& start);

} // namespace trov
