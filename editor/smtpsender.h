#pragma once

#include "base/errors.h"
#include "platform/languagefile.h"
#include "platform/protectedvalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trov {

class Settings;

// Section [Mail] of the settings file: how a mail leaves the program.
struct MailSettings {
    enum class Route {
        Client, // handed to the desktop's mail client (the default)
        Smtp,   // sent by the program through the agency's SMTP server
    };
    enum class Security {
        StartTls, // plain connection upgraded with STARTTLS before anything else (the default)
        Tls,      // TLS from the first byte (port 465)
        None,     // no encryption: only to a server on this machine
    };
    Route route = Route::Client;
    QString host;                           // SmtpHost
    int port = 587;                         // SmtpPort, 1 to 65535
    Security security = Security::StartTls; // SmtpSecurity: starttls | tls | none
    QString caFile;          // CaFile: further PEM certificates to trust besides the system's
    QString user;            // SmtpUser: empty: no login
    QString password;        // SmtpPassword: clear here, sealed in the file
    QString from;            // From: empty: the company's address (Company.cmp_email)
    QString bcc;             // Bcc: an agency copy on the envelope only; comma-separated
    int timeoutSeconds = 60; // TimeoutSeconds, 1 to 600: the bound of the whole exchange
};

// A setting of [Mail] the program cannot use (a value it does not know, a plain
// connection to another machine, no server for the smtp route). Its message names the
// file, the key and the value; its key gives the text in the interface language.
class MailSettingError : public KeyedError {
public:
    using KeyedError::KeyedError;
};

// A message the server did not take, or a connection that failed: a refused login or
// recipient, a TLS failure, a time-out. The message is one sentence naming the server
// and its reason (its reply text where it gave one); it never holds the password. Its
// key gives the text in the interface language.
class MailNotSent : public KeyedError {
public:
    using KeyedError::KeyedError;
};

// The keys' texts as written in the file.
QString MailRouteName(MailSettings::Route route);       // "client", "smtp"
QString MailSecurityName(MailSettings::Security value); // "starttls", "tls", "none"

// Reads [Mail]. The sealed password is opened with protector. Throws MailSettingError
// naming the key whose value is not one of its kind (Route, SmtpPort, SmtpSecurity,
// TimeoutSeconds), and trov::Error when the stored password cannot be opened.
MailSettings ReadMailSettings(const Settings& settings,
                              const ProtectedValue& protector = ProtectedValue());

// Writes [Mail] in one save, the password sealed (an empty one removes the key).
// Throws trov::Error when the file cannot be saved.
void WriteMailSettings(Settings& settings, const MailSettings& mail,
                       const ProtectedValue& protector = ProtectedValue());

// Whether a password is stored (without opening it), for a dialog that shows so.
bool SmtpPasswordStored(const Settings& settings);

// Stores the SMTP password sealed; an empty one removes it.
void StoreSmtpPassword(Settings& settings, const QString& clear,
                       const ProtectedValue& protector = ProtectedValue());

// Whether host names this machine: an address of 127.0.0.0/8, ::1, or "localhost".
bool IsLoopbackHost(const QString& host);

// Throws MailSettingError when the settings cannot send: no SmtpHost, or SmtpSecurity
// none for a server that is not on this machine (a password and the itinerary would
// cross the network unencrypted).
void CheckSmtpSettings(const MailSettings& mail);

// The addresses of a list as the agent writes it ("a@x.tw, b@y.tw; c@z.tw"), trimmed,
// empty entries left out.
QStringList SplitAddressList(const QString& text);

// Who a message is from and for, and its subject. Bcc travels on the SMTP envelope only
// and is never written into the message.
struct MailEnvelope {
    QString from;
    QStringList to, cc, bcc;
    QString subject;
    // To, Cc and Bcc together, each address once: the envelope's recipients.
    QStringList recipients() const;
};

// Sends message (a whole RFC 5322 message, as BuildItineraryMessage writes it) through
// the server of mail to envelope.recipients() (CheckSmtpSettings first, before any connection): the
// server's certificate and name checked against the system's trusted certificates and CaFile, a
// login when a user is set, the whole exchange within TimeoutSeconds. Throws MailSettingError for
// unusable settings and MailNotSent when the server did not accept the message for every recipient.
void SendBySmtp(const MailSettings& mail, const MailEnvelope& envelope, const QByteArray& message);

} // namespace trov
