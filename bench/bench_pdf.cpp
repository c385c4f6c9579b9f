// PDF conversion of composed itineraries, each made by trov-cli from the demo host before
// the runs: the demo booking with the default template, a small booking (B2HJ5V), the
// demo booking with the per-coupon e-ticket template (9 pages), the group booking G4RPX9
// composed per passenger (split) and with the e-ticket template (32 pages). The in-process
// WebEngine converter (kept alive, so warm, as the desktop keeps it), the external
// wkhtmltopdf and, when installed, Chromium convert them in one run: the desktop's
// Chromium converter warm (documents back to back, and with an idle while between them
// as the desktop has), its first document (the browser started for it), and a new
// headless browser per file; prints the page count of every PDF and each converter's
// time relative to wkhtmltopdf.
//
// Then trov-cli itself, end to end (import, composition, PDF), against trov-cli with
// wkhtmltopdf chosen in Trov.ini: a single document once the user's PDF helper is warm
// from an earlier run, the first run's cold cost (no helper running), and a batch of 20
// documents per document (no helper running before it). Last, the engine memory of a
// 400-page split document in a fresh helper, converted whole and per passenger: the peak
// of the summed PSS and RSS of the helper's processes while it converts.
//
//   bench_pdf [--host DIR] [benchmark flags]

#include "base/errors.h"
#include "base/webenginestart.h"
#include "editor/chromiumpdfconverter.h"
#include "editor/pdfconverter.h"
#include "editor/pdfparts.h"
#include "editor/pdfservice.h"
#include "editor/ui/webenginepdfconverter.h"
#include "editor/wkhtmltopdfconverter.h"
#include "tests/support/benchreporter.h"
#include "tests/support/programfoldercopy.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
        {"G4RPX9-701", {q("--pnr"), q("G4RPX9"), q("--template"), q("701")}},
    };
    return list;
}

// The itineraries trov-cli is timed on end to end: the small one (the smoke run's), 9 and
// 32 pages.
const std::vector<Itinerary>& CliItineraries() {
    static const std::vector<Itinerary> list{Itineraries()[1], Itineraries()[2], Itineraries()[4]};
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
    QString name() const override { return QStringLiteral("chromium-cold"); }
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

// The desktop's Chromium converter, kept between conversions as the desktop keeps it.
std::unique_ptr<ChromiumPdfConverter> g_chromium;

void BM_ChromiumWarm(benchmark::State& state, const Itinerary& itinerary) {
    if (!g_chromium)
        g_chromium = std::make_unique<ChromiumPdfConverter>(ChromiumProgram());
    g_chromium->setPageFooter({QStringLiteral("K7TQ2M"), QStringLiteral("c")});
    Convert(state, *g_chromium, itinerary);
}

// The desktop as it is used: a while between two documents (300 ms here, the event loop
// running, untimed), in which the converter readies the next document's page.
void BM_ChromiumWarmIdle(benchmark::State& state, const Itinerary& itinerary) {
    if (!g_chromium)
        g_chromium = std::make_unique<ChromiumPdfConverter>(ChromiumProgram());
    g_chromium->setPageFooter({QStringLiteral("K7TQ2M"), QStringLiteral("c")});
    const QString html = HtmlPath(itinerary);
    const QString pdf = PdfPath(QStringLiteral("chromium-idle"), itinerary);
    try {
        ConvertHtmlToPdf(*g_chromium, html, pdf);
        for (auto _ : state) {
            state.PauseTiming();
            QEventLoop idle;
            QTimer::singleShot(300, &idle, &QEventLoop::quit);
            idle.exec();
            state.ResumeTiming();
            ConvertHtmlToPdf(*g_chromium, html, pdf);
        }
    } catch (const Error& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// The desktop's first PDF of a session: the converter starts its browser for it.
void BM_ChromiumFirst(benchmark::State& state, const Itinerary& itinerary) {
    const QString html = HtmlPath(itinerary);
    const QString pdf = PdfPath(QStringLiteral("chromium-first"), itinerary);
    try {
        for (auto _ : state) {
            auto converter = std::make_unique<ChromiumPdfConverter>(ChromiumProgram());
            converter->setPageFooter({QStringLiteral("K7TQ2M"), QStringLiteral("c")});
            ConvertHtmlToPdf(*converter, html, pdf);
            state.PauseTiming();
            converter.reset(); // the browser's end is not the document's cost
            state.ResumeTiming();
        }
    } catch (const Error& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

void BM_Chromium(benchmark::State& state, const Itinerary& itinerary) {
    ChromiumConverter converter(ChromiumProgram());
    Convert(state, converter, itinerary);
}

// The program folder with wkhtmltopdf chosen in its Trov.ini.
trovtest::ProgramFolderCopy* g_wkhtmltopdfProgram = nullptr;
// The user's runtime folder of this run, where the PDF helper's socket lies.
QTemporaryDir* g_runtime = nullptr;

const QString kHelper = QStringLiteral(TROV_PROGRAM_DIR "/trov-pdf");

// Runs trov-cli compose in folder with options, writing out; the shared helper is used
// unless sharedHelper is false.
bool RunCli(const QString& folder, const QStringList& options, const QString& out,
            bool sharedHelper = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtime->path());
    env.insert(QStringLiteral("TROV_PDF_HELPER"),
               sharedHelper ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TROV_PROGRAM_DIR "/trov-cli"),
            QStringList{QStringLiteral("compose"), QStringLiteral("--folder"), folder,
                        QStringLiteral("--host"), g_host} +
                options + QStringList{QStringLiteral("--out"), out});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The process of the user's helper; 0 when none serves.
pid_t SharedHelper() {
    return pdfservice::ServingProcess(pdfservice::SocketPath(kHelper));
}

void StopSharedHelper() {
    if (const pid_t helper = SharedHelper(); helper > 0) {
        ::kill(helper, SIGKILL);
        while (::kill(helper, 0) == 0 && SharedHelper() == helper)
            ::usleep(5000);
    }
}

QString CliPdf(const char* row, const Itinerary& itinerary) {
    return g_dir->filePath(
        QStringLiteral("cli-%1-%2.pdf").arg(QLatin1String(row), QLatin1String(itinerary.name)));
}

// One document as trov-cli makes it with its helper warm from the run before.
void BM_CliWarm(benchmark::State& state, const Itinerary& itinerary) {
    const QString pdf = CliPdf("warm", itinerary);
    if (!RunCli(g_program->path(), itinerary.options, pdf)) {
        state.SkipWithError("trov-cli failed");
        return;
    }
    for (auto _ : state)
        if (!RunCli(g_program->path(), itinerary.options, pdf)) {
            state.SkipWithError("trov-cli failed");
            return;
        }
}

// The first run: no helper runs yet, so this run starts it.
void BM_CliCold(benchmark::State& state, const Itinerary& itinerary) {
    const QString pdf = CliPdf("cold", itinerary);
    for (auto _ : state) {
        state.PauseTiming();
        StopSharedHelper();
        state.ResumeTiming();
        if (!RunCli(g_program->path(), itinerary.options, pdf)) {
            state.SkipWithError("trov-cli failed");
            return;
        }
    }
    StopSharedHelper();
}

void BM_CliWkhtmltopdf(benchmark::State& state, const Itinerary& itinerary) {
    const QString pdf = CliPdf("wkhtmltopdf", itinerary);
    for (auto _ : state)
        if (!RunCli(g_wkhtmltopdfProgram->path(), itinerary.options, pdf)) {
            state.SkipWithError("trov-cli with wkhtmltopdf failed");
            return;
        }
}

// A batch of 20 documents: the small booking 20 times (the smoke run's), or the five demo
// bookings four times each.
struct Batch {
    const char* name;
    QStringList recordLocators;
};
const std::vector<Batch>& Batches() {
    static const std::vector<Batch> list = [] {
        QStringList small, demo;
        for (int i = 0; i < 20; ++i)
            small << QStringLiteral("B2HJ5V");
        for (int i = 0; i < 4; ++i)
            demo << QStringLiteral("K7TQ2M") << QStringLiteral("B2HJ5V") << QStringLiteral("G4RPX9")
                 << QStringLiteral("N8WD3L") << QStringLiteral("B2HJ5V");
        return std::vector<Batch>{{"B2HJ5V/x20", small}, {"demo/x20", demo}};
    }();
    return list;
}

QStringList BatchOptions(const Batch& batch) {
    QStringList options;
    for (const QString& locator : batch.recordLocators)
        options << QStringLiteral("--pnr") << locator;
    return options;
}

// The batch as trov-cli runs it by default, no helper running before it: with Chromium
// its own browsers, a few documents at once, whose start is part of the cost.
void RunBatch(benchmark::State& state, const QString& folder, const Batch& batch, const char* row) {
    const QString out =
        g_dir->filePath(QStringLiteral("batch-%1-{pnr}.pdf").arg(QLatin1String(row)));
    for (auto _ : state) {
        state.PauseTiming();
        StopSharedHelper();
        state.ResumeTiming();
        if (!RunCli(folder, BatchOptions(batch), out)) {
            state.SkipWithError("the batch failed");
            return;
        }
    }
    state.counters["documents"] = double(batch.recordLocators.size());
}

void BM_CliBatch(benchmark::State& state, const Batch& batch) {
    RunBatch(state, g_program->path(), batch, "helper");
}

void BM_CliBatchWkhtmltopdf(benchmark::State& state, const Batch& batch) {
    RunBatch(state, g_wkhtmltopdfProgram->path(), batch, "wkhtmltopdf");
}

// The memory of a process and all its descendants, in KiB: PSS and RSS summed.
struct Memory {
    long pss = 0;
    long rss = 0;
};

long ProcField(const QByteArray& text, const char* field) {
    const qsizetype at = text.indexOf(field);
    if (at < 0)
        return 0;
    return text.mid(at + qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
}

Memory TreeMemory(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close > 0)
            parents[pid] = text.mid(close + 2).split(' ').value(1).toInt();
    }
    Memory memory;
    for (const auto& [pid, parent] : parents) {
        pid_t up = pid;
        for (int depth = 0; up > 1 && up != root && depth < 32; ++depth)
            up = parents.count(up) ? parents[up] : 0;
        if (up != root)
            continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = rollup.readAll();
        memory.pss += ProcField(text, "\nPss:");
        memory.rss += ProcField(text, "\nRss:");
    }
    return memory;
}

// Samples the memory of root's processes while work runs; the peaks.
template <typename Work> Memory PeakWhile(pid_t root, Work work, bool& ok) {
    std::atomic<bool> done{false};
    Memory peak;
    std::thread sampler([&] {
        while (!done) {
            const Memory now = TreeMemory(root);
            peak.pss = std::max(peak.pss, now.pss);
            peak.rss = std::max(peak.rss, now.rss);
            ::usleep(20000);
        }
    });
    ok = work();
    done = true;
    sampler.join();
    return peak;
}

// Runs program and samples its processes' memory until it ends; the peaks.
Memory PeakMemory(const QString& program, const QStringList& arguments, bool& ok) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    ok = p.waitForStarted();
    if (!ok)
        return {};
    return PeakWhile(
        pid_t(p.processId()),
        [&p] {
            return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit &&
                   p.exitCode() == 0;
        },
        ok);
}

// A split document of about 400 pages: the passengers of G4RPX9's e-ticket document (32
// pages) thirteen times over. The small booking in the smoke run.
QString MemoryHtml(const std::string& name) {
    const Itinerary& source = name == "B2HJ5V" ? Itineraries()[1] : Itineraries()[4];
    if (name == "B2HJ5V")
        return HtmlPath(source);
    const QString path = g_dir->filePath(QStringLiteral("split-400.htm"));
    if (QFileInfo::exists(path))
        return path;
    QProcess p;
    const QString split = g_dir->filePath(QStringLiteral("G4RPX9-701-split.htm"));
    if (!RunCli(g_program->path(), source.options + QStringList{QStringLiteral("--split")}, split,
                false))
        return {};
    QFile in(split);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray html = in.readAll();
    const qsizetype bodyAt = html.indexOf("</style>") + 8;
    QByteArray big = html.left(bodyAt);
    for (int i = 0; i < 13; ++i)
        big += html.mid(bodyAt);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(big) != big.size())
        return {};
    return path;
}

void ReportMemory(benchmark::State& state, const Memory& peak, const QString& pdf) {
    state.counters["peak_pss_MiB"] = double(peak.pss) / 1024.0;
    state.counters["peak_rss_MiB"] = double(peak.rss) / 1024.0;
    state.counters["pages"] = PageCount(pdf);
}

// A converter that must not be needed: the helper the row started converts.
class NoFallback : public PdfConverter {
public:
    QString name() const override { return QStringLiteral("none"); }
    void convert(const QString&, const QString&) override {
        throw Error(QStringLiteral("the PDF helper could not be reached"));
    }
};

struct MemoryCase {
    std::string document; // "B2HJ5V" or "split-400"
    PdfConverterKind kind;
    bool parted; // per passenger, joined
};

// A converter as trov-cli runs it: in the user's helper, a fresh one (trov-pdf and its
// engine's processes are measured), the document whole or per passenger.
void BM_EngineMemory(benchmark::State& state, const MemoryCase& c) {
    const QString html = MemoryHtml(c.document);
    const QString pdf =
        g_dir->filePath(QStringLiteral("memory-%1.pdf").arg(PdfConverterKindName(c.kind)));
    Memory peak;
    for (auto _ : state) {
        StopSharedHelper();
        QProcess helper;
        helper.setStandardOutputFile(QProcess::nullDevice());
        helper.setStandardErrorFile(QProcess::nullDevice());
        helper.start(kHelper, {QStringLiteral("--serve"), pdfservice::SocketPath(kHelper),
                               QStringLiteral("--idle-seconds"), QStringLiteral("600")});
        for (int i = 0; i < 1000 && SharedHelper() == 0; ++i)
            ::usleep(10000);
        ServedPdfConverter::Options options;
        options.helperPath = kHelper;
        options.kind = c.kind;
        options.program = c.kind == PdfConverterKind::Chromium ? ChromiumProgram() : QString();
        PartedPdfConverter converter(
            std::make_unique<ServedPdfConverter>(options, std::make_unique<NoFallback>()),
            c.parted ? 0 : std::numeric_limits<qint64>::max());
        converter.setPageFooter({QStringLiteral("G4RPX9"), QStringLiteral("c")});
        QString error;
        bool ok = !html.isEmpty() && SharedHelper() > 0;
        if (ok)
            peak = PeakWhile(
                pid_t(helper.processId()),
                [&] {
                    try {
                        ConvertHtmlToPdf(converter, html, pdf);
                        return true;
                    } catch (const Error& e) {
                        error = e.message();
                        return false;
                    }
                },
                ok);
        helper.kill();
        helper.waitForFinished();
        if (!ok) {
            state.SkipWithError(
                QString(QStringLiteral("the conversion failed: ") + error).toStdString().c_str());
            return;
        }
    }
    ReportMemory(state, peak, pdf);
}

std::string MemoryRowName(const MemoryCase& c) {
    return "BM_EngineMemory" + PdfConverterKindName(c.kind).toStdString() +
           (c.parted ? "Parted/" : "/") + c.document;
}

void BM_EngineMemoryWkhtmltopdf(benchmark::State& state, const std::string& name) {
    const QString html = MemoryHtml(name);
    const QString pdf = g_dir->filePath(QStringLiteral("memory-wkhtmltopdf.pdf"));
    const QString program = WkhtmltopdfConverter(QString{}).program();
    Memory peak;
    for (auto _ : state) {
        QFile::remove(pdf);
        bool ok = !html.isEmpty() && !program.isEmpty();
        if (ok)
            peak = PeakMemory(program, {QStringLiteral("--quiet"), html, pdf}, ok);
        if (!ok) {
            state.SkipWithError("wkhtmltopdf failed");
            return;
        }
    }
    ReportMemory(state, peak, pdf);
}

} // namespace

int main(int argc, char** argv) {
    PrepareWebEngineStart({.headless = true, .testing = true});
    QGuiApplication app(argc, argv);
    // The converter's page and profile must go while the application still exists.
    const auto releaseConverter = qScopeGuard([] {
        g_webEngine.reset();
        g_chromium.reset();
    });
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}});
    QTemporaryDir dir;
    g_dir = &dir;
    trovtest::ProgramFolderCopy program;
    g_program = &program;
    // The same installation with wkhtmltopdf chosen, for trov-cli's own rows.
    trovtest::ProgramFolderCopy wkhtmltopdfProgram;
    g_wkhtmltopdfProgram = &wkhtmltopdfProgram;
    {
        QFile ini(wkhtmltopdfProgram.filePath(QStringLiteral("Trov.ini")));
        QByteArray text = ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
        ini.close();
        text = QString::fromUtf8(text)
                   .replace(QRegularExpression(QStringLiteral("^PdfConverter=\\w*"),
                                               QRegularExpression::MultilineOption),
                            QStringLiteral("PdfConverter=wkhtmltopdf"))
                   .toUtf8();
        if (!text.contains("PdfConverter=wkhtmltopdf") || !ini.open(QIODevice::WriteOnly) ||
            ini.write(text) != text.size()) {
            std::fprintf(stderr, "cannot choose wkhtmltopdf in the copy's Trov.ini\n");
            return 1;
        }
    }
    // A runtime folder of this run's own: the helper the rows start is this run's, and
    // ends with it.
    QTemporaryDir runtime;
    g_runtime = &runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto stopHelper = qScopeGuard([] { StopSharedHelper(); });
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
    if (!ChromiumProgram().isEmpty()) {
        converters.push_back({"BM_ChromiumWarm", "chromium", BM_ChromiumWarm, 3});
        converters.push_back({"BM_ChromiumWarmIdle", "chromium-idle", BM_ChromiumWarmIdle, 3});
        converters.push_back({"BM_ChromiumFirst", "chromium-first", BM_ChromiumFirst, 1});
        converters.push_back({"BM_Chromium", "chromium-cold", BM_Chromium, 1});
    } else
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

    // trov-cli end to end; each run takes about a second, so three of each.
    const auto registerRow = [](const std::string& name, auto function, const auto& subject,
                                int repetitions) {
        benchmark::RegisterBenchmark(name.c_str(), function, subject)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->DisplayAggregatesOnly(repetitions > 1);
    };
    for (const Itinerary& itinerary : CliItineraries()) {
        const std::string suffix = std::string("/") + itinerary.name;
        registerRow("BM_CliWkhtmltopdf" + suffix, BM_CliWkhtmltopdf, itinerary, 3);
        registerRow("BM_CliWarm" + suffix, BM_CliWarm, itinerary, 3);
        registerRow("BM_CliCold" + suffix, BM_CliCold, itinerary, 3);
    }
    for (const Batch& batch : Batches()) {
        const std::string suffix = std::string("/") + batch.name;
        registerRow("BM_CliBatchWkhtmltopdf" + suffix, BM_CliBatchWkhtmltopdf, batch, 1);
        registerRow("BM_CliBatch" + suffix, BM_CliBatch, batch, 1);
    }
    static std::vector<MemoryCase> memoryCases;
    for (const std::string memory : {"B2HJ5V", "split-400"}) {
        registerRow("BM_EngineMemoryWkhtmltopdf/" + memory, BM_EngineMemoryWkhtmltopdf, memory, 1);
        for (const PdfConverterKind kind :
             {PdfConverterKind::Chromium, PdfConverterKind::WebEngine}) {
            if (kind == PdfConverterKind::Chromium && ChromiumProgram().isEmpty())
                continue;
            for (const bool parted : {false, true})
                memoryCases.push_back({memory, kind, parted});
        }
    }
    for (const MemoryCase& c : memoryCases)
        registerRow(MemoryRowName(c), BM_EngineMemory, c, 1);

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
            if (converter.function != BM_Wkhtmltopdf && time > 0) {
                // The desktop's converter is warm for its whole session.
                const char* goal = converter.function != BM_WebEngine &&
                                           converter.function != BM_ChromiumWarm &&
                                           converter.function != BM_ChromiumWarmIdle
                                       ? ""
                                   : itinerary.name == std::string("demo-701")
                                       ? "   (the desktop, 9 pages: goal <= 0.50)"
                                   : itinerary.name == std::string("G4RPX9-701")
                                       ? "   (the desktop, 32 pages: goal <= 1.00)"
                                       : "";
                std::printf("%s: %s / wkhtmltopdf = %.2f%s\n", itinerary.name,
                            converter.benchmark + 3, time / base, goal);
            }
        }
    }
    for (const Itinerary& itinerary : CliItineraries()) {
        const std::string suffix = std::string("/") + itinerary.name;
        const double base = reporter.realTime("BM_CliWkhtmltopdf" + suffix);
        const double warm = reporter.realTime("BM_CliWarm" + suffix);
        const double cold = reporter.realTime("BM_CliCold" + suffix);
        if (base <= 0 || warm <= 0)
            continue;
        const int pages = PageCount(CliPdf("warm", itinerary));
        // The goals are set for the 9-page and the 32-page itinerary (as WebEngine
        // paginates them).
        const std::string name = itinerary.name;
        const char* goal = name == "demo-701" ? "1.00" : name == "G4RPX9-701" ? "1.50" : "none";
        std::printf("%s (%d pages): trov-cli warm helper / trov-cli wkhtmltopdf = %.2f "
                    "(%.0f ms / %.0f ms; goal <= %s); first run, cold = %.2f (%.0f ms)\n",
                    itinerary.name, pages, warm / base, warm, base, goal, cold / base, cold);
    }
    for (const Batch& batch : Batches()) {
        const std::string suffix = std::string("/") + batch.name;
        const double base = reporter.realTime("BM_CliBatchWkhtmltopdf" + suffix);
        const double time = reporter.realTime("BM_CliBatch" + suffix);
        const double documents = double(batch.recordLocators.size());
        if (base > 0 && time > 0)
            std::printf("batch %s: per document %.0f ms / wkhtmltopdf %.0f ms = %.2f (goal <= "
                        "0.50)\n",
                        batch.name, time / documents, base / documents, time / base);
    }
    const auto counter = [](const benchmark::BenchmarkReporter::Run* run, const char* name) {
        if (!run)
            return 0.0;
        const auto found = run->counters.find(name);
        return found != run->counters.end() ? double(found->second) : 0.0;
    };
    for (const MemoryCase& c : memoryCases) {
        const auto* engine = reporter.result(MemoryRowName(c));
        const auto* reference = reporter.result("BM_EngineMemoryWkhtmltopdf/" + c.document);
        if (!engine)
            continue;
        std::printf("%s (%0.f pages): %s %s, engine memory peak PSS %.0f MiB, RSS %.0f MiB "
                    "(goal <= 300 MiB); wkhtmltopdf PSS %.0f MiB, RSS %.0f MiB\n",
                    c.document.c_str(), counter(engine, "pages"),
                    PdfConverterKindName(c.kind).toStdString().c_str(),
                    c.parted ? "per passenger, joined" : "whole", counter(engine, "peak_pss_MiB"),
                    counter(engine, "peak_rss_MiB"), counter(reference, "peak_pss_MiB"),
                    counter(reference, "peak_rss_MiB"));
    }
    benchmark::Shutdown();
    return 0;
}
