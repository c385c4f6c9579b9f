#pragma once

// Runs the built trov-cli as a user would, with standard input, output and error.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

struct CliRun {
    int exitCode = -1; // -1: did not start or did not end normally (a crash)
    QByteArray out;
    QByteArray err;
};

// The test's environment without the user's host choice and account (TROV_HOST and the
// web service's TROV_HOST_PROFILE, TROV_HOST_USER, TROV_HOST_PASSWORD), then variables.
inline QProcessEnvironment
TrovCliEnvironment(const QList<std::pair<QString, QString>>& variables = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"TROV_HOST", "TROV_HOST_PROFILE", "TROV_HOST_USER", "TROV_HOST_PASSWORD"})
        env.remove(QLatin1String(name));
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    return env;
}

// Starts trov-cli; its standard output goes to stdoutFile when one is named. Several may
// run at once.
inline std::unique_ptr<QProcess> StartTrovCli(const QStringList& args,
                                              const QProcessEnvironment& env = TrovCliEnvironment(),
                                              const QString& stdoutFile = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        process->setStandardOutputFile(stdoutFile);
    process->start(QStringLiteral(TROV_PROGRAM_DIR "/trov-cli"), args);
    return process;
}

// Gives a started trov-cli its standard input, calls whileRunning (with its process id)
// while it runs, and waits for it to end.
inline CliRun FinishTrovCli(QProcess& process, const QByteArray& input = {},
                            const std::function<void(qint64 pid)>& whileRunning = {}) {
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (whileRunning)
        whileRunning(process.processId());
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// hostEnvironment: the TROV_HOST the program sees; empty for none.
inline CliRun TrovCli(const QStringList& args, const QByteArray& input = {},
                      const QString& hostEnvironment = {}) {
    QList<std::pair<QString, QString>> variables;
    if (!hostEnvironment.isEmpty())
        variables.append({QStringLiteral("TROV_HOST"), hostEnvironment});
    const std::unique_ptr<QProcess> process = StartTrovCli(args, TrovCliEnvironment(variables));
    return FinishTrovCli(*process, input);
}
