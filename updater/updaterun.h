#pragma once

#include <QList>
#include <QString>

namespace trov {

// How the updater was started: without arguments, with -a, with -aa.
enum class UpdaterMode { Manual, Automatic, Tray };

// Flags the download step sets during one run; the later steps read them.
struct RunFlags {
    bool filesMissing = false;
    bool systemDataDownloaded = false;
    bool languageDataDownloaded = false;
    bool logoOutsideUpdaterFolder = false;
    // A file the run fetched was not installed (not listed, not matching, not written):
    // the release is not recorded as accepted and no key is rotated.
    bool fileFailed = false;
};

// What the run learnt from the release manifest it accepted.
struct AcceptedRelease {
    qint64 release = 0; // 0: no manifest was accepted
    QString nextKey;    // base64; empty when the release announces none
};

// The day of a fetched database, stored once the data steps have brought it over.
struct PendingDatabaseDay {
    bool system = false; // else the language database
    QString day;         // "yyyy/mm/dd"
};

// The state of one update run that the data steps work from.
struct UpdateRun {
    QString installFolder;   // with a trailing '/'
    QString updaterFolder;   // folder of the updater program, with a trailing '/'
    QString translationCode; // names the language database
    UpdaterMode mode = UpdaterMode::Manual;
    bool mergeTemplates = true; // the "update itinerary templates" check box
    QString defaultDownloadBase;
    RunFlags flags;
    AcceptedRelease accepted;
    QList<PendingDatabaseDay> pendingDays;

    bool automatic() const { return mode != UpdaterMode::Manual; }

    // Databases under the install folder. The file names are found without regard to
    // letter case ("tw" finds Data/TW.mdb), as the installation was made on Windows.
    QString systemDatabase() const;
    QString downloadedSystemDatabase() const;
    QString languageDatabase() const;
    QString downloadedLanguageDatabase() const;
};

// The file name in the Data folder of folder, found without regard to letter case.
QString FindDataFile(const QString& folder, const QString& name);

} // namespace trov
