// trov-cli: the main program's work without windows, for batch use, support and tests.
#include "cli_commands.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef TROV_CLI_WEBENGINE
#include "base/webenginestart.h"

#include <QGuiApplication>
#endif

namespace {

// True when the command writes a PDF ("--out NAME.pdf"), which Qt WebEngine renders.
[[maybe_unused]] bool WritesPdf(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--out") != 0)
            continue;
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        if (out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsVerbose(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    trov::cli::GuardStandardOutput();
    std::unique_ptr<QCoreApplication> app;
#ifdef TROV_CLI_WEBENGINE
    // WebEngine needs a GUI application, drawing offscreen without a display.
    if (WritesPdf(argc, argv)) {
        trov::PrepareWebEngineStart({.headless = true, .verbose = IsVerbose(argc, argv)});
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trov-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TROV_VERSION));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments.removeAll(QStringLiteral("--verbose"));

    const int status = trov::cli::Run(arguments);
    // A full disk or a closed pipe behind standard output fails the command, whichever
    // command wrote there.
    QString reason;
    if (!trov::cli::StandardOutputIntact(reason)) {
        std::fprintf(stderr, "trov-cli: cannot write to standard output: %s\n",
                     reason.toLocal8Bit().constData());
        return status == trov::cli::Ok ? trov::cli::Failed : status;
    }
    return status;
}
