// What comparing a booking with its last delivery adds to its import, and the pace of
// trov-cli recheck against plain imports of the same bookings. The largest demo booking's
// host replies are given back from memory, so that the import's own work is measured.
//
//   bench_changes [--host DIR] [--pnr LOCATOR] [--bookings N] [benchmark flags]
#include "app/recheck.h"
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "booking/bookingchanges.h"
#include "history/deliveryhistory.h"
#include "hostaccess/automation.h"
#include "hostaccess/simulatedhost.h"
#include "tests/support/benchreporter.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/recordedhost.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QString g_pnr = QStringLiteral("G4RPX9"); // 8 passengers, 12 flights, 96 coupons
QString g_bookings = QStringLiteral("200");

using trovtest::HostCall;
using trovtest::RecordingHost;

// Gives back the recorded calls of one booking in order, for any record locator: the
// locator asked for stands in the requests where the recorded one stood.
class AnyLocatorReplay : public TerminalEmulation, public StructuredQuery {
public:
    AnyLocatorReplay(const QList<HostCall>& calls, QString locator)
        : m_calls(calls), m_locator(std::move(locator)) {}
    QString ExecuteXMLQuery(const QString& request, const QString&) override {
        return take(request).reply;
    }
    void MakeEntry(const QString& entry) override { m_screen = &take(entry).screen; }
    int NumResponseLines() override { return m_screen ? int(m_screen->size()) : 0; }
    QString ResponseLine(int index) override { return m_screen->at(index); }

private:
    const HostCall& take(QString request) {
        request.replace(m_locator, g_pnr);
        if (m_next >= m_calls.size() || m_calls[m_next].request != request) {
            std::fprintf(stderr, "the import made a call that was not recorded: %s\n",
                         qPrintable(request.left(200)));
            std::exit(1);
        }
        return m_calls[m_next++];
    }
    const QList<HostCall>& m_calls;
    QString m_locator;
    qsizetype m_next = 0;
    const QStringList* m_screen = nullptr;
};

struct Setup {
    QTemporaryDir dataHome;
    trovtest::ProgramFolderCopy program;
    RecordingPrompter prompter;
    std::unique_ptr<Workspace> plain;   // no history: the import alone
    std::unique_ptr<Workspace> history; // the user's history, the booking delivered
    QList<HostCall> calls;
    QStringList bookings; // the locators of the recheck's history
};

Setup& TheSetup() {
    static Setup* setup = [] {
        auto* s = new Setup;
        qputenv("XDG_DATA_HOME", s->dataHome.path().toUtf8());
        s->plain = std::make_unique<Workspace>(s->program.path(), s->prompter);
        auto recording = std::make_shared<RecordingHost>(SimulatedHost::load(g_host));
        s->plain->host().SetChannels(recording, recording);
        if (!s->plain->importBooking(g_pnr).bookingRead) {
            std::fprintf(stderr, "no booking %s in %s\n", qPrintable(g_pnr), qPrintable(g_host));
            std::exit(1);
        }
        s->calls = recording->calls;
        // Every booking of the history departs within the recheck's days.
        Delivery d;
        d.time = Clock::now().addDays(-2);
        d.kind = DeliveryKind::Save;
        d.target = QStringLiteral("/tmp/itinerary.pdf");
        d.snapshot = BookingSnapshot(s->plain->tables());
        DeliveryHistory history(DefaultHistoryPath());
        d.recordLocator = g_pnr;
        history.record(d);
        // The booking itself is one of the history's too, so recheck and the plain imports
        // read the same bookings.
        s->bookings.append(g_pnr);
        for (int i = 0; i < g_bookings.toInt(); ++i) {
            d.recordLocator = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
            history.record(d);
            s->bookings.append(d.recordLocator);
        }
        s->history = std::make_unique<Workspace>(s->program.path(), s->prompter);
        s->history->startHistory();
        return s;
    }();
    return *setup;
}

void Import(Workspace& workspace, const QString& locator) {
    auto replay = std::make_shared<AnyLocatorReplay>(TheSetup().calls, locator);
    workspace.host().SetChannels(replay, replay);
    workspace.host().log().clear();
    if (!workspace.importBooking(locator).bookingRead)
        std::exit(1);
}

void BM_Import(benchmark::State& state) {
    for (auto _ : state)
        Import(*TheSetup().plain, g_pnr);
}

// The same import in a workspace with the history: the booking compared with its delivery.
void BM_ImportComparedWithDelivery(benchmark::State& state) {
    qsizetype changes = -1;
    for (auto _ : state) {
        Import(*TheSetup().history, g_pnr);
        changes = TheSetup().history->state().SinceDelivery.changes.size();
    }
    if (!TheSetup().history->state().SinceDelivery.delivered)
        state.SkipWithError("the delivery was not found");
    state.counters["changes"] = double(changes);
}

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The imports taken in turns, so that all meet the same state of the machine: alone,
// compared with the delivery already read, and the first after a delivery (the delivered
// booking read from the history too). The counters hold each one's CPU time per import
// and what the comparison adds, in per cent.
void BM_ImportsInTurn(benchmark::State& state) {
    double plain = 0;
    double compared = 0;
    double first = 0;
    for (auto _ : state) {
        double start = ThreadCpuMicroseconds();
        Import(*TheSetup().plain, g_pnr);
        plain += ThreadCpuMicroseconds() - start;
        start = ThreadCpuMicroseconds();
        Import(*TheSetup().history, g_pnr);
        compared += ThreadCpuMicroseconds() - start;
        TheSetup().history->deliveredBookings() = DeliveredBookings();
        start = ThreadCpuMicroseconds();
        Import(*TheSetup().history, g_pnr);
        first += ThreadCpuMicroseconds() - start;
    }
    const double n = double(state.iterations());
    state.counters["plainUs"] = plain / n;
    state.counters["comparedUs"] = compared / n;
    state.counters["firstUs"] = first / n;
    state.counters["addedPercent"] = plain > 0 ? (compared - plain) / plain * 100.0 : 0;
    state.counters["firstAddedPercent"] = plain > 0 ? (first - plain) / plain * 100.0 : 0;
}

// The first import after a delivery (or in a new program): the delivered booking is read
// from the history too.
void BM_ImportFirstAfterDelivery(benchmark::State& state) {
    for (auto _ : state) {
        TheSetup().history->deliveredBookings() = DeliveredBookings();
        Import(*TheSetup().history, g_pnr);
    }
}

// The newest delivery with its whole snapshot, as trov-cli history --snapshots reads it.
void BM_LastDelivery(benchmark::State& state) {
    const DeliveryHistory* history = TheSetup().history->deliveryRecorder()->history(Clock::now());
    for (auto _ : state)
        benchmark::DoNotOptimize(history->lastDelivery(g_pnr).has_value());
}

// The import through the demo host's folder, as trov-cli runs it on the demo.
void BM_ImportThroughDemoHost(benchmark::State& state) {
    for (auto _ : state) {
        auto host = SimulatedHost::load(g_host);
        TheSetup().plain->host().SetChannels(host, host);
        if (!TheSetup().plain->importBooking(g_pnr).bookingRead) {
            state.SkipWithError("the booking was not read through the demo host");
            break;
        }
    }
}

// The comparison alone, snapshot against the tables.
void BM_CompareOnly(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    const QJsonObject snapshot = BookingSnapshot(TheSetup().plain->tables());
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareBookings(snapshot, TheSetup().plain->tables()).size());
}

// Its steps: the delivered booking read from its snapshot, the booking now from the tables,
// and the two compared.
void BM_FactsFromSnapshot(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    const QJsonObject snapshot = BookingSnapshot(TheSetup().plain->tables());
    for (auto _ : state)
        benchmark::DoNotOptimize(BookingFacts::fromSnapshot(snapshot).isEmpty());
}
// The delivered booking read from the compact form the history keeps beside the snapshot.
void BM_FactsFromCompact(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    const QByteArray compact = CompactBooking(BookingSnapshot(TheSetup().plain->tables()));
    for (auto _ : state)
        benchmark::DoNotOptimize(BookingFacts::fromCompact(compact).has_value());
    state.counters["bytes"] = double(compact.size());
}
// The check that spares most imports the comparison: the tables hold what was delivered.
void BM_SameAsDelivered(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    const QByteArray compact = CompactBooking(BookingSnapshot(TheSetup().plain->tables()));
    for (auto _ : state)
        benchmark::DoNotOptimize(SameBooking(compact, TheSetup().plain->tables()));
}
void BM_FactsFromTables(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    for (auto _ : state)
        benchmark::DoNotOptimize(BookingFacts::fromTables(TheSetup().plain->tables()).isEmpty());
}
void BM_CompareFacts(benchmark::State& state) {
    Import(*TheSetup().plain, g_pnr);
    const BookingFacts before =
        BookingFacts::fromSnapshot(BookingSnapshot(TheSetup().plain->tables()));
    const BookingFacts now = BookingFacts::fromTables(TheSetup().plain->tables());
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareBookings(before, now).size());
}

// What the comparison asks the history after a delivery: the newest delivery's number, and
// the delivery with the booking read from its compact form.
void BM_NewestDelivery(benchmark::State& state) {
    const DeliveryHistory* history = TheSetup().history->deliveryRecorder()->history(Clock::now());
    for (auto _ : state)
        benchmark::DoNotOptimize(history->lastDeliveryId(g_pnr));
}
void BM_LastDelivered(benchmark::State& state) {
    const DeliveryHistory* history = TheSetup().history->deliveryRecorder()->history(Clock::now());
    for (auto _ : state)
        benchmark::DoNotOptimize(history->lastDelivered(g_pnr).has_value());
}

// The first step of recheck alone: the bookings departing soon, each read from the history.
void BM_BookingsDue(benchmark::State& state) {
    Workspace& workspace = *TheSetup().history;
    for (auto _ : state) {
        workspace.deliveredBookings() = DeliveredBookings();
        benchmark::DoNotOptimize(BookingsDepartingWithin(workspace, Clock::now(), 400).size());
    }
}

// Every booking of the history imported, without a history.
void BM_ImportEveryBooking(benchmark::State& state) {
    for (auto _ : state)
        for (const QString& locator : std::as_const(TheSetup().bookings))
            Import(*TheSetup().plain, locator);
}

// What recheck does for the same bookings: find those departing soon, import each again
// and compare it with its delivery.
void BM_RecheckEveryBooking(benchmark::State& state) {
    Workspace& workspace = *TheSetup().history;
    qsizetype due = 0;
    qsizetype changes = 0;
    for (auto _ : state) {
        // A run of its own: every delivered booking is read from the history again.
        workspace.deliveredBookings() = DeliveredBookings();
        const QStringList bookings = BookingsDepartingWithin(workspace, Clock::now(), 400);
        due = bookings.size();
        for (const QString& locator : bookings) {
            auto replay = std::make_shared<AnyLocatorReplay>(TheSetup().calls, locator);
            workspace.host().SetChannels(replay, replay);
            workspace.host().log().clear();
            changes += RecheckBooking(workspace, locator)
                           .json.value(QLatin1String("changes"))
                           .toArray()
                           .size();
        }
    }
    state.counters["bookings"] = double(due);
    state.counters["changes"] = double(changes) / double(state.iterations());
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportComparedWithDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportsInTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFirstAfterDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastDelivery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportThroughDemoHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactsFromSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FactsFromCompact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameAsDelivered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FactsFromTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareFacts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewestDelivery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastDelivered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BookingsDue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportEveryBooking)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecheckEveryBooking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    trovtest::InitializeBenchmark(
        argc, argv, {{"--host", &g_host}, {"--pnr", &g_pnr}, {"--bookings", &g_bookings}});
    // Before the booking's dates, as an agent sends it.
    Clock::setFixed(QDateTime(QDate(2027, 3, 20), QTime(9, 0)));
    TheSetup();
    trovtest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double import = reporter.cpuTime("BM_Import");
    const double compared = reporter.cpuTime("BM_ImportComparedWithDelivery");
    const double compare = reporter.cpuTime("BM_CompareOnly");
    const double imports = reporter.cpuTime("BM_ImportEveryBooking");
    const double recheck = reporter.cpuTime("BM_RecheckEveryBooking");
    if (const auto* turns = reporter.result("BM_ImportsInTurn"))
        std::printf("%s, the two imports in turn: %.1f us alone, %.1f us compared with the last "
                    "delivery: %.2f %% more (goal <= 5 %%)\n",
                    qPrintable(g_pnr), double(turns->counters.at("plainUs")),
                    double(turns->counters.at("comparedUs")),
                    double(turns->counters.at("addedPercent")));
    if (const auto* turns = reporter.result("BM_ImportsInTurn"))
        std::printf("%s, in turn too: %.1f us the first import after a delivery (the delivered "
                    "booking read from the history): %.2f %% more (goal <= 5 %%)\n",
                    qPrintable(g_pnr), double(turns->counters.at("firstUs")),
                    double(turns->counters.at("firstAddedPercent")));
    if (import > 0 && compared > 0)
        std::printf("%s, measured apart: the compared import takes %.2f %% more (replayed, CPU); "
                    "a comparison from the snapshot itself (read into facts and compared) is "
                    "%.2f %% of the import\n",
                    qPrintable(g_pnr), (compared - import) / import * 100.0,
                    compare / import * 100.0);
    const double first = reporter.cpuTime("BM_ImportFirstAfterDelivery");
    const double demo = reporter.cpuTime("BM_ImportThroughDemoHost");
    if (import > 0 && first > 0)
        std::printf("the first import after a delivery (the delivered booking read from the "
                    "history too) adds %.2f %% to the replayed import (goal <= 5 %%), %.2f %% to "
                    "the import through the demo host\n",
                    (first - import) / import * 100.0, (first - import) / demo * 100.0);
    if (imports > 0 && recheck > 0) {
        const double perBooking = (recheck - imports) / double(TheSetup().bookings.size());
        std::printf("recheck of %d bookings runs at the replayed imports' pace %+.2f %% (goal <= "
                    "5 %%); that is %.3f ms per booking, %+.2f %% of an import through the demo "
                    "host\n",
                    int(TheSetup().bookings.size()), (recheck - imports) / imports * 100.0,
                    perBooking, demo > 0 ? perBooking / demo * 100.0 : 0.0);
    }
    return 0;
}
