// The [Mail] settings, the checks made before any connection, and the small readers the
// message builder relies on. The message itself and the SMTP exchange are checked against
// a real server by mail_smtp.py.
#include "editor/mailmessage.h"
#include "editor/smtpsender.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"
#include "tests/support/qstringprinter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// Keeps a settings file and key files in a temporary folder. Most checks build a new Settings from
// that folder, so they see what reached the disk and not what an earlier object still holds.
class MailSettingsTest : public ::testing::Test {
protected:
    // Replaces the whole file, so each call starts from a known state. The [System] section is
    // there to show that writing mail settings leaves foreign entries alone. The QFile closes on
    // return, which flushes the text before a Settings object reads it.
    void write(const QByteArray& mailSection) {
        QFile file(Settings::FileIn(dir.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[System]\nLanguage=CT\n\n[Mail]\n" + mailSection);
    }
    // Each call makes a new object on the same key file. A password sealed through one and opened
    // through another shows that the key is kept in the file and not in the object.
    ProtectedValue protector() const { return ProtectedValue(dir.filePath("user.key")); }
    // Returns the raw bytes, so a test can look for a password in clear text, which the settings
    // reader could not show. A file that cannot be opened gives an empty array.
    QByteArray fileText() const {
        QFile file(Settings::FileIn(dir.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(MailSettingsTest, DefaultsWhenTheSectionIsEmpty) {
    // The [Mail] heading exists but has no keys, so each value below is the reader's own default.
    write("");
    const MailSettings mail = ReadMailSettings(Settings(dir.path()), protector());
    EXPECT_EQ(mail.route, MailSettings::Route::Client);
    // Port 587 and STARTTLS belong together: it is the standard submission port, where a
    // connection starts plain and is then upgraded.
    EXPECT_EQ(mail.port, 587);
    EXPECT_EQ(mail.security, MailSettings::Security::StartTls);
    EXPECT_EQ(mail.timeoutSeconds, 60);
    EXPECT_TRUE(mail.host.isEmpty());
    EXPECT_TRUE(mail.password.isEmpty());
}

TEST_F(MailSettingsTest, ValuesAreReadAsWritten) {
    // The values cover the tolerant side of the reader: the route is accepted in capitals, and the
    // blanks around the host name are trimmed. The port, the security and the timeout all differ
    // from their defaults, so a key that was ignored would show.
    write("Route=SMTP\nSmtpHost= mail.agency.tw \nSmtpPort=465\nSmtpSecurity=tls\n"
          "CaFile=/etc/agency-ca.pem\nSmtpUser=agent\nFrom=Desk <desk@agency.tw>\n"
          "Bcc=records@agency.tw\nTimeoutSeconds=15\n");
    const MailSettings mail = ReadMailSettings(Settings(dir.path()), protector());
    EXPECT_EQ(mail.route, MailSettings::Route::Smtp);
    EXPECT_EQ(mail.host, QStringLiteral("mail.agency.tw"));
    EXPECT_EQ(mail.port, 465);
    EXPECT_EQ(mail.security, MailSettings::Security::Tls);
    EXPECT_EQ(mail.caFile, QStringLiteral("/etc/agency-ca.pem"));
    EXPECT_EQ(mail.user, QStringLiteral("agent"));
    // The sender keeps its display name and angle brackets; the reader does not reduce it to the
    // bare address.
    EXPECT_EQ(mail.from, QStringLiteral("Desk <desk@agency.tw>"));
    EXPECT_EQ(mail.bcc, QStringLiteral("records@agency.tw"));
    EXPECT_EQ(mail.timeoutSeconds, 15);
}

TEST_F(MailSettingsTest, AValueOfTheWrongKindNamesItsKey) {
    const struct {
        const char* line;
        const char* named;
    } cases[] = {
        {"Route=outlook", "[Mail] Route=outlook is not client or smtp"},
        {"SmtpSecurity=ssl", "[Mail] SmtpSecurity=ssl is not starttls, tls or none"},
        {"SmtpPort=0", "[Mail] SmtpPort=0 is not a number from 1 to 65535"},
        {"SmtpPort=25a", "[Mail] SmtpPort=25a is not"},
        {"TimeoutSeconds=601", "[Mail] TimeoutSeconds=601 is not a number from 1 to 600"},
    };
    // The numbers sit just outside their ranges: 0 below the lowest port 1, and 601 above the
    // longest timeout of 600. "25a" must be refused as a whole and not read as 25. Each message
    // has to quote the key together with the bad value, so the user can find the line in the file.
    for (const auto& c : cases) {
        write(QByteArray(c.line) + "\n");
        try {
            ReadMailSettings(Settings(dir.path()), protector());
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const MailSettingError& e) {
            // A substring match, because the row for "25a" gives just the start of its message.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
        }
    }
}

TEST_F(MailSettingsTest, ThePasswordIsStoredSealedAndReadBackClear) {
    write("SmtpUser=agent\n");
    Settings settings(dir.path());
    // The password goes through the same Settings object that is used for the removal further
    // down, while the checks between them read the file again.
    StoreSmtpPassword(settings, QStringLiteral("Pa55-w0rd"), protector());
    EXPECT_FALSE(fileText().contains("Pa55-w0rd"));
    // The prefix marks the stored value as sealed; the clear password must not appear anywhere in
    // the file.
    EXPECT_TRUE(fileText().contains("SmtpPassword=sbox1:"));
    EXPECT_TRUE(SmtpPasswordStored(Settings(dir.path())));
    EXPECT_EQ(ReadMailSettings(Settings(dir.path()), protector()).password,
              QStringLiteral("Pa55-w0rd"));

    // Another user's key cannot open it, and says so without the value.
    try {
        // With a different key the read has to throw. Returning an empty or garbled password would
        // surface much later, as a refused login.
        ReadMailSettings(Settings(dir.path()), ProtectedValue(dir.filePath("other.key")));
        ADD_FAILURE() << "opened with another key";
    } catch (const Error& e) {
        // Error texts may be shown or logged, so they must not carry any part of the password.
        EXPECT_FALSE(e.message().contains(QLatin1String("Pa55")));
    }

    // Storing an empty password removes the key from the file altogether; no sealed empty value is
    // left that would count as stored.
    StoreSmtpPassword(settings, QString(), protector());
    EXPECT_FALSE(fileText().contains("SmtpPassword"));
    EXPECT_FALSE(SmtpPasswordStored(Settings(dir.path())));
}

TEST_F(MailSettingsTest, WrittenSettingsReadBackTheSame) {
    // Creates the file with its [System] section, which the last check looks for after the mail
    // settings have been written.
    write("");
    Settings settings(dir.path());
    MailSettings mail;
    mail.route = MailSettings::Route::Smtp;
    mail.host = QStringLiteral("127.0.0.1");
    // Route, port, security and timeout are all chosen away from their defaults (2525 against 587,
    // 9 against 60), so a value lost in writing cannot come back right by chance.
    mail.port = 2525;
    mail.security = MailSettings::Security::None;
    mail.user = QStringLiteral("agent");
    mail.password = QStringLiteral("secret-1");
    // The list holds a comma and a blank, and must come back as one unchanged string; splitting it
    // into addresses is a separate step.
    mail.bcc = QStringLiteral("a@x.tw, b@x.tw");
    mail.timeoutSeconds = 9;
    WriteMailSettings(settings, mail, protector());
    // Writing all settings at once must seal the password just as StoreSmtpPassword does.
    EXPECT_FALSE(fileText().contains("secret-1"));
    const MailSettings back = ReadMailSettings(Settings(dir.path()), protector());
    EXPECT_EQ(back.route, mail.route);
    EXPECT_EQ(back.host, mail.host);
    EXPECT_EQ(back.port, mail.port);
    EXPECT_EQ(back.security, mail.security);
    EXPECT_EQ(back.password, mail.password);
    EXPECT_EQ(back.bcc, mail.bcc);
    EXPECT_EQ(back.timeoutSeconds, mail.timeoutSeconds);
    // What another program keeps in the file stays.
    EXPECT_TRUE(fileText().contains("Language=CT"));
}

TEST(MailChecks, APlainConnectionOnlyToThisMachine) {
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"::1", true},
        {"[::1]", true},
        {"localhost", true},
        {"LocalHost", true},
        {"128.0.0.1", false},
        {"192.168.1.10", false},
        {"::ffff:10.0.0.1", false},
        {"mail.agency.tw", false},
        {"localhost.evil.example", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLoopbackHost(QLatin1String(c.host)), c.loopback) << c.host;
        MailSettings mail;
        mail.host = QLatin1String(c.host);
        // Without encryption the login and the message would cross the network readable, which is
        // why Security::None is tied to a loopback host.
        mail.security = MailSettings::Security::None;
        if (c.loopback) {
            EXPECT_NO_THROW(CheckSmtpSettings(mail)) << c.host;
        } else {
            // Refused by the check itself: SendBySmtp makes no connection for it either.
            MailEnvelope envelope;
            // Sender and recipient are valid, so the refusal cannot come from the envelope.
            envelope.from = QStringLiteral("a@x.tw");
            envelope.to = {QStringLiteral("b@y.tw")};
            EXPECT_THROW(SendBySmtp(mail, envelope, "Subject: x\r\n\r\nx\r\n"), MailSettingError)
                << c.host;
        }
    }
    // The security is left at its default here, so the empty host alone has to be the reason for
    // the refusal.
    MailSettings noHost;
    EXPECT_THROW(CheckSmtpSettings(noHost), MailSettingError);
}

TEST(MailChecks, AddressListsAndTheEnvelope) {
    // Commas and semicolons both separate, blanks are trimmed and empty pieces dropped, so the
    // trailing ",, " adds nothing.
    EXPECT_EQ(SplitAddressList(QStringLiteral(" a@x.tw, b@y.tw;c@z.tw ,, ")),
              QStringList(
                  {QStringLiteral("a@x.tw"), QStringLiteral("b@y.tw"), QStringLiteral("c@z.tw")}));
    MailEnvelope envelope;
    envelope.to = {QStringLiteral("a@x.tw")};
    envelope.cc = {QStringLiteral("A@x.tw"), QStringLiteral("desk@agency.tw")};
    envelope.bcc = {QStringLiteral("records@agency.tw"), QStringLiteral("desk@agency.tw")};
    EXPECT_EQ(envelope.recipients(),
              QStringList({QStringLiteral("a@x.tw"), QStringLiteral("desk@agency.tw"),
                           QStringLiteral("records@agency.tw")}));
}

TEST(MailChecks, TheBookingsEmailAddresses) {
    const QString reply =
        QStringLiteral("<PNRBFRetrieve><PhoneInfo><Phone>0932118457-LIN MOBILE</Phone></PhoneInfo>"
                       "<EmailInfo><Email>lin.chihhao@example.com</Email></EmailInfo>"
                       "<EmailInfo><EmailAddr>Peiyu.Lin@example.org</EmailAddr></EmailInfo>"
                       "<EmailInfo><Email>LIN.CHIHHAO@example.com</Email></EmailInfo>"
                       "<Remark>not@this.one</Remark></PNRBFRetrieve>");
    // Both <Email> and <EmailAddr> are read, in the order of the reply. The capitalised repeat is
    // dropped and the first spelling kept. The address in <Remark> is ignored, because free text
    // there need not belong to the traveller.
    EXPECT_EQ(BookingEmailAddresses(reply), QStringList({QStringLiteral("lin.chihhao@example.com"),
                                                         QStringLiteral("Peiyu.Lin@example.org")}));
    // A booking without addresses gives an empty list and no error.
    EXPECT_TRUE(BookingEmailAddresses(QStringLiteral("<Phone>0912</Phone>")).isEmpty());
}

TEST(MailChecks, ThePlainMessageHasItsHeadersAndNoBcc) {
    MailEnvelope envelope;
    envelope.from = QStringLiteral("Jade Harbour <desk@jadeharbour.example.com>");
    envelope.to = {QStringLiteral("lin@example.org")};
    envelope.bcc = {QStringLiteral("records@jadeharbour.example.com")};
    envelope.subject = QStringLiteral("測試郵件 test");
    const QByteArray message = BuildPlainMessage(envelope, QStringLiteral("你好"));
    // "=?" opens a MIME encoded word, needed because a mail header cannot carry the Chinese
    // characters as they are.
    EXPECT_TRUE(message.contains("\r\nSubject: =?")) << message.constData();
    // Blind copies exist just in the envelope's recipients; a header naming them would show them
    // to all who receive the message.
    EXPECT_FALSE(message.contains("records@"));
    const QString text = QString::fromUtf8(message);
    // The part after the @ is taken from the sender's address, without the display name. Header
    // names are not case-sensitive, so the pattern is not either.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\r\nMessage-Id: <[^@>]+@jadeharbour\\.example\\.com>\r\n"),
        QRegularExpression::CaseInsensitiveOption)))
        << message.constData();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\r\nMime-Version: 1\\.0\r\n"),
                                                 QRegularExpression::CaseInsensitiveOption)));

    // An invalid recipient stops the building of the message, before there is anything to send.
    envelope.to = {QStringLiteral("not an address")};
    EXPECT_THROW(BuildPlainMessage(envelope, QStringLiteral("x")), Error);
}

} // namespace

#include "deliveryfixture.h"
#include "editor/wkhtmltopdfconverter.h"

namespace {

// Gives each message test its own program folder and database.
class MailMessageTest : public ::testing::Test {
protected:
    deliverytest::DeliveryFolder program;
};

TEST(MailEnvelopeTest, TheProposedEnvelopeFollowsTheCopyRuleAndTheSettings) {
    const struct {
        bool copyToCompany;
        const char* from; // [Mail] From
        const char* expectedFrom;
        QStringList expectedCc;
    } cases[] = {
        {true, "", "desk@agency.example", {QStringLiteral("desk@agency.example")}},
        {false, "Bookings <bookings@agency.example>", "Bookings <bookings@agency.example>", {}},
    };
    for (const auto& c : cases) {
        // A new program folder for each row, so the company record and the state set for one row
        // cannot leak into the next.
        deliverytest::DeliveryFolder program;
        program.sys({QStringLiteral("UPDATE Company SET cmp_cc=%1, cmp_email='desk@agency.example'")
                         .arg(c.copyToCompany ? 1 : 0)});
        Workspace& ws = program.workspace();
        ws.state().itineraryLanguage = QStringLiteral("e");
        // The proposed recipient comes from the address in the last booking reply; nothing else
        // here supplies one.
        ws.state().lastBookingReply =
            QStringLiteral("<EmailInfo><Email>lin@traveller.example</Email></EmailInfo>");
        MailSettings settings;
        // An empty From falls back to the company's address, as in the first row. In the second
        // row the configured sender wins, and since cmp_cc is 0 the company's address appears
        // nowhere in the envelope.
        settings.from = QLatin1String(c.from);
        settings.bcc = QStringLiteral("records@agency.example");
        const MailEnvelope envelope = ProposedEnvelope(ws, MailVariant::BodyUtf8, settings);
        EXPECT_EQ(envelope.from, QLatin1String(c.expectedFrom));
        EXPECT_EQ(envelope.to, QStringList{QStringLiteral("lin@traveller.example")});
        // Copying follows the company's cmp_cc flag, while the blind copy comes from the settings
        // and is the same in both rows.
        EXPECT_EQ(envelope.cc, c.expectedCc) << c.copyToCompany;
        EXPECT_EQ(envelope.bcc, QStringList{QStringLiteral("records@agency.example")});
        EXPECT_EQ(envelope.subject, QStringLiteral("Your Itinerary"));
    }
}

TEST_F(MailMessageTest, ADraftForTheMailClientIsMarkedUnsentAndKeepsBccOut) {
    Workspace& ws = program.workspace();
    MailEnvelope envelope;
    envelope.from = QStringLiteral("desk@agency.example");
    envelope.to = {QStringLiteral("lin@traveller.example")};
    envelope.bcc = {QStringLiteral("records@agency.example")};
    envelope.subject = QStringLiteral("您的行程表");
    WkhtmltopdfConverter converter(ws.programFolder());
    MessageOptions options;
    // X-Unsent is the header by which mail clients such as Outlook open a message as an editable
    // draft and not as received mail.
    options.unsent = true;
    const QByteArray message = BuildItineraryMessage(
        ws, MailVariant::AttachUtf8, QStringLiteral("<p>王小明</p>"), envelope, converter, options);
    EXPECT_TRUE(message.contains("\r\nX-Unsent: 1\r\n"));
    EXPECT_FALSE(message.contains("records@agency.example"));
    // MIME allows the file name with or without quotes, so both spellings pass. The name is
    // "itinerary" because no record locator is set.
    EXPECT_TRUE(message.contains("filename=itinerary.htm") ||
                message.contains("filename=\"itinerary.htm\""))
        << message.left(3000).constData();

    // The marker must depend on the option alone: a message that is really sent would otherwise
    // open as a draft at the recipient's end.
    options.unsent = false;
    EXPECT_FALSE(BuildItineraryMessage(ws, MailVariant::BodyUtf8, QStringLiteral("<p>x</p>"),
                                       envelope, converter, options)
                     .contains("X-Unsent"));
}

} // namespace

namespace {

// The failures of mail speak the agent's language: every key the sending and the settings
// throw has its text in each language file, and the English one is what the error says.
TEST(MailErrorTexts, EveryKeyInEveryLanguage) {
    const QStringList keys = {
        "MailSettingUnusable",
        "MailCaFileMissing",
        "MailCaFileEmpty",
        "MailNoServer",
        "MailPlainToAnotherMachine",
        "MailNoRecipient",
        "MailNoSender",
        "MailBadAddress",
        "MailSmtpTimedOut",
        "MailSmtpLoginRefused",
        "MailSmtpRecipientRefused",
        "MailSmtpSenderRefused",
        "MailSmtpMessageRefused",
        "MailSmtpCommandRefused",
        "MailSmtpCertificateMisnamed",
        "MailSmtpCertificateUntrusted",
        "MailSmtpTlsFailed",
        "MailSmtpConnectionFailed",
    };
    // Looks up 18 keys in three languages, 54 texts in all. The list is kept by hand, so a new
    // mail error needs its key added above to be covered.
    for (const QString& key : keys)
        for (const char* language : {"CT", "CS", "EN"})
            EXPECT_FALSE(BuiltInMessage(QLatin1String(language), key).isEmpty())
                << key.toStdString() << " " << language;

    MailSettings mail;
    // An address reserved for documentation; it is not loopback, so together with Security::None
    // it triggers the refusal without any connection.
    mail.host = QStringLiteral("192.0.2.25");
    mail.security = MailSettings::Security::None;
    try {
        CheckSmtpSettings(mail);
        ADD_FAILURE() << "a plain connection to another machine was allowed";
    } catch (const MailSettingError& e) {
        // The folder is empty, so the texts cannot come from a language file in it.
        QTemporaryDir dir;
        EXPECT_EQ(ErrorText(e, LanguageFile(dir.path(), QStringLiteral("EN"))), e.message());
        const QString chinese = ErrorText(e, LanguageFile(dir.path(), QStringLiteral("CT")));
        EXPECT_TRUE(chinese.contains(QStringLiteral("只能用於本機"))) << chinese.toStdString();
        // The address must also appear in the translated text, which shows that the error's values
        // are filled in there and not just in the English message.
        EXPECT_TRUE(chinese.contains(QStringLiteral("192.0.2.25")));
    }
}

} // namespace
