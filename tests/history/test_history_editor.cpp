// The editor's deliveries in the history: a save as HTML and as a calendar file, a mail,
// and a history that cannot be opened, which warns and lets the delivery go out.
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/maildelivery.h"
#include "editor/ui/tfmhtmledit.h"
#include "history/deliveryhistory.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/guifixture.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/recordingmailclient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QPrinter>
#include <QTemporaryDir>

using namespace trov;

namespace {

// Drives the real editor widget over a temporary program folder and checks what its deliveries
// leave in the history. The fixture holds the clock still, opens a workspace with an editor on it,
// and waits for the page before and after the booking is imported. A test then saves, mails or
// prints, waits for the editor's finished signal where there is one to wait for, and reads the
// rows back from the history file or the warnings from the prompter. open must run before the
// other helpers, since they use the editor it makes.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are destroyed in reverse order, so the editor goes before the workspace it was built on,
// and the workspace before its prompter and program folder. Keep the declarations in this order.
class HistoryEditorTest : public ::testing::Test {
protected:
    HistoryEditorTest() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        // Written before open builds the workspace, since the warnings are compared with their
        // English wording.
        folder.write(QStringLiteral("Trov.ini"), QStringLiteral("[System]\r\nLanguage=EN\r\n"));
    }
    // The fixed time belongs to Clock and not to the fixture, so without the reset it would stay
    // set for later tests in the same process.
    ~HistoryEditorTest() override { Clock::reset(); }

    // The editor over a workspace whose history is historyPath, with the booking imported.
    void open(const QString& historyPath, const QString& recordLocator) {
        workspace = std::make_unique<Workspace>(folder.path(), prompter);
        ASSERT_TRUE(workspace->connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
        // A path that cannot be opened does not stop open: the editor is still made and the
        // booking imported, which the second test relies on.
        workspace->startHistory(historyPath);
        editor = std::make_unique<TFmHtmlEdit>(*workspace);
        editor->resize(1000, 700);
        editor->show();
        // A count and not a flag, so that several deliveries in one test can be told apart by
        // deliverAndWait.
        QObject::connect(editor.get(), &TFmHtmlEdit::deliveryFinished, [this] { ++finished; });
        editor->setMailClient(std::make_unique<RecordingMailClient>(sent));
        // The page loads while the event loop runs, so the template and the booking wait for the
        // first page. The import loads it anew, hence the second wait at the end.
        ASSERT_TRUE(WaitUntil([this] { return editor->isPageLoaded(); }));
        // As the main window does: the workstation's template, then the booking.
        workspace->selectTemplate(workspace->defaultTemplate());
        editor->importBooking(recordLocator);
        ASSERT_TRUE(WaitUntil([this] { return editor->isPageLoaded(); }));
    }
    void saveAs(const QString& path) {
        TFmHtmlEdit::Dialogs dialogs;
        // The path is captured by value, because the function is handed to the editor and must not
        // depend on the caller's string.
        dialogs.save = [path](SaveDialogState&) { return path; };
        editor->setDialogs(dialogs);
        // A calendar file is written at once, without the document's round trip.
        if (path.endsWith(QStringLiteral(".ics")))
            editor->saveItinerary();
        else
            deliverAndWait([&] { editor->saveItinerary(); });
    }
    void deliverAndWait(const std::function<void()>& click) {
        // Read before the click, so that a delivery finishing inside click() counts too: with
        // finished at 2, before is 2, the signal makes it 3 and the wait ends at once.
        const int before = finished;
        click();
        ASSERT_TRUE(WaitUntil([&] { return finished > before; }));
    }

    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    QTemporaryDir out;
    RecordingPrompter prompter{true};
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<TFmHtmlEdit> editor;
    QList<MailMessage> sent;
    int finished = 0;
};

} // namespace

TEST_F(HistoryEditorTest, SavesAndMailsAreRecordedWithTheirCalendars) {
    // The test makes neither data nor Wayfolio, so starting the history has to create the folders
    // on the way to its file.
    const QString historyPath = out.filePath(QStringLiteral("data/Wayfolio/history.sqlite"));
    open(historyPath, QStringLiteral("K7TQ2M"));
    const QString htm = out.filePath(QStringLiteral("K7TQ2M.htm"));
    saveAs(htm);
    ASSERT_TRUE(QFile::exists(htm));
    const QString ics = out.filePath(QStringLiteral("K7TQ2M.ics"));
    saveAs(ics);
    ASSERT_TRUE(QFile::exists(ics));
    // With the option checked, a mail carries a calendar as well, so each of the two mails below
    // leaves two rows.
    editor->mailCalendarOption()->setChecked(true);
    {
        // A mail program that takes the attachments on its command line.
        const trovtest::FakeDesktop desktop(QStringLiteral("thunderbird.desktop"));
        // The wait ends inside the block, so the fake desktop still stands while the mail is made.
        deliverAndWait([&] { editor->mailItinerary(QStringLiteral("N22")); });
    }
    // Checked before the second mail goes out, and fatal on failure because sent[0] is read
    // further down.
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(sent[0].extraAttachments.size(), 1);
    {
        // Any other gets the whole message as a file.
        const trovtest::FakeDesktop desktop(QStringLiteral("other.desktop"));
        deliverAndWait([&] { editor->mailItinerary(QStringLiteral("N12")); });
    }
    // The history reports its failures as warnings, so a single one here would mean a row may be
    // lacking.
    for (const auto& m : prompter.messages())
        EXPECT_NE(m.kind, Prompter::Kind::Warning) << m.text.toStdString();

    DeliveryHistory history(historyPath);
    // Newest first, the list runs backwards through the test: list[5] is the saved page, list[4]
    // the calendar file, list[3] and list[2] the first mail and its calendar, list[1] and list[0]
    // the second mail and its calendar.
    const QList<Delivery> list = history.deliveries(QStringLiteral("K7TQ2M"), true);
    QStringList kinds;
    for (const Delivery& d : list)
        kinds << DeliveryKindName(d.kind);
    // The clock stands still: the newest first is the last one recorded.
    ASSERT_EQ(kinds, (QStringList{"calendar", "mail", "calendar", "mail", "calendar", "save"}));
    // For the second mail the hash covers the whole message file, for the first one, list[3], the
    // attached document alone.
    const QByteArray messageFile = ReadBytes(folder.filePath(QStringLiteral("Mail/K7TQ2M.eml")));
    ASSERT_FALSE(messageFile.isEmpty());
    EXPECT_EQ(list[1].sha256, Sha256Hex(messageFile));
    EXPECT_EQ(list[1].route, QStringLiteral("client"));
    EXPECT_EQ(list[2].target, sent[0].extraAttachments[0]);
    EXPECT_EQ(list[2].sha256, Sha256Hex(ReadBytes(sent[0].extraAttachments[0])));
    EXPECT_EQ(list[3].route, QStringLiteral("client"));
    EXPECT_EQ(list[3].sha256, Sha256Hex(ReadBytes(sent[0].attachmentPath)));
    EXPECT_EQ(list[4].target, ics);
    EXPECT_EQ(list[4].sha256, Sha256Hex(ReadBytes(ics)));
    const Delivery& save = list[5];
    EXPECT_EQ(save.kind, DeliveryKind::Save);
    EXPECT_EQ(save.target, htm);
    EXPECT_EQ(save.sha256, Sha256Hex(ReadBytes(htm)));
    // Exact equality holds only because the clock is fixed.
    EXPECT_EQ(save.time, Clock::now());
    EXPECT_EQ(save.language, workspace->state().itineraryLanguage);
    EXPECT_EQ(save.templateNo, workspace->state().currentTemplate);
    // Guards the comparison above, which two empty template numbers would also meet.
    EXPECT_FALSE(save.templateNo.isEmpty());
    EXPECT_EQ(save.passengers.size(), 3);
    EXPECT_TRUE(save.segments.contains(QStringLiteral("CX465 12MAR")))
        << save.segments.join(u' ').toStdString();
    // The snapshot holds the booking's data, not its identity documents.
    const QByteArray snapshot = QJsonDocument(save.snapshot).toJson();
    // Shows that the snapshot has content, without which the search for identity documents below
    // would prove nothing.
    EXPECT_TRUE(snapshot.contains("\"FltNum\""));
    int foids = 0;
    for (int row = 0; row < workspace->tables().tbPassenger.rowCount(); ++row) {
        // Trimmed, because padding around the number could keep it from being found in the
        // snapshot.
        const QString foid =
            workspace->tables().tbPassenger.value(row, PassengerField::Foid).trimmed();
        if (!foid.isEmpty()) {
            ++foids;
            EXPECT_FALSE(snapshot.contains(foid.toUtf8())) << foid.toStdString();
        }
    }
    EXPECT_GT(foids, 0) << "the booking's passengers carry identity documents";
    // The calendar's events are kept for the next file.
    EXPECT_FALSE(history.calendarEvents(QStringLiteral("K7TQ2M")).isEmpty());
}

TEST_F(HistoryEditorTest, AHistoryThatCannotBeOpenedWarnsAndTheFileIsSaved) {
    // A file stands where the history's folder belongs.
    QFile blocker(out.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString historyPath = out.filePath(QStringLiteral("blocker/Wayfolio/history.sqlite"));
    open(historyPath, QStringLiteral("B2HJ5V"));
    // Collects the warnings afresh on each call, so after prompter.clear() it returns later ones
    // only.
    auto warnings = [this] {
        QStringList texts;
        for (const auto& m : prompter.messages())
            if (m.kind == Prompter::Kind::Warning)
                texts.append(m.text);
        return texts;
    };
    // Said at start, naming the file.
    ASSERT_EQ(warnings().size(), 1) << warnings().join(u'\n').toStdString();
    EXPECT_TRUE(warnings()[0].startsWith(QStringLiteral("The delivery history ") + historyPath +
                                         QStringLiteral(" cannot be opened")))
        << warnings()[0].toStdString();
    // Cleared so that the count below takes in the save alone and not the warning given at start.
    prompter.clear();

    const QString htm = out.filePath(QStringLiteral("B2HJ5V.htm"));
    saveAs(htm);
    // The byte order mark and the document type show that the page itself was written although its
    // row could not be kept.
    EXPECT_TRUE(ReadBytes(htm).startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    // And again for the delivery it could not keep.
    ASSERT_EQ(warnings().size(), 1) << warnings().join(u'\n').toStdString();
    EXPECT_TRUE(warnings()[0].startsWith(
        QStringLiteral("The itinerary went out, but the delivery history did not keep it: ")))
        << warnings()[0].toStdString();
    EXPECT_TRUE(warnings()[0].contains(historyPath));
}

// Both ways are really rendered to a PDF, so the single row at the end speaks of what is recorded
// and not of what was drawn.
TEST_F(HistoryEditorTest, APrintIsRecordedAPreviewIsNot) {
    const QString historyPath = out.filePath(QStringLiteral("history.sqlite"));
    open(historyPath, QStringLiteral("K7TQ2M"));
    const QString pdf = out.filePath(QStringLiteral("printed.pdf"));
    TFmHtmlEdit::Dialogs dialogs;
    // Returning true confirms the dialog. Sending the printer to a PDF file spares the test a real
    // printer, and that file's name is the target expected in the row.
    dialogs.print = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    dialogs.preview = [&](QPrinter& printer, const std::function<bool(QPrinter*)>& render) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("preview.pdf")));
        // The preview draws through the function it is given, as a real preview window would, so
        // the document is rendered here too.
        EXPECT_TRUE(render(&printer));
    };
    editor->setDialogs(dialogs);
    // The print button prints (the workstation does not ask for the preview instead).
    Dataset& sysdb = workspace->da().tbSysdb;
    // The setting must be posted before the clicks below, which depend on it.
    sysdb.edit();
    sysdb.setFieldText(QStringLiteral("isViewL"), QStringLiteral("0"));
    sysdb.post();
    // Both calls end in the finished signal, so the signal alone does not say that a row was
    // written.
    deliverAndWait([&] { editor->printItinerary(true); });
    deliverAndWait([&] { editor->printItinerary(false); });
    ASSERT_TRUE(QFile::exists(pdf));

    const QList<Delivery> list =
        DeliveryHistory(historyPath).deliveries(QStringLiteral("K7TQ2M"), false);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].kind, DeliveryKind::Print);
    EXPECT_EQ(list[0].target, pdf);
    // The document as printed: the editor's body, not an empty text.
    EXPECT_NE(list[0].sha256, Sha256Hex(QByteArray()));
}
