/*
 * Runs the share download and the developer's share test against a real smbd that the fixture
 * starts on the loopback address. A download test puts files and a signed manifest on the share,
 * points the Company table at it with useShare, calls downloadFiles, then looks at the installed
 * files and the log lines. Where no server can be started the fixture's tests are skipped. The
 * plain tests at the end need no server: they use a port nobody listens on, or only convert paths.
 */
#include "app/sharetest.h"
#include "base/prompter.h"
#include "platform/protectedvalue.h"
#include "updater/batchrun.h"
#include "updater/sharesource.h"
#include "updaterunfixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

using namespace trov;
using namespace trov::test;

namespace {

// Listening without a port number lets the system pick an unused one. The probe closes on return,
// so the port is free but not reserved; callers use it soon, either for smbd or as a port where
// nobody answers.
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A Samba server of the test's own on 127.0.0.1: share "soft" open to guests, share
// "private" for the account of the user running the test (where pdbedit may add it).
class LocalSmbServer {
public:
    explicit LocalSmbServer(const QString& folder) : m_folder(folder), m_port(FreePort()) {}
    // Asks smbd to end, and kills it if it still runs after five seconds. The last wait matters
    // after a kill, as the process must be gone before its QProcess is destroyed and its folder is
    // removed.
    ~LocalSmbServer() {
        if (m_smbd.state() != QProcess::NotRunning) {
            m_smbd.terminate();
            if (!m_smbd.waitForFinished(5000))
                m_smbd.kill();
            m_smbd.waitForFinished();
        }
    }

    // Empty when the server runs, otherwise why it does not.
    QString start() {
        // Given a list of folders, findExecutable looks only there and not in PATH, which often
        // leaves out the sbin folders for ordinary users.
        const QString smbd =
            QStandardPaths::findExecutable(QStringLiteral("smbd"), {"/usr/sbin", "/sbin"});
        if (smbd.isEmpty())
            return QStringLiteral("smbd is not installed (Debian package samba)");
        // The configuration below names these folders for locks, state, passwords and shared
        // files, so they have to exist before pdbedit or smbd runs. Keeping them all under
        // m_folder separates this server from one installed on the machine.
        for (const char* sub : {"run", "lock", "state", "cache", "private", "share"})
            QDir().mkpath(m_folder + QLatin1Char('/') + QLatin1String(sub));
        const passwd* me = getpwuid(getuid());
        m_user = me ? QString::fromLocal8Bit(me->pw_name) : QString();
        const QString f = m_folder;
        // Each arg call fills the lowest numbered marker wherever it stands, so the calls must
        // keep the order folder, port, user. "map to guest = Bad User" turns an unknown user name
        // into a guest session, which is how "soft" can be opened without an account.
        const QString conf =
            QStringLiteral(
                "[global]\n server role = standalone server\n smb ports = %2\n"
                " interfaces = 127.0.0.1\n bind interfaces only = yes\n"
                " pid directory = %1/run\n lock directory = %1/lock\n state directory = %1/state\n"
                " cache directory = %1/cache\n private dir = %1/private\n ncalrpc dir = "
                "%1/run/ncalrpc\n"
                " binddns dir = %1/private\n log file = %1/smbd.log\n"
                " passdb backend = tdbsam:%1/private/passdb.tdb\n map to guest = Bad User\n"
                " disable netbios = yes\n load printers = no\n printing = bsd\n"
                " printcap name = /dev/null\n disable spoolss = yes\n"
                "[soft]\n path = %1/share\n read only = yes\n guest ok = yes\n"
                "[private]\n path = %1/share\n read only = yes\n valid users = %3\n")
                .arg(f)
                .arg(m_port)
                .arg(m_user);
        WriteFile(configFile(), conf.toUtf8());
        QProcess pdbedit;
        // With -t pdbedit reads the new password and its repetition from standard input, hence the
        // two lines written below. It needs the configuration file already in place, since that
        // names the password database.
        pdbedit.start(QStringLiteral("pdbedit"),
                      {QStringLiteral("-s"), configFile(), QStringLiteral("-a"),
                       QStringLiteral("-u"), m_user, QStringLiteral("-t")});
        pdbedit.write(kPassword + "\n" + kPassword + "\n");
        pdbedit.closeWriteChannel();
        // A missing or failing pdbedit does not stop the server from starting. It only leaves
        // m_account false, and the private share's test then skips itself.
        m_account = pdbedit.waitForFinished(20000) &&
                    pdbedit.exitStatus() == QProcess::NormalExit && pdbedit.exitCode() == 0;
        m_smbd.setProcessChannelMode(QProcess::MergedChannels);
        // In the foreground smbd stays the process that m_smbd controls, so the destructor can end
        // it. Its log goes to standard output, from where the failure message below takes its
        // text.
        m_smbd.start(smbd, {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"),
                            QStringLiteral("-s"), configFile()});
        if (!m_smbd.waitForStarted())
            return QStringLiteral("smbd cannot be started");
        // waitForStarted only tells that the process exists, not that it listens yet. A successful
        // connection proves that. With 100 tries, each pausing 100 ms after a connection attempt
        // of at most 100 ms, the wait lasts between 10 and 20 seconds, and ends early if smbd has
        // exited.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(100))
                return {};
            if (m_smbd.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        // The last 400 characters of the output are kept, as the reason for a failed start stands
        // near its end.
        return QStringLiteral("smbd did not start on 127.0.0.1:%1: %2")
            .arg(m_port)
            .arg(QString::fromLocal8Bit(m_smbd.readAll()).right(400));
    }

    QString share() const { return m_folder + QStringLiteral("/share/"); }
    // Gives the network path with the port after the host, for example \\host:4455\soft for "soft"
    // on port 4455.
    QString root(const char* name) const {
        return QStringLiteral("\\\\127.0.0.1:%1\\%2").arg(m_port).arg(QLatin1String(name));
    }
    bool hasAccount() const { return m_account; }
    const QString& user() const { return m_user; }
    static inline const QByteArray kPassword = "Wf-share-42";

private:
    QString configFile() const { return m_folder + QStringLiteral("/smb.conf"); }
    QString m_folder;
    int m_port;
    QString m_user;
    bool m_account = false;
    QProcess m_smbd;
};

class ShareSourceTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        // The guest share is read as the guest account: the folders must be open to it.
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
        QFile::setPermissions(temp.path(), open);
        smb = std::make_unique<LocalSmbServer>(temp.path() + QStringLiteral("/smb"));
        const QString why = smb->start();
        // A skip in SetUp also keeps the test's body from running, so no test sees a server that
        // is not there or the options left unset below.
        if (!why.isEmpty())
            GTEST_SKIP() << "no local Samba server: " << why.toStdString();
        // Only the real share connection is taken from the standard options; the other options
        // stay as the base fixture made them. Passwords are opened with the key file that the
        // tests seal them with.
        const DownloadOptions standard = StandardDownloadOptions();
        options.connectShare = standard.connectShare;
        options.revealPassword = [this](const QString& stored) {
            return ProtectedValue(keyFile()).open(stored);
        };
    }
    QString keyFile() const { return temp.path() + QStringLiteral("/config/protection.key"); }
    // Writes the same share settings to all rows of Company. storedPassword is the sealed form,
    // not the plain text, and the values go into the SQL as they are, so they must not contain a
    // single quote.
    void useShare(const char* share, const QString& user, const QString& storedPassword) {
        RunSql(systemDb(), {QStringLiteral("update Company set cmp_upd_kind = '1', cmp_updfolder = "
                                           "'%1\\wayfolio', cmp_upd_usr = '%2', cmp_upd_pwd = '%3'")
                                .arg(smb->root(share), user, storedPassword)});
    }
    // Puts name on the share, listed in the share's release manifest unless told not to.
    void publishOnShare(const QString& name, const QByteArray& body, const QDateTime& time,
                        bool listed = true) {
        WriteFile(smb->share() + QStringLiteral("wayfolio/") + name, body, time);
        if (listed)
            shareManifest.add(name, body);
        // The manifest is written and signed again on each call, even for an unlisted file, so its
        // signature always fits. Calling twice for one name, the second time with listed false,
        // leaves a file that differs from its entry.
        const QByteArray json = shareManifest.json();
        WriteFile(smb->share() + QStringLiteral("wayfolio/release.json"), json);
        WriteFile(smb->share() + QStringLiteral("wayfolio/release.json.sig"), key.sign(json));
    }

    // Collects entries over all calls in a test, so files published earlier stay listed.
    ManifestBuilder shareManifest;

    // As a member of the derived class it is destroyed before the base fixture's members, so smbd
    // has stopped before the temporary folder goes.
    std::unique_ptr<LocalSmbServer> smb;
};

} // namespace

TEST_F(ShareSourceTest, FilesAreCopiedFromAGuestShareWithTheirTime) {
    WriteFile(installed(QStringLiteral("en.ini")), "old en", At(2));
    publishOnShare(QStringLiteral("en.ini"), "new en", At(3));
    publishOnShare(QStringLiteral("ct.ini"), "ct of no release", At(3), /*listed=*/false);
    // A listed file replaced on the share after the release was signed.
    publishOnShare(QStringLiteral("cs.ini"), "released cs", At(3));
    // Both bodies are 11 bytes long and carry the same time, so only the SHA-256 can tell them
    // apart.
    publishOnShare(QStringLiteral("cs.ini"), "swapped cs!", At(3), /*listed=*/false);
    publishOnShare(QStringLiteral("data/sys.mdb"), "system data", At(3));
    useShare("soft", QStringLiteral("guest"), QString());

    ASSERT_TRUE(downloadFiles()) << lines.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "new en");
    EXPECT_EQ(QFileInfo(installed(QStringLiteral("en.ini"))).lastModified(), At(3));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("ct.ini"))));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("cs.ini"))));
    // The share's data/sys.mdb arrives in Data under the name dn_sys.mdb, and the flag records
    // that it came.
    EXPECT_EQ(ReadFile(installed(QStringLiteral("Data/dn_sys.mdb"))), "system data");
    EXPECT_TRUE(run.flags.systemDataDownloaded);
    // Files the share lacks are passed over quietly; one the release does not vouch for
    // is an error.
    EXPECT_FALSE(lines.contains(QStringLiteral("Error->logo.bmp")));
    for (const char* name : {"ct.ini", "cs.ini"}) {
        // The reason for an error stands on the line after it. value() gives an empty string past
        // the end of the list, so a missing reason fails the check instead of reading out of
        // range.
        const qsizetype at = lines.indexOf(QStringLiteral("Error->") + QLatin1String(name));
        ASSERT_GE(at, 0) << name;
        EXPECT_TRUE(lines.value(at + 1).contains(
            QLatin1String(name[1] == 't' ? "is not listed in release.json" : "SHA-256")))
            << lines.value(at + 1).toStdString();
    }
    const QString root = smb->root("soft");
    EXPECT_TRUE(lines.contains(QStringLiteral("check data ") + root +
                               QStringLiteral("\\wayfolio\\data\\sys.mdb ......")));
    // Disconnecting is the last thing logged, even though two files were refused on the way.
    EXPECT_EQ(lines.last(), QStringLiteral("DisConnect to ") + root + QStringLiteral(" success!"));
}

TEST_F(ShareSourceTest, TheAccountsProtectedPasswordOpensThePrivateShare) {
    if (!smb->hasAccount())
        GTEST_SKIP() << "pdbedit could not add an account for " << smb->user().toStdString();
    publishOnShare(QStringLiteral("en.ini"), "private en", At(3));

    // The wrong password is sealed properly, so it can be opened with the key, and it is the
    // server that refuses it.
    useShare("private", smb->user(), ProtectedValue(keyFile()).seal(QStringLiteral("wrong")));
    EXPECT_FALSE(downloadFiles());
    EXPECT_TRUE(lines.contains(QStringLiteral("Connect to ") + smb->root("private") +
                               QStringLiteral(" Error!")));

    // The recorded lines would otherwise still hold those of the failed run.
    lines.clear();
    useShare("private", smb->user(),
             ProtectedValue(keyFile()).seal(QString::fromLatin1(LocalSmbServer::kPassword)));
    ASSERT_TRUE(downloadFiles());
    EXPECT_EQ(ReadFile(installed(QStringLiteral("en.ini"))), "private en");
    // The plain password must not reach the log, whatever line it might be part of.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(LocalSmbServer::kPassword)));
}

TEST_F(ShareSourceTest, TheDevelopersShareTestConnectsAsksAndDisconnects) {
    RecordingPrompter prompter(true);
    RunShareTest({smb->root("soft"), QStringLiteral("guest"), QString()}, prompter);
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Information);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("OK"));
    EXPECT_EQ(prompter.messages()[1].kind, Prompter::Kind::Question);
    EXPECT_EQ(prompter.messages()[1].text, QStringLiteral("Are you sure to disconnect Drive ?"));
}

TEST(ShareConnectionTest, TheDevelopersShareTestReportsTheErrorNumber) {
    RecordingPrompter prompter(false);
    RunShareTest({QStringLiteral("\\\\127.0.0.1:%1\\soft").arg(FreePort()), QString(), QString()},
                 prompter);
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_TRUE(prompter.messages()[0].text.startsWith(QStringLiteral("失敗:")));
    // The prefix is three characters long, so mid(3) leaves the number. toInt gives 0 for text
    // that is not a number, so the check also fails when something else follows the prefix.
    EXPECT_GT(prompter.messages()[0].text.mid(3).toInt(), 0);
    // The question about disconnecting comes after a failed connection too.
    EXPECT_EQ(prompter.messages()[1].kind, Prompter::Kind::Question);
}

TEST(ShareConnectionTest, AShareNobodyServesCannotBeConnected) {
    int code = 0;
    EXPECT_FALSE(NetworkShare::Connect(QStringLiteral("\\\\127.0.0.1:%1\\soft").arg(FreePort()),
                                       QString(), QString(), code));
    EXPECT_NE(code, 0);
    // A path on a drive names no share, so it is refused like an unreachable one.
    EXPECT_FALSE(NetworkShare::Connect(QStringLiteral("c:\\soft"), QString(), QString(), code));
    EXPECT_NE(code, 0);
}

TEST(ShareUrlTest, NetworkPathsInTheClientsForm) {
    EXPECT_EQ(ShareUrl(QStringLiteral("\\\\srv\\soft\\way folio\\data\\sys.mdb")),
              QStringLiteral("smb://srv/soft/way folio/data/sys.mdb"));
    EXPECT_EQ(ShareUrl(QStringLiteral("\\\\127.0.0.1:4455\\soft")),
              QStringLiteral("smb://127.0.0.1:4455/soft"));
    // A percent sign would start an escape in a URL, so it becomes %25, while the space in the
    // path above stays as it is.
    EXPECT_EQ(ShareUrl(QStringLiteral("\\\\srv\\soft\\100%")),
              QStringLiteral("smb://srv/soft/100%25"));
    // A path without the two leading backslashes gives an empty string, by which callers can tell
    // that it is no share.
    EXPECT_EQ(ShareUrl(QStringLiteral("c:\\soft")), QString());
}
