// PDF conversion of composed itineraries, each made by trov-cli from the demo host before
// the runs: the demo booking with the default template, a small booking (B2HJ5V), the
// demo booking with the per-coupon e-ticket template (about ten pages) and the group
// booking G4RPX9 composed per passenger (split). The in-process WebEngine converter (kept
// alive, so warm), the external wkhtmltopdf and, when installed, headless Chromium convert
// them in one run; prints the page count of every PDF and each converter's time relative
// to wkhtmltopdf.
//
//   bench_pdf [--host DIR] [benchmark flags]

#include "base/errors.h"
#include "base/webenginestart.h"
#include "editor/pdfconverter.h"
#include "editor/ui/webenginepdfconverter.h"
#include "editor/wkhtmltopdfconverter.h"
#include "tests/support/benchreporter.h"
#include "tests/support/programfoldercopy.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QTemporaryDir* g_dir = nullptr;
// The program folder trov-cli composes in: a copy, so the build's stays as it was built.
trovtest::ProgramFolderCopy* g_program = nullptr;
// Made once and kept alive between runs, so its conversions are warm; released before the
// application ends.
std::unique_ptr<WebEnginePdfConverter> g_webEngine;

// An itinerary to convert: its name in the benchmark and the trov-cli compose options
// that make it.
struct Itinerary {
    const char* name;
    QStringList options;
};

const std::vector<Itinerary>& Itineraries() {
    const auto q = [](const char* text) { return QString::fromLatin1(text); };
    static const std::vector<Itinerary> list{
        {"demo", {}},
        {"B2HJ5V", {q("--pnr"), q("B2HJ5V")}},
        {"demo-701", {q("--template"), q("701")}},
        {"G4RPX9-split", {q("--pnr"), q("G4RPX9"), q("--split")}},
    };
    return list;
}

QString HtmlPath(const Itinerary& itinerary) {
    return g_dir->filePath(QString::fromLatin1(itinerary.name) + QStringLiteral(".htm"));
}

// Where a converter (by its PdfConverter::name()) writes the itinerary's PDF.
QString PdfPath(const QString& converter, const Itinerary& itinerary) {
    return g_dir->filePath(converter + QLatin1Char('-') + QString::fromLatin1(itinerary.name) +
                           QStringLiteral(".pdf"));
}

// Composes the itinerary with trov-cli into the saved-file layout the editor's save
// writes, which is what a PDF is made from.
bool Compose(const Itinerary& itinerary) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(TROV_PROGRAM_DIR "/trov-cli"),
            QStringList{QStringLiteral("compose"), QStringLiteral("--folder"), g_program->path(),
                        QStringLiteral("--host"), g_host} +
                itinerary.options + QStringList{QStringLiteral("--out"), HtmlPath(itinerary)});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !QFileInfo(HtmlPath(itinerary)).isFile()) {
        std::fprintf(stderr, "trov-cli could not compose %s\n", itinerary.name);
        return false;
    }
    return true;
}

// Pages of a PDF as pdfinfo counts them; -1 when it cannot tell.
int PageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void Convert(benchmark::State& state, PdfConverter& converter, const Itinerary& itinerary) {
    const QString html = HtmlPath(itinerary);
    const QString pdf = PdfPath(converter.name(), itinerary);
    try {
        // One conversion before timing: the WebEngine page is then warm.
        ConvertHtmlToPdf(converter, html, pdf);
        for (auto _ : state)
            ConvertHtmlToPdf(converter, html, pdf);
    } catch (const Error& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

void BM_WebEngine(benchmark::State& state, const Itinerary& itinerary) {
    if (!g_webEngine)
        g_webEngine = std::make_unique<WebEnginePdfConverter>();
    Convert(state, *g_webEngine, itinerary);
}

void BM_Wkhtmltopdf(benchmark::State& state, const Itinerary& itinerary) {
    WkhtmltopdfConverter converter(QString{});
    if (converter.program().isEmpty()) {
        state.SkipWithError("wkhtmltopdf is not installed");
        return;
    }
    Convert(state, converter, itinerary);
}

QString ChromiumProgram() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Headless Chromium as a converter: a new browser process for every file.
class ChromiumConverter : public PdfConverter {
public:
    explicit ChromiumConverter(QString program) : m_program(std::move(program)) {}
    QString name() const override { return QStringLiteral("chromium"); }
    void convert(const QString& htmlPath, const QString& outputPath) override {
        QProcess p;
        p.start(m_program,
                {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                 QStringLiteral("--no-sandbox"), QStringLiteral("--no-pdf-header-footer"),
                 QStringLiteral("--print-to-pdf=") + outputPath, htmlPath});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            throw Error(QStringLiteral("chromium failed"));
    }

private:
    QString m_program;
};

void BM_Chromium(benchmark::State& state, const Itinerary& itinerary) {
    ChromiumConverter converter(ChromiumProgram());
    Convert(state, converter, itinerary);
}

// Keeps each benchmark's time by its registered name: the median of its repetitions, or
// its one run.

} // namespace

int main(int argc, char** argv) {
    PrepareWebEngineStart({.headless = true, .testing = true});
    QGuiApplication app(argc, argv);
    // The converter's page and profile must go while the application still exists.
    const auto releaseConverter = qScopeGuard([] { g_webEngine.reset(); });
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}});
    QTemporaryDir dir;
    g_dir = &dir;
    trovtest::ProgramFolderCopy program;
    g_program = &program;
    for (const Itinerary& itinerary : Itineraries())
        if (!Compose(itinerary))
            return 1;

    struct Converter {
        const char* benchmark;
        const char* name; // as PdfConverter::name() gives it
        void (*function)(benchmark::State&, const Itinerary&);
        int repetitions;
    };
    // A Chromium conversion takes seconds, so it runs once; the others are repeated and
    // their medians compared. The converters take turns on each itinerary, so that a
    // change in the machine's load between them stays small.
    std::vector<Converter> converters{{"BM_Wkhtmltopdf", "wkhtmltopdf", BM_Wkhtmltopdf, 3},
                                      {"BM_WebEngine", "webengine", BM_WebEngine, 3}};
    if (!ChromiumProgram().isEmpty())
        converters.push_back({"BM_Chromium", "chromium", BM_Chromium, 1});
    else
        std::printf("chromium is not installed: its conversion is left out\n");
    for (const Itinerary& itinerary : Itineraries())
        for (const Converter& converter : converters)
            benchmark::RegisterBenchmark(
                (std::string(converter.benchmark) + "/" + itinerary.name).c_str(),
                converter.function, itinerary)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0)
                ->Repetitions(converter.repetitions)
                ->DisplayAggregatesOnly(converter.repetitions > 1);

    trovtest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const Itinerary& itinerary : Itineraries()) {
        std::printf("%s pages:", itinerary.name);
        for (const Converter& converter : converters) {
            const QString pdf = PdfPath(QString::fromLatin1(converter.name), itinerary);
            if (QFileInfo::exists(pdf))
                std::printf(" %s %d", converter.name, PageCount(pdf));
        }
        std::printf("\n");
    }
    for (const Itinerary& itinerary : Itineraries()) {
        const std::string suffix = std::string("/") + itinerary.name;
        const double base = reporter.realTime("BM_Wkhtmltopdf" + suffix);
        if (base <= 0)
            continue;
        for (const Converter& converter : converters) {
            const double time = reporter.realTime(converter.benchmark + suffix);
            if (converter.function != BM_Wkhtmltopdf && time > 0)
                std::printf("%s: %s / wkhtmltopdf = %.2f\n", itinerary.name,
                            converter.benchmark + 3, time / base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
