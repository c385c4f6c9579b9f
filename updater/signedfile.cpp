#include "signedfile.h"

#include <QIODevice>

#include <sodium.h>

namespace trov {
namespace {

using Bytes = const unsigned char*;

Bytes Data(const QByteArray& bytes) {
    return reinterpret_cast<Bytes>(bytes.constData());
}

// Whether the 32-byte scalar is reduced modulo the group order.
bool IsCanonicalScalar(const unsigned char* scalar) {
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    unsigned char reduced[crypto_core_ed25519_SCALARBYTES];
    std::copy(scalar, scalar + crypto_core_ed25519_SCALARBYTES, wide);
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    return sodium_memcmp(reduced, scalar, crypto_core_ed25519_SCALARBYTES) == 0;
}

} // namespace

// Ed25519 verification (RFC 8032) with the hash taken over the file piece by piece:
// with R and S the halves of the signature and A the key, the signature holds when
// [S]B - [SHA-512(R || A || M) mod L]A encodes to exactly R.
bool FileIsSignedBy(QIODevice& file, const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    const Bytes r = Data(signature);
    const Bytes s = r + 32;
    const Bytes a = Data(publicKey);
    if (!IsCanonicalScalar(s) || !crypto_core_ed25519_is_valid_point(r) ||
        !crypto_core_ed25519_is_valid_point(a))
        return false;

    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, r, 32);
    crypto_hash_sha512_update(&state, a, 32);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crypto_hash_sha512_update(&state, Data(buffer), static_cast<unsigned long long>(n));
    }
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512_final(&state, digest);
    unsigned char h[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(h, digest);

    unsigned char sb[crypto_core_ed25519_BYTES];
    unsigned char ha[crypto_core_ed25519_BYTES];
    unsigned char check[crypto_core_ed25519_BYTES];
    if (crypto_scalarmult_ed25519_base_noclamp(sb, s) != 0 ||
        crypto_scalarmult_ed25519_noclamp(ha, h, a) != 0 ||
        crypto_core_ed25519_sub(check, sb, ha) != 0)
        return false;
    return crypto_verify_32(check, r) == 0;
}

} // namespace trov
