#include "tfmhostconnection.h"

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
      m_test(new QPushButton(QStringLiteral("Test"), this)), m_result(new QLabel(this)) {
    setObjectName(QStringLiteral("FmHostConnection"));
    setWindowTitle(QStringLiteral("Host connection"));

    m_kind->setObjectName(QStringLiteral("cbKind"));
    m_kind->addItem(QStringLiteral("None"), QString());
    m_kind->addItem(QStringLiteral("Simulated host folder"), kSimulated);
    m_kind->addItem(QStringLiteral("XML Select web service"), kWebService);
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
    if (!m_stored.password.isEmpty())
        m_password->setPlaceholderText(QStringLiteral("(stored; type to change)"));
    m_timeout->setObjectName(QStringLiteral("seTimeout"));
    m_timeout->setRange(1, 600);
    m_timeout->setSuffix(QStringLiteral(" s"));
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
    form->addRow(QStringLiteral("Host"), m_kind);
    form->addRow(QStringLiteral("Folder"), m_folder);
    form->addRow(QStringLiteral("URL"), m_url);
    form->addRow(QStringLiteral("Profile"), m_profile);
    form->addRow(QStringLiteral("User"), m_user);
    form->addRow(QStringLiteral("Password"), m_password);
    form->addRow(QStringLiteral("Time limit"), m_timeout);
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
    m_result->setText(QStringLiteral("Testing..."));
    m_test->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString result;
    try {
        WebServiceAccount account{QUrl(s.url, QUrl::StrictMode), s.profile, s.user, s.password,
                                  s.timeoutSeconds * 1000};
        result = TestWebServiceConnection(account);
    } catch (const Error& e) {
        result = QStringLiteral("The connection does not work: ") + e.message();
    }
    QApplication::restoreOverrideCursor();
    m_test->setEnabled(true);
    m_result->setText(result);
}

} // namespace trov
