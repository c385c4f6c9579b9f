/*
 * Lets the agent edit the settings for outgoing mail and try them before accepting. The
 * constructor fills the fields from the stored settings, and entered() reads them back as a new
 * MailSettings; nothing here saves them, which is left to the caller. sendTestMessage() works from
 * entered() too, so it tries the values as typed, not as stored. The test is sent in the
 * background, and m_testing keeps the dialog open until its result is shown.
 */
#include "tfmmailserver.h"

#include "backgroundtask.h"

#include "editor/mailmessage.h"
#include "platform/languagefile.h"
#include "platform/ui/formrows.h"
#include "platform/ui/languageui.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace trov {

TFmMailServer::TFmMailServer(MailSettings stored, QString companyAddress, QWidget* parent)
    : QDialog(parent), m_stored(std::move(stored)), m_companyAddress(std::move(companyAddress)),
      m_route(new QComboBox(this)), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_security(new QComboBox(this)), m_caFile(new QLineEdit(this)), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_from(new QLineEdit(this)), m_bcc(new QLineEdit(this)),
      m_timeout(new QSpinBox(this)), m_testTo(new QLineEdit(this)),
      m_test(new QPushButton(QStringLiteral("傳送測試郵件"), this)), m_busy(new QProgressBar(this)),
      m_result(new QLabel(this)), m_ok(new QPushButton(QStringLiteral("確定"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)) {
    setObjectName(QStringLiteral("FmMailServer"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("郵件伺服器"));
    showStoredSettings();
    setUpTestAndButtons();
    layOutFields();
    // showStoredSettings() already called this, but before it filled the From field. With a stored
    // sender, the test address hint would otherwise still show the company address.
    showPasswordHint();
}

void TFmMailServer::showStoredSettings() {
    m_route->setObjectName(QStringLiteral("cbRoute"));
    MarkAsItemList(m_route); // the texts of the routes; their data stays
    m_route->addItem(QStringLiteral("交給電腦的郵件程式"),
                     static_cast<int>(MailSettings::Route::Client));
    m_route->addItem(QStringLiteral("由本程式經 SMTP 伺服器寄出"),
                     static_cast<int>(MailSettings::Route::Smtp));
    // findData() gives -1 for a route that is not in the list; max() turns that into 0, the
    // computer's mail program.
    m_route->setCurrentIndex(std::max(0, m_route->findData(static_cast<int>(m_stored.route))));
    m_host->setObjectName(QStringLiteral("edHost"));
    m_host->setText(m_stored.host);
    m_port->setObjectName(QStringLiteral("sePort"));
    // The range has to come before the value, because a spin box clamps what it is given: with its
    // default range of 0 to 99, a stored port 587 would become 99.
    m_port->setRange(1, 65535);
    m_port->setValue(m_stored.port);
    m_security->setObjectName(QStringLiteral("cbSecurity"));
    MarkAsItemList(m_security);
    m_security->addItem(QStringLiteral("STARTTLS"),
                        static_cast<int>(MailSettings::Security::StartTls));
    m_security->addItem(QStringLiteral("TLS"), static_cast<int>(MailSettings::Security::Tls));
    m_security->addItem(QStringLiteral("不加密（僅限本機）"),
                        static_cast<int>(MailSettings::Security::None));
    // An unknown stored value falls back to the first entry, STARTTLS, and so not to the
    // unencrypted one.
    m_security->setCurrentIndex(
        std::max(0, m_security->findData(static_cast<int>(m_stored.security))));
    m_caFile->setObjectName(QStringLiteral("edCaFile"));
    m_caFile->setText(m_stored.caFile);
    m_user->setObjectName(QStringLiteral("edUser"));
    m_user->setText(m_stored.user);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The stored password is not put into the field; a hint only says that there is one. entered()
    // relies on this when it reads an empty field as "unchanged".
    showPasswordHint();
    m_from->setObjectName(QStringLiteral("edFrom"));
    m_from->setPlaceholderText(m_companyAddress);
    m_from->setText(m_stored.from);
    m_bcc->setObjectName(QStringLiteral("edBcc"));
    m_bcc->setText(m_stored.bcc);
    m_timeout->setObjectName(QStringLiteral("seTimeout"));
    // Values outside the range are pulled to its ends: a stored 0 shows as 1 second, 900 as 600.
    m_timeout->setRange(1, 600);
    m_timeout->setValue(m_stored.timeoutSeconds);
}

void TFmMailServer::setUpTestAndButtons() {
    m_testTo->setObjectName(QStringLiteral("edTestTo"));
    m_test->setObjectName(QStringLiteral("BtnTestSend"));
    // Unnamed: a bar without text, moving while the test message is on its way.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setVisible(false);
    m_result->setObjectName(QStringLiteral("lbResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(m_test, &QPushButton::clicked, this, &TFmMailServer::sendTestMessage);
    // OK closes without checking the fields, so the caller must expect incomplete settings from
    // entered(). The button is disabled during a test, which keeps the dialog alive for the
    // result.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFmMailServer::reject);
}

void TFmMailServer::layOutFields() {
    auto* browse = new QPushButton(QStringLiteral("瀏覽…"), this);
    browse->setObjectName(QStringLiteral("BtnCaFile"));
    connect(browse, &QPushButton::clicked, this, &TFmMailServer::chooseCaFile);
    auto* form = new QFormLayout;
    // A row takes one field, so the edit and its button are joined in a layout of their own, here
    // and for the test address.
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile);
    caRow->addWidget(browse);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_testTo);
    testRow->addWidget(m_test);
    AddNamedRow(form, this, "lbRoute", QStringLiteral("寄送方式:"), m_route);
    AddNamedRow(form, this, "lbHost", QStringLiteral("SMTP 伺服器:"), m_host);
    AddNamedRow(form, this, "lbPort", QStringLiteral("連接埠:"), m_port);
    AddNamedRow(form, this, "lbSecurity", QStringLiteral("加密:"), m_security);
    AddNamedRow(form, this, "lbCaFile", QStringLiteral("憑證檔 (CA):"), caRow);
    AddNamedRow(form, this, "lbUser", QStringLiteral("帳號:"), m_user);
    AddNamedRow(form, this, "lbPassword", QStringLiteral("密碼:"), m_password);
    AddNamedRow(form, this, "lbFrom", QStringLiteral("寄件人:"), m_from);
    AddNamedRow(form, this, "lbBcc", QStringLiteral("密件副本:"), m_bcc);
    AddNamedRow(form, this, "lbTimeout", QStringLiteral("逾時（秒）:"), m_timeout);
    AddNamedRow(form, this, "lbTestTo", QStringLiteral("測試郵件寄至:"), testRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_busy);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
}

TFmMailServer::~TFmMailServer() = default;

// The constructor wrote its hints with the built-in texts, so they are written again from the new
// source.
void TFmMailServer::setMessageSource(std::function<QString(const QString&)> source) {
    m_messages = std::move(source);
    showPasswordHint();
}

QString TFmMailServer::message(const QString& key) const {
    return m_messages ? m_messages(key) : BuiltInMessage(QStringLiteral("CT"), key);
}

// Sets the hint of the test address as well as that of the password. The test address hint follows
// sendTestMessage(): with no address typed, the message goes to the From address, or to the
// company's if that is empty too.
void TFmMailServer::showPasswordHint() {
    if (!m_stored.password.isEmpty())
        m_password->setPlaceholderText(message(QStringLiteral("HostPasswordStored")));
    m_testTo->setPlaceholderText(m_from->text().trimmed().isEmpty() ? m_companyAddress
                                                                    : m_from->text().trimmed());
}

// A cancelled file dialog returns an empty name, and the path already entered stays.
void TFmMailServer::chooseCaFile() {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), m_caFile->text(),
                                                        QStringLiteral("PEM (*.pem *.crt);;* (*)"));
    if (!chosen.isEmpty())
        m_caFile->setText(chosen);
}

// The lists are read by the enum value stored with each entry, not by position or text, so
// translated texts do no harm. The other text fields are trimmed, but not the password, in which a
// space may count.
MailSettings TFmMailServer::entered() const {
    MailSettings s;
    s.route = static_cast<MailSettings::Route>(m_route->currentData().toInt());
    s.host = m_host->text().trimmed();
    s.port = m_port->value();
    s.security = static_cast<MailSettings::Security>(m_security->currentData().toInt());
    s.caFile = m_caFile->text().trimmed();
    s.user = m_user->text().trimmed();
    // An empty field keeps the stored password, so the agent can change other settings without
    // typing it again.
    s.password = m_password->text().isEmpty() ? m_stored.password : m_password->text();
    s.from = m_from->text().trimmed();
    s.bcc = m_bcc->text().trimmed();
    s.timeoutSeconds = m_timeout->value();
    return s;
}

// Unlike the send dialog, this leaves the fields editable. Typing during a test does not affect
// it, because the worker has its own copy of the settings.
void TFmMailServer::setTesting(bool testing) {
    m_testing = testing;
    m_test->setEnabled(!testing);
    m_ok->setEnabled(!testing);
    m_cancel->setEnabled(!testing);
    m_busy->setVisible(testing);
    if (testing)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Escape and the window's close button come here as well as Cancel, so disabling the Cancel button
// alone would not keep the dialog open.
void TFmMailServer::reject() {
    if (!m_testing)
        QDialog::reject();
}

// Tests the SMTP settings whichever route is selected. Each test that gets past the first check
// ends with a text in the result label and testFinished, even when no message could be built.
void TFmMailServer::sendTestMessage() {
    if (m_testing)
        return;
    const MailSettings settings = entered();
    MailEnvelope envelope;
    envelope.from = settings.from.isEmpty() ? m_companyAddress : settings.from;
    envelope.to = SplitAddressList(m_testTo->text());
    // With the test address and From both empty, the company address is sender and recipient at
    // once.
    if (envelope.to.isEmpty() && !envelope.from.isEmpty())
        envelope.to = {envelope.from};
    envelope.subject = message(QStringLiteral("MailTestSubject"));
    const QString to = envelope.to.join(QStringLiteral(", "));
    QByteArray built;
    try {
        // Without a sender nothing can be sent, even if a test address was typed. Past this check
        // there is also at least one recipient, because an empty list was filled from the sender
        // above.
        if (envelope.from.isEmpty())
            throw Error(message(QStringLiteral("MailTestNoAddress")));
        built = BuildPlainMessage(envelope, message(QStringLiteral("MailTestText")));
    } catch (const Error& e) {
        m_result->setText(message(QStringLiteral("MailTestFailed")).arg(e.message()));
        Q_EMIT testFinished();
        return;
    }
    setTesting(true);
    m_result->setText(message(QStringLiteral("MailSending")).arg(to));
    // The worker uses only the captured copies. The completion function writes to widgets and so
    // has to run on the window's thread.
    RunInBackground(
        this, [settings, envelope, built] { SendBySmtp(settings, envelope, built); },
        [this, to](std::exception_ptr failure) {
            setTesting(false);
            // Starts as the success text and is replaced if there was a failure.
            QString result = message(QStringLiteral("MailTestSent")).arg(to);
            if (failure) {
                // Error is itself a std::exception, so its handler must stand first; otherwise its
                // message() would be passed over for the plain bytes of what(), which need
                // decoding.
                try {
                    std::rethrow_exception(failure);
                } catch (const Error& e) {
                    result = message(QStringLiteral("MailTestFailed")).arg(e.message());
                } catch (const std::exception& e) {
                    result = message(QStringLiteral("MailTestFailed"))
                                 .arg(QString::fromLocal8Bit(e.what()));
                }
            }
            m_result->setText(result);
            Q_EMIT testFinished();
        });
}

} // namespace trov
