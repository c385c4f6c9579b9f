// pinbar: adds or removes a program's button on Galileo Viewpoint's toolbar.
//   pinbar -i <program path> <action type> <tooltip> <transparent>
//   pinbar -u <program path>

#include "platform/ui/messageboxprompter.h"
#include "tfmpinbar.h"

#include <QApplication>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[]) {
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

    QApplication app(argc, argv);
    const QString caption = QStringLiteral("Travelport");
    trov::MessageBoxPrompter prompter(nullptr, caption,
                                      trov::MessageBoxPrompter::QuestionIcon::Question);
    trov::TFmPinbar window(arguments, trov::WinePrefix::fromEnvironment(), prompter);
    prompter.setParent(&window);
    window.show();
    const int status = app.exec();
    if (status != 0)
        return status;
    return window.outcome() == trov::ToolbarInstaller::Outcome::Failed ? 1 : 0;
}
