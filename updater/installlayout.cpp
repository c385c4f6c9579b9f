#include "installlayout.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "platform/wineprefix.h"

#include <QDir>
#include <QFileInfo>

namespace trov {

QString InstallFolderFromWinIni(const WinePrefix& prefix) {
    const QString winIni =
        FindInstalledFile(prefix.path(), QStringLiteral("drive_c/windows/win.ini"));
    const QString swdir =
        IniFile(winIni).readString(QStringLiteral("Focalpoint"), QStringLiteral("SWDIR")).trimmed();
    const QChar drive = swdir.isEmpty() ? QLatin1Char('c') : swdir.front();
    return WithTrailingSlash(prefix.toLocalPath(drive + QStringLiteral(":\\fp\\Wayfolio")));
}

void PrepareInstallFolders(const QString& installFolder) {
    auto create = [](const QString& folder) {
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw Error(QStringLiteral("Cannot create the folder %1.")
                            .arg(QDir::toNativeSeparators(folder)));
    };
    create(installFolder);
    for (const char* name : {"Data", "Images", "Temp"})
        create(FindFileIgnoringCase(installFolder, QString::fromLatin1(name)));
}

QString FindInstalledFile(const QString& folder, const QString& relativePath) {
    QString path = folder;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        path = FindFileIgnoringCase(path, part);
    return parts.isEmpty() ? folder : path;
}

} // namespace trov
