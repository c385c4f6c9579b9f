#pragma once

#include <QByteArray>

#include <sodium.h>

#include <memory>

class QIODevice;

namespace trov {

// An Ed25519 signature check (RFC 8032) over bytes given piece by piece, so that a file
// of any size is checked in a fixed amount of memory, also while it arrives. It answers
// as the main program's check (IsSignedBy) does for the agency's keys. The public key
// must be a point of the prime-order group (every generated key is); keys of small or
// mixed order are refused.
//
// The hash runs beside the caller on a thread of its own, so that a transfer and the
// check of its bytes take the time of the longer of the two, not of both.
class SignatureCheck {
public:
    SignatureCheck(const QByteArray& signature, const QByteArray& publicKey);
    ~SignatureCheck();
    SignatureCheck(const SignatureCheck&) = delete;
    SignatureCheck& operator=(const SignatureCheck&) = delete;

    void update(const char* data, qint64 size);
    // Whether all the bytes given are signed by the key. Call once.
    bool signedByKey();

private:
    bool m_usable = false;
    unsigned char m_signature[crypto_sign_BYTES] = {};
    unsigned char m_key[crypto_sign_PUBLICKEYBYTES] = {};
    class Hasher;
    std::unique_ptr<Hasher> m_hash; // SHA-512 of R, A and the bytes
};

// Whether the bytes of file, read from its current position to its end, are signed by
// publicKey with the 64-byte signature.
bool FileIsSignedBy(QIODevice& file, const QByteArray& signature, const QByteArray& publicKey);

} // namespace trov
