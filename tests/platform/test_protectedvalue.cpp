/*
 * Checks that a stored secret can be sealed and opened again with a key kept in a file, and that
 * failures do not reveal it. Each test starts with an empty temporary folder, so a key exists only
 * once something has been sealed there. Sealing makes the key and later opening depends on that
 * same file, which is why the failure cases first seal a value and then change the key, the text
 * or the path.
 */
#include "base/errors.h"
#include "platform/protectedvalue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

namespace {

class ProtectedValueTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The two folders in this path do not exist at first, so making the key has to create them as
    // well.
    QString keyFile() const { return dir.filePath(QStringLiteral("cfg/Wayfolio/protection.key")); }
};

TEST_F(ProtectedValueTest, SealedValueOpensAgainAndHidesTheClearText) {
    const ProtectedValue values(keyFile());
    const QString clear = QStringLiteral("s3cret-密碼");
    const QString sealed = values.seal(clear);
    EXPECT_TRUE(ProtectedValue::IsSealed(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("s3cret")));
    EXPECT_NE(sealed, values.seal(clear)) << "every sealing takes a fresh nonce";
    EXPECT_EQ(values.open(sealed), clear);
    // The key was made on first use, for the owner alone.
    QFile key(keyFile());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    // In Qt's flags the lowest hex digit stands for others and the next for the group; 0x0077
    // covers read, write and execute for both.
    const QFileDevice::Permissions groupAndOthers(0x0077);
    EXPECT_FALSE(key.permissions() & groupAndOthers) << "group and others have no access";
    EXPECT_TRUE(key.permissions() & QFileDevice::ReadOwner);
}

TEST_F(ProtectedValueTest, ClearTextFromAnEarlierInstallationAndEmptyValuesPassThrough) {
    const ProtectedValue values(keyFile());
    EXPECT_EQ(values.open(QStringLiteral("plain-password")), QStringLiteral("plain-password"));
    EXPECT_EQ(values.seal(QString()), QString());
    EXPECT_EQ(values.open(QString()), QString());
    // Checked last, so it also shows that sealing an empty value makes no key.
    EXPECT_FALSE(QFile::exists(keyFile())) << "reading clear text needs no key";
}

TEST_F(ProtectedValueTest, ValuesThatCannotBeOpenedGiveAnErrorWithoutTheValue) {
    const QString sealed = ProtectedValue(keyFile()).seal(QStringLiteral("topsecret"));
    const ProtectedValue otherUser(dir.filePath(QStringLiteral("other.key")));
    otherUser.seal(QStringLiteral("x")); // the other user has a key of their own
    // One bit of the cipher text flipped.
    QByteArray box = QByteArray::fromBase64(sealed.mid(6).toLatin1());
    box[box.size() - 1] = char(box[box.size() - 1] ^ 0x01);
    const QString tampered = QStringLiteral("sbox1:") + QString::fromLatin1(box.toBase64());
    // AAAA is valid base 64 but gives only three bytes. The file none.key is never made, so
    // opening has to fail there rather than start a new key.
    const struct {
        const char* what;
        ProtectedValue values;
        QString stored;
    } cases[] = {
        {"another user's key", otherUser, sealed},
        {"changed cipher text", ProtectedValue(keyFile()), tampered},
        {"not base 64", ProtectedValue(keyFile()), QStringLiteral("sbox1:***")},
        {"too short", ProtectedValue(keyFile()), QStringLiteral("sbox1:AAAA")},
        {"no key file", ProtectedValue(dir.filePath(QStringLiteral("none.key"))), sealed},
    };
    for (const auto& c : cases) {
        try {
            c.values.open(c.stored);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("topsecret"))) << c.what;
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
    }
}

TEST_F(ProtectedValueTest, DamagedKeyFileIsNamed) {
    const QString path = dir.filePath(QStringLiteral("short.key"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("short");
    // Closing writes the five bytes to disk before the key is read.
    file.close();
    try {
        // A key file of the wrong length must be refused, not replaced, since a new key could not
        // open values sealed earlier.
        ProtectedValue(path).seal(QStringLiteral("x"));
        ADD_FAILURE() << "a short key was used";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("short.key")));
    }
}

} // namespace
