#include "signedfile.h"

#include <QIODevice>

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace trov {
namespace {

using Bytes = const unsigned char*;

// Whether the 32-byte scalar is reduced modulo the group order.
bool IsCanonicalScalar(Bytes scalar) {
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    unsigned char reduced[crypto_core_ed25519_SCALARBYTES];
    std::copy(scalar, scalar + crypto_core_ed25519_SCALARBYTES, wide);
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    return sodium_memcmp(reduced, scalar, crypto_core_ed25519_SCALARBYTES) == 0;
}

} // namespace

// SHA-512 on a thread of its own, fed through a short queue: the caller waits only when
// the hash falls behind by more than the queue holds, so memory stays bounded. OpenSSL's
// SHA-512 is used, about half again as fast as libsodium's portable one.
class SignatureCheck::Hasher {
public:
    Hasher() : m_context(EVP_MD_CTX_new()) {
        m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha512(), nullptr) == 1;
        m_thread = std::thread([this] { run(); });
    }
    ~Hasher() {
        stop();
        EVP_MD_CTX_free(m_context);
    }

    void add(const char* data, qint64 size) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queued.size() < kMaxQueued; });
        m_queued.emplace_back(data, size);
        m_changed.notify_all();
    }

    bool finish(unsigned char (&digest)[crypto_hash_sha512_BYTES]) {
        stop();
        unsigned int size = 0;
        return m_ok && EVP_DigestFinal_ex(m_context, digest, &size) == 1 && size == sizeof digest;
    }

private:
    static constexpr size_t kMaxQueued = 8;

    void run() {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queued.empty() || m_stopping; });
                if (m_queued.empty())
                    return;
                piece = std::move(m_queued.front());
                m_queued.pop_front();
                m_changed.notify_all();
            }
            if (m_ok)
                m_ok = EVP_DigestUpdate(m_context, piece.constData(), size_t(piece.size())) == 1;
        }
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    EVP_MD_CTX* m_context;
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queued;
    bool m_stopping = false;
    std::thread m_thread;
};

// With R and S the halves of the signature, A the key and M the bytes, the signature
// holds when [S]B - [SHA-512(R || A || M) mod L]A encodes to exactly R.
SignatureCheck::SignatureCheck(const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        sodium_init() < 0)
        return;
    std::copy(signature.begin(), signature.end(), m_signature);
    std::copy(publicKey.begin(), publicKey.end(), m_key);
    const Bytes r = m_signature;
    m_usable = IsCanonicalScalar(r + 32) && crypto_core_ed25519_is_valid_point(r) &&
               crypto_core_ed25519_is_valid_point(m_key);
    if (!m_usable)
        return;
    m_hash = std::make_unique<Hasher>();
    m_hash->add(reinterpret_cast<const char*>(r), 32);
    m_hash->add(reinterpret_cast<const char*>(m_key), 32);
}

SignatureCheck::~SignatureCheck() = default;

void SignatureCheck::update(const char* data, qint64 size) {
    if (m_usable && size > 0)
        m_hash->add(data, size);
}

bool SignatureCheck::signedByKey() {
    if (!m_usable)
        return false;
    m_usable = false;
    unsigned char digest[crypto_hash_sha512_BYTES];
    if (!m_hash->finish(digest))
        return false;
    unsigned char h[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(h, digest);
    unsigned char sb[crypto_core_ed25519_BYTES];
    unsigned char ha[crypto_core_ed25519_BYTES];
    unsigned char check[crypto_core_ed25519_BYTES];
    if (crypto_scalarmult_ed25519_base_noclamp(sb, m_signature + 32) != 0 ||
        crypto_scalarmult_ed25519_noclamp(ha, h, m_key) != 0 ||
        crypto_core_ed25519_sub(check, sb, ha) != 0)
        return false;
    return crypto_verify_32(check, m_signature) == 0;
}

bool FileIsSignedBy(QIODevice& file, const QByteArray& signature, const QByteArray& publicKey) {
    SignatureCheck check(signature, publicKey);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        check.update(buffer.constData(), n);
    }
    return check.signedByKey();
}

} // namespace trov
