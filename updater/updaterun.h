#pragma once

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
