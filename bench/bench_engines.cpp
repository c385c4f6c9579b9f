// The desktop program's web-engine processes and memory after an import and a
// composition of the demo booking, on the display it is given (bench/engine_memory.sh
// starts one under Xvfb): the engine processes the program has started, and the
// proportional set size of the program with all of them, from /proc.
//
//   bench_engines [--host DIR] [--with-templates]
//
// --with-templates also opens the template window, whose band pages are made only then.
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
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

using namespace trov;

constexpr int kProcessGoal = 5;
constexpr double kMemoryGoalMiB = 250;

using trovtest::RunEventsUntil;

// Lets the engine settle: the pages' renderers start a little after the pages load.
void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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

} // namespace

int main(int argc, char* argv[]) {
    // The start of the desktop program itself: its switches are what is measured.
    PrepareWebEngineStart({});
    QApplication app(argc, argv);

    QString host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
    bool withTemplates = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--host") && i + 1 < args.size())
            host = args[++i];
        else if (args[i] == QStringLiteral("--with-templates"))
            withTemplates = true;
        else {
            std::fprintf(stderr, "usage: bench_engines [--host DIR] [--with-templates]\n");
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
    Settle(3000);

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
    std::printf("engine processes      %5d     (goal: at most %d)%s\n", engines, kProcessGoal,
                engines <= kProcessGoal ? "" : "  NOT MET");
    std::printf("proportional set size %7.1f MiB (goal: at most %.0f MiB, the program and its "
                "engine processes)%s\n",
                MiB(total.pssKiB), kMemoryGoalMiB,
                MiB(total.pssKiB) <= kMemoryGoalMiB ? "" : "  NOT MET");
    std::printf("private memory        %7.1f MiB (the part no other program shares)\n",
                MiB(total.privateKiB));
    return 0;
}
