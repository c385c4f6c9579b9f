// The [Host] section, its protected password and the choice of host.
#include "base/errors.h"
#include "base/inifile.h"
#include "hostaccess/hostconfig.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"
#include "tests/support/thrownmessage.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <optional>

using namespace trov;
using trovtest::ThrownMessage;

namespace {

// Sets or removes environment variables for one test and restores them after.
class ScopedEnvironment {
public:
    // Removes all four variables before setting the given ones, so values from the shell that runs
    // the tests cannot leak in. An empty list therefore means that none of them is set.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name :
             {"TROV_HOST", "TROV_HOST_PROFILE", "TROV_HOST_USER", "TROV_HOST_PASSWORD"}) {
            // qgetenv gives an empty array both for an unset variable and for an empty one. The
            // optional keeps the two apart, so that the destructor can unset what was not there.
            m_saved.append({name, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt});
            qunsetenv(name);
        }
        // Only the four names above are saved and restored, so the values passed in must be for
        // those.
        for (const auto& [name, value] : values)
            qputenv(name, QByteArray(value));
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // Holds the name pointers without copying the text, which works because they point to string
    // literals.
    QList<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

// Follows one password through its whole life: sealed on writing, opened on reading, refused with
// another key, opened again after the key's permissions were loosened, and removed when empty.
TEST(HostSettings, ThePasswordIsStoredProtectedAndReadBack) {
    QTemporaryDir dir;
    // Neither the key nor its folders exist yet, so the first write has to create them.
    const ProtectedValue protector(dir.filePath(QStringLiteral("config/Wayfolio/protection.key")));
    HostSettings written;
    written.kind = QStringLiteral("webservice");
    written.url = QStringLiteral("https://xmlselect.example/XMLSelect");
    written.profile = QStringLiteral("AGENCYHAP");
    written.user = QStringLiteral("agent7");
    // The space and the character outside Latin-1 make the round trip fail if the text is narrowed
    // or trimmed on its way.
    written.password = QStringLiteral("S3cret-pw \u738b");
    written.timeoutSeconds = 45;
    const QString path = dir.filePath(QStringLiteral("Trov.ini"));
    Settings settings(dir.path());
    written.write(settings, protector); // saved at once

    // Reads the raw bytes instead of going through Settings, to see what anyone who opens the file
    // would see.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("S3cret")) << text.toStdString();
    EXPECT_TRUE(text.contains("Password=sbox1:")) << text.toStdString();
    // permissions() can also report the current user's rights as flags of their own. The test
    // therefore checks the wanted and the forbidden bits separately instead of comparing one whole
    // value.
    const QFileDevice::Permissions keyPermissions = QFile::permissions(protector.keyFile());
    EXPECT_TRUE(keyPermissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(keyPermissions &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther | QFileDevice::ExeOwner));

    // A second Settings object on the same folder, so the values come from the file and not from
    // the memory of the first.
    const Settings back(dir.path());
    const HostSettings read = HostSettings::read(back, protector, true);
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.url, written.url);
    EXPECT_EQ(read.profile, written.profile);
    EXPECT_EQ(read.user, written.user);
    EXPECT_EQ(read.password, written.password);
    EXPECT_EQ(read.timeoutSeconds, 45);
    // With false as the last argument the password stays empty, although one is stored.
    EXPECT_EQ(HostSettings::read(back, protector, false).password, QString());

    // Another user's key cannot open it, and says so without the value.
    const ProtectedValue stranger(dir.filePath(QStringLiteral("other/secret.key")));
    stranger.seal(QStringLiteral("x")); // makes that key
    // The key exists by now, so this refusal comes from a key that does not match and not from a
    // missing one.
    const QString refused = ThrownMessage([&] { HostSettings::read(back, stranger, true); });
    EXPECT_TRUE(refused.contains(QStringLiteral("enter it again"))) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("sbox1:")));

    // A key others could read is made the owner's alone again before it is used.
    const QString stored = back.host().sealedPassword;
    QFile::setPermissions(protector.keyFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadOther);
    // Opening must both succeed and take the extra right away again. The next line checks the file
    // itself.
    EXPECT_EQ(protector.open(stored), written.password);
    EXPECT_FALSE(QFile::permissions(protector.keyFile()) & QFileDevice::ReadOther);

    // Clear text from a hand-edited file is still read; an empty password removes the key.
    Settings plain(IniFile::fromText(QStringLiteral("[Host]\r\nPassword=typed\r\n")));
    // A value without the sbox1: prefix is given back unchanged.
    EXPECT_EQ(HostSettings::read(plain, protector, true).password, QStringLiteral("typed"));
    // A default HostSettings has an empty password. Writing it must leave no sealed value behind,
    // not even a sealed empty text.
    HostSettings none;
    none.write(plain, protector);
    EXPECT_TRUE(plain.host().sealedPassword.isEmpty());
}

TEST(HostConfig, ChoosesTheHostFromOptionsEnvironmentAndSettings) {
    QTemporaryDir dir;
    const ProtectedValue protector(dir.filePath(QStringLiteral("secret.key")));
    const Settings webService(IniFile::fromText(
        QStringLiteral("[Host]\r\nKind=webservice\r\nUrl=https://xmlselect.example/XMLSelect\r\n"
                       "Profile=AGENCYHAP\r\nUser=agent7\r\nTimeoutSeconds=20\r\nPassword=") +
        protector.seal(QStringLiteral("stored-pw")) + QStringLiteral("\r\n")));
    const Settings empty{IniFile()};
    const Settings simulated(
        IniFile::fromText(QStringLiteral("[Host]\r\nKind=simulated\r\nFolder=/srv/host\r\n")));

    {
        const ScopedEnvironment env({});
        HostChoice c = HostConfig::choose({}, {}, webService, protector);
        EXPECT_EQ(c.kind, HostKind::WebService);
        EXPECT_EQ(c.account.url, QUrl(QStringLiteral("https://xmlselect.example/XMLSelect")));
        EXPECT_EQ(c.account.profile, QStringLiteral("AGENCYHAP"));
        EXPECT_EQ(c.account.user, QStringLiteral("agent7"));
        EXPECT_EQ(c.account.password, QStringLiteral("stored-pw"));
        EXPECT_EQ(c.account.timeoutMs, 20000);
        EXPECT_EQ(HostConfig::choose({}, {}, empty, protector).kind, HostKind::None);
        c = HostConfig::choose({}, {}, simulated, protector);
        EXPECT_EQ(c.kind, HostKind::Simulated);
        EXPECT_EQ(c.folder, QStringLiteral("/srv/host"));
        // --host wins over the settings; --host-url takes the account from them.
        EXPECT_EQ(HostConfig::choose(QStringLiteral("/opt/h"), {}, webService, protector).folder,
                  QStringLiteral("/opt/h"));
        c = HostConfig::choose({}, QStringLiteral("http://127.0.0.1:9/X"), webService, protector);
        EXPECT_EQ(c.where(), QStringLiteral("http://127.0.0.1:9/X"));
        EXPECT_EQ(c.account.user, QStringLiteral("agent7"));
    }
    {
        // TROV_HOST names a folder before the settings; the account variables win over
        // the stored values one by one.
        const ScopedEnvironment env({{"TROV_HOST", "/env/host"}});
        EXPECT_EQ(HostConfig::choose({}, {}, webService, protector).folder,
                  QStringLiteral("/env/host"));
    }
    {
        const ScopedEnvironment env(
            {{"TROV_HOST_USER", "envuser"}, {"TROV_HOST_PASSWORD", "env-pw"}});
        const int dumpableBefore = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        {
            const HostChoice c = HostConfig::choose({}, {}, webService, protector);
            EXPECT_EQ(c.account.profile, QStringLiteral("AGENCYHAP"));
            EXPECT_EQ(c.account.user, QStringLiteral("envuser"));
            EXPECT_EQ(c.account.password, QStringLiteral("env-pw"));
            // The password left the environment once read; while it is held the process
            // cannot be dumped, a copy of the account holding it too.
            EXPECT_FALSE(qEnvironmentVariableIsSet("TROV_HOST_PASSWORD"));
            EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
            const WebServiceAccount copy = c.account;
            EXPECT_EQ(copy.password, QStringLiteral("env-pw"));
        }
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpableBefore);
        // With the password from the environment the stored one is not opened: a key
        // that cannot open it does not matter.
        qputenv("TROV_HOST_PASSWORD", "env-pw");
        const ProtectedValue stranger(dir.filePath(QStringLiteral("other.key")));
        EXPECT_EQ(HostConfig::choose({}, {}, webService, stranger).account.password,
                  QStringLiteral("env-pw"));
    }
    const ScopedEnvironment env({});
    struct Case {
        QString folder;
        QString url;
        QString settings;
        const char* message;
    };
    const Case cases[] = {
        {QStringLiteral("/h"), QStringLiteral("https://x.example/"), {}, "not both"},
        {{}, {}, QStringLiteral("[Host]\r\nKind=desktop\r\n"), "Kind=desktop in section [Host]"},
        {{}, {}, QStringLiteral("[Host]\r\nKind=webservice\r\n"), "needs Url="},
        {{}, QStringLiteral("http://xmlselect.example/"), {}, "uses http://"},
        // A URL that is no URL at all is shown as typed, without any user information.
        {{},
         QStringLiteral("https://xml select.example/X"),
         {},
         "The host URL 'https://xml select.example/X' is not a valid URL"},
        {{},
         QStringLiteral("https://agent:Pa55word@xml select.example/"),
         {},
         "The host URL 'https://xml select.example/' is not a valid URL"},
        {{},
         QStringLiteral("https://x.example/"),
         {},
         "needs a host access profile: set TROV_HOST_PROFILE or Profile="},
        {{},
         QStringLiteral("https://x.example/"),
         QStringLiteral("[Host]\r\nProfile=P\r\n"),
         "needs a user name: set TROV_HOST_USER or User="},
        {{},
         QStringLiteral("https://x.example/"),
         QStringLiteral("[Host]\r\nProfile=P\r\nUser=U\r\n"),
         "needs a password: set TROV_HOST_PASSWORD or Password="},
        {{},
         QStringLiteral("https://x.example/"),
         QStringLiteral("[Host]\r\nTimeoutSeconds=0\r\n"),
         "TimeoutSeconds=0 in section [Host]"},
    };
    for (const Case& c : cases) {
        const Settings ini(IniFile::fromText(c.settings));
        const QString message =
            ThrownMessage([&] { HostConfig::choose(c.folder, c.url, ini, protector); });
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Pa55word"))) << message.toStdString();
    }
}
