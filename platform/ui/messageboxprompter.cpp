#include "messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>

namespace trov {
namespace {
// Message texts carry CR LF line breaks; a message box wants plain line feeds.
QString BoxText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}
} // namespace

QString MessageBoxPrompter::caption() const {
    return m_caption.isEmpty() ? QApplication::applicationDisplayName() : m_caption;
}

void MessageBoxPrompter::error(const QString& text) {
    QMessageBox::critical(m_parent, caption(), BoxText(text));
}

void MessageBoxPrompter::errorWithDetails(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Critical, caption(), BoxText(text), QMessageBox::Ok, m_parent);
    box.setDetailedText(BoxText(details));
    box.exec();
}

void MessageBoxPrompter::warning(const QString& text) {
    QMessageBox::warning(m_parent, caption(), BoxText(text));
}

void MessageBoxPrompter::information(const QString& text) {
    QMessageBox::information(m_parent, caption(), BoxText(text));
}

bool MessageBoxPrompter::askYesNo(const QString& text) {
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButton answer =
        m_questionIcon == QuestionIcon::Question
            ? QMessageBox::question(m_parent, caption(), BoxText(text), buttons)
            : QMessageBox::warning(m_parent, caption(), BoxText(text), buttons);
    return answer == QMessageBox::Yes;
}

} // namespace trov
