#pragma once

#include <QString>

namespace trov {

// Secrets kept at rest in a shared file or table (the network-share password of the
// update source): sealed with a libsodium secret box under a key that belongs to the
// user alone, a 32-byte file of mode 0600 created on first use. A sealed value reads
// "sbox1:" followed by the nonce and the cipher text in base 64; any other stored text
// is a clear-text value from an earlier installation and is returned as it is.
class ProtectedValue {
public:
    // keyFile: where the user's key lies; DefaultKeyFile() for the program's own.
    explicit ProtectedValue(QString keyFile = DefaultKeyFile());

    // The key file in the user's configuration folder ($XDG_CONFIG_HOME/Wayfolio).
    static QString DefaultKeyFile();
    // Whether stored is in the sealed form (rather than clear text).
    static bool IsSealed(const QString& stored);

    // The sealed form of clear; an empty value stays empty. Creates the key when the
    // user has none. Throws trov::Error when the key cannot be made or read.
    QString seal(const QString& clear) const;
    // The clear value of stored: sealed values are opened, anything else is taken as
    // clear text. Throws trov::Error when a sealed value cannot be opened (another
    // user's key, damaged text); the message never contains the value.
    QString open(const QString& stored) const;

    const QString& keyFile() const { return m_keyFile; }

private:
    QByteArray readKey(bool createWhenMissing) const;

    QString m_keyFile;
};

} // namespace trov
