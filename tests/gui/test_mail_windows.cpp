// The mail windows against real programs: the send dialog and the mail server dialog
// against a real SMTP server on 127.0.0.1 (STARTTLS under a test certificate, a login),
// and the client route against recording stand-ins of the desktop's mail tools.
#include "app/ui/tfmmain.h"
#include "app/workspace.h"
#include "editor/smtpsender.h"
#include "editor/ui/editormail.h"
#include "editor/ui/tfmhtmledit.h"
#include "editor/ui/tfmmailsend.h"
#include "editor/ui/tfmmailserver.h"
#include "history/deliveryhistory.h"
#include "platform/settings.h"
#include "tests/support/editorfixture.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/guifixture.h"
#include "tests/support/qstringprinter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace trov;

namespace {

// A booking reply holding the traveller's address.
const QString kBookingReply =
    QStringLiteral("<PNRBFRetrieve><Email>lin.mei@traveller.example</Email></PNRBFRetrieve>");
const QString kSmtpUser = QStringLiteral("agency");
const QString kSmtpPassword = QStringLiteral("Kx9-smtp-Secret");
const QString kSmtpScript = QStringLiteral(TROV_SOURCE_DIR "/tests/support/smtp_server.py");

// A script run by the system's Python; its standard output.
QString RunPython(const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral(TROV_PYTHON), arguments);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// What Python's email package reads from a message file: the header X-Unsent, To, the
// attachments as "type name" lines and whether the HTML body holds the itinerary.
QStringList ParsedMessage(const QString& path) {
    return RunPython({QStringLiteral("-c"), QStringLiteral(R"(
import sys
from email import policy
from email.parser import BytesParser
with open(sys.argv[1], 'rb') as f:
    m = BytesParser(policy=policy.default).parse(f)
print('X-Unsent: %s' % m['X-Unsent'])
print('To: %s' % m['To'])
for part in m.iter_attachments():
    print('%s %s' % (part.get_content_type(), part.get_filename()))
body = m.get_body(('html',))
print('body holds the itinerary' if body and 'CI 65 TPE LHR' in body.get_content() else 'no body')
)"),
                      path})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The test SMTP server (tests/support/smtp_server.py) with STARTTLS under its own
// certificate and a login, on a free port of 127.0.0.1, for the object's life.
class SmtpServer {
public:
    explicit SmtpServer(const QStringList& refused = {}) {
        EXPECT_TRUE(m_dir.isValid());
        RunPython({QStringLiteral("-c"),
                   QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import "
                                  "smtp_server; smtp_server.make_certificate(sys.argv[2])"),
                   QFileInfo(kSmtpScript).absolutePath(), m_dir.path()});
        QStringList args{kSmtpScript,
                         QStringLiteral("--spool"),
                         spool(),
                         QStringLiteral("--cert"),
                         certificate(),
                         QStringLiteral("--key"),
                         m_dir.filePath(QStringLiteral("cert-key.pem")),
                         QStringLiteral("--user"),
                         kSmtpUser};
        for (const QString& address : refused)
            args << QStringLiteral("--refuse") << address;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SMTP_TEST_PASSWORD"), kSmtpPassword);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(TROV_PYTHON), args);
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(30000))
            line += m_process.readAllStandardOutput();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
        EXPECT_GT(m_port, 0) << m_process.readAllStandardError().toStdString();
    }
    ~SmtpServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The [Mail] settings that send through this server.
    MailSettings settings() const {
        MailSettings mail;
        mail.route = MailSettings::Route::Smtp;
        mail.host = QStringLiteral("127.0.0.1");
        mail.port = m_port;
        mail.security = MailSettings::Security::StartTls;
        mail.caFile = certificate();
        mail.user = kSmtpUser;
        mail.password = kSmtpPassword;
        mail.from = QStringLiteral("desk@jadeharbour.example.com");
        mail.timeoutSeconds = 30;
        return mail;
    }
    QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString spool() const { return m_dir.filePath(QStringLiteral("spool")); }
    // The accepted messages' files, in order.
    QStringList received() const {
        QStringList files;
        for (int n = 1; QFileInfo::exists(QStringLiteral("%1/%2.eml").arg(spool()).arg(n)); ++n)
            files << QStringLiteral("%1/%2.eml").arg(spool()).arg(n);
        return files;
    }
    // The envelope's recipients of an accepted message.
    QStringList envelopeRecipients(int n) const {
        QFile file(QStringLiteral("%1/%2.json").arg(spool()).arg(n));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList to;
        for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll())["to"].toArray())
            to << v.toString();
        return to;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// The sealing key lives in the configuration folder: the tests' own, never the machine's.
class OwnConfigFolder {
public:
    OwnConfigFolder() : m_saved(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    ~OwnConfigFolder() { qputenv("XDG_CONFIG_HOME", m_saved); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

class MailWindowsTest : public EditorFixture {
protected:
    void showItinerary() {
        ASSERT_TRUE(WaitUntil([this] { return editor().isPageLoaded(); }));
        const QByteArray html =
            QJsonDocument(QJsonArray{QStringLiteral("<div contenteditable=\"true\"><table><tr><td>"
                                                    "CI 65 TPE LHR</td></tr></table></div>")})
                .toJson();
        RunScript(
            editor().page(),
            QStringLiteral("document.body.innerHTML = %1[0]; ''").arg(QString::fromUtf8(html)));
        workspace().state().currentRecordLocator = QStringLiteral("K7TQ2M");
        QObject::connect(&editor(), &TFmHtmlEdit::statusMessage,
                         [this](const QString& text) { statusMessages.append(text); });
    }
    QAction* entry(const char* name) {
        return editor().mailMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    void useSettings(const MailSettings& mail) { WriteMailSettings(workspace().settings(), mail); }
    // Chooses an entry on the smtp route and waits for the send dialog.
    TFmMailSend* openSendDialog(const char* name) {
        deliver([&] { entry(name)->trigger(); });
        EXPECT_TRUE(WaitUntil([&] { return editor().mail()->sendDialog() != nullptr; }))
            << (prompter.messages().isEmpty() ? std::string()
                                              : prompter.messages().last().text.toStdString());
        return editor().mail()->sendDialog();
    }
    QString mailFile(const QString& name) const {
        return folder.filePath(QStringLiteral("Mail/") + name);
    }

    OwnConfigFolder config;
    QStringList statusMessages;
};

} // namespace

// The proposed envelope fills the dialog; Send sends once however often it is clicked,
// the message arrives with what the agent typed, Bcc on the envelope only, and the
// status bar names the recipients.
TEST_F(MailWindowsTest, SendDialogSendsTheMessageOnce) {
    SmtpServer server;
    showItinerary();
    MailSettings mail = server.settings();
    mail.bcc = QStringLiteral("copies@jadeharbour.example.com");
    useSettings(mail);
    workspace().state().lastBookingReply = kBookingReply;
    editor().mailCalendarOption()->setChecked(true);
    QTemporaryDir historyFolder;
    const QString historyPath = historyFolder.filePath(QStringLiteral("history.sqlite"));
    workspace().startHistory(historyPath);

    TFmMailSend* dialog = openSendDialog("N22");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toEdit()->text(), QStringLiteral("lin.mei@traveller.example"));
    EXPECT_EQ(dialog->subjectEdit()->text(), QStringLiteral("您的行程表"));
    EXPECT_TRUE(dialog->calendarBox()->isChecked());
    dialog->ccEdit()->setText(QStringLiteral("office@traveller.example"));
    dialog->subjectEdit()->setText(QStringLiteral("行程 K7TQ2M"));
    QPointer<TFmMailSend> watched(dialog);
    dialog->sendButton()->click();
    EXPECT_TRUE(dialog->isSending());
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    dialog->send(); // a second click while the first is on its way
    dialog->reject();
    ASSERT_TRUE(WaitUntil([&] { return !watched || !watched->isVisible(); }));

    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.envelopeRecipients(1),
              (QStringList{QStringLiteral("lin.mei@traveller.example"),
                           QStringLiteral("office@traveller.example"),
                           QStringLiteral("copies@jadeharbour.example.com")}));
    const QString received = QString::fromUtf8([&] {
        QFile f(server.received().first());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_FALSE(received.contains(QStringLiteral("copies@"))); // Bcc stays off the message
    const QStringList parsed = ParsedMessage(server.received().first());
    EXPECT_EQ(parsed, (QStringList{QStringLiteral("X-Unsent: None"),
                                   QStringLiteral("To: lin.mei@traveller.example"),
                                   QStringLiteral("text/html K7TQ2M.htm"),
                                   QStringLiteral("text/calendar K7TQ2M.ics"),
                                   QStringLiteral("body holds the itinerary")}));
    ASSERT_FALSE(statusMessages.isEmpty());
    EXPECT_TRUE(statusMessages.last().contains(QStringLiteral("lin.mei@traveller.example")) &&
                statusMessages.last().contains(QStringLiteral("office@traveller.example")))
        << statusMessages.last().toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The delivery history holds the message and its calendar, to whom they went.
    const QList<Delivery> kept =
        DeliveryHistory(historyPath).deliveries(QStringLiteral("K7TQ2M"), false);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].kind, DeliveryKind::Calendar);
    EXPECT_EQ(kept[1].kind, DeliveryKind::Mail);
    EXPECT_EQ(kept[1].route, QStringLiteral("smtp"));
    for (const Delivery& d : kept)
        EXPECT_EQ(d.target, QStringLiteral("lin.mei@traveller.example,office@traveller.example"));
}

// A refused recipient: nothing arrives, the dialog stays with what the agent typed and
// shows the server's reason; after the agent mends the address the same dialog sends.
TEST_F(MailWindowsTest, RefusedRecipientKeepsTheDialogAndShowsTheReason) {
    SmtpServer server({QStringLiteral("nobody@traveller.example")});
    showItinerary();
    useSettings(server.settings());
    TFmMailSend* dialog = openSendDialog("N12");
    ASSERT_NE(dialog, nullptr);
    dialog->toEdit()->setText(QStringLiteral("nobody@traveller.example"));
    dialog->subjectEdit()->setText(QStringLiteral("Trip to London"));
    bool finished = false;
    QObject::connect(dialog, &TFmMailSend::sendFinished, [&] { finished = true; });
    dialog->sendButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->toEdit()->text(), QStringLiteral("nobody@traveller.example"));
    EXPECT_EQ(dialog->subjectEdit()->text(), QStringLiteral("Trip to London"));
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    const QString reason = dialog->statusLabel()->text();
    EXPECT_TRUE(reason.contains(QStringLiteral("nobody@traveller.example")) &&
                reason.contains(QStringLiteral("mailbox unknown")))
        << reason.toStdString();
    EXPECT_TRUE(server.received().isEmpty());
    EXPECT_TRUE(statusMessages.isEmpty());

    // An empty To, or a Cc that is no address, is said at once, without a connection.
    dialog->toEdit()->clear();
    dialog->sendButton()->click();
    EXPECT_FALSE(dialog->isSending());
    EXPECT_FALSE(dialog->statusLabel()->text().isEmpty());
    finished = false;
    dialog->toEdit()->setText(QStringLiteral("lin.mei@traveller.example"));
    dialog->ccEdit()->setText(QStringLiteral("office at traveller"));
    dialog->sendButton()->click();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(dialog->statusLabel()->text().contains(QStringLiteral("office at traveller")))
        << dialog->statusLabel()->text().toStdString();
    EXPECT_EQ(dialog->ccEdit()->text(), QStringLiteral("office at traveller"));
    dialog->ccEdit()->clear();

    finished = false;
    QPointer<TFmMailSend> watched(dialog);
    dialog->toEdit()->setText(QStringLiteral("lin.mei@traveller.example"));
    dialog->sendButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(WaitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_EQ(server.received().size(), 1);
}

// A server setting the program cannot use is said before any dialog opens.
TEST_F(MailWindowsTest, UnusableServerSettingIsAnErrorBeforeTheDialog) {
    showItinerary();
    MailSettings mail;
    mail.route = MailSettings::Route::Smtp;
    mail.host = QStringLiteral("smtp.jadeharbour.example.com");
    mail.security = MailSettings::Security::None;
    useSettings(mail);
    deliver([&] { entry("N12")->trigger(); });
    EXPECT_EQ(editor().mail()->sendDialog(), nullptr);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("SmtpSecurity")))
        << prompter.messages()[0].text.toStdString();
}

// On the client route the default mail program decides: those that take attachments on
// their command line get them through xdg-email; any other, or none, gets the whole
// message as Mail/K7TQ2M.eml opened by the desktop. No route loses the attachment.
TEST_F(MailWindowsTest, ClientRouteKeepsTheAttachmentsForEveryMailProgram) {
    showItinerary();
    editor().mailCalendarOption()->setChecked(true);
    const struct {
        const char* defaultProgram;
        bool commandLine;
    } cases[] = {
        {"thunderbird.desktop", true},    {"org.mozilla.Thunderbird.desktop", true},
        {"org.kde.kmail2.desktop", true}, {"org.gnome.Evolution.desktop", true},
        {"claws-mail.desktop", false},    {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultProgram);
        trovtest::FakeDesktop desktop(QString::fromLatin1(c.defaultProgram));
        QFile::remove(mailFile(QStringLiteral("K7TQ2M.eml")));
        statusMessages.clear();
        deliver([&] { entry("N22")->trigger(); });
        EXPECT_TRUE(prompter.messages().isEmpty())
            << prompter.messages().value(0).text.toStdString();
        EXPECT_EQ(desktop.arguments("xdg-mime"),
                  (QStringList{QStringLiteral("query"), QStringLiteral("default"),
                               QStringLiteral("x-scheme-handler/mailto")}));
        if (c.commandLine) {
            const QStringList args = desktop.arguments("xdg-email");
            EXPECT_TRUE(args.contains(mailFile(QStringLiteral("K7TQ2M.htm"))) &&
                        args.contains(mailFile(QStringLiteral("K7TQ2M.ics"))))
                << args.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(desktop.ran("xdg-open"));
            EXPECT_FALSE(QFileInfo::exists(mailFile(QStringLiteral("K7TQ2M.eml"))));
        } else {
            EXPECT_FALSE(desktop.ran("xdg-email"));
            EXPECT_EQ(desktop.arguments("xdg-open"),
                      QStringList{mailFile(QStringLiteral("K7TQ2M.eml"))});
            ASSERT_EQ(statusMessages.size(), 1);
            EXPECT_TRUE(statusMessages[0].contains(mailFile(QStringLiteral("K7TQ2M.eml"))));
        }
    }
}

// The message file is the whole message, marked unsent: the itinerary in its HTML body,
// the entry's attachment and the calendar, as Python's email package reads it.
TEST_F(MailWindowsTest, MessageFileIsTheWholeUnsentMessage) {
    showItinerary();
    editor().mailCalendarOption()->setChecked(true);
    trovtest::FakeDesktop desktop(QStringLiteral("claws-mail.desktop"));
    workspace().state().lastBookingReply = kBookingReply;
    deliver([&] { entry("N21")->trigger(); });
    ASSERT_TRUE(prompter.messages().isEmpty()) << prompter.messages()[0].text.toStdString();
    EXPECT_EQ(
        ParsedMessage(mailFile(QStringLiteral("K7TQ2M.eml"))),
        (QStringList{QStringLiteral("X-Unsent: 1"), QStringLiteral("To: lin.mei@traveller.example"),
                     QStringLiteral("text/html K7TQ2M.htm"),
                     QStringLiteral("text/calendar K7TQ2M.ics"),
                     QStringLiteral("body holds the itinerary")}));
}

// A desktop that cannot open the file: one error naming the file kept and the reason.
TEST_F(MailWindowsTest, MessageFileTheDesktopCannotOpenIsNamed) {
    showItinerary();
    trovtest::FakeDesktop desktop(QStringLiteral("claws-mail.desktop"));
    desktop.write("xdg-open", "echo 'xdg-open: no method available for opening it' >&2\nexit 3\n");
    deliver([&] { entry("N12")->trigger(); });
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString text = prompter.messages()[0].text;
    EXPECT_TRUE(text.contains(mailFile(QStringLiteral("K7TQ2M.eml"))) &&
                text.contains(QStringLiteral("no method available")))
        << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(mailFile(QStringLiteral("K7TQ2M.eml"))));
}

// The mail server dialog of the main window: its test message arrives with what is
// entered, and OK stores every setting, the password sealed; opened again it shows
// none of the password.
TEST(MailServerDialog, TestMessageArrivesAndThePasswordIsStoredSealed) {
    SmtpServer server;
    OwnConfigFolder config;
    trovtest::ProgramFolderCopy folder(trovtest::ProgramFolderCopy::Contents::Databases);
    folder.copyLanguageFiles();
    QTemporaryDir records;
    MainOptions options;
    options.programFolder = folder.path();
    options.developerMode = true; // touches no other running instance
    options.executablePath = folder.filePath(QStringLiteral("Trov"));
    options.recordFolder = records.path();
    RecordingPrompter prompter;
    TFmMain main(options, prompter);

    const MailSettings wanted = server.settings();
    QString testResult;
    QString passwordShown = QStringLiteral("(not opened)");
    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFmMailServer*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        fill.stop();
        passwordShown = dialog->passwordEdit()->text();
        dialog->routeBox()->setCurrentIndex(
            dialog->routeBox()->findData(static_cast<int>(MailSettings::Route::Smtp)));
        dialog->hostEdit()->setText(wanted.host);
        dialog->portBox()->setValue(wanted.port);
        dialog->caFileEdit()->setText(wanted.caFile);
        dialog->userEdit()->setText(wanted.user);
        dialog->passwordEdit()->setText(wanted.password);
        dialog->fromEdit()->setText(wanted.from);
        dialog->bccEdit()->setText(QStringLiteral("copies@jadeharbour.example.com"));
        dialog->timeoutBox()->setValue(45);
        dialog->testAddressEdit()->setText(QStringLiteral("lin.mei@traveller.example"));
        bool tested = false;
        QObject::connect(dialog, &TFmMailServer::testFinished, [&] { tested = true; });
        dialog->testButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return tested; }));
        testResult = dialog->resultLabel()->text();
        dialog->accept();
    });
    fill.start(20);
    main.findChild<QAction*>(QStringLiteral("AtnMailServer"))->trigger();

    EXPECT_EQ(passwordShown, QString());
    ASSERT_EQ(server.received().size(), 1) << testResult.toStdString();
    EXPECT_EQ(server.envelopeRecipients(1),
              QStringList{QStringLiteral("lin.mei@traveller.example")});
    EXPECT_TRUE(testResult.contains(QStringLiteral("lin.mei@traveller.example")))
        << testResult.toStdString();

    QFile ini(folder.filePath(QStringLiteral("Trov.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_FALSE(text.contains(kSmtpPassword.toUtf8())) << text.toStdString();
    const MailSettings stored = ReadMailSettings(main.workspace().settings());
    EXPECT_EQ(stored.route, MailSettings::Route::Smtp);
    EXPECT_EQ(stored.host, wanted.host);
    EXPECT_EQ(stored.port, wanted.port);
    EXPECT_EQ(stored.caFile, wanted.caFile);
    EXPECT_EQ(stored.user, wanted.user);
    EXPECT_EQ(stored.password, kSmtpPassword);
    EXPECT_EQ(stored.from, wanted.from);
    EXPECT_EQ(stored.bcc, QStringLiteral("copies@jadeharbour.example.com"));
    EXPECT_EQ(stored.timeoutSeconds, 45);

    // Opened again: the stored password is only said to be there; an empty field keeps it.
    QString placeholder;
    QTimer reopen;
    QObject::connect(&reopen, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFmMailServer*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        reopen.stop();
        passwordShown = dialog->passwordEdit()->text();
        placeholder = dialog->passwordEdit()->placeholderText();
        dialog->hostEdit()->setText(QStringLiteral("localhost"));
        dialog->accept();
    });
    reopen.start(20);
    main.findChild<QAction*>(QStringLiteral("AtnMailServer"))->trigger();
    EXPECT_EQ(passwordShown, QString());
    EXPECT_FALSE(placeholder.isEmpty());
    EXPECT_EQ(ReadMailSettings(main.workspace().settings()).password, kSmtpPassword);
    EXPECT_EQ(ReadMailSettings(main.workspace().settings()).host, QStringLiteral("localhost"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages()[0].text.toStdString();
}
