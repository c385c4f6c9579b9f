#pragma once

#include "updaterun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace trov {

class WinePrefix;

// The application title; the single-instance lock is named after it.
inline constexpr char kUpdaterTitle[] = "Wayfolio Update";

// The command line: the first argument that is not one of our "--" options chooses the
// mode ("-a" automatic, "-aa" tray, anything else manual); "--batch" runs without a
// window; "--install-folder DIR" replaces the folder from win.ini; "--host DIR" chooses
// the simulated host; "--help" (or "-h") asks for the usage; "-l" (as the main program's
// developer switch) shows the window's developer button.
struct UpdaterArguments {
    UpdaterMode mode = UpdaterMode::Manual;
    bool batch = false;
    bool help = false;
    bool developer = false; // "-l": the window shows the developer's button "Write Ini"
    QString installFolder;
    QString hostFolder;
};

// The usage text "--help" prints.
QString UpdaterUsage();

// arguments: without the program's own path. Throws trov::Error for an option that
// lacks its value and for an unknown "--" option.
UpdaterArguments ParseUpdaterArguments(const QStringList& arguments);

// The updater never starts at logon: the user's autostart entry "update.desktop" in
// configFolder/autostart is removed when present. configFolder: the user's
// configuration folder ($XDG_CONFIG_HOME) when empty. True when an entry was removed.
bool RemoveAutostartEntry(const QString& configFolder = {});

// The single-instance lock: held while this updater runs, null when another one holds
// it (or it cannot be taken). folder: the user's runtime folder when empty.
std::unique_ptr<QLockFile> AcquireSingleInstance(const QString& folder = {});

// The start-up steps after the mode: the updater folder, the install folder (the
// argument, else from the prefix's win.ini) with its layout, and what the install
// folder's settings file says about templates and the translation code. Throws
// trov::Error when the install folder cannot be created.
UpdateRun PrepareUpdateRun(const UpdaterArguments& arguments, const QString& updaterFolder,
                           const WinePrefix& prefix);

// The state of the template check box is kept in the install folder's settings file
// ("Update"/"isTemp"), written at once. Throws trov::Error when it cannot be saved.
void WriteTemplateChoice(const QString& installFolder, bool updateTemplates);

// Tray mode waits for the main program to end: true while a program of the main
// program's file name (beside the updater) runs.
bool MainProgramRunning(const QString& updaterFolder);

// Calls runningCheck once a second after start and then once every interval until it
// answers false; sleep waits the given milliseconds.
void WaitUntilEnded(const std::function<bool()>& running, const std::function<void(int)>& sleep,
                    int intervalMs = 60000);

} // namespace trov
