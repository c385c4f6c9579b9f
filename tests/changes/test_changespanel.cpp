// The editor's panel above the itinerary: what changed since the last delivery, in the
// interface language, shown after an import and gone when nothing changed.
#include "alteredhost.h"

#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/ui/changespanel.h"
#include "editor/ui/tfmhtmledit.h"
#include "history/deliveryhistory.h"
#include "tests/support/guifixture.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/qstringprinter.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace trov;

namespace {

// The path comes in at compile time from the TROV_SOURCE_DIR macro, so the test finds the demo
// host from whatever directory it is run in.
const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// The parameter is the Language value that SetUp writes to the ini file, so each test body runs
// once per language, with a fresh folder, workspace and editor.
class ChangesPanelTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The clock stands at 4 January 09:00, after the mail of 3 January 16:30, so the recorded
        // delivery lies in the past when the panel looks for the last one.
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
        m_dataHome = qgetenv("XDG_DATA_HOME");
        // The variable must point to the temporary folder before the workspace is built and its
        // history started. The old value is kept first, for TearDown to put back.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        // Written before the workspace is built on this folder, so the language is already there
        // when it starts.
        folder.write(QStringLiteral("Trov.ini"),
                     QStringLiteral("[System]\r\nLanguage=%1\r\n").arg(QLatin1String(GetParam())));
        workspace = std::make_unique<Workspace>(folder.path(), prompter);
        workspace->startHistory();
        editor = std::make_unique<TFmHtmlEdit>(*workspace);
        editor->resize(1000, 700);
        editor->show();
        // The page loads while the event loop runs, so show() alone is not enough; no test body
        // starts before the editor reports the page as loaded.
        ASSERT_TRUE(WaitUntil([this] { return editor->isPageLoaded(); }));
    }
    void TearDown() override {
        // The editor was built on *workspace, so it has to go first.
        editor.reset();
        workspace.reset();
        Clock::reset();
        qputenv("XDG_DATA_HOME", m_dataHome);
    }

    // The booking as the demo host has it, mailed on 3 January.
    void deliverDemoBooking() {
        // A failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(workspace->connectHost(kDemoHost));
        ASSERT_TRUE(workspace->importBooking(QStringLiteral("K7TQ2M")).bookingRead);
        Delivery mail;
        mail.time = QDateTime(QDate(2027, 1, 3), QTime(16, 30));
        mail.recordLocator = QStringLiteral("K7TQ2M");
        mail.kind = DeliveryKind::Mail;
        mail.target = QStringLiteral("lin@example.com");
        // The snapshot is taken from the working tables, so it must follow the import; it is the
        // state that later imports are compared with.
        mail.snapshot = BookingSnapshot(workspace->tables());
        workspace->deliveryRecorder()->history(Clock::now())->record(mail);
    }

    QTemporaryDir dataHome;
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    RecordingPrompter prompter;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<TFmHtmlEdit> editor;

private:
    QByteArray m_dataHome;
};

} // namespace

TEST_P(ChangesPanelTest, ShowsTheChangesOfTheImportInTheInterfaceLanguage) {
    const bool english = QLatin1String(GetParam()) == QLatin1String("EN");
    deliverDemoBooking();
    ChangesPanel* panel = editor->changesPanel();
    ASSERT_NE(panel, nullptr);

    const AlteredHost seat({{"k7tq2m/booking.xml", "<Locn>42A</Locn>", "<Locn>44C</Locn>"}});
    ASSERT_TRUE(workspace->connectHost(seat.path()));
    // This import goes through the editor, whose panel is under test; the helper imported through
    // the workspace alone.
    ASSERT_TRUE(editor->importBooking(QStringLiteral("K7TQ2M")));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title()->text(),
              english ? QStringLiteral("Changes since the itinerary sent on 3 Jan 2027 to "
                                       "lin@example.com")
                      : QStringLiteral("自 2027年1月3日 寄給 lin@example.com 的行程表以來的異動"));
    EXPECT_TRUE(panel->list()->text().contains(
        english ? QStringLiteral("CX465 12MAR: seat of LIN/CHIHHAO MR 42A → 44C")
                : QStringLiteral("CX465 3月12日：LIN/CHIHHAO MR 座位 42A → 44C")))
        << panel->list()->text().toStdString();
    // Above the document, not beside it.
    EXPECT_LT(panel->mapTo(editor.get(), QPoint(0, 0)).y(),
              editor->findChild<QWidget*>(QStringLiteral("WebBrowser"))
                  ->mapTo(editor.get(), QPoint(0, 0))
                  .y());

    // The booking as it was delivered: nothing to show.
    ASSERT_TRUE(workspace->connectHost(kDemoHost));
    // The seat is 42A again, equal to the snapshot. This also shows that the panel compares with
    // the delivery and not with the import before, which had 44C.
    ASSERT_TRUE(editor->importBooking(QStringLiteral("K7TQ2M")));
    EXPECT_FALSE(panel->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, ChangesPanelTest, ::testing::Values("EN", "CT"));
