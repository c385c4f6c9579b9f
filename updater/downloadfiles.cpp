/*
 * Brings an installation up to date from a download location, which is either a web folder or a
 * network share chosen by the Company row of the system database. DownloadFiles checks the update
 * key first, seeds a missing system database, builds the DownloadSource, then walks the program
 * files and finally the two databases. What these steps share travels in a RunContext. Files reach
 * their destination through FetchAndInstall, which verifies a signature before it renames anything
 * into place. Problems with a single file are caught and logged per file, while a missing key,
 * address or connection ends the run with false.
 */
#include "downloadfiles.h"

#include "app/updatesignature.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "downloadsource.h"
#include "httpsource.h"
#include "installlayout.h"
#include "platform/settings.h"
#include "signedfile.h"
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
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace trov {
namespace {

// Used twice in FetchAndInstall: as the most fetchSmall may return and as the exact length
// required afterwards.
constexpr qint64 kSignatureSize = 64;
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

// Writes to a file and hands the same bytes to the signature check.
class CheckedWriter : public QIODevice {
public:
    CheckedWriter(QIODevice& file, SignatureCheck& check) : m_file(file), m_check(check) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 written = m_file.write(data, size);
        // A short write counts as a failure. The file's own error text is copied over because the
        // source sees only this device and reports its errorString().
        if (written != size) {
            setErrorString(m_file.errorString());
            return -1;
        }
        // Only bytes that reached the file are hashed, in the order written, so the signature
        // verdict applies to the file's contents.
        m_check.update(data, size);
        return written;
    }

private:
    QIODevice& m_file;
    SignatureCheck& m_check;
};

// What the steps of one run share. All but the key are references, so the objects, the source
// included, must outlive the context. The key is the decoded form of the one the run began with,
// and stays so even if the settings file is replaced on the way.
struct RunContext {
    UpdateRun& run;
    UpdateLog& log;
    StepProgress& progress;
    const DownloadOptions& options;
    DownloadSource& source;
    QByteArray key;
};

void NoRemoteTime(RunContext& c, const QString& remote) {
    c.log.append(remote + QStringLiteral(": the download location gives no modification time; "
                                         "the installed file is kept"));
}

void UpdateProgramFile(RunContext& c, const ProgramFile& file) {
    c.progress.showStep(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    c.log.append(QStringLiteral("check ") + file.name + QStringLiteral(" ......"));
    const QString local = FindInstalledFile(c.run.installFolder, file.name);
    const QFileInfo installed(local);
    try {
        // The remote time is asked for even when the file is not installed. If that fails, control
        // goes straight to the handlers below and neither the flag nor the file is touched.
        const QDateTime remoteTime = c.source.remoteTime(file.name);
        if (!installed.isFile())
            c.run.flags.filesMissing = true;
        if (!ShouldFetch(installed.isFile(), installed.lastModified(), remoteTime)) {
            if (installed.isFile() && !remoteTime.isValid())
                NoRemoteTime(c, c.source.remoteName(file.name));
            return;
        }
        c.progress.showStep(QStringLiteral("update ") + file.name + QStringLiteral(" ......"));
        // Passing remoteTime stamps the new file with it, so the next run finds equal times and
        // skips the file.
        FetchAndInstall(c.source, file.name, local, c.key, remoteTime, file.executable);
        // Registration follows the install, so it runs the new program. If it throws, the new file
        // stays in place and only the error is handled below.
        if (QFileInfo(local).fileName().toLower() == ExecutableName(QStringLiteral("textvane")))
            RegisterSmsProgram(local, c.options, c.progress);
    } catch (const SignatureError& e) {
        LogError(c.log, file.name, e.message());
    } catch (const Error& e) {
        if (!c.source.quietProgramFileErrors())
            LogError(c.log, file.name, e.message());
    }
}

// One of the two databases: fetched when the day of the remote copy differs from the
// day stored under dateKey.
void UpdateDatabase(RunContext& c, Settings& settings, const QString& name, const QString& local,
                    SettingKey dateKey, bool& downloaded, const QString& alsoInstallAs = {}) {
    const QString remote = c.source.remoteName(name);
    c.log.append(QStringLiteral("check data ") + remote + QStringLiteral(" ......"));
    try {
        const QDateTime remoteTime = c.source.remoteTime(name);
        // Without a remote time there is no day to compare: an existing copy is kept, a missing
        // one is fetched.
        if (!remoteTime.isValid() && QFileInfo(local).isFile()) {
            NoRemoteTime(c, remote);
            return;
        }
        const QString day = remoteTime.isValid() ? DateText(remoteTime) : QString();
        // Days are compared for equality, not order, so a remote copy with an earlier day is
        // fetched too. A second change within the same day is not noticed.
        if (remoteTime.isValid() && day == settings.value(dateKey))
            return;
        c.log.append(QStringLiteral("download data ") + remote + QStringLiteral(" ......"));
        // No modification time is passed on, because the day in the settings decides about the
        // next fetch, not the time of the file.
        FetchAndInstall(c.source, name, local, c.key, QDateTime(), false);
        downloaded = true;
        if (!day.isEmpty()) {
            // The day is stored only after the install, so a failed download is tried again next
            // run. A failure to store it is caught here on its own: the database still counts as
            // downloaded, and the copy below is still made.
            try {
                settings.setValue(dateKey, day);
            } catch (const Error& e) {
                LogError(c.log, Settings::kFileName, e.message());
            }
        }
        // Fills in a database that does not exist yet; an existing one is left as it is.
        if (!alsoInstallAs.isEmpty() && !QFileInfo::exists(alsoInstallAs))
            CopyIntoPlace(local, alsoInstallAs);
    } catch (const Error& e) {
        LogError(c.log, remote, e.message());
    }
}

QString TranslationCode(const Settings& settings) {
    return settings.translationCode().trimmed().toLower();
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
                     const QByteArray& publicKey, const QDateTime& modified, bool executable) {
    const QString remote = source.remoteName(name);
    QByteArray signature;
    // The signature comes first, so a file without one costs no large download. Any failure here
    // becomes a SignatureError, which UpdateProgramFile logs for quiet sources too.
    try {
        signature = source.fetchSmall(name + QStringLiteral(".sig"), kSignatureSize);
    } catch (const Error& e) {
        throw SignatureError(QStringLiteral("No signature for %1: %2").arg(remote, e.message()));
    }
    // fetchSmall already refuses more than 64 bytes, so this catches signatures that are too
    // short.
    if (signature.size() != kSignatureSize)
        throw SignatureError(
            QStringLiteral("The signature of %1 has %2 bytes; an Ed25519 signature has %3.")
                .arg(remote)
                .arg(signature.size())
                .arg(kSignatureSize));

    const QFileInfo target(destination);
    // For "en.ini" this makes a hidden ".en.ini.XXXXXX" with the X's filled in, in the same folder
    // so that the rename stays on one file system. Its destructor deletes it, which cleans up
    // after every throw below.
    QTemporaryFile fetched(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!fetched.open())
        throw Error(QStringLiteral("Cannot write beside %1: %2")
                        .arg(Native(destination), fetched.errorString()));
    // The signature is checked on the bytes as they are written, so a large program is
    // neither held in memory nor read a second time.
    SignatureCheck check(signature, publicKey);
    CheckedWriter writer(fetched, check);
    writer.open(QIODevice::WriteOnly);
    source.fetchTo(name, writer);
    // Pushes out buffered bytes, so that a full disk shows up here and not after the file has been
    // put into place.
    if (!fetched.flush())
        throw Error(QStringLiteral("Cannot write beside %1: %2")
                        .arg(Native(destination), fetched.errorString()));
    // The verdict needs the complete file, so it can only come after fetchTo. It must stay ahead
    // of the rename, which is what makes the bytes visible under the installed name.
    if (!check.signedByKey())
        throw SignatureError(QStringLiteral("%1 does not match its signature %1.sig: it is not the "
                                            "agency's file.")
                                 .arg(remote));

    // A replaced file keeps the permissions it had; a new one starts as 0644. For a program the
    // execute and read bits are added, turning 0644 into 0755.
    QFileDevice::Permissions permissions =
        target.exists() ? QFile::permissions(destination)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther |
                       QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    fetched.setPermissions(permissions | QFileDevice::ReadUser | QFileDevice::WriteOwner);
    // Set after the last write, since writing would change the time again, and before close, since
    // setFileTime needs an open file.
    if (modified.isValid() && !fetched.setFileTime(modified, QFileDevice::FileModificationTime))
        throw Error(QStringLiteral("Cannot set the time of %1: %2")
                        .arg(Native(destination), fetched.errorString()));
    fetched.close();
    if (std::rename(QFile::encodeName(fetched.fileName()).constData(),
                    QFile::encodeName(destination).constData()) != 0)
        throw Error(QStringLiteral("Cannot replace %1: %2")
                        .arg(Native(destination), QString::fromLocal8Bit(std::strerror(errno))));
    // After the rename the temporary name is gone, so the destructor must not try to remove it.
    // Until this point removal stays on, which covers a failed rename.
    fetched.setAutoRemove(false);
}

bool DownloadFiles(UpdateRun& run, UpdateLog& log, StepProgress& progress,
                   const DownloadOptions& options) {
    progress.showStep(QStringLiteral("Loading ......"));
    log.append(QStringLiteral("Loading ......"));

    // Checked before anything is created, so a run without a usable key leaves no seeded database
    // behind.
    const QString keyProblem = PublicKeyProblem(options.publicKey);
    if (!keyProblem.isEmpty()) {
        log.append(QStringLiteral("Error: ") + keyProblem +
                   QStringLiteral(" Nothing is downloaded."));
        return false;
    }
    const QByteArray key = QByteArray::fromBase64(options.publicKey.trimmed().toLatin1());

    // A first installation starts from the system database that comes with the updater.
    const QString systemPath = run.systemDatabase();
    // Remembered now because the copy below makes the file exist, and the web branch still needs
    // to know that it was new.
    const bool newSystemDatabase = !QFileInfo::exists(systemPath);
    if (newSystemDatabase) {
        QString seed = FindDataFile(run.updaterFolder, QStringLiteral("cs.mdb"));
        if (!QFileInfo::exists(seed))
            seed = FindDataFile(run.updaterFolder, QStringLiteral("sys.mdb"));
        if (!QFileInfo::exists(seed))
            throw Error(QStringLiteral("There is no system database to start from: neither "
                                       "Data/cs.mdb nor Data/sys.mdb is in %1.")
                            .arg(Native(run.updaterFolder)));
        CopyIntoPlace(seed, systemPath);
    }

    QString base;
    std::unique_ptr<DownloadSource> source;
    ShareLocation share;
    {
        // This block ends the database connection before the downloads start; only base, source
        // and share live on.
        SystemDatabase system(systemPath);
        CompanyRow company = ReadCompany(system, systemPath);
        run.flags.logoOutsideUpdaterFolder =
            FolderOf(company.logo).toLower() != FolderOf(run.updaterFolder).toLower();
        if (company.share) {
            share.folder = company.folder;
            share.root = ShareRoot(company.folder);
            share.user = company.user;
            // A password that cannot be revealed is noted, not reported at once, so that a
            // malformed folder is reported first. Any text here also prevents the connection
            // attempt.
            QString error;
            try {
                share.password = options.revealPassword ? options.revealPassword(company.password)
                                                        : company.password;
            } catch (const Error& e) {
                error = e.message();
            }
            if (share.root.isEmpty()) {
                log.append(QStringLiteral("Error: the download folder \"%1\" of the company data "
                                          "is not a network path \\\\server\\share\\folder.")
                               .arg(company.folder));
                return false;
            }
            if (error.isEmpty() && options.connectShare)
                source = options.connectShare(share, progress, error);
            else if (error.isEmpty())
                error = QStringLiteral("This build has no network-share client.");
            // A failed reveal, a missing client and a refused connection all arrive here with a
            // null source and, where known, a reason.
            if (!source) {
                log.append(QStringLiteral("Connect to ") + share.root + QStringLiteral(" Error!"));
                if (!error.isEmpty())
                    log.append(kErrorIndent + error);
                return false;
            }
        } else {
            // A new database gets the default address even if the seed's row names another. A seed
            // set to a share never reaches this branch and keeps its row.
            if (newSystemDatabase) {
                company.url = run.defaultDownloadBase;
                WriteSeedCompany(system, systemPath, company.url, company.logo);
            }
            base = company.url;
            if (base.isEmpty()) {
                log.append(QStringLiteral("Error: the company data names no download address "
                                          "(cmp_updurl). Nothing is downloaded."));
                return false;
            }
            // Names are appended directly, so without the slash ".../download" and "en.ini" would
            // become ".../downloaden.ini".
            if (!base.endsWith(QLatin1Char('/')))
                base += QLatin1Char('/');
            source = std::make_unique<HttpSource>(base, progress, options.timeoutMs);
        }
    }

    RunContext context{run, log, progress, options, *source, key};
    for (const ProgramFile& file : ProgramFiles()) {
        UpdateProgramFile(context, file);
        progress.processEvents();
    }

    progress.showStep(QStringLiteral("check data structure ......"));
    log.append(QStringLiteral("check data structure ......"));
    progress.processEvents();

    // The settings file may have just been replaced: read it now.
    Settings settings(IniFile(FindInstalledFile(run.installFolder, Settings::kFileName)),
                      SettingsReader::Updater);
    UpdateDatabase(context, settings, QStringLiteral("data/sys.mdb"),
                   run.downloadedSystemDatabase(), SettingKey::SysDataDate,
                   run.flags.systemDataDownloaded);
    // Set before run is asked for the language database paths below, and read from the settings as
    // they stand after the program files were updated.
    run.translationCode = TranslationCode(settings);
    const QString code = run.translationCode;
    // Unlike the system database, this one is also copied to its installed place when nothing is
    // there yet.
    UpdateDatabase(context, settings, QStringLiteral("data/") + code + QStringLiteral(".mdb"),
                   run.downloadedLanguageDatabase(), SettingKey::LangDataDate,
                   run.flags.languageDataDownloaded, run.languageDatabase());
    // The root is filled only for a share, so a web source is neither closed nor logged here.
    if (!share.root.isEmpty() && source->close())
        log.append(QStringLiteral("DisConnect to ") + share.root + QStringLiteral(" success!"));
    return true;
}

} // namespace trov
