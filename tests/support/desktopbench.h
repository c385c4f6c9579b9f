#pragma once

#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "tests/support/privatedatahome.h"
#include "tests/support/programfoldercopy.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace trovtest {

// What a benchmark gives the desktop program's main window: a copy of the program
// folder (the settings and databases the window writes stay there), a record folder of
// its own, a delivery history of its own, a prompter that records, the host folder, and no
// program started.
struct DesktopBenchSetting {
    explicit DesktopBenchSetting(const QString& host) {
        options.programFolder = program.path();
        options.hostFolder = host;
        options.recordFolder = records.path();
        options.startDetached = [](const QString&, const QStringList&) { return false; };
    }

    const PrivateDataHome dataHome; // first: the window opens the history at its start
    QTemporaryDir records;
    const ProgramFolderCopy program;
    trov::RecordingPrompter prompter;
    trov::MainOptions options;
};

} // namespace trovtest
