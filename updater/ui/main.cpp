// The updater: brings the main program's files, databases and templates up to the
// agency's download location. "update --batch" runs without a window.
#include "base/errors.h"
#include "base/paths.h"
#include "base/runtimefolder.h"
#include "hostaccess/hostconfig.h"
#include "hostaccess/hostsession.h"
#include "platform/ui/messageboxprompter.h"
#include "platform/wineprefix.h"
#include "tfmtemplatesel.h"
#include "tfmupdate.h"
#include "updater/batchrun.h"
#include "updater/datasteps.h"
#include "updater/updaterstartup.h"

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>
#include <optional>

using namespace trov;

namespace {

int RunWindow(UpdateRun run, Prompter& prompter, InstallationDataSteps& steps, bool developer) {
    TFmUpdate::Services services;
    services.developer = developer;
    services.prompter = &prompter;
    services.steps = &steps;
    services.download = StandardDownloadOptions();
    const QString updaterFolder = run.updaterFolder;
    services.mainProgramRunning = [updaterFolder] { return MainProgramRunning(updaterFolder); };
    services.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    TFmUpdate window(std::move(run), std::move(services));
    TemplateSelChooser chooser(&window);
    steps.setTemplateChooser(&chooser);
    QObject::connect(&window, &TFmUpdate::ended, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (window.run().mode == UpdaterMode::Tray) {
        QApplication::setQuitOnLastWindowClosed(false);
        window.startInTray();
    } else {
        window.show();
    }
    return QApplication::exec();
}

// Reads the command line into options. Returns the exit status when the program ends
// here: the usage asked for, or an argument it does not take.
std::optional<int> ReadCommandLine(int argc, char** argv, UpdaterArguments& options) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    try {
        options = ParseUpdaterArguments(arguments);
    } catch (const Error& e) {
        std::fprintf(stderr, "update: %s\n%s", e.message().toLocal8Bit().constData(),
                     UpdaterUsage().toLocal8Bit().constData());
        return 2;
    }
    // The usage needs neither a display nor an installation.
    if (options.help) {
        std::fputs(UpdaterUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

int RunInWindow(UpdateRun run, Prompter& prompter, InstallationDataSteps::Services services,
                bool developer) {
    services.pump = [] { QCoreApplication::processEvents(); };
    InstallationDataSteps steps(std::move(services));
    return RunWindow(std::move(run), prompter, steps, developer);
}

int RunWithoutWindow(UpdateRun& run, InstallationDataSteps::Services services) {
    // Without a window every question takes its default answer: every template.
    EveryTemplateChooser everyTemplate;
    services.chooser = &everyTemplate;
    InstallationDataSteps steps(std::move(services));
    if (run.mode == UpdaterMode::Tray) {
        const DownloadOptions wait = StandardDownloadOptions();
        WaitUntilEnded([&] { return MainProgramRunning(run.updaterFolder); }, wait.pause);
    }
    return RunBatch(run, steps, StandardDownloadOptions());
}

} // namespace

int main(int argc, char** argv) {
    trov::PrepareRuntimeFolder();
    UpdaterArguments options;
    if (const std::optional<int> status = ReadCommandLine(argc, argv, options))
        return *status;

    std::unique_ptr<QCoreApplication> app;
    if (options.batch)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kUpdaterTitle));

    RemoveAutostartEntry();
    const std::unique_ptr<QLockFile> instance = AcquireSingleInstance();
    if (!instance) {
        if (options.batch)
            std::fprintf(stderr, "update: another updater is running; this one ends.\n");
        return options.batch ? 1 : 0;
    }

    ConsolePrompter console;
    MessageBoxPrompter boxes;
    Prompter& prompter = options.batch ? static_cast<Prompter&>(console) : boxes;
    UpdateRun run;
    try {
        run = PrepareUpdateRun(options, ExecutableFolder(), WinePrefix::fromEnvironment());
    } catch (const Error& e) {
        prompter.error(e.message());
        return 1;
    }

    InstallationDataSteps::Services stepServices;
    stepServices.hostFolder = HostConfig::resolve(options.hostFolder);
    // The user is told to sign in when the class refresh's entry is refused, not after
    // the run.
    stepServices.askToSignIn = [&prompter] { prompter.error(HostSession::kSignInMessage); };
    if (options.batch)
        return RunWithoutWindow(run, std::move(stepServices));
    return RunInWindow(std::move(run), prompter, std::move(stepServices), options.developer);
}
