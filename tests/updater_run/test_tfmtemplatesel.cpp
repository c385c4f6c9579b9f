/*
 * Tests the window that asks which templates to update, first directly through its controls and
 * then through the chooser that shows it. The chooser blocks until the window closes, so the
 * second test schedules the user's actions beforehand and lets them run inside the window's own
 * event loop. Each way of closing must return the check states as the user left them, in the order
 * of the list.
 */
#include "updater/ui/tfmtemplatesel.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace trov;

namespace {

// The entries combine a number and a name, and the Chinese and English texts also show that labels
// reach the list unchanged.
const QStringList kItems{QStringLiteral("001-標準行程表"), QStringLiteral("006-精簡行程表"),
                         QStringLiteral("007-Flight summary (English)")};

// Finds a control by type and object name, so renaming a control in the window breaks these tests.
// A miss is recorded together with the name that was looked for.
template <typename T> T* Child(QObject* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

TEST(TFmTemplateSel, ListsTheTemplatesUncheckedAndChecksOrUnchecksThemAll) {
    TFmTemplateSel form(kItems);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("選擇更新樣板"));
    EXPECT_EQ(Child<QGroupBox>(&form, "GroupBox1")->title(), QStringLiteral("樣板列表"));
    auto* list = Child<QListWidget>(&form, "CheckListBox1");
    // Stops the test on a wrong count, since the loop below uses the same index for the list and
    // for kItems.
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->text(), kItems[i]);
    EXPECT_EQ(form.checkStates(), QList<bool>(3, false));

    auto* checkAll = Child<QPushButton>(&form, "BitBtn1");
    auto* uncheckAll = Child<QPushButton>(&form, "BitBtn2");
    EXPECT_EQ(checkAll->text(), QStringLiteral("全  選"));
    EXPECT_EQ(uncheckAll->text(), QStringLiteral("全不 選"));
    EXPECT_EQ(Child<QPushButton>(&form, "BitBtn3")->text(), QStringLiteral("確定"));

    // Checking only the middle entry shows that the states come back in list order: false, true,
    // false.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.checkStates(), (QList<bool>{false, true, false}));
    // One entry is already checked here, so the button must set every entry and not toggle them.
    checkAll->click();
    EXPECT_EQ(form.checkStates(), QList<bool>(3, true));
    uncheckAll->click();
    EXPECT_EQ(form.checkStates(), QList<bool>(3, false));
}

// The chooser shows the window modally over the updater's window; what the user leaves
// checked counts whichever way the window is closed.
TEST(TFmTemplateSel, TheChoiceCountsHoweverTheWindowIsClosed) {
    struct Case {
        const char* name;
        // Plays the user; it is called with the open window and has to close it, or
        // chooseTemplates would not return.
        std::function<void(QWidget*)> user;
        QList<bool> expected;
    };
    const QList<Case> cases{
        {"one checked, OK",
         [](QWidget* form) {
             Child<QListWidget>(form, "CheckListBox1")->item(2)->setCheckState(Qt::Checked);
             Child<QPushButton>(form, "BitBtn3")->click();
         },
         {false, false, true}},
        {"all checked, closed by the title bar",
         [](QWidget* form) {
             Child<QPushButton>(form, "BitBtn1")->click();
             form->close();
         },
         {true, true, true}},
        {"one checked, Escape",
         [](QWidget* form) {
             Child<QListWidget>(form, "CheckListBox1")->item(0)->setCheckState(Qt::Checked);
             // QDialog answers the Escape key with reject(), so this takes the same path without
             // sending a key event.
             static_cast<QDialog*>(form)->reject();
         },
         {true, false, false}},
        {"nothing checked, OK",
         [](QWidget* form) { Child<QPushButton>(form, "BitBtn3")->click(); },
         {false, false, false}},
    };
    QWidget updater;
    updater.show();
    for (const Case& c : cases) {
        // Stays false if the timer finds no window, so the check after the choice fails in that
        // case too.
        bool shownModally = false;
        // Has to be scheduled before the blocking call below. The timer fires once the modal event
        // loop runs, and the captured locals are still alive because the call has not returned.
        QTimer::singleShot(0, [&] {
            auto* form = updater.findChild<TFmTemplateSel*>();
            if (!form)
                return;
            // Being visible is not enough: the window must also be the active modal one, which
            // blocks input to the updater's window.
            shownModally = form->isVisible() && QApplication::activeModalWidget() == form;
            c.user(form);
        });
        TemplateSelChooser chooser(&updater);
        EXPECT_EQ(chooser.chooseTemplates(kItems), c.expected) << c.name;
        EXPECT_TRUE(shownModally) << c.name;
        // Made for one choice: no window is left behind.
        EXPECT_TRUE(updater.findChildren<TFmTemplateSel*>().isEmpty()) << c.name;
    }
}
