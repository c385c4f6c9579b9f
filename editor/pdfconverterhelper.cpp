#include "pdfconverterhelper.h"

#include "processwait.h"

#include "base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace trov {

HelperPdfConverter::HelperPdfConverter(QString helperPath, bool verbose, int limitMs)
    : m_helperPath(std::move(helperPath)), m_verbose(verbose), m_limitMs(limitMs) {}

QStringList HelperPdfConverter::arguments(const QString& htmlPath,
                                          const QString& outputPath) const {
    QStringList args;
    if (m_verbose)
        args << QStringLiteral("--verbose");
    for (const QString& file : allowedFiles())
        args << QStringLiteral("--allow") << QFileInfo(file).absoluteFilePath();
    args << QStringLiteral("--") << QFileInfo(htmlPath).absoluteFilePath()
         << QFileInfo(outputPath).absoluteFilePath();
    return args;
}

void HelperPdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    const QString shownHelper = QDir::toNativeSeparators(m_helperPath);
    const QFileInfo helper(m_helperPath);
    if (!helper.isFile() || !helper.isExecutable())
        throw Error(QStringLiteral("The PDF converter %1 is missing (%2 is not a program)")
                        .arg(programName(), shownHelper));
    QProcess process;
    // The reason of a failure comes on standard output; the engine's diagnostics are
    // passed on to our standard error.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithThisProcess(process);
    process.start(m_helperPath, arguments(htmlPath, outputPath));
    process.closeWriteChannel();
    WaitForProgramWithin(process, m_limitMs, shownHelper, programName());
    const QString reason = QString::fromUtf8(process.readAllStandardOutput()).trimmed().right(1000);
    if (process.exitStatus() != QProcess::NormalExit) {
        QString stopped = QStringLiteral("%1 stopped abnormally").arg(programName());
        if (!reason.isEmpty())
            stopped += QStringLiteral(": ") + reason;
        throw Error(stopped);
    }
    if (process.exitCode() != 0)
        throw Error(!reason.isEmpty() ? reason
                                      : QStringLiteral("%1 failed (exit code %2)")
                                            .arg(programName())
                                            .arg(process.exitCode()));
}

} // namespace trov
