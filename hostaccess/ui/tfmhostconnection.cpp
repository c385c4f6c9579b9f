#include "tfmhostconnection.h"

#include "platform/languagefile.h"
#include "platform/ui/formrows.h"
#include "platform/ui/languageui.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace trov {
namespace {

const QString kSimulated = QStringLiteral("simulated");
const QString kWebService = QStringLiteral("webservice");

} // namespace

TFmHostConnection::TFmHostConnection(HostSettings stored, QWidget* parent)
    : QDialog(parent), m_stored(std::move(stored)), m_kind(new QComboBox(this)),
      m_folder(new QLineEdit(this)), m_url(new QLineEdit(this)), m_profile(new QLineEdit(this)),
      m_user(new QLineEdit(this)), m_password(new QLineEdit(this)), m_timeout(new QSpinBox(this)),
      m_test(new QPushButton(QStringLiteral("測試"), this)), m_result(new QLabel(this)) {
    setObjectName(QStringLiteral("FmHostConnection"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("主機連線"));

    m_kind->setObjectName(QStringLiteral("cbKind"));
    MarkAsItemList(m_kind); // the texts of the kinds; their data stays
    m_kind->addItem(QStringLiteral("無"), QString());
    m_kind->addItem(QStringLiteral("模擬主機資料夾"), kSimulated);
    m_kind->addItem(QStringLiteral("XML Select 網路服務"), kWebService);
    m_kind->setCurrentIndex(std::max(0, m_kind->findData(m_stored.kind)));
    m_folder->setObjectName(QStringLiteral("edFolder"));
    m_folder->setText(m_stored.folder);
    m_url->setObjectName(QStringLiteral("edUrl"));
    m_url->setPlaceholderText(QStringLiteral("https://host.example/XMLSelect"));
    m_url->setText(m_stored.url);
    m_profile->setObjectName(QStringLiteral("edProfile"));
    m_profile->setText(m_stored.profile);
    m_user->setObjectName(QStringLiteral("edUser"));
    m_user->setText(m_stored.user);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    showPasswordHint();
    m_timeout->setObjectName(QStringLiteral("seTimeout"));
    m_timeout->setRange(1, 600);
    m_timeout->setValue(m_stored.timeoutSeconds);
    m_test->setObjectName(QStringLiteral("BtnTest"));
    m_result->setObjectName(QStringLiteral("lbResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TFmHostConnection::updateState);
    connect(m_test, &QPushButton::clicked, this, &TFmHostConnection::testConnection);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    AddNamedRow(form, this, "lbKind", QStringLiteral("主機:"), m_kind);
    AddNamedRow(form, this, "lbFolder", QStringLiteral("資料夾:"), m_folder);
    AddNamedRow(form, this, "lbUrl", QStringLiteral("網址:"), m_url);
    AddNamedRow(form, this, "lbProfile", QStringLiteral("設定檔:"), m_profile);
    AddNamedRow(form, this, "lbUser", QStringLiteral("帳號:"), m_user);
    AddNamedRow(form, this, "lbPassword", QStringLiteral("密碼:"), m_password);
    AddNamedRow(form, this, "lbTimeout", QStringLiteral("逾時（秒）:"), m_timeout);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    updateState();
}

void TFmHostConnection::setMessageSource(std::function<QString(const QString&)> source) {
    m_messages = std::move(source);
    showPasswordHint();
}

void TFmHostConnection::showPasswordHint() {
    if (!m_stored.password.isEmpty())
        m_password->setPlaceholderText(message(QStringLiteral("HostPasswordStored")));
}

QString TFmHostConnection::message(const QString& key) const {
    return m_messages ? m_messages(key) : BuiltInMessage(QStringLiteral("CT"), key);
}

void TFmHostConnection::updateState() {
    const bool webService = m_kind->currentData().toString() == kWebService;
    m_folder->setEnabled(m_kind->currentData().toString() == kSimulated);
    for (QWidget* field : {static_cast<QWidget*>(m_url), static_cast<QWidget*>(m_profile),
                           static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_password),
                           static_cast<QWidget*>(m_timeout), static_cast<QWidget*>(m_test)})
        field->setEnabled(webService);
}

HostSettings TFmHostConnection::entered() const {
    HostSettings s;
    s.kind = m_kind->currentData().toString();
    s.folder = m_folder->text().trimmed();
    s.url = m_url->text().trimmed();
    s.profile = m_profile->text().trimmed();
    s.user = m_user->text().trimmed();
    s.password = m_password->text().isEmpty() ? m_stored.password : m_password->text();
    s.timeoutSeconds = m_timeout->value();
    return s;
}

void TFmHostConnection::testConnection() {
    const HostSettings s = entered();
    m_result->setText(message(QStringLiteral("HostTesting")));
    m_test->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString result;
    try {
        WebServiceAccount account{QUrl(s.url, QUrl::StrictMode), s.profile, s.user, s.password,
                                  s.timeoutSeconds * 1000};
        TestWebServiceConnection(account);
        result = message(QStringLiteral("HostTestPassed")).arg(s.url, s.profile);
    } catch (const Error& e) {
        result = message(QStringLiteral("HostTestFailed")).arg(e.message());
    }
    QApplication::restoreOverrideCursor();
    m_test->setEnabled(true);
    m_result->setText(result);
}

} // namespace trov
