// The host connection dialog: its fields, the kept password and the "Test" button against
// the local stand-in.
#include "standin.h"

#include "app/tfmhostconnection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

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

TEST(HostConnectionDialog, ShowsTheStoredHostAndKeepsAnUntypedPassword) {
    TFmHostConnection dialog(Stored(QStringLiteral("https://xmlselect.example/XMLSelect")));
    EXPECT_EQ(dialog.kindBox()->currentData().toString(), QStringLiteral("webservice"));
    EXPECT_EQ(dialog.urlEdit()->text(), QStringLiteral("https://xmlselect.example/XMLSelect"));
    EXPECT_EQ(dialog.profileEdit()->text(), QStringLiteral("DEMOPROFILE"));
    EXPECT_EQ(dialog.timeoutBox()->value(), 20);
    // The stored password is never shown, and stays unless another is typed.
    EXPECT_EQ(dialog.passwordEdit()->text(), QString());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.entered().password, kStandInPassword);
    dialog.passwordEdit()->setText(QStringLiteral("new-pw"));
    EXPECT_EQ(dialog.entered().password, QStringLiteral("new-pw"));
    EXPECT_TRUE(dialog.testButton()->isEnabled());

    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findData(QStringLiteral("simulated")));
    EXPECT_FALSE(dialog.urlEdit()->isEnabled());
    EXPECT_FALSE(dialog.testButton()->isEnabled());
    EXPECT_TRUE(dialog.folderEdit()->isEnabled());
    EXPECT_EQ(dialog.entered().kind, QStringLiteral("simulated"));
}

TEST(HostConnectionDialog, TestBeginsAndEndsASessionAndShowsTheResult) {
    StandIn standIn;
    TFmHostConnection dialog(Stored(standIn.url()));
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
