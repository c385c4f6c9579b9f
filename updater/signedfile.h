#pragma once

#include <QByteArray>

class QIODevice;

namespace trov {

// Whether the bytes of file, read from its current position to its end in pieces, are
// signed by publicKey with the 64-byte Ed25519 signature. It answers as the main
// program's check (IsSignedBy) does for the agency's keys, without holding the file in
// memory: a program file of any size is checked in a fixed amount of memory. The
// public key must be a point of the prime-order group (every generated key is); keys of
// small or mixed order are refused.
bool FileIsSignedBy(QIODevice& file, const QByteArray& signature, const QByteArray& publicKey);

} // namespace trov
