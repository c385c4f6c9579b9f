#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace trov {

// The record-locator dialog: import the booking open in the terminal, or the one with
// a given six-character record locator.
class TFmPno : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLocatorLength = 6;

    explicit TFmPno(QWidget* parent = nullptr);

    void setRecordLocator(const QString& locator);
    // Empty when the booking open in the terminal is chosen.
    QString chosenRecordLocator() const;
    // Whether OK is possible: the terminal's booking, or a locator of six letters/digits.
    bool canAccept() const;

    QRadioButton* currentButton() const { return m_current; }
    QRadioButton* locatorButton() const { return m_byLocator; }
    QLineEdit* locatorEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

private:
    void updateState();

    QRadioButton* m_current;
    QRadioButton* m_byLocator;
    QLineEdit* m_edit;
    QLabel* m_hint;
    QPushButton* m_ok;
};

} // namespace trov
