#include "datasteps.h"

#include "buttonbar.h"
#include "classrefresh.h"
#include "hostaccess/hostconfig.h"
#include "structuresync.h"
#include "updaterun.h"

#include <memory>

namespace trov {

void InstallationDataSteps::registerButtonBar(const UpdateRun& run, UpdateLog&, StepProgress&) {
    RegisterButtonBar(run.installFolder);
}

void InstallationDataSteps::syncStructure(const UpdateRun& run, UpdateLog& log,
                                          StepProgress& progress) {
    SyncStructure(run, log, progress);
}

StepResult InstallationDataSteps::mergeData(const UpdateRun& run, UpdateLog& log,
                                            StepProgress& progress) {
    return MergeData(run, log, progress, m_services.chooser);
}

StepResult InstallationDataSteps::refreshClasses(const UpdateRun& run, UpdateLog& log,
                                                 StepProgress& progress) {
    // A host of its own for this entry, as the updater makes a terminal object per entry.
    std::unique_ptr<SimulatedHostFactory> host;
    if (!m_services.hostFolder.isEmpty())
        host = std::make_unique<SimulatedHostFactory>(m_services.hostFolder);
    UpdaterTerminal terminal;
    terminal.factory = host.get();
    terminal.pump = m_services.pump;
    terminal.askToSignIn = m_services.askToSignIn;
    return RefreshClasses(run, terminal, log, progress);
}

} // namespace trov
