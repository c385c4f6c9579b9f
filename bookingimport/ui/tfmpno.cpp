/*
 * Builds a dialog that offers two radio buttons: the booking now open, or a locator typed by hand.
 * User edits, a change of radio button and setRecordLocator all lead to updateState, which asks
 * canAccept whether OK is enabled and the hint hidden. After acceptance, chosenRecordLocator gives
 * the result.
 */
#include "tfmpno.h"

#include "platform/ui/languageui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace trov {

TFmPno::TFmPno(QWidget* parent)
    : QDialog(parent), m_current(new QRadioButton(QStringLiteral("目前作業中的電腦代號"), this)),
      m_byLocator(new QRadioButton(QStringLiteral("輸入電腦代號"), this)),
      m_edit(new QLineEdit(this)),
      m_hint(new QLabel(QStringLiteral("電腦代號為 6 個英文字母或數字"), this)),
      m_ok(new QPushButton(QStringLiteral("確定"), this)) {
    setObjectName(QStringLiteral("FmPno"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("電腦代號"));

    m_current->setObjectName(QStringLiteral("RadioButton1"));
    m_byLocator->setObjectName(QStringLiteral("RadioButton2"));
    m_current->setChecked(true);
    m_edit->setObjectName(QStringLiteral("EdPno"));
    m_edit->setMaxLength(kLocatorLength);
    // Record locators are letters and digits; anything else cannot be typed.
    m_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,6}")), m_edit));
    m_hint->setObjectName(QStringLiteral("lbPnoHint"));
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));

    // textEdited reports user edits only, so the setText below does not call this handler again.
    // setText moves the cursor to the end, hence the saved position.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_edit->cursorPosition();
        m_edit->setText(text.toUpper());
        m_edit->setCursorPosition(cursor);
        m_byLocator->setChecked(true);
        // Needed when m_byLocator was already checked: no toggled signal comes then.
        updateState();
    });
    // The buttons share a parent and exclude each other, so a switch either way toggles m_current.
    connect(m_current, &QRadioButton::toggled, this, &TFmPno::updateState);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (canAccept())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(m_current, 0, 0, 1, 2);
    grid->addWidget(m_byLocator, 1, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(m_hint, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // m_current was checked before its signal was connected, so the first state is set here.
    updateState();
}

void TFmPno::setRecordLocator(const QString& locator) {
    // Fills the field without switching the radio button, since setText emits no textEdited.
    m_edit->setText(locator.toUpper().left(kLocatorLength));
    updateState();
}

QString TFmPno::chosenRecordLocator() const {
    return m_current->isChecked() ? QString() : m_edit->text();
}

bool TFmPno::canAccept() const {
    // The validator's pattern also accepts shorter texts: "K7TQ2" passes it, but its size of 5
    // keeps OK disabled.
    return m_current->isChecked() ||
           (m_edit->text().size() == kLocatorLength && m_edit->hasAcceptableInput());
}

void TFmPno::updateState() {
    m_ok->setEnabled(canAccept());
    // The hint keeps its room so the dialog does not jump while typing.
    QSizePolicy policy = m_hint->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_hint->setSizePolicy(policy);
    m_hint->setVisible(!canAccept());
}

} // namespace trov
