/*
 * Hashes bytes with SHA-256 on a second thread. The caller's pieces are copied into a bounded
 * queue under one mutex, and the thread feeds them in order to the OpenSSL context. Finishing
 * joins the thread before reading the digest, so every piece must be given before that.
 */
#include "filedigest.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace trov {

class StreamingSha256::Worker {
public:
    Worker() : m_context(EVP_MD_CTX_new()) {
        m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
        // Started last, so that run finds the context and m_ok already set.
        m_thread = std::thread([this] { run(); });
    }
    ~Worker() {
        // The thread must end before its context is freed.
        stop();
        EVP_MD_CTX_free(m_context);
    }

    void add(const char* data, qint64 size) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queued.size() < kMaxQueued; });
        m_queued.emplace_back(data, size);
        m_changed.notify_all();
    }

    QByteArray finish() {
        stop();
        QByteArray digest(EVP_MAX_MD_SIZE, '\0');
        unsigned int size = 0;
        if (!m_ok ||
            EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), &size) !=
                1 ||
            size != 32)
            return {};
        m_ok = false; // finished once
        digest.truncate(int(size));
        return digest;
    }

private:
    // Counts pieces, not bytes: with eight waiting, a ninth add blocks.
    static constexpr size_t kMaxQueued = 8;

    void run() {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queued.empty() || m_stopping; });
                // Empty here means stopping; pieces still queued at the stop are hashed first.
                if (m_queued.empty())
                    return;
                piece = std::move(m_queued.front());
                m_queued.pop_front();
                m_changed.notify_all();
            }
            // Hashed outside the lock so that add can go on queuing. After a failure pieces are
            // still taken out, or add would block on a full queue.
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
    // Needs no lock: while the thread runs, only run touches it.
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queued;
    bool m_stopping = false;
    std::thread m_thread;
};

StreamingSha256::StreamingSha256() : m_worker(std::make_unique<Worker>()) {}

StreamingSha256::~StreamingSha256() = default;

void StreamingSha256::update(const char* data, qint64 size) {
    if (size > 0)
        m_worker->add(data, size);
}

QByteArray StreamingSha256::finish() {
    return m_worker->finish();
}

} // namespace trov
