// pinbar: adds or removes a program's button on Galileo Viewpoint's toolbar.
//   pinbar -i <program path> <action type> <tooltip> <transparent>
//   pinbar -u <program path>

#include "base/prompter.h"
#include "base/runtimefolder.h"
#include "platform/ui/messageboxprompter.h"
#include "tfmpinbar.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

const char kUsage[] =
    "Usage: pinbar -i PROGRAM ACTIONTYPE TOOLTIP TRANSPARENT   add a button that starts PROGRAM\n"
    "       pinbar -u PROGRAM                                  remove the button of PROGRAM\n"
    "       pinbar --help                                      show this text\n"
    "The toolbar file vptoolbar.XML is found through the Wine prefix (WINEPREFIX, default "
    "~/.wine).\n";

QStringList CommandLineArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Where no one can see a message box (no display, or a platform that draws nowhere),
// its text goes to standard error; the run then ends with a non-zero status, as it does
// after a box.
class StandardErrorPrompter : public trov::Prompter {
public:
    void error(const QString& text) override { print("error", text); }
    void warning(const QString& text) override { print("warning", text); }
    void information(const QString& text) override { print(nullptr, text); }
    bool askYesNo(const QString& text) override {
        print(nullptr, text);
        return false;
    }

private:
    static void print(const char* kind, const QString& text) {
        const QByteArray line = text.toLocal8Bit();
        if (kind)
            std::fprintf(stderr, "pinbar: %s: %s\n", kind, line.constData());
        else
            std::fprintf(stderr, "pinbar: %s\n", line.constData());
        std::fflush(stderr);
    }
};

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Platforms that show nothing to anyone.
bool DrawsNowhere(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           platform == QLatin1String("minimalegl");
}

int StatusOf(trov::ToolbarInstaller::Outcome outcome) {
    return outcome == trov::ToolbarInstaller::Outcome::Failed ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    trov::PrepareRuntimeFolder();
    // The command line is checked before any window exists, so that help and usage
    // errors work without a display.
    const QStringList arguments = CommandLineArguments(argc, argv);
    const QString action = arguments.value(0).toLower();
    if (arguments.size() == 1 && (action == QLatin1String("--help") ||
                                  action == QLatin1String("-h") || action == QLatin1String("/?"))) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    const bool knownAction = action == QLatin1String("-i") || action == QLatin1String("-u");
    if (arguments.isEmpty() || !trov::ToolbarInstaller::argumentsAccepted(arguments)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Any other switch only locates the toolbar file, as the installer is designed to.
    if (!knownAction)
        std::fputs(kUsage, stderr);

    const trov::WinePrefix prefix = trov::WinePrefix::fromEnvironment();
    if (!HasDisplay()) {
        // Installation scripts run without a desktop: no window, the messages on
        // standard error.
        QCoreApplication app(argc, argv);
        StandardErrorPrompter prompter;
        return StatusOf(trov::ToolbarInstaller(prefix, prompter).run(arguments));
    }
    // A display that cannot be opened falls back to drawing nowhere instead of
    // aborting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                       ? "xcb;offscreen"
                                       : "wayland;xcb;offscreen");

    QApplication app(argc, argv);
    std::unique_ptr<trov::Prompter> prompter;
    trov::MessageBoxPrompter* boxes = nullptr;
    if (DrawsNowhere(QGuiApplication::platformName())) {
        prompter = std::make_unique<StandardErrorPrompter>();
    } else {
        auto owned = std::make_unique<trov::MessageBoxPrompter>(
            nullptr, QStringLiteral("Travelport"),
            trov::MessageBoxPrompter::QuestionIcon::Question);
        boxes = owned.get();
        prompter = std::move(owned);
    }
    trov::TFmPinbar window(arguments, prefix, *prompter);
    if (boxes)
        boxes->setParent(&window);
    window.show();
    const int status = app.exec();
    if (status != 0)
        return status;
    return StatusOf(window.outcome());
}
