/*
 * Runs two signature checks on the same inputs and compares both with a written verdict: one takes
 * the whole data in memory, the other reads it from a device. For each size the test signs random
 * bytes, then alters the data, the signature or the key one at a time. Because the table states
 * the expected answer, two checks that agree on a wrong verdict still fail.
 */
#include "app/updatesignature.h"
#include "updater/signedfile.h"
#include "updaterunfixture.h"

#include <QBuffer>

using namespace trov;
using namespace trov::test;

namespace {

// The group order L, little-endian: S + L is the same scalar written non-canonically.
const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// Adds the order to bytes 32 to 63, the S half, and leaves R alone. S is below L, so the sum stays
// under 2^254 and nothing is carried out of the last byte.
QByteArray PlusOrder(QByteArray signature) {
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // The cast keeps bytes above 0x7f from turning negative where char is signed. Example:
        // 0xff + 0xed gives 0x1ec, so 0xec is stored and 1 is carried.
        const unsigned sum = uchar(signature[32 + i]) + kOrder[i] + carry;
        signature[32 + i] = char(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

bool StreamCheck(const QByteArray& data, const QByteArray& signature, const QByteArray& key) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return FileIsSignedBy(buffer, signature, key);
}

} // namespace

// The check read piece by piece answers as the main program's whole-file check does.
TEST(SignedFileTest, AnswersAsTheWholeFileCheck) {
    const SigningKey agency, stranger;
    // The last two sizes are 1 MiB exactly, which power-of-two pieces up to that size divide
    // evenly, and 7 bytes more, which leaves a short last piece.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(1) << 20, (qsizetype(1) << 20) + 7}) {
        QByteArray data(size, Qt::Uninitialized);
        randombytes_buf(data.data(), size_t(size));
        const QByteArray good = agency.sign(data);
        QByteArray changed = data;
        // Empty data has no byte to flip, so changed then equals data and the "changed data" row
        // expects a valid signature.
        if (!changed.isEmpty())
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
        QByteArray badR = good, badS = good;
        // Index 3 lies in R and index 40 in S, so each half is spoiled on its own by a single bit.
        badR[3] = char(badR[3] ^ 4);
        badS[40] = char(badS[40] ^ 4);
        struct Case {
            const char* what;
            QByteArray data, signature, key;
            bool valid;
        } cases[] = {
            {"signed", data, good, agency.publicKey, true},
            {"changed data", changed, good, agency.publicKey, data.isEmpty()},
            {"changed R", data, badR, agency.publicKey, false},
            {"changed S", data, badS, agency.publicKey, false},
            {"S written non-canonically", data, PlusOrder(good), agency.publicKey, false},
            {"another key", data, good, stranger.publicKey, false},
            {"short signature", data, good.left(63), agency.publicKey, false},
            {"short key", data, good, agency.publicKey.left(31), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(size) + " bytes");
            EXPECT_EQ(IsSignedBy(c.data, c.signature, c.key), c.valid);
            EXPECT_EQ(StreamCheck(c.data, c.signature, c.key), c.valid);
        }
    }
}
