#include "app/ui/tfmdownloadfile.h"
#include "base/prompter.h"
#include "booking/compositionstate.h"
#include "bookingimport/ui/tfmpno.h"
#include "compose/ui/tfmetisetup.h"
#include "hostaccess/hostlog.h"
#include "hostaccess/ui/tfmlog.h"
#include "platform/settings.h"
#include "tests/support/guifixture.h"
#include "tests/support/localhttpserver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace trov;

TEST(PrintFieldDialog, MissingKeysAreCheckedAndOkWritesEveryBox) {
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    CompositionState state;
    state.ShowMealStatus = true;
    Settings settings(folder.path());
    TFmEtiSetup dialog(settings, state);
    dialog.loadChoices();
    for (const QString& key : PrintFieldKeys())
        EXPECT_TRUE(dialog.box(key)->isChecked()) << key.toStdString();

    dialog.box(QStringLiteral("chkFOID"))->setChecked(false);
    dialog.box(QStringLiteral("chkMealStatus"))->setChecked(false);
    dialog.storeChoicesAndAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(state.ShowMealStatus);
    const IniFile written(folder.filePath(QStringLiteral("Trov.ini")));
    EXPECT_EQ(written.sectionKeys(QStringLiteral("FmEtiSetup")), PrintFieldKeys());
    EXPECT_EQ(written.readString(QStringLiteral("FmEtiSetup"), QStringLiteral("chkFOID")),
              QStringLiteral("0"));
    EXPECT_EQ(written.readString(QStringLiteral("FmEtiSetup"), QStringLiteral("chlARI")),
              QStringLiteral("1"));

    // Shown again: the boxes come from the file; Cancel writes nothing.
    TFmEtiSetup again(settings, state);
    again.loadChoices();
    EXPECT_FALSE(again.box(QStringLiteral("chkFOID"))->isChecked());
    again.box(QStringLiteral("chkMealStatus"))->setChecked(true);
    again.findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Trov.ini")))
                  .readString(QStringLiteral("FmEtiSetup"), QStringLiteral("chkMealStatus")),
              QStringLiteral("0"));
    EXPECT_FALSE(state.ShowMealStatus);
}

TEST(RecordLocatorDialog, SixLettersOrDigitsOrTheTerminalsBooking) {
    TFmPno dialog;
    dialog.setRecordLocator(QStringLiteral("QWE123"));
    EXPECT_TRUE(dialog.currentButton()->isChecked());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.chosenRecordLocator(), QString()); // the booking open in the terminal

    QLineEdit* edit = dialog.locatorEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("ab-1 ?"));
    EXPECT_TRUE(dialog.locatorButton()->isChecked()); // typing chooses the locator
    EXPECT_EQ(edit->text(), QStringLiteral("AB1"));   // other characters cannot be typed
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("cd9xyz"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB1CD9"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.chosenRecordLocator(), QStringLiteral("AB1CD9"));
}

TEST(DownloadDialog, ResultsAndOpeningAfterwards) {
    QTemporaryDir dir;
    LocalHttpServer server;
    server.setFile("/update", "program", QDateTime(QDate(2025, 1, 1), QTime(), QTimeZone::utc()));
    RecordingPrompter prompter;
    const QString target = dir.filePath(QStringLiteral("update"));
    struct Case {
        QString source;
        int code;
        bool opened;
    };
    const QList<Case> cases = {
        {server.url(QStringLiteral("/update")), TFmDownLoadFile::CodeOk, true},
        {server.url(QStringLiteral("/update")), TFmDownLoadFile::CodeNo, true},
        {server.url(QStringLiteral("/missing")), TFmDownLoadFile::CodeCancel, false},
    };
    for (const Case& c : cases) {
        TFmDownLoadFile dialog(c.source, target, true, prompter, QStringLiteral("錯誤"));
        QStringList opened;
        dialog.setOpener([&](const QString& path) { opened.append(path); });
        EXPECT_EQ(dialog.exec(), c.code);
        EXPECT_EQ(opened, c.opened ? QStringList{target} : QStringList());
    }
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.startsWith(QStringLiteral("錯誤: ")));
}

TEST(LogWindow, ShowsEarlierAndLaterLinesAndClears) {
    HostLog log;
    log.append(QStringLiteral("Error:before"));
    TFmLog window(log);
    log.append(QStringLiteral(">*HTD\r\nline 2"));
    EXPECT_EQ(window.logView()->toPlainText(), QStringLiteral("Error:before\n>*HTD\nline 2"));
    window.findChild<QPushButton*>(QStringLiteral("BtnClear"))->click();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(window.logView()->toPlainText().isEmpty());
}
