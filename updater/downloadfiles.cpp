#include "downloadfiles.h"

#include "app/updatesignature.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/result.h"
#include "downloadsource.h"
#include "filedigest.h"
#include "httpsource.h"
#include "installlayout.h"
#include "platform/settings.h"
#include "stepprogress.h"
#include "updatelog.h"
#include "updaterun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace trov {
namespace {

// Seven spaces, the length of "Error->", so the reason lines up under the text that follows that
// prefix.
const QString kErrorIndent = QStringLiteral("       ");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void LogError(UpdateLog& log, const QString& what, const QString& why) {
    log.append(QStringLiteral("Error->") + what);
    log.append(kErrorIndent + why);
}

// The day is taken in local time: 23:30 UTC counts as the next day on a machine at UTC+2.
// UpdateDatabase compares this text with the stored one, so changing the format makes every stored
// day differ once.
QString DateText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
}

// The first row of Company in the installed system database.
struct CompanyRow {
    bool share = false;
    QString url;
    QString folder;
    QString user;
    QString password;
    QString logo;
};

// Owns one named SQLite connection for as long as the object lives. The random part of the name
// keeps two instances from sharing, or replacing, each other's connection.
class SystemDatabase {
public:
    explicit SystemDatabase(const QString& path)
        : m_name(QStringLiteral("update-company-") + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            throw Error(QStringLiteral("Cannot open the system database %1: %2")
                            .arg(Native(path), db.lastError().text()));
    }
    ~SystemDatabase() {
        // The handle returned here is a temporary that is gone by the next statement. Qt wants no
        // handle or query left on a connection when it is removed, so queries made through db()
        // must end before this object does.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Passing false returns the connection as it is instead of trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

CompanyRow ReadCompany(const SystemDatabase& system, const QString& path) {
    QSqlQuery query(system.db());
    if (!query.exec(QStringLiteral("select * from Company")))
        throw Error(QStringLiteral("Cannot read the table Company of %1: %2")
                        .arg(Native(path), query.lastError().text()));
    CompanyRow row;
    // An empty table yields the default row: share is false and all texts are empty, so the caller
    // takes the web branch.
    if (!query.next())
        return row;
    const QSqlRecord record = query.record();
    auto field = [&](const char* name) {
        // Columns are looked up by name, and an absent one reads as an empty string. Databases
        // without some of these columns can therefore still be read.
        const int index = record.indexOf(QString::fromLatin1(name));
        return index < 0 ? QString() : query.value(index).toString();
    };
    // Only the text "1", with surrounding blanks ignored, selects the share; an empty or other
    // value means the web.
    row.share = field("cmp_upd_kind").trimmed() == QStringLiteral("1");
    row.url = field("cmp_updurl").trimmed();
    row.folder = field("cmp_updfolder").trimmed();
    // User and password are taken untrimmed, since blanks can be part of them.
    row.user = field("cmp_upd_usr");
    row.password = field("cmp_upd_pwd");
    row.logo = field("cmp_logo");
    return row;
}

// A new system database gets the default download address, and its logo path names
// this product.
void WriteSeedCompany(const SystemDatabase& system, const QString& path, const QString& url,
                      QString logo) {
    // Only the first occurrence is replaced, in whatever case it is written; the 8 below is the
    // length of the searched name and must change with it.
    const qsizetype at = logo.indexOf(QStringLiteral("Brevanta"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        logo.replace(at, 8, QStringLiteral("Wayfolio"));
    QSqlQuery query(system.db());
    // The subquery limits the update to one row. In an empty table it gives null, so nothing
    // changes and exec still succeeds.
    query.prepare(QStringLiteral("update Company set cmp_updurl = ?, cmp_logo = ? "
                                 "where rowid = (select rowid from Company limit 1)"));
    query.addBindValue(url);
    query.addBindValue(logo);
    if (!query.exec())
        throw Error(QStringLiteral("Cannot write the table Company of %1: %2")
                        .arg(Native(path), query.lastError().text()));
}

// Copies source to destination whole: beside it first, then renamed into place.
void CopyIntoPlace(const QString& source, const QString& destination) {
    // The random suffix avoids a name already in use, because QFile::copy refuses to overwrite.
    // Staying in the destination's folder lets the rename work within one file system.
    const QString temporary =
        destination + QStringLiteral(".copy-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QFile::copy(source, temporary))
        throw Error(
            QStringLiteral("Cannot copy %1 to %2").arg(Native(source), Native(destination)));
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(destination).constData()) != 0) {
        // The reason is read before the temporary file is removed, as that call may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        throw Error(QStringLiteral("Cannot replace %1: %2").arg(Native(destination), why));
    }
}

// Returns the text up to and including the last separator, with '/' throughout: "C:\app\logo.bmp"
// gives "C:/app/". Without any separator lastIndexOf is -1 and the result is empty. A folder given
// without a final separator loses its last part: "C:/app" gives "C:/".
QString FolderOf(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void Pause(const DownloadOptions& options, int milliseconds) {
    if (options.pause)
        options.pause(milliseconds);
    else
        QThread::msleep(milliseconds);
}

// The SMS program registers itself when started with these switches.
void RegisterSmsProgram(const QString& program, const DownloadOptions& options,
                        StepProgress& progress) {
    const QStringList switches = {QStringLiteral("/unregserver"), QStringLiteral("/regserver"),
                                  QStringLiteral("-regauto")};
    // One start per switch, in list order, so unregistering comes before registering. A failed
    // start throws and the remaining switches are not tried.
    for (qsizetype i = 0; i < switches.size(); ++i) {
        if (!options.startProgram || !options.startProgram(program, {switches[i]}))
            throw Error(QStringLiteral("Cannot start %1 %2").arg(Native(program), switches[i]));
        progress.processEvents();
        // Programs are started without waiting for them to end, so a second is left between
        // starts. Three switches make two pauses; none follows the last.
        if (i + 1 < switches.size())
            Pause(options, 1000);
    }
}

// Writes the fetched bytes straight to the file's descriptor (a failed write names the
// system's reason, such as a full disk) and hands the same bytes to the hash. More bytes
// than the release lists end the transfer at once.
class CheckedWriter : public QIODevice {
public:
    CheckedWriter(int descriptor, StreamingSha256& hash, qint64 listedSize)
        : m_descriptor(descriptor), m_hash(hash), m_listedSize(listedSize) {}
    qint64 written() const { return m_written; }
    bool overSize() const { return m_overSize; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (m_written + size > m_listedSize) {
            m_overSize = true;
            setErrorString(QStringLiteral("more bytes than the release lists"));
            return -1;
        }
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_descriptor, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                setErrorString(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
                return -1;
            }
            done += n;
        }
        m_hash.update(data, size);
        m_written += size;
        return size;
    }

private:
    int m_descriptor;
    StreamingSha256& m_hash;
    qint64 m_listedSize;
    qint64 m_written = 0;
    bool m_overSize = false;
};

struct RunContext {
    UpdateRun& run;
    UpdateLog& log;
    StepProgress& progress;
    const DownloadOptions& options;
    DownloadSource& source;
    const ReleaseManifest& manifest;
};

void NoRemoteTime(RunContext& c, const QString& remote) {
    c.log.append(remote + QStringLiteral(": the download location gives no modification time; "
                                         "the installed file is kept"));
}

// A remote time ahead of this workstation's clock is taken as the clock's time, so that
// a date far ahead cannot keep every later release of a file out.
QDateTime NotAheadOfClock(RunContext& c, const QString& remote, const QDateTime& time,
                          bool& clamped) {
    clamped = false;
    const QDateTime now = Clock::now();
    if (!time.isValid() || time <= now)
        return time;
    clamped = true;
    c.log.append(QStringLiteral("%1: its modification time %2 lies ahead of this workstation's "
                                "clock; the clock's time %3 is taken")
                     .arg(remote,
                          time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                          now.toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
    return now;
}

// Whether the installed file already holds the bytes the release lists.
bool InstalledMatches(const QString& local, const ReleaseFile* entry) {
    if (!entry)
        return false;
    qint64 size = -1;
    const QByteArray sha256 = FileSha256(local, &size);
    return !sha256.isEmpty() && ReleaseFileMismatch(*entry, size, sha256, local).isEmpty();
}

// A settings file from the download location never changes which key checks the
// releases, nor the release this workstation accepted: the workstation's own values
// are carried into it.
void KeepWorkstationTrust(const QString& fetched, const DownloadOptions& options) {
    Settings downloaded(IniFile(fetched), SettingsReader::Updater);
    downloaded.setUpdatePublicKey(options.publicKey);
    if (options.acceptedRelease > 0)
        downloaded.setUpdateRelease(options.acceptedRelease);
    else
        downloaded.remove({SettingKey::UpdateRelease});
}

void UpdateProgramFile(RunContext& c, const ProgramFile& file) {
    c.progress.showStep(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    c.log.append(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    const QString local = FindInstalledFile(c.run.installFolder, file.name);
    const QFileInfo installed(local);
    bool fetching = false;
    try {
        bool clamped = false;
        const QDateTime remoteTime = NotAheadOfClock(c, c.source.remoteName(file.name),
                                                     c.source.remoteTime(file.name), clamped);
        if (!installed.isFile())
            c.run.flags.filesMissing = true;
        if (!ShouldFetch(installed.isFile(), installed.lastModified(), remoteTime)) {
            if (installed.isFile() && !remoteTime.isValid())
                NoRemoteTime(c, c.source.remoteName(file.name));
            return;
        }
        // A file dated ahead was installed at the clock's time before: it is fetched again
        // only when it changed.
        if (clamped && installed.isFile() && InstalledMatches(local, c.manifest.file(file.name)))
            return;
        c.progress.showStep(QStringLiteral("update ") + file.name + QStringLiteral(" ......"));
        fetching = true;
        std::function<void(const QString&)> prepare;
        if (file.name.compare(Settings::kFileName, Qt::CaseInsensitive) == 0)
            prepare = [&](const QString& fetched) { KeepWorkstationTrust(fetched, c.options); };
        FetchAndInstall(c.source, file.name, local, c.manifest, remoteTime, file.executable,
                        prepare);
        fetching = false;
        if (QFileInfo(local).fileName().toLower() == ExecutableName(QStringLiteral("textvane")))
            RegisterSmsProgram(local, c.options, c.progress);
    } catch (const ReleaseFileError& e) {
        c.run.flags.fileFailed = true;
        LogError(c.log, file.name, e.message());
    } catch (const Error& e) {
        if (fetching)
            c.run.flags.fileFailed = true;
        if (!c.source.quietProgramFileErrors())
            LogError(c.log, file.name, e.message());
    }
}

// One of the two databases: fetched when the day of the remote copy differs from the
// day stored under dateKey. The new day is stored only after the data steps have
// brought the database over (run.pendingDays), so that a run that ends before fetches
// it again.
void UpdateDatabase(RunContext& c, Settings& settings, const QString& name, const QString& local,
                    bool system, bool& downloaded, const QString& alsoInstallAs = {}) {
    const QString remote = c.source.remoteName(name);
    c.log.append(QStringLiteral("check data ") + remote + QStringLiteral(" ......"));
    bool fetching = false;
    try {
        bool clamped = false;
        const QDateTime remoteTime = NotAheadOfClock(c, remote, c.source.remoteTime(name), clamped);
        if (!remoteTime.isValid() && QFileInfo(local).isFile()) {
            NoRemoteTime(c, remote);
            return;
        }
        const QString day = remoteTime.isValid() ? DateText(remoteTime) : QString();
        const SettingKey dateKey = system ? SettingKey::SysDataDate : SettingKey::LangDataDate;
        if (remoteTime.isValid() && day == settings.value(dateKey))
            return;
        c.log.append(QStringLiteral("download data ") + remote + QStringLiteral(" ......"));
        fetching = true;
        FetchAndInstall(c.source, name, local, c.manifest, QDateTime(), false);
        downloaded = true;
        if (!day.isEmpty())
            c.run.pendingDays.append({system, day});
        if (!alsoInstallAs.isEmpty() && !QFileInfo::exists(alsoInstallAs))
            CopyIntoPlace(local, alsoInstallAs);
    } catch (const Error& e) {
        if (fetching)
            c.run.flags.fileFailed = true;
        LogError(c.log, remote, e.message());
    }
}

// Why the download address cannot be used; empty when it can.
QString DownloadAddressProblem(const QString& base) {
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return QStringLiteral("Error: the download address \"%1\" of the company data "
                              "(cmp_updurl) is not an http:// or https:// address. Nothing is "
                              "downloaded.")
            .arg(base);
    return {};
}

// Fetches and checks the release manifest: the release accepted, or why it is refused.
Result<ReleaseManifest> CheckRelease(DownloadSource& source, UpdateLog& log, const QByteArray& key,
                                     const DownloadOptions& options) {
    const QString manifestName = QString::fromLatin1(kManifestName);
    log.append(QStringLiteral("check ") + manifestName + QStringLiteral(" ......"));
    QByteArray json;
    QByteArray signature;
    try {
        json = source.fetchSmall(manifestName, kManifestMaxSize);
        signature = source.fetchSmall(QString::fromLatin1(kManifestSignatureName), kSignatureSize);
    } catch (const Error& e) {
        return Error(QStringLiteral("the release manifest cannot be fetched: ") + e.message());
    }
    const auto previous = [&]() -> std::optional<QByteArray> {
        try {
            return source.fetchSmall(QString::fromLatin1(kManifestPreviousSignatureName),
                                     kSignatureSize);
        } catch (const Error&) {
            return std::nullopt; // none published
        }
    };
    try {
        ReleaseManifest manifest = AcceptReleaseManifest(json, signature, previous, key,
                                                         options.acceptedRelease, Clock::now());
        log.append(QStringLiteral("release %1, valid until %2")
                       .arg(manifest.release)
                       .arg(manifest.expires.toString(Qt::ISODate)));
        return manifest;
    } catch (const Error& e) {
        return e;
    }
}

QString TranslationCode(const Settings& settings) {
    return settings.translationCode().trimmed().toLower();
}

DownloadResult Refused(QStringList why) {
    DownloadResult result;
    result.refusal = std::move(why);
    return result;
}

// The download location of the Company row in the installed system database. A system
// database just made from the seed first gets the default web address.
CompanyRow ReadDownloadSettings(const UpdateRun& run, bool newSystemDatabase) {
    const QString path = run.systemDatabase();
    const SystemDatabase system(path);
    CompanyRow company = ReadCompany(system, path);
    if (!company.share && newSystemDatabase) {
        company.url = run.defaultDownloadBase;
        WriteSeedCompany(system, path, company.url, company.logo);
    }
    return company;
}

// Connects the share of the company data.
DownloadResult OpenShare(const CompanyRow& company, const DownloadOptions& options,
                         StepProgress& progress) {
    ShareLocation share;
    share.folder = company.folder;
    share.root = ShareRoot(company.folder);
    share.user = company.user;
    QString error;
    try {
        share.password =
            options.revealPassword ? options.revealPassword(company.password) : company.password;
    } catch (const Error& e) {
        error = e.message();
    }
    if (share.root.isEmpty())
        return Refused({QStringLiteral("Error: the download folder \"%1\" of the company data "
                                       "is not a network path \\\\server\\share\\folder.")
                            .arg(company.folder)});
    DownloadResult result;
    if (error.isEmpty() && options.connectShare) {
        try {
            result.location = options.connectShare(share, progress);
        } catch (const Error& e) {
            error = e.message();
        }
    } else if (error.isEmpty()) {
        error = QStringLiteral("This build has no network-share client.");
    }
    if (!result.location) {
        QStringList why{QStringLiteral("Connect to ") + share.root + QStringLiteral(" Error!")};
        if (!error.isEmpty())
            why.append(kErrorIndent + error);
        return Refused(why);
    }
    result.shareRoot = share.root;
    return result;
}

// The web folder of the company data.
DownloadResult OpenWebFolder(QString base, const DownloadOptions& options, StepProgress& progress) {
    if (base.isEmpty())
        return Refused({QStringLiteral("Error: the company data names no download address "
                                       "(cmp_updurl). Nothing is downloaded.")});
    if (const QString problem = DownloadAddressProblem(base); !problem.isEmpty())
        return Refused({problem});
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    DownloadResult result;
    result.location = std::make_unique<HttpSource>(base, progress, options.limits);
    return result;
}

// What the run keeps of the release it accepted: its number and the key it announces,
// recorded once every fetched file is installed.
void BeginRelease(UpdateRun& run, const ReleaseManifest& manifest) {
    run.accepted.release = manifest.release;
    if (!manifest.nextKey.isEmpty())
        run.accepted.nextKey = QString::fromLatin1(manifest.nextKey.toBase64());
}

void UpdateProgramFiles(RunContext& c) {
    for (const ProgramFile& file : ProgramFiles()) {
        UpdateProgramFile(c, file);
        c.progress.processEvents();
    }
}

// The two databases, after the program files: the settings file may have just been
// replaced, so the translation code is read now.
void UpdateDatabases(RunContext& c) {
    const QString step = QStringLiteral("check data structure ......");
    c.progress.showStep(step);
    c.log.append(step);
    c.progress.processEvents();

    Settings settings(IniFile(FindInstalledFile(c.run.installFolder, Settings::kFileName)),
                      SettingsReader::Updater);
    UpdateDatabase(c, settings, QStringLiteral("data/sys.mdb"), c.run.downloadedSystemDatabase(),
                   true, c.run.flags.systemDataDownloaded);
    c.run.translationCode = TranslationCode(settings);
    UpdateDatabase(c, settings,
                   QStringLiteral("data/") + c.run.translationCode + QStringLiteral(".mdb"),
                   c.run.downloadedLanguageDatabase(), false, c.run.flags.languageDataDownloaded,
                   c.run.languageDatabase());
}

// The release's entry for name; a file the release does not list is never installed.
const ReleaseFile& ListedEntry(const ReleaseManifest& manifest, const QString& name,
                               const QString& remote) {
    const ReleaseFile* entry = manifest.file(name);
    if (!entry)
        throw ReleaseFileError(
            QStringLiteral("%1 is not listed in %2 of release %3: it is not installed.")
                .arg(remote, QString::fromLatin1(kManifestName))
                .arg(manifest.release));
    return *entry;
}

// Streams name into fetched and checks its size and SHA-256 against entry; the bytes
// are on disk when it returns. The hash is taken of the bytes as they are written, so a
// large program is neither held in memory nor read a second time.
void FetchChecked(DownloadSource& source, const QString& name, const ReleaseFile& entry,
                  QTemporaryFile& fetched, const QString& destination) {
    const QString remote = source.remoteName(name);
    StreamingSha256 hash;
    CheckedWriter writer(fetched.handle(), hash, entry.size);
    writer.open(QIODevice::WriteOnly);
    try {
        source.fetchTo(name, writer, entry.size);
    } catch (const Error&) {
        if (writer.overSize())
            throw ReleaseFileError(
                QStringLiteral("%1 does not match %2: it has more than the %3 bytes the release "
                               "lists.")
                    .arg(remote, QString::fromLatin1(kManifestName))
                    .arg(entry.size));
        throw;
    }
    const QString mismatch = ReleaseFileMismatch(entry, writer.written(), hash.finish(), remote);
    if (!mismatch.isEmpty())
        throw ReleaseFileError(mismatch);
    if (::fsync(fetched.handle()) != 0)
        throw Error(QStringLiteral("Cannot write beside %1: %2")
                        .arg(Native(destination), QString::fromLocal8Bit(std::strerror(errno))));
}

// The fetched file gets the installed file's permissions (a new one: readable by all,
// writable by its owner), and a program is made executable and readable by all.
void GiveInstalledPermissions(QTemporaryFile& fetched, const QString& destination,
                              bool executable) {
    QFileDevice::Permissions permissions =
        QFileInfo::exists(destination) ? QFile::permissions(destination)
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther |
                       QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    fetched.setPermissions(permissions | QFileDevice::ReadUser | QFileDevice::WriteOwner);
}

void SetModificationTime(const QString& path, const QString& destination,
                         const QDateTime& modified) {
    QFile timed(path);
    if (!timed.open(QIODevice::ReadWrite) ||
        !timed.setFileTime(modified, QFileDevice::FileModificationTime))
        throw Error(QStringLiteral("Cannot set the time of %1: %2")
                        .arg(Native(destination), timed.errorString()));
}

void RenameIntoPlace(const QString& path, const QString& destination) {
    if (std::rename(QFile::encodeName(path).constData(),
                    QFile::encodeName(destination).constData()) != 0)
        throw Error(QStringLiteral("Cannot replace %1: %2")
                        .arg(Native(destination), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

const QList<ProgramFile>& ProgramFiles() {
    // Built on the first call and kept. The settings file is in the list, which is why
    // DownloadFiles opens Settings only after the loop over these files.
    static const QList<ProgramFile> files = {
        {ExecutableName(QStringLiteral("Trov")), true},
        {Settings::kFileName, false},
        {QStringLiteral("en.ini"), false},
        {QStringLiteral("ct.ini"), false},
        {QStringLiteral("cs.ini"), false},
        {QStringLiteral("logo.bmp"), false},
        {ExecutableName(QStringLiteral("pinbar")), true},
        {ExecutableName(QStringLiteral("textvane")), true},
        {ExecutableName(QStringLiteral("wkhtmltopdf")), true},
        {QStringLiteral("images/Trov.bmp"), false},
    };
    return files;
}

// Equal times do not fetch: installed at 10:00 and remote at 10:00 is current, remote at 10:05 is
// newer and is fetched. A missing file is fetched even when the remote time is invalid.
bool ShouldFetch(bool installed, const QDateTime& installedTime, const QDateTime& remoteTime) {
    if (!installed)
        return true;
    return remoteTime.isValid() && installedTime < remoteTime;
}

QString ShareRoot(const QString& folder) {
    if (!folder.startsWith(QStringLiteral("\\\\")))
        return {};
    const qsizetype server = folder.indexOf(QLatin1Char('\\'), 2);
    if (server <= 2)
        return {};
    const qsizetype share = folder.indexOf(QLatin1Char('\\'), server + 1);
    const QString root = share < 0 ? folder : folder.left(share);
    // Rejects an empty share name: "\\srv\" has 6 characters, which is not more than 5 + 1.
    return root.size() > server + 1 ? root : QString();
}

void FetchAndInstall(DownloadSource& source, const QString& name, const QString& destination,
                     const ReleaseManifest& manifest, const QDateTime& modified, bool executable,
                     const std::function<void(const QString& fetched)>& prepare) {
    const ReleaseFile& entry = ListedEntry(manifest, name, source.remoteName(name));
    const QFileInfo target(destination);
    QTemporaryFile fetched(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!fetched.open())
        throw Error(QStringLiteral("Cannot write beside %1: %2")
                        .arg(Native(destination), fetched.errorString()));
    FetchChecked(source, name, entry, fetched, destination);
    if (prepare) {
        fetched.close();
        prepare(fetched.fileName());
    }
    GiveInstalledPermissions(fetched, destination, executable);
    if (modified.isValid())
        SetModificationTime(fetched.fileName(), destination, modified);
    fetched.close();
    RenameIntoPlace(fetched.fileName(), destination);
    fetched.setAutoRemove(false);
}

void DownloadResult::closeLocation(UpdateLog& log) {
    if (location && !shareRoot.isEmpty() && location->close())
        log.append(QStringLiteral("DisConnect to ") + shareRoot + QStringLiteral(" success!"));
    location.reset();
}

bool SeedSystemDatabase(const UpdateRun& run) {
    const QString systemPath = run.systemDatabase();
    if (QFileInfo::exists(systemPath))
        return false;
    QString seed = FindDataFile(run.updaterFolder, QStringLiteral("cs.mdb"));
    if (!QFileInfo::exists(seed))
        seed = FindDataFile(run.updaterFolder, QStringLiteral("sys.mdb"));
    if (!QFileInfo::exists(seed))
        throw Error(QStringLiteral("There is no system database to start from: neither "
                                   "Data/cs.mdb nor Data/sys.mdb is in %1.")
                        .arg(Native(run.updaterFolder)));
    CopyIntoPlace(seed, systemPath);
    return true;
}

DownloadResult DownloadFiles(UpdateRun& run, UpdateLog& log, StepProgress& progress,
                             const DownloadOptions& options) {
    progress.showStep(QStringLiteral("Loading ......"));
    log.append(QStringLiteral("Loading ......"));
    if (const QString problem = PublicKeyProblem(options.publicKey); !problem.isEmpty())
        return Refused(
            {QStringLiteral("Error: ") + problem + QStringLiteral(" Nothing is downloaded.")});
    const QByteArray key = DecodePublicKey(options.publicKey);
    run.accepted = {};
    run.pendingDays.clear();
    run.flags.fileFailed = false;

    const bool newSystemDatabase = SeedSystemDatabase(run);
    const CompanyRow company = ReadDownloadSettings(run, newSystemDatabase);
    run.flags.logoOutsideUpdaterFolder =
        FolderOf(company.logo).toLower() != FolderOf(run.updaterFolder).toLower();
    DownloadResult result = company.share ? OpenShare(company, options, progress)
                                          : OpenWebFolder(company.url, options, progress);
    if (!result.requested())
        return result;
    result.location->setLimits(options.limits);

    // Nothing but the release manifest is requested before it has been accepted.
    const Result<ReleaseManifest> release = CheckRelease(*result.location, log, key, options);
    if (!release) {
        result.refusal = {QStringLiteral("Error: ") + release.failure().message()};
        return result;
    }
    BeginRelease(run, release.value());
    RunContext context{run, log, progress, options, *result.location, release.value()};
    UpdateProgramFiles(context);
    UpdateDatabases(context);
    return result;
}

} // namespace trov
