// The desktop program's web-engine processes and memory after an import and a
// composition of the demo booking, on the display it is given (bench/engine_memory.sh
// starts one under Xvfb): the engine processes the program has started, and the
// proportional set size of the program with all of them, from /proc, and what that comes
// to when no other program shares the engine's library pages (counted from the page
// frames, as root).
//
//   bench_engines [--host DIR] [--with-templates] [--mappings]
//
// --with-templates also opens the template window, whose band pages are made only then.
// --mappings also lists, per process, what holds the most of its proportional set size
// (each library or file, the anonymous memory, the heap), to see where memory goes.
#include "app/ui/tfmmain.h"
#include "base/prompter.h"
#include "base/webenginestart.h"
#include "editor/ui/tfmhtmledit.h"
#include "refdata/ui/tfmtemplate.h"
#include "tests/support/desktopbench.h"
#include "tests/support/eventwait.h"
#include "tests/support/programfoldercopy.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

using namespace trov;

constexpr int kProcessGoal = 5;
constexpr double kMemoryGoalMiB = 250;

using trovtest::RunEventsUntil;

// Lets the engine settle: the pages' renderers start a little after the pages load, and
// on a busy machine their work goes on for a while. Waits at least minMs, then until the
// memory of the program and its engines stays within 1 % over half a second (at most
// maxMs).
qint64 TotalPssKiB();
void Settle(int minMs, int maxMs) {
    QElapsedTimer timer;
    timer.start();
    auto run = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    run(minMs);
    qint64 last = TotalPssKiB();
    while (timer.elapsed() < maxMs) {
        run(500);
        const qint64 now = TotalPssKiB();
        if (std::abs(now - last) * 100 <= last)
            return;
        last = now;
    }
}

QList<qint64> Children(qint64 pid) {
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                children.append(child.trimmed().toLongLong());
    }
    return children;
}

QList<qint64> Descendants(qint64 pid) {
    QList<qint64> all;
    QList<qint64> frontier{pid};
    while (!frontier.isEmpty()) {
        const qint64 next = frontier.takeFirst();
        for (qint64 child : Children(next)) {
            all.append(child);
            frontier.append(child);
        }
    }
    return all;
}

struct Memory {
    qint64 pssKiB = 0;     // proportional set size: shared pages divided among their users
    qint64 privateKiB = 0; // pages of this process alone, whatever else runs on the machine
    Memory& operator+=(const Memory& other) {
        pssKiB += other.pssKiB;
        privateKiB += other.privateKiB;
        return *this;
    }
};

// Zero when the process has gone.
Memory MemoryOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory memory;
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qint64 kib =
            line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        if (line.startsWith("Pss:"))
            memory.pssKiB = kib;
        else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            memory.privateKiB += kib;
    }
    return memory;
}

// The proportional set size of a process by what it maps (file, "[heap]", "[anon]"),
// largest first.
QList<QPair<qint64, QByteArray>> MappingsOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    QHash<QByteArray, qint64> byName;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray name;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && !line.endsWith(" kB")) {
            name = parts.size() >= 6 ? parts.mid(5).join(' ') : QByteArrayLiteral("[anon]");
            continue;
        }
        if (line.startsWith("Pss:"))
            byName[name] += parts.value(1).toLongLong();
    }
    QList<QPair<qint64, QByteArray>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a > b; });
    return sorted;
}

double MiB(qint64 kib) {
    return double(kib) / 1024;
}

// The engine's kind of process (renderer, zygote, utility, ...) from its --type switch.
QByteArray ProcessKind(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray kind;
    for (const QByteArray& arg : file.readAll().split('\0')) {
        if (arg.startsWith("--type="))
            kind = arg.mid(7);
        else if (arg.startsWith("--utility-sub-type="))
            kind += " " + arg.mid(19).split('.').last();
    }
    return kind.isEmpty() ? QByteArrayLiteral("?") : kind;
}

// The memory of the processes counted as if no other program shared their pages: each
// physical page any of them maps counts once, whoever else maps it too. This is their
// proportional set size on a machine where nothing else runs the engine, whatever runs
// here now. Needs the page frame numbers of /proc/PID/pagemap, which only root may read;
// -1 without them.
qint64 UnsharedKiB(const QList<qint64>& pids) {
    std::vector<quint64> frames;
    const qint64 pageSize = sysconf(_SC_PAGESIZE);
    for (qint64 pid : pids) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly))
            continue;
        quint64 start = 0, end = 0;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 5 && parts[0].contains('-') && !line.endsWith(" kB")) {
                const QList<QByteArray> range = parts[0].split('-');
                start = range[0].toULongLong(nullptr, 16);
                end = range[1].toULongLong(nullptr, 16);
                continue;
            }
            // Only the ranges with pages present are read: the script engine reserves
            // far more address space than it uses.
            if (!line.startsWith("Rss:") || parts.value(1).toLongLong() == 0)
                continue;
            const quint64 pages = (end - start) / pageSize;
            if (!pagemap.seek(qint64(start / pageSize * 8)))
                continue;
            const QByteArray entries = pagemap.read(qint64(pages * 8));
            for (qsizetype i = 0; i + 8 <= entries.size(); i += 8) {
                quint64 entry;
                std::memcpy(&entry, entries.constData() + i, 8);
                if (entry >> 63) // present in memory
                    frames.push_back(entry & ((quint64(1) << 55) - 1));
            }
        }
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    if (!frames.empty() && frames.front() == 0 && frames.size() == 1)
        return -1; // frame numbers hidden: not root
    return qint64(frames.size()) * pageSize / 1024;
}

qint64 TotalPssKiB() {
    const qint64 self = getpid();
    qint64 total = MemoryOf(self).pssKiB;
    for (qint64 pid : Descendants(self))
        total += MemoryOf(pid).pssKiB;
    return total;
}

} // namespace

int main(int argc, char* argv[]) {
    // The start of the desktop program itself: its switches are what is measured.
    PrepareWebEngineStart({});
    QApplication app(argc, argv);

    QString host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    bool withTemplates = false;
    bool mappings = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--host") && i + 1 < args.size())
            host = args[++i];
        else if (args[i] == QStringLiteral("--with-templates"))
            withTemplates = true;
        else if (args[i] == QStringLiteral("--mappings"))
            mappings = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_engines [--host DIR] [--with-templates] [--mappings]\n");
            return 2;
        }
    }

    trovtest::DesktopBenchSetting setting(host);

    TFmMain window(setting.options, setting.prompter);
    window.resize(1280, 900);
    window.show();
    TFmHtmlEdit* editor = window.editor();
    if (!RunEventsUntil([editor] { return editor->isPageLoaded(); })) {
        std::printf("the editor did not get ready\n");
        return 1;
    }
    window.importTerminalBooking();
    bool composed = false;
    QObject::connect(editor, &TFmHtmlEdit::documentComposed, [&composed] { composed = true; });
    editor->recompose();
    if (!RunEventsUntil([&composed] { return composed; })) {
        std::printf("the itinerary was not composed\n");
        return 1;
    }
    if (withTemplates) {
        // As the agent opens it: the template entry of the application menu.
        if (auto* open = window.findChild<QAction*>(QStringLiteral("AtnTemplate")))
            open->trigger();
        TFmTemplate* templates = window.templateWindow();
        if (!RunEventsUntil([templates] { return templates->isReady(); })) {
            std::printf("the template window did not get ready\n");
            return 1;
        }
    }
    Settle(3000, 15000);

    const qint64 self = getpid();
    Memory total = MemoryOf(self);
    int engines = 0;
    std::printf("%-8s %-28s %10s %12s\n", "pid", "process", "PSS MiB", "private MiB");
    std::printf("%-8lld %-28s %10.1f %12.1f\n", static_cast<long long>(self), "(this program)",
                MiB(total.pssKiB), MiB(total.privateKiB));
    for (qint64 pid : Descendants(self)) {
        const Memory memory = MemoryOf(pid);
        if (memory.pssKiB == 0)
            continue;
        ++engines;
        total += memory;
        std::printf("%-8lld %-28s %10.1f %12.1f\n", static_cast<long long>(pid),
                    ProcessKind(pid).constData(), MiB(memory.pssKiB), MiB(memory.privateKiB));
    }
    if (mappings) {
        QList<qint64> processes{self};
        processes += Descendants(self);
        for (qint64 pid : processes) {
            std::printf("-- %lld %s\n", static_cast<long long>(pid),
                        pid == self ? "(this program)" : ProcessKind(pid).constData());
            const auto sorted = MappingsOf(pid);
            for (qsizetype i = 0; i < sorted.size() && i < 10; ++i)
                std::printf("   %8.1f MiB  %s\n", MiB(sorted[i].first),
                            sorted[i].second.constData());
        }
    }
    std::printf("engine processes      %5d     (goal: at most %d)%s\n", engines, kProcessGoal,
                engines <= kProcessGoal ? "" : "  NOT MET");
    std::printf("proportional set size %7.1f MiB (goal: at most %.0f MiB, the program and its "
                "engine processes)%s\n",
                MiB(total.pssKiB), kMemoryGoalMiB,
                MiB(total.pssKiB) <= kMemoryGoalMiB ? "" : "  NOT MET");
    std::printf("private memory        %7.1f MiB (the part no other program shares)\n",
                MiB(total.privateKiB));
    QList<qint64> all{self};
    all += Descendants(self);
    const qint64 unshared = UnsharedKiB(all);
    if (unshared < 0)
        std::printf("unshared set size         n/a (the page frames need root)\n");
    else
        std::printf("unshared set size     %7.1f MiB (the proportional set size when no other "
                    "program shares the engine's pages; goal: at most %.0f MiB)%s\n",
                    MiB(unshared), kMemoryGoalMiB,
                    MiB(unshared) <= kMemoryGoalMiB ? "" : "  NOT MET");
    return 0;
}
