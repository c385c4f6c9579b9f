#pragma once

#include <QString>

namespace trov {

// Texts kept protected at rest for the current user (stored passwords): a libsodium
// secret box under a per-user key. The key is 32 random bytes in a file readable only by
// its owner (mode 0600), made on first use. A protected value reads "sbx1:" followed by
// the base64 of nonce and cipher text; any other stored value is clear text from an
// earlier installation and is returned as it is.
class ProtectedText {
public:
    static constexpr const char* kPrefix = "sbx1:";

    // keyFile: where the key lives; DefaultKeyFile() unless a test chooses its own.
    explicit ProtectedText(QString keyFile = DefaultKeyFile());

    // The protected form of a clear text; an empty text stays empty. Throws trov::Error
    // when the key cannot be read or made.
    QString protect(const QString& clear) const;
    // The clear text of a stored value. Throws trov::Error when a protected value cannot
    // be opened (another user's key, a damaged value); the message never holds the value.
    QString unprotect(const QString& stored) const;
    static bool isProtected(const QString& stored);

    // The key file in the user's configuration folder ($XDG_CONFIG_HOME/wayfolio/).
    static QString DefaultKeyFile();
    const QString& keyFile() const { return m_keyFile; }

private:
    QByteArray key(bool create) const;

    QString m_keyFile;
};

} // namespace trov
