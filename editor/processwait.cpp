#include "processwait.h"

#include "base/errors.h"
#include "base/termination.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

namespace trov {

bool WaitForProcess(QProcess& process, int limitMs) {
    if (process.state() == QProcess::NotRunning)
        return process.error() != QProcess::FailedToStart;
    if (process.state() == QProcess::Starting && !process.waitForStarted(-1))
        return false;

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (limitMs >= 0)
        limit.start(limitMs);
    // A SIGTERM or SIGINT recorded by the handler ends the wait at once.
    std::unique_ptr<QSocketNotifier> termination;
    if (TerminationNotifier() >= 0) {
        termination =
            std::make_unique<QSocketNotifier>(TerminationNotifier(), QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    }
    // The process may have ended between the state check and the connections, and the
    // signal may have come before the notifier was there.
    if (process.state() != QProcess::NotRunning && RecordedTermination() == 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

void WaitForProgramWithin(QProcess& process, int limitMs, const QString& shownProgram,
                          const QString& name) {
    if (WaitForProcess(process, limitMs))
        return;
    if (process.error() == QProcess::FailedToStart)
        throw Error(QStringLiteral("Cannot start %1: %2").arg(shownProgram, process.errorString()));
    if (const int signal = RecordedTermination()) {
        // Asked to end: the program is asked to end too, and made to if it lingers.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw Error(QStringLiteral("%1 was stopped: the run was interrupted (%2)")
                        .arg(name, signal == SIGINT ? QStringLiteral("SIGINT")
                                                    : QStringLiteral("SIGTERM")));
    }
    process.kill();
    process.waitForFinished(-1);
    throw Error(
        QStringLiteral("%1 did not finish within %2 seconds").arg(name).arg(limitMs / 1000));
}

void EndWithThisProcess(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child between fork and exec: system calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before the setting took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

QString FindProgram(const QString& folder, const QString& name) {
    if (!folder.isEmpty()) {
        const QFileInfo beside(QDir(folder).filePath(name));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace trov
