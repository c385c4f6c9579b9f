/*
 * Checks that a SHA-256 fed piece by piece gives the same digest as one taken over the whole data,
 * using published values and Qt's own hash as references.
 */
#include "updater/filedigest.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace trov;

namespace {

QByteArray Digest(const QByteArray& data, qint64 piece) {
    StreamingSha256 hash;
    for (qint64 at = 0; at < data.size(); at += piece)
        hash.update(data.constData() + at, qMin(piece, data.size() - at));
    return hash.finish();
}

} // namespace

TEST(StreamingSha256, GivesTheDigestOfTheBytesWhateverTheirPieces) {
    // FIPS 180-2's examples.
    EXPECT_EQ(Digest("abc", 1).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest({}, 1).toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Three MiB plus 17 bytes is a multiple of none of the piece sizes, so each pass ends in a
    // shorter piece, cut by qMin in Digest.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    randombytes_buf(large.data(), size_t(large.size()));
    const QByteArray expected = QCryptographicHash::hash(large, QCryptographicHash::Sha256);
    for (const qint64 piece : {qint64(1) << 20, qint64(4096), qint64(65537)})
        EXPECT_EQ(Digest(large, piece), expected) << piece;
}
