#include "base/errors.h"
#include "base/paths.h"
#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "desktopprompter.h"
#include "hostaccess/hostconfig.h"
#include "tfmmain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QProcess>

#include <cstring>
#include <exception>
#include <memory>

namespace {

// The application's error handler: an error that reaches the event loop is shown in a
// message box and the program goes on.
class TrovApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const trov::Error& e) {
            show(e.message());
        } catch (const std::exception& e) {
            show(QString::fromUtf8(e.what()));
        }
        return false;
    }

private:
    static void show(const QString& text) {
        QMessageBox::critical(activeWindow(), QString::fromLatin1(trov::TFmMain::kApplicationTitle),
                              text);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    trov::PrepareRuntimeFolder();
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
        verbose = verbose || std::strcmp(argv[i], "--verbose") == 0;
    trov::PrepareWebEngineStart({.verbose = verbose});
    TrovApplication app(argc, argv);
    trov::ConfigureApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Travel itineraries from reservation bookings"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption developer(QStringLiteral("l"),
                                       QStringLiteral("Developer mode: tool panel, no other "
                                                      "instance ended, developer sign-on"));
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Folder of the simulated reservation host "
                                                 "(default: the environment variable TROV_HOST)"),
                                  QStringLiteral("folder"));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("The web engine's start-up and graphics diagnostics on standard error"));
    parser.addOption(developer);
    parser.addOption(host);
    parser.addOption(verboseOption);
    parser.process(app);

    trov::MainOptions options;
    options.programFolder = trov::ExecutableFolder();
    // Developer mode is the first argument exactly, as the toolbar button never passes it.
    options.developerMode = app.arguments().value(1) == QStringLiteral("-l");
    options.hostFolder = trov::HostConfig::resolve(parser.value(host));
    options.executablePath = QCoreApplication::applicationFilePath();
    options.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };

    trov::DesktopPrompter prompter(nullptr, QString::fromLatin1(trov::TFmMain::kApplicationTitle));
    std::unique_ptr<trov::TFmMain> window;
    try {
        window = std::make_unique<trov::TFmMain>(options, prompter);
    } catch (const trov::Error& e) {
        QMessageBox::critical(nullptr, QString::fromLatin1(trov::TFmMain::kApplicationTitle),
                              e.message());
        return 1;
    }
    if (window->yieldsToRunningInstance())
        return 0; // the agent went on working in the window that runs
    prompter.setParent(window.get());
    window->showMaximized();
    return app.exec();
}
