#pragma once

#include "editor/smtpsender.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace trov {

// The mail server dialog: how mail leaves the program (handed to the desktop's mail
// program, or sent through the agency's SMTP server) and that server's settings. The
// password is never shown: a stored one is only said to be there, and typing replaces
// it. "Send test message" sends a short message with what is entered to the address
// typed beside it (else to From) and shows the result; OK leaves the entries to the main
// window, which stores them in [Mail] of the settings file.
class TFmMailServer : public QDialog {
    Q_OBJECT
public:
    // stored: the section as read, its password in clear (empty when none is stored).
    // companyAddress: the sender when From is empty (Company.cmp_email).
    TFmMailServer(MailSettings stored, QString companyAddress, QWidget* parent = nullptr);
    ~TFmMailServer() override;

    // Where the dialog's messages come from (section "Const" of the language file).
    void setMessageSource(std::function<QString(const QString& key)> source);

    // The entries; a password left empty keeps the stored one.
    MailSettings entered() const;
    // Sends the test message; the result shows below the fields. Ignored while one is on
    // its way.
    void sendTestMessage();
    bool isTesting() const { return m_testing; }

    QComboBox* routeBox() const { return m_route; }
    QLineEdit* hostEdit() const { return m_host; }
    QSpinBox* portBox() const { return m_port; }
    QComboBox* securityBox() const { return m_security; }
    QLineEdit* caFileEdit() const { return m_caFile; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* fromEdit() const { return m_from; }
    QLineEdit* bccEdit() const { return m_bcc; }
    QSpinBox* timeoutBox() const { return m_timeout; }
    QLineEdit* testAddressEdit() const { return m_testTo; }
    QPushButton* testButton() const { return m_test; }
    QLabel* resultLabel() const { return m_result; }

    // Closing is refused while the test message is on its way.
    void reject() override;

Q_SIGNALS:
    // The test message has been sent or has failed; the result label shows which.
    void testFinished();

private:
    // The fields with the stored settings; the test message and the dialog's buttons; the
    // labelled rows.
    void showStoredSettings();
    void setUpTestAndButtons();
    void layOutFields();
    QString message(const QString& key) const;
    void showPasswordHint();
    void chooseCaFile();
    void setTesting(bool testing);

    std::function<QString(const QString& key)> m_messages;
    MailSettings m_stored;
    QString m_companyAddress;
    bool m_testing = false;
    QComboBox* m_route;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QComboBox* m_security;
    QLineEdit* m_caFile;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_from;
    QLineEdit* m_bcc;
    QSpinBox* m_timeout;
    QLineEdit* m_testTo;
    QPushButton* m_test;
    QProgressBar* m_busy;
    QLabel* m_result;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace trov
