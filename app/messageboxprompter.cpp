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

void MessageBoxPrompter::error(const QString& text) {
    QMessageBox::critical(m_parent, QApplication::applicationDisplayName(), BoxText(text));
}

void MessageBoxPrompter::errorWithDetails(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), BoxText(text),
                    QMessageBox::Ok, m_parent);
    box.setDetailedText(BoxText(details));
    box.exec();
}

void MessageBoxPrompter::warning(const QString& text) {
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), BoxText(text));
}

void MessageBoxPrompter::information(const QString& text) {
    QMessageBox::information(m_parent, QApplication::applicationDisplayName(), BoxText(text));
}

bool MessageBoxPrompter::askYesNo(const QString& text) {
    return QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), BoxText(text),
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace trov
