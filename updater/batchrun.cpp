#include "batchrun.h"

#include "base/errors.h"
#include "platform/protectedvalue.h"
#include "sharesource.h"
#include "stepprogress.h"
#include "updatejob.h"
#include "updatelog.h"
#include "updaterun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace trov {

void ConsolePrompter::print(const char* kind, const QString& text) {
    std::fprintf(m_out, "update: %s: %s\n", kind, text.toLocal8Bit().constData());
    std::fflush(m_out);
}

void ConsolePrompter::error(const QString& text) {
    print("error", text);
}

void ConsolePrompter::warning(const QString& text) {
    print("warning", text);
}

void ConsolePrompter::information(const QString& text) {
    print("information", text);
}

bool ConsolePrompter::askYesNo(const QString& text) {
    print("question (answered Yes)", text);
    return true;
}

DownloadOptions StandardDownloadOptions() {
    DownloadOptions options;
    options.startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    options.pause = [](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    };
    options.connectShare = [](const ShareLocation& share,
                              StepProgress& progress) -> std::unique_ptr<DownloadSource> {
        int code = 0;
        auto connection = NetworkShare::Connect(share.root, share.user, share.password, code);
        if (!connection)
            throw Error(ShareErrorText(code));
        return std::make_unique<ShareSource>(std::move(connection), share.folder, progress);
    };
    options.revealPassword = [](const QString& stored) { return ProtectedValue().open(stored); };
    return options;
}

int RunBatch(UpdateRun& run, DataSteps& steps, const DownloadOptions& options) {
    UpdateLog log([](const QString& line) {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    StepProgress progress;
    ConsolePrompter prompter;
    const UpdateJob::Result result = UpdateJob(run, log, progress, steps, options).run();
    if (result.messageKind == UpdateJob::MessageKind::Information)
        prompter.information(result.message);
    else if (result.messageKind == UpdateJob::MessageKind::Error)
        prompter.error(result.message);
    if (!result.logError.isEmpty())
        prompter.error(result.logError);
    return result.outcome == UpdateJob::Outcome::Succeeded && result.lastUpdateWritten ? 0 : 1;
}

} // namespace trov
