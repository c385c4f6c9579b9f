// The import over the host's web service: the whole import of the largest demo booking
// through the local stand-in over HTTPS, which answers every call 50 ms after it arrived,
// against the calls times 50 ms, in the same run; and how many connections and sessions
// one import takes.
//
//   bench_webservice [--pnr LOCATOR] [--latency-ms N] [benchmark flags]
#include "app/workspace.h"
#include "base/prompter.h"
#include "hostaccess/hostconfig.h"
#include "tests/support/benchreporter.h"
#include "tests/support/benchworkspace.h"
#include "tests/support/testcertificate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace trov;

QString g_pnr = QStringLiteral("G4RPX9"); // 8 passengers, 12 segments: the largest
int g_latencyMs = 50;
constexpr int kRuns = 5;
constexpr int kImportsPerRun = 3;
const QString kPassword = QStringLiteral("bench-password");
QString g_scheme; // of the stand-in's address: https, or http where no certificate was made

// The stand-in of the web service over the demo host: over HTTPS, as the host is reached,
// where a certificate can be made.
class StandIn {
public:
    StandIn() {
        QStringList tls;
        if (const auto certificate = trovtest::MakeTestCertificate(m_dir)) {
            certificate->trust();
            tls = certificate->servedWith();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STANDIN_PASSWORD"), kPassword);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TROV_PYTHON),
                        QStringList{QStringLiteral(TROV_SOURCE_DIR "/demo/xmlselect-standin.py"),
                                    QStringLiteral("--host"),
                                    QStringLiteral(TROV_SOURCE_DIR "/demo/host"),
                                    QStringLiteral("--latency-ms"), QString::number(g_latencyMs)} +
                            tls);
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
        g_scheme = QUrl(m_url).scheme();
    }
    ~StandIn() {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString url() const { return m_url; }
    QJsonObject stats() const {
        QNetworkAccessManager network;
        QUrl url(m_url);
        url.setPath(QStringLiteral("/control/stats"));
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject stats = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return stats;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
};

int TotalCalls(const QJsonObject& stats) {
    int total = 0;
    const QJsonObject calls = stats[QStringLiteral("calls")].toObject();
    for (auto it = calls.begin(); it != calls.end(); ++it)
        total += it.value().toInt();
    return total;
}

using trovtest::SharedWorkspace;

void BM_ImportOverWebService(benchmark::State& state) {
    StandIn standIn;
    if (!standIn.url().startsWith(QStringLiteral("http"))) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    HostChoice choice;
    choice.kind = HostKind::WebService;
    choice.account = {QUrl(standIn.url()), QStringLiteral("BENCH"), QStringLiteral("DEMO"),
                      kPassword, 60000};
    Workspace& workspace = SharedWorkspace();
    QJsonObject before = standIn.stats();
    int imports = 0;
    for (auto _ : state) {
        // One import as trov-cli does it: connect, import, let the host go.
        HostConfig::createChannels(workspace.host(), choice);
        workspace.host().log().clear();
        const ImportOutcome outcome = workspace.importBooking(g_pnr);
        workspace.host().ReleaseChannels();
        if (!outcome.bookingRead || !outcome.absorbed.isEmpty()) {
            state.SkipWithError("the import did not read the whole booking");
            break;
        }
        ++imports;
    }
    const QJsonObject after = standIn.stats();
    auto delta = [&](const char* key) {
        return double(after[QLatin1String(key)].toInt() - before[QLatin1String(key)].toInt());
    };
    const double n = imports > 0 ? imports : 1;
    state.counters["calls"] = (TotalCalls(after) - TotalCalls(before)) / n;
    state.counters["connections"] = delta("soapConnections") / n;
    state.counters["sessions"] = delta("sessionsBegun") / n;
    state.counters["gzip"] = delta("gzipReplies") / n;
}

// Five runs of three imports each, their median taken: a run on a shared or virtual machine
// now and then waits for a neighbour.
BENCHMARK(BM_ImportOverWebService)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString latency = QString::number(g_latencyMs);
    trovtest::InitializeBenchmark(argc, argv, {{"--pnr", &g_pnr}, {"--latency-ms", &latency}});
    g_latencyMs = latency.toInt();
    trovtest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* run = reporter.result("BM_ImportOverWebService");
    if (run && run->counters.count("calls") != 0) {
        const double ms = run->GetAdjustedRealTime();
        const double calls = run->counters.at("calls");
        const double floor = calls * g_latencyMs;
        std::printf(
            "import of %s over the web service (%s) at %d ms a call, median of %d runs of %d "
            "imports: %.0f ms for %.0f calls (%.0f ms of latency): %.2f %% above (goal <= 3 %%); "
            "%.0f connection(s) and %.0f session(s) per import\n",
            qPrintable(g_pnr), qPrintable(g_scheme), g_latencyMs, kRuns, kImportsPerRun, ms, calls,
            floor, (ms - floor) / floor * 100.0, run->counters.at("connections").value,
            run->counters.at("sessions").value);
    }
    return 0;
}
