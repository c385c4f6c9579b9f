#pragma once

// Runs the built trov-cli as a user would, with standard input, output and error.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct CliRun {
    int exitCode = -1; // -1: did not start or did not end normally (a crash)
    QByteArray out;
    QByteArray err;
};

// hostEnvironment: the TROV_HOST the program sees; empty for none.
inline CliRun TrovCli(const QStringList& args, const QByteArray& input = {},
                      const QString& hostEnvironment = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TROV_HOST"));
    if (!hostEnvironment.isEmpty())
        env.insert(QStringLiteral("TROV_HOST"), hostEnvironment);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TROV_PROGRAM_DIR "/trov-cli"), args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}
