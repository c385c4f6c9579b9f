// Throughput of the host-access layer on the simulated host at latencyMs 0: raw channel
// calls, whole SendTerminalEntry / SendStructuredQuery exchanges, and the paging loop of
// a 20-screen response.
#include "hostaccess/hostsession.h"
#include "hostaccess/simulatedhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace trov;

constexpr int kScreens = 20;
constexpr int kLinesPerScreen = 20;

void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// The fixture host, made once in a temporary folder.
QString HostFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        QByteArray screens;
        for (int s = 0; s < kScreens; ++s) {
            QByteArray screen;
            // Every page after the first repeats the last three lines of the one before.
            const int first = s == 0 ? 0 : s * kLinesPerScreen - 3;
            for (int i = first; i < (s + 1) * kLinesPerScreen; ++i)
                screen += " " + QByteArray::number(i).rightJustified(3, '0') +
                          " CI 065 Y 10JUN TPEHKG HK1  0800  0945  O*         E  1 <TABSTOP/>\n";
            const QByteArray name = "avail-" + QByteArray::number(s) + ".txt";
            WriteFile(dir.filePath(QString::fromLatin1(name)), screen);
            screens += (s ? ", \"" : "\"") + name + "\"";
        }
        WriteFile(dir.filePath(QStringLiteral("one.txt")),
                  "1.1ZHANG/WEI MR\n 1 CI  65Y 10JUN TPEHKG HK1  0800  0945  O*\n");
        WriteFile(dir.filePath(QStringLiteral("reply.xml")),
                  "<TicketInfoDisplay_3><PNRBFRetrieve><GenPNRInfo><RecLoc>ABC123</RecLoc>"
                  "</GenPNRInfo><LNameInfo><LName>ZHANG</LName></LNameInfo></PNRBFRetrieve>"
                  "</TicketInfoDisplay_3>");
        WriteFile(dir.filePath(QStringLiteral("host.json")),
                  "{\"latencyMs\": 0,\n"
                  " \"structured\": [{\"when\": [\"<TicketInfoDisplay_3>\"], \"reply\": "
                  "\"reply.xml\"}],\n"
                  " \"terminal\": [{\"entry\": \"*R\", \"screens\": [\"one.txt\"]},\n"
                  "              {\"entry\": \"A10JUNTPEHKG\", \"screens\": [" +
                      screens + "]}]}\n");
        return true;
    }();
    Q_UNUSED(made);
    return dir.path();
}

const QString kRequest = QStringLiteral("<TicketInfoDisplay_3><CurrentPNR/></TicketInfoDisplay_3>");

void BM_TerminalChannelCall(benchmark::State& state) {
    auto host = SimulatedHost::load(HostFolder());
    for (auto _ : state) {
        host->MakeEntry(QStringLiteral("<FORMAT>*R</FORMAT>"));
        const int n = host->NumResponseLines();
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(host->ResponseLine(i));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StructuredChannelCall(benchmark::State& state) {
    auto host = SimulatedHost::load(HostFolder());
    const QString application = HostSession::ApplicationBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(host->ExecuteXMLQuery(kRequest, application));
    state.SetItemsProcessed(state.iterations());
}

void BM_SendTerminalEntry(benchmark::State& state) {
    HostSession session;
    auto host = SimulatedHost::load(HostFolder());
    session.SetChannels(host, host);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.SendTerminalEntry(QStringLiteral("*R")));
        session.log().clear();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SendStructuredQuery(benchmark::State& state) {
    HostSession session;
    auto host = SimulatedHost::load(HostFolder());
    session.SetChannels(host, host);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.SendStructuredQuery(kRequest));
        session.log().clear();
    }
    state.SetItemsProcessed(state.iterations());
}

// One entry whose response runs over 20 screens: 20 files read, 19 "MD" entries.
void BM_PagingLoop20Screens(benchmark::State& state) {
    HostSession session;
    auto host = SimulatedHost::load(HostFolder());
    session.SetChannels(host, host);
    qsizetype size = 0;
    for (auto _ : state) {
        size = session.SendTerminalEntry(QStringLiteral("A10JUNTPEHKG")).size();
        session.log().clear();
    }
    if (size == 0)
        state.SkipWithError("the paging loop collected nothing");
    state.SetItemsProcessed(state.iterations());
    state.counters["screens/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kScreens, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TerminalChannelCall);
BENCHMARK(BM_StructuredChannelCall);
BENCHMARK(BM_SendTerminalEntry);
BENCHMARK(BM_SendStructuredQuery);
BENCHMARK(BM_PagingLoop20Screens);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
