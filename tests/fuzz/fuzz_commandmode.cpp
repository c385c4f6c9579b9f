// Arbitrary bytes as the availability display read by command mode: the input is the
// screen of every terminal entry (lines split at "\n"), structured queries get nothing.
#include "base/clock.h"
#include "base/prompter.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "compose/bandbuilders.h"
#include "compose/documentassembly.h"
#include "hostaccess/automation.h"
#include "hostaccess/commandmode.h"
#include "hostaccess/hostsession.h"
#include "refdata/da.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace {

using namespace trov;

class ScreenHost : public TerminalEmulation, public StructuredQuery {
public:
    QStringList screen;
    QStringList lines;
    QString ExecuteXMLQuery(const QString&, const QString&) override { return {}; }
    void MakeEntry(const QString&) override { lines = screen; }
    int NumResponseLines() override { return int(lines.size()); }
    QString ResponseLine(int index) override { return lines.value(index); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_commandmode";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Kept for the whole run and never destroyed: the SQL driver is gone by then.
    static RecordingPrompter dbPrompter;
    static Da& da = *[] {
        auto* d = new Da(QStringLiteral(TROV_PROGRAM_DIR "/"), QStringLiteral("TW"), dbPrompter);
        d->openAll();
        return d;
    }();
    Clock::setFixed(QDateTime(QDate(2026, 12, 20), QTime(9, 0)));

    auto host = std::make_shared<ScreenHost>();
    host->screen = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                       .split(QLatin1Char('\n'));
    RecordingPrompter prompter;
    HostSession session(prompter);
    session.SetChannels(host, host);
    WorkTables tables;
    CompositionState state;
    PageTree tree;
    ItineraryBuilders builders(CompositionContext{da, tables, state, tree, prompter,
                                                  [](const QString&) { return QString(); },
                                                  QStringLiteral("Error"), QString()});
    DocumentAssembly assembly(builders);
    TerminalCommandMode mode(ImportContext{session, da, tables, state, tree, prompter,
                                           QStringLiteral("Error"), &builders},
                             builders, assembly);
    mode.RunTerminalCommand(QStringLiteral("A05JANTPELHR"), int(size % 3), size & 1, false);
    return 0;
}
