#include "app/ui/desktopprompter.h"
#include "platform/ui/messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace trov;

namespace {

struct ShownBox {
    QString text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The box a prompter shows for a failed import, as the agent sees it.
ShownBox BoxOfAFailedImport(Prompter& prompter) {
    ShownBox shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = {box->text(), box->detailedText(), box->icon()};
        box->accept();
    });
    poll.start(10);
    prompter.errorWithDetails(QStringLiteral("錯誤: TicketInfoDisplay_3"),
                              QStringLiteral("INVALID RECORD LOCATOR"));
    return shown;
}

} // namespace

// The plain box keeps the error's text and shows the host's answer behind its details
// button; the desktop's box puts the host's reason into its own text.
TEST(MessageBoxPrompter, ErrorDetailsStandBehindTheTextOrInIt) {
    MessageBoxPrompter plain;
    const ShownBox behind = BoxOfAFailedImport(plain);
    EXPECT_EQ(behind.text, QStringLiteral("錯誤: TicketInfoDisplay_3"));
    EXPECT_EQ(behind.details, QStringLiteral("INVALID RECORD LOCATOR"));
    EXPECT_EQ(behind.icon, QMessageBox::Critical);

    DesktopPrompter desktop;
    const ShownBox within = BoxOfAFailedImport(desktop);
    EXPECT_EQ(within.text, QStringLiteral("錯誤: TicketInfoDisplay_3\nINVALID RECORD LOCATOR"));
    EXPECT_TRUE(within.details.isEmpty());
}
