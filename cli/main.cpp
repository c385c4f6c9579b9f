// trov-cli: the main program's work without windows, for batch use, support and tests.
#include "base/runtimefolder.h"
#include "cli_commands.h"

#include "base/privatefolder.h"
#include "base/termination.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    trov::PrepareRuntimeFolder();
    trov::cli::GuardStandardOutput();
    // SIGTERM and SIGINT during a conversion first stop the converter and remove the
    // itinerary's private folder; the run then ends by the signal.
    trov::InstallTerminationHandlers();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trov-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TROV_VERSION));
    // The private folders of runs that were killed hold itineraries: they go first.
    trov::RemoveStaleWorkFolders();

    int status = trov::cli::Run(QCoreApplication::arguments().mid(1));
    // A full disk or a closed pipe behind standard output fails the command, whichever
    // command wrote there.
    QString reason;
    if (!trov::cli::StandardOutputIntact(reason)) {
        trov::cli::ReportError(QStringLiteral("cannot write to standard output: ") + reason);
        if (status == trov::cli::Ok)
            status = trov::cli::Failed;
    }
    trov::EndByRecordedTermination();
    return status;
}
