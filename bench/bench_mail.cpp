// What building the mail message adds to the PDF it carries: the largest demo booking
// (G4RPX9, template 001) saved as a PDF alone, against the whole message of the PDF entry
// (text summary, HTML body with its logo part, the PDF attached), both through the warm
// in-process WebEngine converter in the same run.
//
//   bench_mail [--host DIR] [--pnr LOCATOR] [benchmark flags]
#include "app/workspace.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/webenginestart.h"
#include "editor/mailmessage.h"
#include "editor/savedfile.h"
#include "editor/ui/webenginepdfconverter.h"
#include "tests/support/benchreporter.h"
#include "tests/support/benchworkspace.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QString g_pnr = QStringLiteral("G4RPX9"); // 8 passengers, 12 flights
QString g_body;
QTemporaryDir* g_dir = nullptr;
std::unique_ptr<WebEnginePdfConverter> g_converter;

MailEnvelope Envelope() {
    MailEnvelope envelope;
    envelope.from = QStringLiteral("desk@agency.example.com");
    envelope.to = {QStringLiteral("traveller@example.org")};
    envelope.subject = ItineraryTitle(trovtest::SharedWorkspace().state().itineraryLanguage);
    return envelope;
}

void BM_PdfAlone(benchmark::State& state) {
    const QString pdf = g_dir->filePath(QStringLiteral("alone.pdf"));
    try {
        for (auto _ : state)
            SaveItinerary(trovtest::SharedWorkspace(), g_body, pdf, *g_converter);
    } catch (const Error& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

void BM_MessageWithPdf(benchmark::State& state) {
    const MailEnvelope envelope = Envelope();
    qsizetype bytes = 0;
    try {
        for (auto _ : state)
            bytes = BuildItineraryMessage(trovtest::SharedWorkspace(), MailVariant::AttachPdf,
                                          g_body, envelope, *g_converter)
                        .size();
    } catch (const Error& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
    state.counters["messageBytes"] = double(bytes);
}

} // namespace

int main(int argc, char** argv) {
    PrepareWebEngineStart({.headless = true, .testing = true});
    QGuiApplication app(argc, argv);
    const auto releaseConverter = qScopeGuard([] { g_converter.reset(); });
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}, {"--pnr", &g_pnr}});
    Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    QTemporaryDir dir;
    g_dir = &dir;
    Workspace& workspace = trovtest::SharedWorkspace();
    if (!workspace.connectHost(g_host)) {
        std::fprintf(stderr, "no host in %s\n", qPrintable(g_host));
        return 1;
    }
    workspace.selectTemplate(QStringLiteral("001"));
    if (!workspace.importBooking(g_pnr).bookingRead) {
        std::fprintf(stderr, "no booking %s in %s\n", qPrintable(g_pnr), qPrintable(g_host));
        return 1;
    }
    g_body = workspace.compose(false, false).bodyHtml;
    g_converter = std::make_unique<WebEnginePdfConverter>();
    // One conversion before timing: the engine's page is then warm.
    SaveItinerary(workspace, g_body, dir.filePath(QStringLiteral("warm.pdf")), *g_converter);

    // The two take turns, so that a change of the machine's load touches both alike; the
    // sums over the turns are compared.
    constexpr int kTurns = 5;
    const auto name = [](const char* what, int turn) {
        return std::string(what) + "_turn" + std::to_string(turn);
    };
    for (int turn = 0; turn < kTurns; ++turn) {
        benchmark::RegisterBenchmark(name("BM_PdfAlone", turn).c_str(), BM_PdfAlone)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4)
            ->UseRealTime();
        benchmark::RegisterBenchmark(name("BM_MessageWithPdf", turn).c_str(), BM_MessageWithPdf)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4)
            ->UseRealTime();
    }
    trovtest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double pdf = 0, message = 0, pdfCpu = 0, messageCpu = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        pdf += reporter.realTime(name("BM_PdfAlone", turn));
        message += reporter.realTime(name("BM_MessageWithPdf", turn));
        pdfCpu += reporter.cpuTime(name("BM_PdfAlone", turn));
        messageCpu += reporter.cpuTime(name("BM_MessageWithPdf", turn));
    }
    if (pdf > 0 && message > 0)
        std::printf("%s: the mail message with its PDF takes %+.1f %% against the PDF alone "
                    "(goal <= +10 %%); in this process %+.1f ms of CPU per message\n",
                    qPrintable(g_pnr), (message / pdf - 1.0) * 100.0,
                    (messageCpu - pdfCpu) / kTurns);
    return 0;
}
