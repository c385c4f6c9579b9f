// The host connection dialog: its fields, the kept password and the "Test" button against
// the local stand-in.
#include "standin.h"

#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "hostaccess/ui/tfmhostconnection.h"
#include "platform/languagefile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace trov;

namespace {

HostSettings Stored(const QString& url) {
    HostSettings s;
    s.kind = QStringLiteral("webservice");
    s.url = url;
    s.profile = QStringLiteral("DEMOPROFILE");
    s.user = QStringLiteral("DEMO");
    s.password = kStandInPassword;
    s.timeoutSeconds = 20;
    return s;
}

} // namespace

// The dialog is neither shown nor run here. The test reads its fields directly and does not click
// the button, so no connection to the address is tried.
TEST(HostConnectionDialog, ShowsTheStoredHostAndKeepsAnUntypedPassword) {
    TFmHostConnection dialog(Stored(QStringLiteral("https://xmlselect.example/XMLSelect")));
    EXPECT_EQ(dialog.kindBox()->currentData().toString(), QStringLiteral("webservice"));
    EXPECT_EQ(dialog.urlEdit()->text(), QStringLiteral("https://xmlselect.example/XMLSelect"));
    EXPECT_EQ(dialog.profileEdit()->text(), QStringLiteral("DEMOPROFILE"));
    EXPECT_EQ(dialog.timeoutBox()->value(), 20);
    // The stored password is never shown, and stays unless another is typed.
    EXPECT_EQ(dialog.passwordEdit()->text(), QString());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // The field is empty, yet entered() must give back the stored password. Otherwise accepting
    // the dialog without retyping it would erase it.
    EXPECT_EQ(dialog.entered().password, kStandInPassword);
    dialog.passwordEdit()->setText(QStringLiteral("new-pw"));
    EXPECT_EQ(dialog.entered().password, QStringLiteral("new-pw"));
    EXPECT_TRUE(dialog.testButton()->isEnabled());

    // The entry is found by its data, not by its label or position, so neither matters to the
    // test.
    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findData(QStringLiteral("simulated")));
    EXPECT_FALSE(dialog.urlEdit()->isEnabled());
    EXPECT_FALSE(dialog.testButton()->isEnabled());
    EXPECT_TRUE(dialog.folderEdit()->isEnabled());
    EXPECT_EQ(dialog.entered().kind, QStringLiteral("simulated"));
}

TEST(HostConnectionDialog, TestBeginsAndEndsASessionAndShowsTheResult) {
    StandIn standIn;
    TFmHostConnection dialog(Stored(standIn.url()));
    dialog.setMessageSource(
        [](const QString& key) { return BuiltInMessage(QStringLiteral("EN"), key); });
    dialog.testButton()->click();
    EXPECT_EQ(dialog.resultLabel()->text(),
              QStringLiteral("The host at %1 began and ended a session for profile DEMOPROFILE.")
                  .arg(standIn.url()));
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsBegun")].toInt(), 1);
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsEnded")].toInt(), 1);

    dialog.passwordEdit()->setText(QStringLiteral("Wr0ng-Pa55"));
    dialog.testButton()->click();
    const QString refused = dialog.resultLabel()->text();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The connection does not work: The host refused "
                                                  "the user name or password (HTTP 401")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("Wr0ng")));

    dialog.urlEdit()->setText(QStringLiteral("http://xmlselect.example/XMLSelect"));
    dialog.testButton()->click();
    EXPECT_TRUE(dialog.resultLabel()->text().contains(QStringLiteral("uses http://")));
}

// "Host connection…" of the main window stores the entries (the password protected) and
// connects the host at once.
TEST(HostConnectionDialog, TheMainWindowStoresTheHostAndConnectsIt) {
    StandIn standIn;
    QTemporaryDir dir;
    // The program gets a folder of its own with copies of the databases, so the settings saved
    // below land in the temporary folder.
    const QString folder = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(folder + QStringLiteral("/Data"));
    for (const char* name : {"sys.mdb", "TW.mdb", "EN.mdb"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/") + QLatin1String(name),
                                folder + QStringLiteral("/Data/") + QLatin1String(name)));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Moves the user's configuration folder into the temporary one before the main window is
    // built.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());

    MainOptions options;
    options.programFolder = folder;
    options.developerMode = true; // touches no other running instance
    options.executablePath = folder + QStringLiteral("/Trov");
    options.recordFolder = dir.filePath(QStringLiteral("records"));
    RecordingPrompter prompter;
    TFmMain main(options, prompter);
    // Only the databases were copied, so there is no Trov.ini yet and the window starts without a
    // host.
    EXPECT_FALSE(main.workspace().host().hasTerminal());

    // trigger() below does not return while the dialog is open, so the entries must be made from
    // inside its event loop. The timer looks every 20 ms until the dialog is the active modal
    // widget.
    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFmHostConnection*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is accepted, so that no later tick fills in the fields again.
        fill.stop();
        dialog->kindBox()->setCurrentIndex(
            dialog->kindBox()->findData(QStringLiteral("webservice")));
        dialog->urlEdit()->setText(standIn.url());
        dialog->profileEdit()->setText(QStringLiteral("DEMOPROFILE"));
        dialog->userEdit()->setText(QStringLiteral("DEMO"));
        dialog->passwordEdit()->setText(kStandInPassword);
        dialog->accept();
    });
    fill.start(20);
    // Runs the dialog until the timer accepts it. When this returns, the settings must be on disk
    // and the host connected, as the checks below read both at once.
    main.findChild<QAction*>(QStringLiteral("AtnHostConnection"))->trigger();

    QFile settings(folder + QStringLiteral("/Trov.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("Kind=webservice")) << text.toStdString();
    // The file must hold the sealed form of the password, marked by its prefix, and nowhere the
    // clear text.
    EXPECT_TRUE(text.contains("Password=sbox1:"));
    EXPECT_FALSE(text.contains(kStandInPassword.toUtf8()));
    ASSERT_TRUE(main.workspace().host().hasTerminal());
    // A real entry goes through the new host, which shows that the connection works and is not
    // merely configured. The answer has three line breaks.
    EXPECT_EQ(main.workspace().host().SendTerminalEntry(QStringLiteral("C*")).count(u'\n'), 3);
    EXPECT_TRUE(main.workspace().host().log().lines().contains(
        QStringLiteral("Host session begun: profile DEMOPROFILE at ") + standIn.url()));
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
