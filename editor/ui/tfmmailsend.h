#pragma once

#include "editor/smtpsender.h"

#include <QByteArray>
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace trov {

// The send dialog of the mail route smtp: To, Cc and Subject as the program proposes
// them, all editable, and whether the traveller's calendar goes with the itinerary.
// "Send" builds the message and sends it while the dialog stays responsive; the dialog
// closes (accepted) once the server took it, and after a failure shows the reason below
// the fields and keeps everything the agent typed.
class TFmMailSend : public QDialog {
    Q_OBJECT
public:
    // proposed: From and Bcc go into the message unchanged; To, Cc and Subject are shown.
    // withCalendar: whether the calendar box starts ticked.
    TFmMailSend(MailEnvelope proposed, bool withCalendar, QWidget* parent = nullptr);
    ~TFmMailSend() override;

    // Makes the message of an envelope (on the window's thread: it reads the booking and
    // may make the PDF); throws trov::Error.
    using Builder = std::function<QByteArray(const MailEnvelope& envelope, bool calendar)>;
    // Sends it (in a thread of its own: it must only use what it is given); throws
    // trov::Error with the server's reason.
    using Sender = std::function<void(const MailEnvelope& envelope, const QByteArray& message)>;
    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Where the dialog's messages come from (section "Const" of the language file), and
    // the text shown for a failure (the error's message in the interface language).
    void setMessageSource(std::function<QString(const QString& key)> source) {
        m_messages = std::move(source);
    }
    void setErrorText(std::function<QString(const std::exception& error)> text) {
        m_errorText = std::move(text);
    }

    // The envelope as the agent has it now.
    MailEnvelope entered() const;
    // "Send": ignored while a message is on its way.
    void send();
    bool isSending() const { return m_sending; }

    QLineEdit* toEdit() const { return m_to; }
    QLineEdit* ccEdit() const { return m_cc; }
    QLineEdit* subjectEdit() const { return m_subject; }
    QCheckBox* calendarBox() const { return m_calendar; }
    QPushButton* sendButton() const { return m_send; }
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* busyBar() const { return m_busy; }

    // Closing is refused while sending: the message would go with nobody to hear of it.
    void reject() override;

Q_SIGNALS:
    // The server accepted the message for these recipients (To, Cc and Bcc).
    void sent(const QStringList& recipients);
    // A send ended, sent or not.
    void sendFinished();

private:
    QString message(const QString& key) const;
    void setSending(bool sending);
    void showFailure(const std::exception& error);

    MailEnvelope m_proposed;
    Builder m_builder;
    Sender m_sender;
    std::function<QString(const QString&)> m_messages;
    std::function<QString(const std::exception&)> m_errorText;
    bool m_sending = false;

    QLineEdit* m_to;
    QLineEdit* m_cc;
    QLineEdit* m_subject;
    QCheckBox* m_calendar;
    QLabel* m_status;
    QProgressBar* m_busy;
    QPushButton* m_send;
    QPushButton* m_cancel;
};

} // namespace trov
