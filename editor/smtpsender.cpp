/*
 * Reads and writes the mail settings and hands a finished message to an SMTP server through VMime.
 * Settings text becomes a MailSettings value in ReadMailSettings, where an unusable value throws;
 * SendBySmtp checks that value again for sending, prepares the certificate verifier and the
 * envelope, then connects, sends and disconnects. The deadline and the server's last refusal are
 * shared by pointer between SendBySmtp and the handler and tracer objects that VMime creates
 * during the exchange. Library failures leave through NotSent as MailNotSent, with a key, an
 * English sentence and the arguments for it.
 */
#include "smtpsender.h"

#include "base/atomicfile.h"
#include "platform/settings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <vmime/security/cert/serverIdentityException.hpp>
#include <vmime/vmime.hpp>

#include <memory>

namespace trov {
namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Trimming also drops the line end of a server reply and any blanks before its status code, so the
// pattern in ReplyText can match at the very start.
QString Text(const std::string& text) {
    return QString::fromStdString(text).trimmed();
}

// Ends the reading of the settings at the first unusable value. The exception carries the key, the
// English sentence and its separate parts, so the message can be put together again from the same
// arguments.
[[noreturn]] void BadKey(const Settings& settings, SettingKey key, const QString& value,
                         const QString& expected) {
    const SettingDefinition def = Setting(key);
    const QString file = settings.fileName().isEmpty() ? Settings::kFileName : settings.fileName();
    // The five values go in with a single arg() call, which fills the places in one pass; a
    // setting that itself holds "%5" is therefore shown as it was written.
    throw MailSettingError(
        QStringLiteral("MailSettingUnusable"),
        QStringLiteral("%1: [%2] %3=%4 is not %5").arg(file, def.section, def.key, value, expected),
        {file, def.section, def.key, value, expected});
}

// Reads a whole number within lowest and highest, both included. Blank text gives the setting's
// default, which is not checked against the range. With the limits 1 and 600, "600" is accepted,
// while "0", "601" and "ten" end in BadKey.
int Number(const Settings& settings, SettingKey key, int lowest, int highest) {
    const QString text = settings.value(key).trimmed();
    if (text.isEmpty())
        return Setting(key).defaultValue.toInt();
    bool ok = false;
    // toInt() also clears ok when the number does not fit an int, so overflowing text is refused
    // like text that is no number.
    const int number = text.toInt(&ok);
    if (!ok || number < lowest || number > highest)
        BadKey(settings, key, text,
               QStringLiteral("a number from %1 to %2").arg(lowest).arg(highest));
    return number;
}

// Every certificate of a PEM file, for the verifier.
void AddCertificates(std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>>& to,
                     const QList<QSslCertificate>& certificates) {
    for (const QSslCertificate& c : certificates) {
        // Qt and VMime have separate certificate types; DER is the binary form both understand. A
        // certificate VMime cannot import comes back null and is left out, so the others still
        // count.
        const QByteArray der = c.toDer();
        auto x509 = vmime::security::cert::X509Certificate::import(
            reinterpret_cast<const vmime::byte_t*>(der.constData()), size_t(der.size()));
        if (x509)
            to.push_back(x509);
    }
}

// Builds the list of trusted roots from the system's certificates plus those of the CaFile
// setting, which adds to the system's and does not replace them. A CaFile that is set but missing
// or without certificates throws, so a wrong path shows up as such and not later as an untrusted
// server.
vmime::shared_ptr<vmime::security::cert::certificateVerifier>
MakeVerifier(const MailSettings& mail) {
    std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> roots;
    AddCertificates(roots, QSslConfiguration::systemCaCertificates());
    if (!mail.caFile.trimmed().isEmpty()) {
        if (!QFileInfo(mail.caFile.trimmed()).isFile())
            throw MailSettingError(
                QStringLiteral("MailCaFileMissing"),
                QStringLiteral("[Mail] CaFile=%1 is not a file").arg(mail.caFile.trimmed()),
                {QStringLiteral("[Mail] CaFile"), mail.caFile.trimmed()});
        const QByteArray pem = ReadWholeFile(mail.caFile.trimmed());
        // fromData() reports unusable content only by an empty list, hence the test that follows.
        const QList<QSslCertificate> extra = QSslCertificate::fromData(pem, QSsl::Pem);
        if (extra.isEmpty())
            throw MailSettingError(
                QStringLiteral("MailCaFileEmpty"),
                QStringLiteral("[Mail] CaFile=%1 holds no PEM certificate").arg(mail.caFile),
                {QStringLiteral("[Mail] CaFile"), mail.caFile});
        AddCertificates(roots, extra);
    }
    auto verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    verifier->setX509RootCAs(roots);
    return verifier;
}

// Bounds the whole exchange: every wait of the connection, the TLS handshake and each
// reply ends at the same deadline, however often the server sends a little.
class DeadlineHandler : public vmime::net::timeoutHandler {
public:
    explicit DeadlineHandler(std::shared_ptr<QDeadlineTimer> deadline)
        : m_deadline(std::move(deadline)) {}
    // Asks the shared timer, so the answer depends only on the time since SendBySmtp started it,
    // not on when this handler was created.
    bool isTimeOut() override { return m_deadline->hasExpired(); }
    // VMime calls this when there is progress on the connection. It stays empty on purpose:
    // restarting the timer here would let a slow server stretch the exchange without end.
    void resetTimeOut() override {}
    // False tells VMime to give up instead of waiting on; it then throws operation_timed_out,
    // which SendBySmtp reports as MailSmtpTimedOut.
    bool handleTimeOut() override { return false; }

private:
    std::shared_ptr<QDeadlineTimer> m_deadline;
};

// VMime may ask for a handler more than once during an exchange. Each one gets the same timer, so
// a new handler does not start a new time allowance.
class DeadlineHandlerFactory : public vmime::net::timeoutHandlerFactory {
public:
    explicit DeadlineHandlerFactory(std::shared_ptr<QDeadlineTimer> deadline)
        : m_deadline(std::move(deadline)) {}
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override {
        return vmime::make_shared<DeadlineHandler>(m_deadline);
    }

private:
    std::shared_ptr<QDeadlineTimer> m_deadline;
};

// Keeps the server's last refusal (a reply of class 4 or 5), so that a failure names the
// server's own reason where the library reports only its own. What the client sends is
// never kept: it holds the login.
class RefusalTracer : public vmime::net::tracer {
public:
    explicit RefusalTracer(std::shared_ptr<std::string> last) : m_last(std::move(last)) {}
    void traceSend(const vmime::string&) override {}
    void traceReceive(const vmime::string& line) override {
        // The first digit of an SMTP reply is its class. "250 OK" changes nothing, so it does not
        // erase an earlier refusal, while a later "550 ..." replaces it. Text shorter than a
        // status code is ignored.
        if (line.size() >= 3 && (line[0] == '4' || line[0] == '5'))
            *m_last = line;
    }

private:
    std::shared_ptr<std::string> m_last;
};

// Passes one shared string to the tracers it creates. SendBySmtp holds the same string and can
// read the refusal after the exchange has failed.
class RefusalTracerFactory : public vmime::net::tracerFactory {
public:
    explicit RefusalTracerFactory(std::shared_ptr<std::string> last) : m_last(std::move(last)) {}
    vmime::shared_ptr<vmime::net::tracer> create(vmime::shared_ptr<vmime::net::service>,
                                                 const int) override {
        return vmime::make_shared<RefusalTracer>(m_last);
    }

private:
    std::shared_ptr<std::string> m_last;
};

vmime::mailbox EnvelopeMailbox(const QString& text) {
    // "Name <a@b>" or "a@b": the envelope needs only the address.
    QString address = text.trimmed();
    // Takes the last "<", so one within the name does no harm. For "Name <a@b>" open is 5 and the
    // size 10, and mid(6, 3) gives "a@b". Text that does not end in ">" is taken whole as the
    // address.
    const qsizetype open = address.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && address.endsWith(QLatin1Char('>')))
        address = address.mid(open + 1, address.size() - open - 2).trimmed();
    return vmime::mailbox(vmime::emailAddress(Utf8(address)));
}

// The server's reply without its status code ("535 5.7.8 Authentication credentials
// invalid" gives "5.7.8 Authentication credentials invalid"), on one line.
QString ReplyText(const std::string& response) {
    QString text = Text(response);
    // CR LF is replaced before the single LF, so that a line break becomes one blank and leaves no
    // CR behind.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression code(QStringLiteral("^\\d{3}[ -]"));
    text.remove(code);
    // Bounds what a talkative server can put into the message shown to the user.
    return text.left(300);
}

// The English sentences of the failures of sending, by their key in the language files.
const QHash<QString, QString>& NotSentTexts() {
    // The place numbers must agree with the order of the arguments in the NotSent calls of
    // SendBySmtp: %1 is the server there, and the later ones differ by key. Change a sentence and
    // its call together.
    static const QHash<QString, QString> texts{
        {QStringLiteral("MailSmtpTimedOut"),
         QStringLiteral("The mail was not sent: the server %1 did not answer within %2 seconds.")},
        {QStringLiteral("MailSmtpLoginRefused"),
         QStringLiteral("The mail was not sent: the server %1 refused the login of %2 (%3).")},
        {QStringLiteral("MailSmtpRecipientRefused"),
         QStringLiteral("The mail was not sent: the server %1 refused a recipient (%2).")},
        {QStringLiteral("MailSmtpSenderRefused"),
         QStringLiteral("The mail was not sent: the server %1 refused the sender %2 (%3).")},
        {QStringLiteral("MailSmtpMessageRefused"),
         QStringLiteral("The mail was not sent: the server %1 refused the message (%2).")},
        {QStringLiteral("MailSmtpCommandRefused"),
         QStringLiteral("The mail was not sent: the server %1 refused the command %2 (%3).")},
        {QStringLiteral("MailSmtpCertificateMisnamed"),
         QStringLiteral("The mail was not sent: the certificate of the server %1 is not trusted "
                        "(it is made out to another name than %2).")},
        {QStringLiteral("MailSmtpCertificateUntrusted"),
         QStringLiteral("The mail was not sent: the certificate of the server %1 is not trusted "
                        "(%2).")},
        {QStringLiteral("MailSmtpTlsFailed"),
         QStringLiteral("The mail was not sent: the secure connection to %1 failed (%2).")},
        {QStringLiteral("MailSmtpConnectionFailed"),
         QStringLiteral("The mail was not sent: the connection to %1 failed (%2).")},
    };
    return texts;
}

[[noreturn]] void NotSent(const char* key, const QStringList& arguments) {
    // One pass, so that a reply holding "%1" stays as the server wrote it.
    const QString pattern = NotSentTexts().value(QLatin1String(key));
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // n is the digit after a "%", or -1 when there is none. Only one digit is read, so a
        // sentence can have at most nine places.
        const int n = pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()
                          ? pattern[i + 1].digitValue()
                          : -1;
        // A place without a matching argument is copied as it stands. With two arguments, "%2"
        // becomes the second one and "%3" stays "%3".
        if (n >= 1 && n <= arguments.size()) {
            text += arguments[n - 1];
            // Steps over the digit, which belongs to the place just filled.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    throw MailNotSent(QLatin1String(key), text, arguments);
}

} // namespace

// The words must stay those that ReadMailSettings accepts, since WriteMailSettings stores them;
// the same holds for MailSecurityName.
QString MailRouteName(MailSettings::Route route) {
    return route == MailSettings::Route::Smtp ? QStringLiteral("smtp") : QStringLiteral("client");
}

QString MailSecurityName(MailSettings::Security value) {
    switch (value) {
    case MailSettings::Security::StartTls:
        return QStringLiteral("starttls");
    case MailSettings::Security::Tls:
        return QStringLiteral("tls");
    case MailSettings::Security::None:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enumeration. The empty text would be read back as
    // starttls.
    return {};
}

// Turns the stored text into typed settings. Route and security ignore letter case and outer
// blanks, and blank means client and starttls. The SMTP keys are checked for the client route too,
// so a bad port throws there as well. An empty host passes here and is refused only by
// CheckSmtpSettings.
MailSettings ReadMailSettings(const Settings& settings, const ProtectedValue& protector) {
    MailSettings mail;
    const QString route = settings.value(SettingKey::MailRoute).trimmed().toLower();
    if (route == QLatin1String("smtp"))
        mail.route = MailSettings::Route::Smtp;
    else if (route.isEmpty() || route == QLatin1String("client"))
        mail.route = MailSettings::Route::Client;
    else
        BadKey(settings, SettingKey::MailRoute, route, QStringLiteral("client or smtp"));

    // An unknown word is an error and not a silent default, so a misspelling cannot change how the
    // connection is protected without notice.
    const QString security = settings.value(SettingKey::MailSmtpSecurity).trimmed().toLower();
    if (security.isEmpty() || security == QLatin1String("starttls"))
        mail.security = MailSettings::Security::StartTls;
    else if (security == QLatin1String("tls"))
        mail.security = MailSettings::Security::Tls;
    else if (security == QLatin1String("none"))
        mail.security = MailSettings::Security::None;
    else
        BadKey(settings, SettingKey::MailSmtpSecurity, security,
               QStringLiteral("starttls, tls or none"));

    mail.host = settings.value(SettingKey::MailSmtpHost).trimmed();
    mail.port = Number(settings, SettingKey::MailSmtpPort, 1, 65535);
    mail.timeoutSeconds = Number(settings, SettingKey::MailTimeoutSeconds, 1, 600);
    mail.caFile = settings.value(SettingKey::MailCaFile).trimmed();
    mail.user = settings.value(SettingKey::MailSmtpUser).trimmed();
    mail.from = settings.value(SettingKey::MailFrom).trimmed();
    mail.bcc = settings.value(SettingKey::MailBcc).trimmed();
    // Neither the stored form nor the opened password is trimmed, since blanks may be part of a
    // password. With nothing stored, protector is not called and the password stays as
    // MailSettings starts it.
    const QString sealed = settings.value(SettingKey::MailSmtpPassword);
    if (!sealed.isEmpty())
        mail.password = protector.open(sealed);
    return mail;
}

// Stores the settings in one setValues call, the password only in its sealed form. The port must
// lie from 1 to 65535 and the timeout from 1 to 600, because ReadMailSettings refuses other
// numbers at the next reading.
void WriteMailSettings(Settings& settings, const MailSettings& mail,
                       const ProtectedValue& protector) {
    settings.setValues({
        {SettingKey::MailRoute, MailRouteName(mail.route)},
        {SettingKey::MailSmtpHost, mail.host.trimmed()},
        {SettingKey::MailSmtpPort, QString::number(mail.port)},
        {SettingKey::MailSmtpSecurity, MailSecurityName(mail.security)},
        {SettingKey::MailCaFile, mail.caFile.trimmed()},
        {SettingKey::MailSmtpUser, mail.user.trimmed()},
        {SettingKey::MailSmtpPassword, protector.seal(mail.password)},
        {SettingKey::MailFrom, mail.from.trimmed()},
        {SettingKey::MailBcc, mail.bcc.trimmed()},
        {SettingKey::MailTimeoutSeconds, QString::number(mail.timeoutSeconds)},
    });
}

// Looks only for stored text without opening it, so no ProtectedValue is needed and the answer
// does not tell whether the password can be opened.
bool SmtpPasswordStored(const Settings& settings) {
    return !settings.value(SettingKey::MailSmtpPassword).isEmpty();
}

// Writes this one key and hands over no other setting, unlike WriteMailSettings.
void StoreSmtpPassword(Settings& settings, const QString& clear, const ProtectedValue& protector) {
    settings.setValues({{SettingKey::MailSmtpPassword, protector.seal(clear)}});
}

bool IsLoopbackHost(const QString& host) {
    QString name = host.trimmed();
    // An IPv6 address may be written in brackets, which QHostAddress does not take: "[::1]"
    // becomes "::1".
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // Only written addresses count: a name could resolve anywhere.
    if (!address.setAddress(name))
        return false;
    return address.isLoopback();
}

// Holds the conditions that concern sending only, so that settings can be read and edited while no
// server is set. SendBySmtp calls it first, before anything goes over the network.
void CheckSmtpSettings(const MailSettings& mail) {
    if (mail.host.trimmed().isEmpty())
        throw MailSettingError(QStringLiteral("MailNoServer"),
                               QStringLiteral("No mail server is set: [Mail] SmtpHost is empty"),
                               {QStringLiteral("[Mail] SmtpHost")});
    if (mail.security == MailSettings::Security::None && !IsLoopbackHost(mail.host))
        throw MailSettingError(
            QStringLiteral("MailPlainToAnotherMachine"),
            QStringLiteral("[Mail] SmtpSecurity=none is allowed only for a server on this "
                           "machine, not for %1: use starttls or tls")
                .arg(mail.host.trimmed()),
            {QStringLiteral("[Mail] SmtpSecurity=none"), mail.host.trimmed(),
             QStringLiteral("starttls"), QStringLiteral("tls")});
}

QStringList SplitAddressList(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList out;
    // SkipEmptyParts drops the parts with nothing in them, the test below those with only blanks:
    // "a@b; ,c@d" gives "a@b" and "c@d".
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
    return out;
}

// Joins to, cc and bcc in this order for the envelope. An entry that differs from an earlier one
// only in letter case or outer blanks is dropped, and the first spelling is kept.
QStringList MailEnvelope::recipients() const {
    QStringList all;
    for (const QStringList* list : {&to, &cc, &bcc})
        for (const QString& a : *list)
            if (!a.trimmed().isEmpty() && !all.contains(a.trimmed(), Qt::CaseInsensitive))
                all.append(a.trimmed());
    return all;
}

// Sends message as it is given, without adding or changing headers; who receives it is decided by
// envelope alone. Returns only when the exchange has gone through. Unusable settings and an empty
// recipient list throw before the connection is opened.
void SendBySmtp(const MailSettings& mail, const MailEnvelope& envelope, const QByteArray& message) {
    CheckSmtpSettings(mail);
    const QStringList recipients = envelope.recipients();
    if (recipients.isEmpty())
        throw KeyedError(QStringLiteral("MailNoRecipient"),
                         QStringLiteral("The mail has no recipient"));
    const QString server = QStringLiteral("%1:%2").arg(mail.host.trimmed()).arg(mail.port);
    const auto verifier = MakeVerifier(mail);
    // The time starts to run here, after the certificates have been loaded, and covers connecting,
    // sending and disconnecting together. Widening to qint64 comes before the multiplication, so
    // the milliseconds cannot overflow an int.
    const auto deadline = std::make_shared<QDeadlineTimer>(qint64(mail.timeoutSeconds) * 1000);

    vmime::mailboxList to;
    for (const QString& r : recipients)
        to.appendMailbox(vmime::make_shared<vmime::mailbox>(EnvelopeMailbox(r)));

    // "smtps" encrypts from the first byte. StartTls begins as plain "smtp" and changes over on
    // the same connection, which is why the two connection.tls properties are set for it alone.
    const bool implicitTls = mail.security == MailSettings::Security::Tls;
    const vmime::utility::url url(implicitTls ? "smtps" : "smtp", Utf8(mail.host.trimmed()),
                                  mail.port);
    const auto refusal = std::make_shared<std::string>();
    // The server's words where it gave any, else the library's.
    const auto reason = [&refusal](const std::string& own) {
        return ReplyText(refusal->empty() ? own : *refusal);
    };
    const auto session = vmime::net::session::create();
    vmime::shared_ptr<vmime::net::transport> transport;
    try {
        transport = session->getTransport(url);
        // The verifier, the factories and the properties have to be in place before connect(),
        // which already uses them for the handshake and the login.
        transport->setCertificateVerifier(verifier);
        transport->setTimeoutHandlerFactory(vmime::make_shared<DeadlineHandlerFactory>(deadline));
        transport->setTracerFactory(vmime::make_shared<RefusalTracerFactory>(refusal));
        const bool startTls = mail.security == MailSettings::Security::StartTls;
        transport->setProperty("connection.tls", startTls);
        // Without this, VMime could go on unencrypted when the server does not offer STARTTLS, and
        // the login would travel in the clear.
        transport->setProperty("connection.tls.required", startTls);
        // A blank user means a server without login; a stored password is then not handed to
        // VMime.
        const bool login = !mail.user.trimmed().isEmpty();
        transport->setProperty("options.need-authentication", login);
        if (login) {
            transport->setProperty("auth.username", Utf8(mail.user.trimmed()));
            transport->setProperty("auth.password", Utf8(mail.password));
        }
        transport->connect();
        // Copies by length, so a zero byte in the message does not cut it short.
        std::string data(message.constData(), size_t(message.size()));
        vmime::utility::inputStreamStringAdapter stream(data);
        transport->send(EnvelopeMailbox(envelope.from), to, stream, data.size());
        transport->disconnect();
    } catch (const vmime::exceptions::operation_timed_out&) {
        NotSent("MailSmtpTimedOut", {server, QString::number(mail.timeoutSeconds)});
    } catch (const vmime::exceptions::authentication_error& e) {
        NotSent("MailSmtpLoginRefused", {server, mail.user.trimmed(), reason(e.response())});
    } catch (const vmime::exceptions::command_error& e) {
        // The handlers go from the special to the general, as C++ takes the first that fits; the
        // one for vmime::exception must stay last. Here the refused command's first word tells
        // which step failed.
        const QString command = Text(e.command());
        const QString why = reason(e.response());
        if (command.startsWith(QLatin1String("RCPT"), Qt::CaseInsensitive))
            NotSent("MailSmtpRecipientRefused", {server, why});
        if (command.startsWith(QLatin1String("MAIL"), Qt::CaseInsensitive))
            NotSent("MailSmtpSenderRefused", {server, envelope.from.trimmed(), why});
        // A login can also fail as a refused command; it gets the same key as authentication_error
        // above.
        if (command.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
            NotSent("MailSmtpLoginRefused", {server, mail.user.trimmed(), why});
        if (command.startsWith(QLatin1String("DATA"), Qt::CaseInsensitive))
            NotSent("MailSmtpMessageRefused", {server, why});
        // Names only the first word of the command: "EHLO name" is reported as "EHLO".
        NotSent("MailSmtpCommandRefused", {server, command.section(u' ', 0, 0), why});
    } catch (const vmime::security::cert::serverIdentityException&) {
        // The second argument is the host without the port, since that is the name the certificate
        // is compared with.
        NotSent("MailSmtpCertificateMisnamed", {server, mail.host.trimmed()});
    } catch (const vmime::security::cert::certificateException& e) {
        // The refusal comes from this side, so the library's own text is used here and for TLS
        // failures, not the server's last reply.
        NotSent("MailSmtpCertificateUntrusted", {server, Text(e.what())});
    } catch (const vmime::exceptions::tls_exception& e) {
        NotSent("MailSmtpTlsFailed", {server, Text(e.what())});
    } catch (const vmime::exception& e) {
        // A server that turns the client away, say with "421 Too busy", is quoted as "Too busy";
        // without such a reply the library's text is shown.
        NotSent("MailSmtpConnectionFailed", {server, reason(e.what())});
    }
}

} // namespace trov
