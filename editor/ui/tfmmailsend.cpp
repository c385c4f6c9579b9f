/*
 * Lets the agent adjust one mail and sends it without blocking the window. send() reads the fields
 * into an envelope, has the builder make the message on the window's thread and passes both to the
 * sender in the background. Builder and sender must therefore be set before send() is called.
 * While m_sending is set, the fields are locked and neither a second send nor reject() has an
 * effect. Success closes the dialog; a failure unlocks it for another try.
 */
#include "tfmmailsend.h"

#include "backgroundtask.h"

#include "base/errors.h"
#include "platform/languagefile.h"
#include "platform/ui/formrows.h"
#include "platform/ui/languageui.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace trov {

TFmMailSend::TFmMailSend(MailEnvelope proposed, bool withCalendar, QWidget* parent)
    : QDialog(parent), m_proposed(std::move(proposed)), m_to(new QLineEdit(this)),
      m_cc(new QLineEdit(this)), m_subject(new QLineEdit(this)),
      m_calendar(new QCheckBox(QStringLiteral("附加行事曆 (*.ics)"), this)),
      m_status(new QLabel(this)), m_busy(new QProgressBar(this)),
      m_send(new QPushButton(QStringLiteral("傳送"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)) {
    setObjectName(QStringLiteral("FmMailSend"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("傳送郵件"));

    m_to->setObjectName(QStringLiteral("edTo"));
    m_to->setText(m_proposed.to.join(QStringLiteral(", ")));
    m_cc->setObjectName(QStringLiteral("edCc"));
    m_cc->setText(m_proposed.cc.join(QStringLiteral(", ")));
    m_subject->setObjectName(QStringLiteral("edSubject"));
    m_subject->setText(m_proposed.subject);
    m_calendar->setObjectName(QStringLiteral("chkCalendar"));
    m_calendar->setChecked(withCalendar);
    m_status->setObjectName(QStringLiteral("lbStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Unnamed: a bar without text, moving while the message is on its way.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setVisible(false);
    m_send->setObjectName(QStringLiteral("BtnSend"));
    m_send->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(m_send, &QPushButton::clicked, this, &TFmMailSend::send);
    connect(m_cancel, &QPushButton::clicked, this, &TFmMailSend::reject);

    auto* form = new QFormLayout;
    AddNamedRow(form, this, "lbTo", QStringLiteral("收件人:"), m_to);
    AddNamedRow(form, this, "lbCc", QStringLiteral("副本:"), m_cc);
    AddNamedRow(form, this, "lbSubject", QStringLiteral("主旨:"), m_subject);
    form->addRow(QString(), m_calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_busy);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(480, sizeHint().height());
}

TFmMailSend::~TFmMailSend() = default;

// Until a message source is set, the built-in texts serve, so the dialog also works without one.
QString TFmMailSend::message(const QString& key) const {
    return m_messages ? m_messages(key) : BuiltInMessage(QStringLiteral("CT"), key);
}

// Starts from the proposed envelope so that what has no field here, such as From and Bcc, is
// carried along.
MailEnvelope TFmMailSend::entered() const {
    MailEnvelope envelope = m_proposed;
    envelope.to = SplitAddressList(m_to->text());
    envelope.cc = SplitAddressList(m_cc->text());
    envelope.subject = m_subject->text().trimmed();
    return envelope;
}

// Keeps the flag, the fields, the bar and the cursor in step. Every path out of send() after
// setSending(true) must call it with false, or the dialog can no longer be closed by the agent.
void TFmMailSend::setSending(bool sending) {
    m_sending = sending;
    for (QWidget* field : {static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_cc),
                           static_cast<QWidget*>(m_subject), static_cast<QWidget*>(m_calendar),
                           static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_cancel)})
        field->setEnabled(!sending);
    m_busy->setVisible(sending);
    if (sending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFmMailSend::showFailure(const std::exception& error) {
    m_status->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_status->setText(m_errorText ? m_errorText(error)
                                  : QString::fromStdString(std::string(error.what())));
}

// Cancel, Escape and the window's close button all arrive here, since QDialog closes through the
// virtual reject().
void TFmMailSend::reject() {
    if (!m_sending)
        QDialog::reject();
}

void TFmMailSend::send() {
    if (m_sending)
        return;
    const MailEnvelope envelope = entered();
    // Takes away the red of an earlier failure, which would otherwise colour the progress text.
    m_status->setStyleSheet(QString());
    if (envelope.to.isEmpty()) {
        m_status->setStyleSheet(QStringLiteral("color: #b00020;"));
        m_status->setText(message(QStringLiteral("MailEnterRecipient")));
        m_to->setFocus();
        return;
    }
    // Locked before the message is built, so that a builder that lets events through cannot start
    // a second send.
    setSending(true);
    m_status->setText(message(QStringLiteral("MailSending"))
                          .arg(envelope.recipients().join(QStringLiteral(", "))));
    QByteArray built;
    try {
        built = m_builder(envelope, m_calendar->isChecked());
    } catch (const std::exception& e) {
        setSending(false);
        showFailure(e);
        Q_EMIT sendFinished();
        return;
    }
    // The worker gets its own copies of sender, envelope and bytes and does not touch the dialog.
    // The second function changes widgets, so it has to run on the window's thread.
    RunInBackground(
        this, [sender = m_sender, envelope, built] { sender(envelope, built); },
        [this, envelope](std::exception_ptr failure) {
            setSending(false);
            if (failure) {
                // An exception_ptr can only be examined by throwing it again. Whatever is not a
                // std::exception is wrapped in an Error so that showFailure() can take it.
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    showFailure(e);
                } catch (...) {
                    showFailure(Error(QStringLiteral("unknown failure")));
                }
                Q_EMIT sendFinished();
                return;
            }
            m_status->clear();
            // Both signals go out before accept(), so listeners run while the dialog is still
            // open.
            Q_EMIT sent(envelope.recipients());
            Q_EMIT sendFinished();
            accept();
        });
}

} // namespace trov
