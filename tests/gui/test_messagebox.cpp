/*
 * Opens a real message box through MessageBoxPrompter and reads its text, details and icon while
 * it is showing.
 */
#include "platform/ui/messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace trov;

// The error box of a failed import keeps its text and shows the host's answer behind
// its details button.
TEST(MessageBoxPrompter, ErrorDetailsStandBehindTheText) {
    MessageBoxPrompter prompter;
    QString text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    // The call below returns once the box is closed, so the timer has to read and accept it from
    // within the box's own event loop. Until the box is up, a tick finds no modal box and the next
    // one tries again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        details = box->detailedText();
        icon = box->icon();
        box->accept();
    });
    poll.start(10);
    prompter.errorWithDetails(QStringLiteral("錯誤: TicketInfoDisplay_3"),
                              QStringLiteral("INVALID RECORD LOCATOR"));
    poll.stop();
    EXPECT_EQ(text, QStringLiteral("錯誤: TicketInfoDisplay_3"));
    EXPECT_EQ(details, QStringLiteral("INVALID RECORD LOCATOR"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}
