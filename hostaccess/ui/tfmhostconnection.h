#pragma once

#include "hostaccess/hostconfig.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace trov {

// The host connection dialog: which host the program reaches (a simulated host folder or
// the host's XML Select web service) and the web service's account. "Test" begins and
// ends a session with what is entered and shows the result; OK leaves the entries to the
// main window, which stores them in [Host] of the settings file.
class TFmHostConnection : public QDialog {
    Q_OBJECT
public:
    // stored: the section as read, its password in clear (empty when none is stored).
    explicit TFmHostConnection(HostSettings stored, QWidget* parent = nullptr);

    // Where the dialog's messages come from (section "Const" of the language file).
    void setMessageSource(std::function<QString(const QString& key)> source);

    // The entries; a password left empty keeps the stored one.
    HostSettings entered() const;
    // Tests the web-service account entered; the result shows below the fields.
    void testConnection();

    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* folderEdit() const { return m_folder; }
    QLineEdit* urlEdit() const { return m_url; }
    QLineEdit* profileEdit() const { return m_profile; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QSpinBox* timeoutBox() const { return m_timeout; }
    QPushButton* testButton() const { return m_test; }
    QLabel* resultLabel() const { return m_result; }

private:
    void updateState();
    QString message(const QString& key) const;
    void showPasswordHint();

    std::function<QString(const QString& key)> m_messages;
    HostSettings m_stored;
    QComboBox* m_kind;
    QLineEdit* m_folder;
    QLineEdit* m_url;
    QLineEdit* m_profile;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QSpinBox* m_timeout;
    QPushButton* m_test;
    QLabel* m_result;
};

} // namespace trov
