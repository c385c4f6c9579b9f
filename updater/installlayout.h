#pragma once

#include <QString>

namespace trov {

class WinePrefix;

// Where the updater installs: the folder of the main program on the workstation, its
// subfolders, and the files in it found the way Windows finds them.

// The install folder the Focalpoint settings point at: the first letter of [Focalpoint]
// SWDIR in the prefix's win.ini ("c" when the file, the section or the value is missing)
// names the drive, and the folder is <drive>:\fp\Wayfolio\ mapped onto the prefix. The
// result ends in '/'.
QString InstallFolderFromWinIni(const WinePrefix& prefix);

// Creates the install folder when missing, then its subfolders Data, Images and Temp
// in that order, each only when no folder of that name exists in any letter case.
// Throws trov::Error naming the folder that cannot be created.
void PrepareInstallFolders(const QString& installFolder);

// The path of relativePath ("images/Trov.bmp") under folder, each component matched
// without regard to letter case against what is on disk, so that an installed
// "Images/Trov.bmp" is found and replaced rather than joined by a second spelling.
// Components that do not exist keep the case they were given.
QString FindInstalledFile(const QString& folder, const QString& relativePath);

} // namespace trov
