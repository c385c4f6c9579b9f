#include "app/updatesignature.h"
#include "base/errors.h"
#include "platform/settings.h"
#include "tests/support/releasemanifest.h"
#include "tests/support/signingkey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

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
    // Out of the box there is no key: the message says where it goes and where to read how
    // an agency makes one.
    const QString problem = PublicKeyProblem(QString());
    EXPECT_TRUE(problem.contains(QStringLiteral("[Update] PublicKey of Trov.ini")));
    EXPECT_TRUE(problem.contains(QStringLiteral("README's section \"Publishing a release\"")));
}

TEST(UpdateSignature, TheAcceptedReleaseIsAWholeNumberOrNone) {
    QTemporaryDir dir;
    for (const auto& [text, release] :
         {std::pair{"", 0}, std::pair{"Release=12\r\n", 12}, std::pair{"Release=x\r\n", 0},
          std::pair{"Release=-3\r\n", 0}, std::pair{"Release= 7 \r\n", 7}}) {
        WriteFile(dir.filePath(QStringLiteral("Trov.ini")), QByteArray("[Update]\r\n") + text);
        EXPECT_EQ(Settings(dir.path()).updateRelease(), release) << text;
    }
    Settings settings(dir.path());
    settings.setUpdateRelease(43);
    EXPECT_EQ(Settings(dir.path()).updateRelease(), 43);
}

// The manifest is read strictly; each fault is named.
TEST(ReleaseManifest, OnlyTheManifestsShapeIsAccepted) {
    const QByteArray hash(64, 'a');
    const auto doc = [&](const QByteArray& members) -> QByteArray {
        return "{\"format\":1,\"release\":42,\"expires\":\"2027-03-01T00:00:00Z\"," + members + "}";
    };
    const QByteArray files = "\"files\":{\"Trov\":{\"size\":3,\"sha256\":\"" + hash + "\"}}";
    const ReleaseManifest good = ParseReleaseManifest(doc(files + ",\"extra\":[1]"));
    EXPECT_EQ(good.release, 42);
    EXPECT_EQ(good.expires, QDateTime(QDate(2027, 3, 1), QTime(0, 0), QTimeZone::utc()));
    ASSERT_NE(good.file(QStringLiteral("TROV")), nullptr); // letter case ignored
    EXPECT_EQ(good.file(QStringLiteral("trov"))->size, 3);
    EXPECT_EQ(good.file(QStringLiteral("trov"))->sha256, QByteArray::fromHex(hash));
    EXPECT_EQ(good.file(QStringLiteral("Trov.ini")), nullptr);
    EXPECT_TRUE(good.nextKey.isEmpty());

    const KeyPair next;
    const QByteArray withKey = doc(files + ",\"nextKey\":\"" + next.publicKey.toBase64() + "\"");
    EXPECT_EQ(ParseReleaseManifest(withKey).nextKey, next.publicKey);

    struct Case {
        const char* what;
        QByteArray json;
        const char* named; // part of the error
    } cases[] = {
        {"not JSON", "{\"format\":1,", "not JSON"},
        {"an array", "[1]", "JSON object"},
        {"no format", "{\"release\":1}", "\"format\""},
        {"format 2", "{\"format\":2}", "format 2"},
        {"release 0", doc(files).replace("42", "0"), "\"release\""},
        {"release as text", doc(files).replace("42", "\"42\""), "\"release\""},
        {"fractional release", doc(files).replace("42", "4.5"), "\"release\""},
        {"local expiry", doc(files).replace("00Z", "00+01:00"), "\"expires\""},
        {"expiry without seconds", doc(files).replace(":00:00Z", ":00Z"), "\"expires\""},
        {"no files", doc("\"x\":1"), "\"files\""},
        {"files as array", doc("\"files\":[]"), "\"files\""},
        {"upper-case hash", doc(files).replace(hash, hash.toUpper()), "sha256"},
        {"short hash", doc(files).replace(hash, hash.left(63)), "sha256"},
        {"negative size", doc(files).replace("\"size\":3", "\"size\":-1"), "\"size\""},
        {"no size", doc(files).replace("\"size\":3,", ""), "\"size\""},
        {"names differing in case",
         doc("\"files\":{\"Trov\":{\"size\":1,\"sha256\":\"" + hash +
             "\"},\"TROV\":{\"size\":1,\"sha256\":\"" + hash + "\"}}"),
         "letter case"},
        {"short next key", doc(files + ",\"nextKey\":\"AAAA\""), "nextKey"},
    };
    for (const Case& c : cases) {
        try {
            ParseReleaseManifest(c.json);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("release.json: "))) << c.what;
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.named)))
                << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST(ReleaseManifest, TheSignatureExpiryAndReleaseDecide) {
    const KeyPair agency;
    const KeyPair previous;
    const KeyPair other;
    const QDateTime now(QDate(2027, 1, 4), QTime(12, 0), QTimeZone::utc());
    test::ManifestBuilder builder;
    builder.release = 7;
    builder.expires = now.addDays(30);
    builder.add(QStringLiteral("update"), kProgram);
    const QByteArray json = builder.json();
    builder.expires = now.addSecs(-1);
    const QByteArray expired = builder.json();
    const auto none = [] { return std::optional<QByteArray>(); };
    const auto accept = [&](const QByteArray& bytes, const QByteArray& signature,
                            std::function<std::optional<QByteArray>()> previousSignature,
                            qint64 accepted) {
        return AcceptReleaseManifest(bytes, signature, previousSignature, agency.publicKey,
                                     accepted, now);
    };

    EXPECT_EQ(accept(json, agency.sign(json), none, 0).release, 7);
    EXPECT_EQ(accept(json, agency.sign(json), none, 7).release, 7); // the same release again
    // Signed by the new key, with the workstation's key over the previous signature.
    int previousFetched = 0;
    const auto byPrevious = [&]() -> std::optional<QByteArray> {
        ++previousFetched;
        return agency.sign(json);
    };
    EXPECT_EQ(accept(json, previous.sign(json), byPrevious, 0).release, 7);
    EXPECT_EQ(previousFetched, 1);
    accept(json, agency.sign(json), byPrevious, 0);
    EXPECT_EQ(previousFetched, 1) << "the previous signature is read only when needed";

    struct Case {
        const char* what;
        QByteArray bytes, signature;
        std::function<std::optional<QByteArray>()> previous;
        qint64 accepted;
        const char* reason;
    } cases[] = {
        {"another key", json, other.sign(json), none, 0, "does not match its signature"},
        {"another key on both", json, other.sign(json),
         [&] { return std::optional<QByteArray>(other.sign(json)); }, 0, "matches neither"},
        {"changed bytes", json + " ", agency.sign(json), none, 0, "does not match"},
        {"short signature", json, agency.sign(json).left(63), none, 0, "does not match"},
        {"expired", expired, agency.sign(expired), none, 0, "expired on 2027-01-04T11:59:59Z"},
        {"older release", json, agency.sign(json), none, 8, "release 7, lower than release 8"},
    };
    for (const Case& c : cases) {
        try {
            accept(c.bytes, c.signature, c.previous, c.accepted);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason)))
                << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST(UpdateSignature, OnlyAnUpdaterTheReleaseListsIsStarted) {
    const ReleaseFile listed{QStringLiteral("update"), kProgram.size(),
                             QCryptographicHash::hash(kProgram, QCryptographicHash::Sha256)};
    ReleaseFile otherBytes = listed;
    otherBytes.sha256 = QCryptographicHash::hash("old program", QCryptographicHash::Sha256);
    ReleaseFile otherSize = listed;
    otherSize.size += 1;
    struct Case {
        const char* name;
        ReleaseFile entry;
        const char* reason; // part of the reason; nullptr: started
    } cases[] = {
        {"listed", listed, nullptr},
        {"other bytes", otherBytes, "its SHA-256 is"},
        {"other size", otherSize, "its size is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString updater = dir.filePath(QStringLiteral("update"));
        // Replacing an earlier updater keeps its execute bits, as a saved file does.
        WriteFile(updater, kProgram, true);
        QStringList started;
        const QString problem = StartListedUpdate(updater, c.entry, [&](const QString& program) {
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

    QTemporaryDir dir;
    const QString updater = dir.filePath(QStringLiteral("update"));
    WriteFile(updater, kProgram);
    const QString problem =
        StartListedUpdate(updater, listed, [](const QString&) { return false; });
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Cannot start "))) << problem.toStdString();
    EXPECT_TRUE(IsExecutable(updater));
}
