// Start-up of the desktop program to the editor showing a composed itinerary of the demo
// booking, drawn offscreen, measured step by step in one run: program start (the main
// window created and shown), WebEngine ready (the editor's page loaded), the import of
// the booking, the first composition (the document written into the page) and, for
// comparison, a second composition on the warm engine.
//
//   bench_startup [--host DIR]
#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "base/webenginestart.h"
#include "editor/ui/tfmhtmledit.h"
#include "tests/support/desktopbench.h"
#include "tests/support/eventwait.h"
#include "tests/support/programfoldercopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

using namespace trov;

using trovtest::RunEventsUntil;

struct Steps {
    double start = 0, webEngine = 0, import = 0, compose = 0, composeAgain = 0;
};

bool RunOnce(const QString& host, Steps& steps) {
    trovtest::DesktopBenchSetting setting(host);

    QElapsedTimer clock;
    clock.start();
    TFmMain window(setting.options, setting.prompter);
    window.resize(1280, 900);
    window.show();
    auto lap = [&clock] {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        return ms;
    };
    steps.start = lap();

    TFmHtmlEdit* editor = window.editor();
    if (!RunEventsUntil([editor] { return editor->isPageLoaded(); }))
        return false;
    steps.webEngine = lap();

    window.importTerminalBooking(); // the import the one-shot timer starts
    steps.import = lap();

    bool composed = false;
    QObject::connect(editor, &TFmHtmlEdit::documentComposed, [&composed] { composed = true; });
    editor->recompose();
    if (!RunEventsUntil([&composed] { return composed; }))
        return false;
    steps.compose = lap();

    composed = false;
    editor->recompose();
    if (!RunEventsUntil([&composed] { return composed; }))
        return false;
    steps.composeAgain = lap();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    PrepareWebEngineStart({.headless = true, .testing = true});
    QElapsedTimer processClock;
    processClock.start();
    QApplication app(argc, argv);
    const double applicationMs = double(processClock.nsecsElapsed()) / 1e6;

    QString host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--host"))
            host = args[++i];

    Steps s;
    if (!RunOnce(host, s)) {
        std::printf("the editor did not get ready\n");
        return 1;
    }
    std::printf("application object   %8.1f ms\n", applicationMs);
    std::printf("program start        %8.1f ms  (main window created and shown)\n", s.start);
    std::printf("WebEngine ready      %8.1f ms  (editor page loaded)\n", s.webEngine);
    std::printf("import               %8.1f ms  (demo booking)\n", s.import);
    std::printf("first composition    %8.1f ms  (document in the page)\n", s.compose);
    std::printf("second composition   %8.1f ms  (warm engine, for comparison)\n", s.composeAgain);
    return 0;
}
