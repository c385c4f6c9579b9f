// Import speed: the whole import of a demo booking, its host replies given back from
// memory, against the time pugixml alone needs to parse the same replies; and the
// import's wall time through the simulated host against the host's latency.
//
//   bench_import [--host DIR] [--pnr LOCATOR] [benchmark flags]
#include "app/workspace.h"
#include "base/prompter.h"
#include "hostaccess/automation.h"
#include "hostaccess/simulatedhost.h"
#include "tests/support/benchreporter.h"
#include "tests/support/benchworkspace.h"
#include "tests/support/recordedhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QString g_pnr;

using trovtest::HostCopyWithLatency;
using trovtest::RecordingHost;
using trovtest::ReplayHost;
using trovtest::SharedWorkspace;

void ImportThrough(const std::shared_ptr<TerminalEmulation>& terminal,
                   const std::shared_ptr<StructuredQuery>& structured) {
    Workspace& workspace = SharedWorkspace();
    workspace.host().SetChannels(terminal, structured);
    workspace.host().log().clear();
    workspace.importBooking(g_pnr);
}

// One import through the simulated host, recorded.
std::shared_ptr<RecordingHost> ImportOnce(const QString& hostFolder) {
    auto host = std::make_shared<RecordingHost>(SimulatedHost::load(hostFolder));
    ImportThrough(host, host);
    return host;
}

void BM_Import(benchmark::State& state) {
    const std::shared_ptr<RecordingHost> recorded = ImportOnce(g_host);
    for (auto _ : state) {
        auto replay = std::make_shared<ReplayHost>(recorded->calls);
        ImportThrough(replay, replay);
        if (!replay->finished()) {
            state.SkipWithError("the import made fewer calls than recorded");
            break;
        }
    }
    state.counters["calls"] = double(recorded->calls.size());
}

void BM_PugixmlParseOfTheSameReplies(benchmark::State& state) {
    std::vector<QByteArray> replies;
    for (const trovtest::HostCall& call : ImportOnce(g_host)->calls)
        if (call.structured)
            replies.push_back(call.reply.toUtf8());
    for (auto _ : state) {
        for (const QByteArray& r : replies) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(r.constData(), size_t(r.size())));
        }
    }
}

void BM_ImportAtLatency50(benchmark::State& state) {
    QTemporaryDir dir;
    const QString host = HostCopyWithLatency(dir, g_host, 50);
    qsizetype calls = 0;
    for (auto _ : state)
        calls = ImportOnce(host)->calls.size();
    state.counters["calls"] = double(calls);
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseOfTheSameReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAtLatency50)->Unit(benchmark::kMillisecond)->Iterations(3);

using trovtest::RatioReporter;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}, {"--pnr", &g_pnr}});
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double import = reporter.realTime("BM_Import");
    const double parse = reporter.realTime("BM_PugixmlParseOfTheSameReplies");
    if (import > 0 && parse > 0)
        std::printf("import / pugixml parse of the same replies: %.2f (goal <= 5)\n",
                    import / parse);
    if (const auto* slow = reporter.result("BM_ImportAtLatency50")) {
        const double calls = slow->counters.at("calls");
        const double floor = calls * 50.0;
        const double ms = slow->GetAdjustedRealTime();
        std::printf("import at 50 ms latency: %.0f ms for %.0f calls (%.0f ms of latency): "
                    "own work adds %.2f %% (goal < 2 %%)\n",
                    ms, calls, floor, (ms - floor) / floor * 100.0);
    }
    return 0;
}
