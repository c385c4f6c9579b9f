#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace trov {

// A library the main program links, as its About box names it.
struct LinkedLibrary {
    QString name;
    QString licence; // SPDX expression
    // The beginnings of the shared-object names it is loaded as ("libQt6Core").
    QStringList sharedObjects;
};

// The libraries the main program links, with their licences. Kept beside the build's
// link lines: a test compares it with what the built program loads.
QList<LinkedLibrary> LinkedLibraries();

// Where the main program keeps what it reads and writes.
struct ProgramLocations {
    QString programFolder;
    QString settingsFile;     // Trov.ini
    QString languageFile;     // the interface language file in use
    QString systemDatabase;   // Data/sys.mdb
    QString languageDatabase; // Data/<translation code>.mdb: translations and templates
    QString updateLog;        // the updater's log of its last run
    QString mailFolder;       // attachments handed to the mail client
    QString userKey;          // the user's key that seals stored passwords
};

// The locations for a program folder and the language and translation codes in use.
ProgramLocations LocateProgramFiles(const QString& programFolder, const QString& languageCode,
                                    const QString& translationCode);

} // namespace trov
