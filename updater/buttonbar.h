#pragma once

#include <QString>

namespace trov {

// The Focalpoint button bar folder of an installation: the install folder with its first
// "Wayfolio" (in any letter case) replaced by "ButtonBar"; an install folder without
// "Wayfolio" in its path is the button bar folder itself.
QString ButtonBarFolder(const QString& installFolder);

// Makes the Focalpoint button bar start the main program: the button picture is copied
// into the button bar's Images folder when that folder exists and the two pictures'
// modification times differ, and the sibling edition's program and picture paths in
// ButtonBar.xml become the main program's (first occurrence each, in any letter case).
// The file is written back whole as UTF-8 with a byte-order mark. Throws trov::Error
// naming the file when ButtonBar.xml cannot be read, is not UTF-8 or cannot be written;
// the file is then left as it was.
void RegisterButtonBar(const QString& installFolder);

} // namespace trov
