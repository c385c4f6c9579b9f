#pragma once

#include <QByteArray>
#include <QString>

namespace trov {

// How the mail route "client" reaches the desktop's mail program without losing the
// attachments. Thunderbird, Evolution and KMail take attachments on their command line,
// and xdg-email passes them there; any other program gets the message through a mailto:
// address, whose attachments most programs drop. That one is handed the complete
// message as a file instead.

// The desktop file of the desktop's default mail program ("thunderbird.desktop"), as
// xdg-mime (in the program folder or on PATH) names it for mailto: addresses; empty
// when there is none, no xdg-mime or no answer within a few seconds.
QString DefaultMailProgram(const QString& programFolder);

// Whether the mail program of a desktop file takes attachments on its command line:
// its name holds thunderbird (icedove in older Debian releases), evolution or kmail,
// letter case ignored ("org.kde.kmail2.desktop", "org.gnome.Evolution.desktop").
bool TakesAttachmentsOnCommandLine(const QString& desktopFile);

// Writes a complete message whole as Mail/<record locator>.eml in the program folder
// (named as the attachments are, see MailAttachmentBaseName), where the mail copies older
// than a day are removed. Returns its path.
QString WriteMessageFile(const QString& programFolder, const QString& recordLocator,
                         const QByteArray& message);

// Opens a file with the desktop's program for its type (xdg-open, in the program folder
// or on PATH) and waits until xdg-open has handed it on. Throws trov::Error naming the
// file and the reason when there is no xdg-open or it fails.
void OpenWithDesktop(const QString& programFolder, const QString& path);

} // namespace trov
