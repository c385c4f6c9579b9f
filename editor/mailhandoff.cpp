/*
 * Runs the desktop's own helpers, xdg-mime and xdg-open, as child processes to learn which program
 * handles mailto: addresses and to open a message file. The functions share no state and meet
 * through their results: the name from DefaultMailProgram is what TakesAttachmentsOnCommandLine
 * judges, and the path from WriteMessageFile is what OpenWithDesktop takes. A failed query gives
 * an empty string, while a failed opening throws a KeyedError that carries the path.
 */
#include "mailhandoff.h"

#include "maildelivery.h"
#include "processwait.h"

#include "base/errors.h"
#include "platform/languagefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace trov {

namespace {

// xdg-mime only reads the desktop's lists; an answer takes far less than this.
constexpr int kQueryLimitMs = 10000;

// The last line of a helper's output, shortened: the reason it gives.
QString LastLine(const QByteArray& output) {
    const QStringList lines =
        QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty parts are skipped, so the line break that ends the output does not hide the last line:
    // "a\nfailed\n" gives "failed".
    return lines.isEmpty() ? QString() : lines.last().trimmed().left(200);
}

} // namespace

QString DefaultMailProgram(const QString& programFolder) {
    const QString xdgMime = FindProgram(programFolder, QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess process;
    process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                            QStringLiteral("x-scheme-handler/mailto")});
    if (!WaitForProcess(process, kQueryLimitMs)) {
        // A helper that ran out of time is killed, then given up to a second to end before its
        // QProcess goes out of scope.
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

bool TakesAttachmentsOnCommandLine(const QString& desktopFile) {
    // Only the file name counts, so a folder that happens to hold one of the names does not match;
    // an empty name gives false.
    const QString name = QFileInfo(desktopFile).fileName();
    for (const char* program : {"thunderbird", "icedove", "evolution", "kmail"})
        if (name.contains(QLatin1String(program), Qt::CaseInsensitive))
            return true;
    return false;
}

QString WriteMessageFile(const QString& programFolder, const QString& recordLocator,
                         const QByteArray& message) {
    return WriteMailFolderFile(
        programFolder, MailAttachmentBaseName(recordLocator) + QStringLiteral(".eml"), message);
}

void OpenWithDesktop(const QString& programFolder, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString xdgOpen = FindProgram(programFolder, QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        throw KeyedError(QStringLiteral("MailFileNoOpener"),
                         QStringLiteral("The message %1 is written, but the desktop cannot open "
                                        "it: xdg-open is not installed (install xdg-utils).")
                             .arg(shown),
                         {shown});
    QProcess process;
    // Error text usually goes to standard error, so both channels are merged for LastLine to find
    // it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(xdgOpen, {QFileInfo(path).absoluteFilePath()});
    // As with xdg-email, the program's windows take no input until the desktop has it.
    if (!WaitForProcess(process, -1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // A helper that never started has written nothing, so the reason comes from QProcess; one
        // that failed silently is reported by its exit code.
        QString reason = process.error() == QProcess::FailedToStart ? process.errorString()
                                                                    : LastLine(process.readAll());
        if (reason.isEmpty())
            reason = QStringLiteral("xdg-open exit code %1").arg(process.exitCode());
        throw KeyedError(QStringLiteral("MailFileNotOpened"),
                         QStringLiteral("The message %1 is written, but the desktop could not "
                                        "open it: %2.")
                             .arg(shown, reason),
                         {shown, reason});
    }
}

} // namespace trov
