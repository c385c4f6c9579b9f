#pragma once

#include <QString>

namespace trov {

// Per-user protection of stored secrets (the share password of the update source): the
// stand-in of the workstation's data protection. A value is sealed with libsodium's
// secret box under a key that only this user can read (a 32-byte key file, mode 0600,
// in the user's configuration folder, made at the first protection).

// The user's key file: $XDG_CONFIG_HOME/Wayfolio/protection.key.
QString DefaultProtectionKeyFile();

// The stored form of text: "protected:" + base64 of nonce and sealed bytes. Throws
// trov::Error when the key file cannot be made or read.
QString ProtectText(const QString& text, const QString& keyFile = DefaultProtectionKeyFile());

// The text of a stored value. A value without the "protected:" mark was stored in clear
// by an earlier installation and is returned as it is. Throws trov::Error when a
// protected value cannot be opened (another user's value, or the key file is gone).
QString UnprotectText(const QString& stored, const QString& keyFile = DefaultProtectionKeyFile());

} // namespace trov
