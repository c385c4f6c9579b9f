// What the trip check and the calendar file add to an import: the import of the largest
// demo booking, its host replies given back from memory, against the check and the
// calendar of the booking it leaves, measured in the same run.
//
//   bench_tripcheck [--host DIR] [--pnr LOCATOR] [benchmark flags]
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/bookingcheck.h"
#include "hostaccess/automation.h"
#include "hostaccess/simulatedhost.h"
#include "tests/support/benchreporter.h"
#include "tests/support/benchworkspace.h"
#include "tests/support/recordedhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QString g_pnr = QStringLiteral("G4RPX9"); // 8 passengers, 12 flights, 96 coupons

using trovtest::HostCall;
using trovtest::RecordingHost;
using trovtest::ReplayHost;
using trovtest::SharedWorkspace;

const QList<HostCall>& Recording() {
    static const QList<HostCall> calls = [] {
        auto host = std::make_shared<RecordingHost>(SimulatedHost::load(g_host));
        SharedWorkspace().host().SetChannels(host, host);
        if (!SharedWorkspace().importBooking(g_pnr).bookingRead) {
            std::fprintf(stderr, "no booking %s in %s\n", qPrintable(g_pnr), qPrintable(g_host));
            std::exit(1);
        }
        return host->calls;
    }();
    return calls;
}

void ReplayImport() {
    auto replay = std::make_shared<ReplayHost>(Recording());
    Workspace& workspace = SharedWorkspace();
    workspace.host().SetChannels(replay, replay);
    workspace.host().log().clear();
    workspace.importBooking(g_pnr);
}

void BM_Import(benchmark::State& state) {
    for (auto _ : state)
        ReplayImport();
}

// The editor's work after every import, and the calendar a mail or save writes.
void BM_CheckAndCalendar(benchmark::State& state) {
    ReplayImport();
    BookingCheck check(SharedWorkspace());
    qsizetype findings = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        findings = check.check().size();
        bytes = check.calendar().size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
    state.counters["calendarBytes"] = double(bytes);
}

void BM_CheckOnly(benchmark::State& state) {
    ReplayImport();
    BookingCheck check(SharedWorkspace());
    for (auto _ : state)
        benchmark::DoNotOptimize(check.check().size());
}

void BM_CalendarOnly(benchmark::State& state) {
    ReplayImport();
    BookingCheck check(SharedWorkspace());
    for (auto _ : state)
        benchmark::DoNotOptimize(check.calendar().size());
}

// The import as the demo runs it: the simulated host read from its folder, answering at once.
void BM_ImportThroughDemoHost(benchmark::State& state) {
    for (auto _ : state) {
        auto host = SimulatedHost::load(g_host);
        SharedWorkspace().host().SetChannels(host, host);
        if (!SharedWorkspace().importBooking(g_pnr).bookingRead) {
            state.SkipWithError("the booking was not read through the demo host");
            break;
        }
    }
}

// The import as the agent waits for it: through the simulated host answering after 50 ms.
void BM_ImportAtLatency50(benchmark::State& state) {
    QTemporaryDir dir;
    const QString hostCopy = trovtest::HostCopyWithLatency(dir, g_host, 50);
    for (auto _ : state) {
        auto host = SimulatedHost::load(hostCopy);
        SharedWorkspace().host().SetChannels(host, host);
        if (!SharedWorkspace().importBooking(g_pnr).bookingRead) {
            state.SkipWithError("the booking was not read through the slow host");
            break;
        }
    }
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughDemoHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAtLatency50)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckAndCalendar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}, {"--pnr", &g_pnr}});
    // Before the booking's dates, as an agent sends it.
    Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    Recording();
    trovtest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double import = reporter.cpuTime("BM_Import");
    const double check = reporter.cpuTime("BM_CheckOnly");
    const double calendar = reporter.cpuTime("BM_CalendarOnly");
    const double both = reporter.cpuTime("BM_CheckAndCalendar");
    const double demo = reporter.cpuTime("BM_ImportThroughDemoHost");
    const double waited = reporter.realTime("BM_ImportAtLatency50");
    if (import > 0 && both > 0) {
        std::printf("%s: against the import's own work (replayed, CPU): check %.2f %%, calendar "
                    "%.2f %%, both %.2f %%\n",
                    qPrintable(g_pnr), check / import * 100.0, calendar / import * 100.0,
                    both / import * 100.0);
    }
    if (demo > 0 && both > 0)
        std::printf("against the import through the demo host (CPU): check and calendar add "
                    "%.2f %%\n",
                    both / demo * 100.0);
    if (waited > 0 && both > 0)
        std::printf("against the import the agent waits for (host at 50 ms): check and calendar "
                    "add %.3f %% (goal < 2 %%)\n",
                    both / waited * 100.0);
    return 0;
}
