#pragma once

#include <QByteArray>

#include <memory>

namespace trov {

// The SHA-256 of bytes given piece by piece, so that a file of any size is hashed in a
// fixed amount of memory while it arrives. The hash runs beside the caller on a thread of
// its own, fed through a short queue, so that a transfer and the hash of its bytes take
// the time of the longer of the two, not of both; the caller waits only when the hash
// falls behind by more than the queue holds. OpenSSL's SHA-256 is used: it takes the
// processor's SHA instructions where there are any, several times as fast as a portable
// one.
class StreamingSha256 {
public:
    StreamingSha256();
    ~StreamingSha256();
    StreamingSha256(const StreamingSha256&) = delete;
    StreamingSha256& operator=(const StreamingSha256&) = delete;

    void update(const char* data, qint64 size);
    // The 32 bytes of the digest of everything given; empty when hashing failed. Call once.
    QByteArray finish();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace trov
