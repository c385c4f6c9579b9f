// trov-cli: the main program's work without windows, for batch use, support and tests.
#include "cli_commands.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    trov::cli::GuardStandardOutput();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trov-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TROV_VERSION));

    const int status = trov::cli::Run(QCoreApplication::arguments().mid(1));
    // A full disk or a closed pipe behind standard output fails the command, whichever
    // command wrote there.
    QString reason;
    if (!trov::cli::StandardOutputIntact(reason)) {
        trov::cli::ReportError(QStringLiteral("cannot write to standard output: ") + reason);
        return status == trov::cli::Ok ? trov::cli::Failed : status;
    }
    return status;
}
