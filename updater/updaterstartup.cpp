#include "updaterstartup.h"

#include "app/processlist.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "downloadfiles.h"
#include "installlayout.h"
#include "platform/settings.h"
#include "platform/wineprefix.h"
#include "updatejob.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace trov {

QString UpdaterUsage() {
    return QStringLiteral(
        "Usage: update [-a | -aa] [--batch] [--install-folder DIR] [--host DIR]\n"
        "Brings the installation up to the agency's signed release at its download location.\n"
        "  (no mode)              wait for the start button\n"
        "  -a                     start the update at once\n"
        "  -aa                    wait in the notification area until Trov has ended\n"
        "  --batch                run without a window: the log on standard output, the\n"
        "                         messages on standard error; exit status 0 after a\n"
        "                         successful run, 1 otherwise\n"
        "  --install-folder DIR   the installation (default: <drive>:\\fp\\Wayfolio\\ from\n"
        "                         [Focalpoint] SWDIR of the Wine prefix's win.ini)\n"
        "  --host DIR             the simulated reservation host for the class refresh\n"
        "  -l                     show the developer's button \"Write Ini\"\n"
        "  -h, --help             print this text and end\n");
}

UpdaterArguments ParseUpdaterArguments(const QStringList& arguments) {
    UpdaterArguments result;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&] {
            if (i + 1 >= arguments.size())
                throw Error(QStringLiteral("The option %1 needs a folder.").arg(argument));
            return arguments[++i];
        };
        if (argument == QStringLiteral("--batch"))
            result.batch = true;
        else if (argument == QStringLiteral("--install-folder"))
            result.installFolder = value();
        else if (argument == QStringLiteral("--host"))
            result.hostFolder = value();
        else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            result.help = true;
        else if (argument.startsWith(QStringLiteral("--")))
            throw Error(QStringLiteral("Unknown option %1.").arg(argument));
        else
            rest.append(argument);
        if (argument == QStringLiteral("-l"))
            result.developer = true; // and, as any other first argument, manual mode
    }
    const QString first = rest.value(0);
    if (first == QStringLiteral("-a"))
        result.mode = UpdaterMode::Automatic;
    else if (first == QStringLiteral("-aa"))
        result.mode = UpdaterMode::Tray;
    return result;
}

bool RemoveAutostartEntry(const QString& configFolder) {
    const QString folder =
        configFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            : configFolder;
    const QString entry = folder + QStringLiteral("/autostart/update.desktop");
    return QFile::exists(entry) && QFile::remove(entry);
}

std::unique_ptr<QLockFile> AcquireSingleInstance(const QString& folder) {
    QString lockFolder = folder;
    if (lockFolder.isEmpty())
        lockFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockFolder.isEmpty())
        lockFolder = QDir::tempPath();
    QDir().mkpath(lockFolder);
    auto lock = std::make_unique<QLockFile>(
        lockFolder + QLatin1Char('/') + QString::fromUtf8(kUpdaterTitle) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // only a lock whose process has ended is stale
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

UpdateRun PrepareUpdateRun(const UpdaterArguments& arguments, const QString& updaterFolder,
                           const WinePrefix& prefix) {
    UpdateRun run;
    run.mode = arguments.mode;
    run.updaterFolder = WithTrailingSlash(updaterFolder);
    run.defaultDownloadBase = QString::fromLatin1(kDefaultDownloadBase);
    run.installFolder = arguments.installFolder.isEmpty()
                            ? InstallFolderFromWinIni(prefix)
                            : WithTrailingSlash(QDir(arguments.installFolder).absolutePath());
    PrepareInstallFolders(run.installFolder);
    run.translationCode = QStringLiteral("en");
    const QString settingsPath = SettingsFileIn(run.installFolder);
    if (QFile::exists(settingsPath)) {
        const Settings settings(IniFile(settingsPath), SettingsReader::Updater);
        run.mergeTemplates = settings.mergeTemplates();
        run.translationCode = settings.translationCode().trimmed().toLower();
    }
    return run;
}

void WriteTemplateChoice(const QString& installFolder, bool updateTemplates) {
    Settings settings(IniFile(SettingsFileIn(installFolder)), SettingsReader::Updater);
    settings.setMergeTemplates(updateTemplates);
}

bool MainProgramRunning(const QString& updaterFolder) {
    return ProcessList().IsProgramRunning(WithTrailingSlash(updaterFolder) +
                                          ExecutableName(QStringLiteral("Trov")));
}

void WaitUntilEnded(const std::function<bool()>& running, const std::function<void(int)>& sleep,
                    int intervalMs) {
    sleep(1000);
    while (running())
        sleep(intervalMs);
}

} // namespace trov
