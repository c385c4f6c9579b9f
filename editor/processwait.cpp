#include "processwait.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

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
    // The process may have ended between the state check and the connections.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

bool WaitForProgramWithin(QProcess& process, int limitMs, const QString& shownProgram,
                          const QString& name, QString& error) {
    if (WaitForProcess(process, limitMs))
        return true;
    if (process.error() == QProcess::FailedToStart) {
        error = QStringLiteral("Cannot start %1: %2").arg(shownProgram, process.errorString());
        return false;
    }
    process.kill();
    process.waitForFinished(-1);
    error = QStringLiteral("%1 did not finish within %2 seconds").arg(name).arg(limitMs / 1000);
    return false;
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
