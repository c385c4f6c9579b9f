// The editor's trip check: the findings beside the itinerary, the count on the toolbar,
// the question before a delivery while a "stop" is open, dismissals, the calendar in the
// save dialog and beside a mail.
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/maildelivery.h"
#include "editor/passengertreemodel.h"
#include "editor/ui/tfmhtmledit.h"
#include "itinerarycheck/ui/tripcheckpanel.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/guifixture.h"
#include "tests/support/recordingmailclient.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace trov;

namespace {

class TripCheckEditorTest : public ::testing::Test {
protected:
    TripCheckEditorTest() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        // The findings read as in the English interface (the built-in texts).
        folder.write(QStringLiteral("Trov.ini"), QStringLiteral("[System]\r\nLanguage=EN\r\n"));
        workspace = std::make_unique<Workspace>(folder.path(), prompter);
        EXPECT_TRUE(workspace->connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
        editor = std::make_unique<TFmHtmlEdit>(*workspace);
        editor->resize(1200, 700);
        editor->show();
        QObject::connect(editor.get(), &TFmHtmlEdit::deliveryFinished, [this] { ++finished; });
        editor->setMailClient(std::make_unique<RecordingMailClient>(sent));
        EXPECT_TRUE(WaitUntil([this] { return editor->isPageLoaded(); }));
    }
    ~TripCheckEditorTest() override { Clock::reset(); }

    // Runs one delivery and waits until it has ended.
    void deliver(const std::function<void()>& click) {
        const int before = finished;
        click();
        ASSERT_TRUE(WaitUntil([&] { return finished > before; }));
    }
    QAction* countAction() {
        for (QAction* a : editor->toolBar()->actions())
            if (editor->toolBar()->widgetForAction(a) == editor->tripCheckCount())
                return a;
        return nullptr;
    }
    int questions() const {
        int n = 0;
        for (const auto& m : prompter.messages())
            n += m.kind == Prompter::Kind::Question;
        return n;
    }

    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir out;
    RecordingPrompter prompter{false};
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<TFmHtmlEdit> editor;
    QList<MailMessage> sent;
    int finished = 0;
};

} // namespace

TEST_F(TripCheckEditorTest, StopFindingAsksBeforeDeliveryUntilDismissed) {
    // A clean booking: no panel, no count.
    editor->importBooking(QStringLiteral("K7TQ2M"));
    EXPECT_FALSE(editor->tripCheckPanel()->isVisible());
    ASSERT_NE(countAction(), nullptr);
    EXPECT_FALSE(countAction()->isVisible());

    // A booking without tickets: one "stop", shown beside the itinerary and counted.
    editor->importBooking(QStringLiteral("B2HJ5V"));
    QTreeWidget* view = editor->tripCheckPanel()->findingView();
    EXPECT_TRUE(editor->tripCheckPanel()->isVisible());
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("stop"));
    EXPECT_EQ(view->topLevelItem(0)->text(1),
              QStringLiteral("CHANG/YAWEN MS has no electronic ticket"));
    EXPECT_TRUE(countAction()->isVisible());
    EXPECT_EQ(editor->tripCheckCount()->text(), QStringLiteral("1"));

    // Clicking the finding selects its passenger in the tree.
    editor->tree()->setCurrentIndex({});
    Q_EMIT view->itemClicked(view->topLevelItem(0), 1);
    EXPECT_EQ(editor->tree()->currentIndex(), editor->passengerModel()->indexOf(0));

    // Print, save and mail ask first; "No" stops them.
    TFmHtmlEdit::Dialogs dialogs;
    int saveDialogs = 0;
    dialogs.save = [&](SaveDialogState&) {
        ++saveDialogs;
        return out.filePath(QStringLiteral("B2HJ5V.ics"));
    };
    editor->setDialogs(dialogs);
    editor->saveItinerary();
    editor->mailItinerary(QStringLiteral("N12"));
    EXPECT_EQ(questions(), 2);
    EXPECT_TRUE(prompter.messages().last().text.contains(
        QStringLiteral("CHANG/YAWEN MS has no electronic ticket")));
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(editor->isDelivering());

    // Dismissed for this booking: no more questions; a new check of it keeps the dismissal.
    view->setCurrentItem(view->topLevelItem(0));
    editor->tripCheckPanel()->dismissButton()->click();
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_FALSE(countAction()->isVisible());
    editor->runTripCheck();
    EXPECT_EQ(view->topLevelItemCount(), 0);
    editor->saveItinerary(); // the calendar file is written at once
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(questions(), 2);

    // The dismissal holds for this booking, also when it is imported again; another
    // booking forgets it.
    editor->importBooking(QStringLiteral("B2HJ5V"));
    EXPECT_EQ(view->topLevelItemCount(), 0);
    editor->importBooking(QStringLiteral("K7TQ2M"));
    editor->importBooking(QStringLiteral("B2HJ5V"));
    EXPECT_EQ(view->topLevelItemCount(), 1);
}

TEST_F(TripCheckEditorTest, CalendarIsSavedAndMailedBesideTheItinerary) {
    editor->importBooking(QStringLiteral("N8WD3L"));
    TFmHtmlEdit::Dialogs dialogs;
    const QString ics = out.filePath(QStringLiteral("trip.ics"));
    dialogs.save = [&](SaveDialogState&) { return ics; };
    editor->setDialogs(dialogs);
    QStringList notes;
    QObject::connect(editor.get(), &TFmHtmlEdit::statusMessage,
                     [&](const QString& text) { notes.append(text); });
    editor->saveItinerary();
    QFile file(ics);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray calendar = file.readAll();
    EXPECT_TRUE(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(calendar.contains("SUMMARY:UA 200 GUM-HNL\r\n"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].endsWith(QDir::toNativeSeparators(ics)));

    // The mail option attaches the calendar to every variant (handed over on the command
    // line of a mail program that takes attachments there).
    const trovtest::FakeDesktop desktop(QStringLiteral("thunderbird.desktop"));
    QAction* option = editor->mailCalendarOption();
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(editor->mailMenu()->actions().contains(option));
    deliver([&] { editor->mailItinerary(QStringLiteral("N22")); });
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].extraAttachments.isEmpty());
    option->setChecked(true);
    deliver([&] { editor->mailItinerary(QStringLiteral("N11")); });
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].extraAttachments,
              QStringList{folder.filePath(QStringLiteral("Mail/N8WD3L.ics"))});
    EXPECT_TRUE(XdgEmailClient::arguments(sent[1]).contains(
        folder.filePath(QStringLiteral("Mail/N8WD3L.ics"))));
    for (const auto& m : prompter.messages())
        ADD_FAILURE() << m.text.toStdString();
}
