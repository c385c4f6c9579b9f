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
QStringList g_replies; // every structured reply of one import, in order
int g_calls = 0;

// Passes every call to the simulated host and remembers the calls and their replies.
class RecordingHost : public TerminalEmulation, public StructuredQuery {
public:
    struct Call {
        QString request;    // the XML request, or the terminal entry
        QString reply;      // the XML reply
        QStringList screen; // the response lines of an entry
    };

    explicit RecordingHost(std::shared_ptr<SimulatedHost> host) : m_host(std::move(host)) {}
    QString ExecuteXMLQuery(const QString& request, const QString& application) override {
        ++g_calls;
        const QString reply = m_host->ExecuteXMLQuery(request, application);
        g_replies.append(reply);
        calls.append({request, reply, {}});
        return reply;
    }
    void MakeEntry(const QString& entry) override {
        ++g_calls;
        m_host->MakeEntry(entry);
        Call call{entry, {}, {}};
        for (int i = 0; i < m_host->NumResponseLines(); ++i)
            call.screen.append(m_host->ResponseLine(i));
        calls.append(call);
    }
    int NumResponseLines() override { return m_host->NumResponseLines(); }
    QString ResponseLine(int index) override { return m_host->ResponseLine(index); }

    QList<Call> calls;

private:
    std::shared_ptr<SimulatedHost> m_host;
};

// Gives the recorded replies back from memory in the recorded order, so the import is
// measured without the simulated host's own work (matching rules, reading reply files).
// A call that differs from the recording stops the benchmark.
class ReplayHost : public TerminalEmulation, public StructuredQuery {
public:
    explicit ReplayHost(const QList<RecordingHost::Call>& calls) : m_calls(calls) {}
    QString ExecuteXMLQuery(const QString& request, const QString&) override {
        return take(request).reply;
    }
    void MakeEntry(const QString& entry) override { m_screen = &take(entry).screen; }
    int NumResponseLines() override { return m_screen ? int(m_screen->size()) : 0; }
    QString ResponseLine(int index) override { return m_screen->at(index); }
    bool finished() const { return m_next == m_calls.size(); }

private:
    const RecordingHost::Call& take(const QString& request) {
        if (m_next >= m_calls.size() || m_calls[m_next].request != request) {
            std::fprintf(stderr, "the import made a call that was not recorded: %s\n",
                         qPrintable(request.left(200)));
            std::exit(1);
        }
        return m_calls[m_next++];
    }
    const QList<RecordingHost::Call>& m_calls;
    qsizetype m_next = 0;
    const QStringList* m_screen = nullptr;
};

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

// A copy of the host folder with latencyMs set.
QString HostWithLatency(QTemporaryDir& dir, int latencyMs) {
    // Copied, not linked: the simulated host refuses files that lead out of its folder.
    const QDir source(g_host);
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = dir.filePath(source.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
    QFile::remove(dir.filePath(QStringLiteral("host.json")));
    QFile in(source.filePath(QStringLiteral("host.json")));
    in.open(QIODevice::ReadOnly);
    QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
    json.insert(QStringLiteral("latencyMs"), latencyMs);
    QFile out(dir.filePath(QStringLiteral("host.json")));
    out.open(QIODevice::WriteOnly);
    out.write(QJsonDocument(json).toJson());
    return dir.path();
}

void BM_Import(benchmark::State& state) {
    g_replies.clear();
    g_calls = 0;
    const std::shared_ptr<RecordingHost> recorded = ImportOnce(g_host);
    for (auto _ : state) {
        auto replay = std::make_shared<ReplayHost>(recorded->calls);
        ImportThrough(replay, replay);
        if (!replay->finished()) {
            state.SkipWithError("the import made fewer calls than recorded");
            break;
        }
    }
    state.counters["calls"] = g_calls;
}

void BM_PugixmlParseOfTheSameReplies(benchmark::State& state) {
    g_replies.clear();
    ImportOnce(g_host);
    std::vector<QByteArray> replies;
    for (const QString& r : g_replies)
        replies.push_back(r.toUtf8());
    for (auto _ : state) {
        for (const QByteArray& r : replies) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(r.constData(), size_t(r.size())));
        }
    }
}

void BM_ImportAtLatency50(benchmark::State& state) {
    QTemporaryDir dir;
    const QString host = HostWithLatency(dir, 50);
    for (auto _ : state) {
        g_calls = 0;
        ImportOnce(host);
    }
    state.counters["calls"] = g_calls;
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseOfTheSameReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAtLatency50)->Unit(benchmark::kMillisecond)->Iterations(3);

using trovtest::RatioReporter;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--host") && i + 1 < argc)
            g_host = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QStringLiteral("--pnr") && i + 1 < argc)
            g_pnr = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        for (const auto& [key, run] : reporter.runs)
            if (key.rfind(name, 0) == 0)
                return run.GetAdjustedRealTime();
        return 0.0;
    };
    const double import = time("BM_Import");
    const double parse = time("BM_PugixmlParseOfTheSameReplies");
    const double slow = time("BM_ImportAtLatency50");
    if (import > 0 && parse > 0)
        std::printf("import / pugixml parse of the same replies: %.2f (goal <= 5)\n",
                    import / parse);
    for (const auto& [key, run] : reporter.runs)
        if (key.rfind("BM_ImportAtLatency50", 0) == 0 && slow > 0) {
            const double calls = run.counters.at("calls");
            const double floor = calls * 50.0;
            std::printf("import at 50 ms latency: %.0f ms for %.0f calls (%.0f ms of latency): "
                        "own work adds %.2f %% (goal < 2 %%)\n",
                        slow, calls, floor, (slow - floor) / floor * 100.0);
        }
    return 0;
}
