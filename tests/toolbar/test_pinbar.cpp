#include "base/prompter.h"
#include "toolbar/ui/tfmpinbar.h"
#include "toolbarfixture.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

using namespace trov;
using namespace trov::test;

namespace {

int argc = 1;
char name[] = "test_pinbar";
char* argv[] = {name, nullptr};

class PinbarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    ToolbarPrefix m_prefix;
};

} // namespace

TEST_F(PinbarTest, WindowWaitsWithoutSystemButtonsAndClosesAfterTheEdit) {
    m_prefix.setSystemReg("");
    RecordingPrompter prompter;
    TFmPinbar window({"-u", "C:\\fp\\Trov.exe"}, WinePrefix(m_prefix.path()), prompter);
    window.show();

    EXPECT_EQ(window.windowTitle(), "Travelport");
    const QLabel* label = window.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "please waiting ......");
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // Galileo is not installed in this prefix: the error goes to the prompter.
    window.editToolbar();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.outcome(), ToolbarInstaller::Outcome::Failed);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
}

struct PinbarRun {
    int exitCode = -1;
    QString out, err;
};

TEST_F(PinbarTest, ProgramInstallsAndRemovesTheButton) {
    const QString program = QStringLiteral(TROV_PROGRAM_DIR "/pinbar");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    auto runPinbar = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WINEPREFIX", m_prefix.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // Generous bound so a hung program fails the test instead of blocking it.
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return PinbarRun{process.exitCode(),
                         QString::fromLocal8Bit(process.readAllStandardOutput()),
                         QString::fromLocal8Bit(process.readAllStandardError())};
    };

    // Help goes to standard output; wrong arguments print the usage on standard error,
    // fail, and leave the toolbar alone.
    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const PinbarRun run = runPinbar({help});
        EXPECT_EQ(run.exitCode, 0) << help.toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage: pinbar -i PROGRAM")) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    const QList<QStringList> wrong = {
        {}, {"-i", "C:\\fp\\Wayfolio\\Trov.exe"}, {"-u"}, {"-U", "a", "b"}};
    for (const QStringList& arguments : wrong) {
        const PinbarRun run = runPinbar(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("Usage: pinbar -i PROGRAM")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_prefix.toolbarFile()));
    }

    PinbarRun run = runPinbar({"-i", "C:\\fp\\Wayfolio\\Trov.exe", "1", "Wayfolio", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Usage:")) << run.err.toStdString();
    QString expected = kEmptyToolbar;
    expected.insert(expected.indexOf("\t</Buttons>"), kTrovButton);
    EXPECT_EQ(ReadBytes(m_prefix.toolbarFile()), Utf16LEWithBom(expected));

    run = runPinbar({"-u", "C:\\fp\\Wayfolio\\Trov.exe"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadBytes(m_prefix.toolbarFile()), Utf16LEWithBom(kEmptyToolbar));
}

// Without anyone to see a box (no display at all, a platform that draws nowhere, a
// display that cannot be opened) the message goes to standard error and the status
// says it failed; the program neither aborts nor waits.
TEST_F(PinbarTest, MessagesWithoutADisplayGoToStandardError) {
    const QString program = QStringLiteral(TROV_PROGRAM_DIR "/pinbar");
    m_prefix.setSystemReg(""); // Galileo is not installed: the run has an error to tell
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());

    struct Case {
        const char* name;
        QList<QPair<QString, QString>> set;
    };
    const Case cases[] = {
        {"no display", {}},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}},
        {"display that cannot be opened", {{"DISPLAY", ":65123"}}},
    };
    const QList<QStringList> argumentLists = {{"--no-such-option"},
                                              {"-u", "C:\\fp\\Wayfolio\\Trov.exe"}};
    for (const Case& c : cases) {
        for (const QStringList& arguments : argumentLists) {
            SCOPED_TRACE(std::string(c.name) + ": " + arguments.join(' ').toStdString());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char* name :
                 {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                environment.remove(name);
            environment.insert("WINEPREFIX", m_prefix.path());
            environment.insert("TMPDIR", temp.path());
            for (const auto& [name, value] : c.set)
                environment.insert(name, value);
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(program, arguments);
            const bool finished = process.waitForFinished(60000);
            if (!finished) {
                process.kill();
                process.waitForFinished();
            }
            ASSERT_TRUE(finished) << "pinbar is waiting for a box nobody sees";
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(
                err.contains("pinbar: error: Registry value (default) of key HKEY_LOCAL_MACHINE"))
                << err.toStdString();
            EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(m_prefix.toolbarFile()));
        }
    }
}
