#include "app/updatesignature.h"
#include "platform/settings.h"
#include "tests/support/signingkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace trov;

namespace {

using KeyPair = test::SigningKey;

void WriteFile(const QString& path, const QByteArray& data, bool executable = false) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

bool IsExecutable(const QString& path) {
    return QFileInfo(path).isExecutable();
}

const QByteArray kProgram = "#!/bin/sh\necho updater\n";

} // namespace

TEST(UpdateSignature, OnlyTheSignedBytesWithTheAgencysKeyPass) {
    const KeyPair agency;
    const KeyPair other;
    const QByteArray signature = agency.sign(kProgram);
    QByteArray tampered = kProgram;
    tampered[2] = 'X';
    QByteArray flipped = signature;
    flipped[10] = char(flipped[10] ^ 1);

    EXPECT_TRUE(IsSignedBy(kProgram, signature, agency.publicKey));
    EXPECT_FALSE(IsSignedBy(tampered, signature, agency.publicKey));
    EXPECT_FALSE(IsSignedBy(kProgram, flipped, agency.publicKey));
    EXPECT_FALSE(IsSignedBy(kProgram, other.sign(kProgram), agency.publicKey));
    EXPECT_FALSE(IsSignedBy(kProgram, signature, other.publicKey));
    EXPECT_FALSE(IsSignedBy(kProgram, signature.left(63), agency.publicKey));
    EXPECT_FALSE(IsSignedBy(kProgram, signature, agency.publicKey.left(31)));
    EXPECT_TRUE(IsSignedBy(QByteArray(), agency.sign(QByteArray()), agency.publicKey));
}

TEST(UpdateSignature, PublicKeyComesFromTheUpdateSection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Trov.ini"));
    WriteFile(path, "[Update]\r\nisAuto=1\r\nPublicKey= AAAA \r\n");
    EXPECT_EQ(Settings(dir.path()).updatePublicKey(), QStringLiteral("AAAA"));
    EXPECT_EQ(Settings(IniFile()).updatePublicKey(), QString());

    const KeyPair agency;
    EXPECT_EQ(PublicKeyProblem(agency.publicBase64()), QString());
    for (const QString& bad :
         {QString(), QStringLiteral("   "), QStringLiteral("AAAA"), QStringLiteral("not base64!"),
          QString::fromLatin1(QByteArray(agency.publicKey + 'x').toBase64())})
        EXPECT_FALSE(PublicKeyProblem(bad).isEmpty()) << bad.toStdString();
}

// The downloaded updater is started only when it is signed; otherwise it is not started
// and not left executable, and the reason says what is wrong.
TEST(UpdateSignature, StartsOnlyASignedUpdater) {
    const KeyPair agency;
    const KeyPair other;
    struct Case {
        const char* name;
        QByteArray signature; // empty: no signature file
        bool writeSignature;
        QString key;
        const char* reason; // part of the reason; nullptr: started
    };
    const QList<Case> cases = {
        {"signed", agency.sign(kProgram), true, agency.publicBase64(), nullptr},
        {"signed by another key", other.sign(kProgram), true, agency.publicBase64(),
         "does not match its signature"},
        {"signature of other bytes", agency.sign("old program"), true, agency.publicBase64(),
         "does not match its signature"},
        {"no signature file", {}, false, agency.publicBase64(), "is missing"},
        {"signature file of text", "not a signature", true, agency.publicBase64(),
         "is not a signature"},
        {"no key in the settings", agency.sign(kProgram), true, QString(), "No public key"},
        {"a key of the wrong size", agency.sign(kProgram), true, QStringLiteral("AAAA"),
         "not a base64 Ed25519 public key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString updater = dir.filePath(QStringLiteral("update"));
        // Replacing an earlier updater keeps its execute bits, as a saved file does.
        WriteFile(updater, kProgram, true);
        if (c.writeSignature)
            WriteFile(SignatureOf(updater), c.signature);
        QStringList started;
        const QString problem = StartSignedUpdate(updater, c.key, [&](const QString& program) {
            started.append(program);
            return true;
        });
        if (!c.reason) {
            EXPECT_EQ(problem, QString());
            EXPECT_EQ(started, QStringList{updater});
            EXPECT_TRUE(IsExecutable(updater));
            continue;
        }
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.reason))) << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(QStringLiteral("The update is not started.")));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(IsExecutable(updater));
        EXPECT_EQ(QFileInfo(updater).size(), kProgram.size()) << "the file itself stays";
    }
}

TEST(UpdateSignature, SignedButNotStartableIsReported) {
    const KeyPair agency;
    QTemporaryDir dir;
    const QString updater = dir.filePath(QStringLiteral("update"));
    WriteFile(updater, kProgram);
    WriteFile(SignatureOf(updater), agency.sign(kProgram));
    const QString problem =
        StartSignedUpdate(updater, agency.publicBase64(), [](const QString&) { return false; });
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Cannot start "))) << problem.toStdString();
    EXPECT_TRUE(IsExecutable(updater));
}
