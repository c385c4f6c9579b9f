/*
 * Runs two commands on one booking: the trip check printed as JSON, and the calendar file. Both
 * entry functions parse their arguments, have ImportedBooking open a workspace and import the
 * booking, then turn the workspace into output bytes. The prompter belongs to the entry function
 * and is declared before the workspace that refers to it, so it is destroyed after it. Results go
 * to standard output or a file, messages and warnings to standard error, which keeps the JSON or
 * calendar parseable. Bad arguments and an unusable host leave as a thrown Error.
 */
#include "check_commands.h"

#include "app/workspace.h"
#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "cli_commands.h"
#include "hostaccess/hostconfig.h"
#include "itinerarycheck/bookingcheck.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>

#include <cstdio>
#include <memory>

namespace trov::cli {
namespace {

// Empty stands for "not given": an empty folder means that of the executable, an empty now leaves
// the clock alone, an empty logFile writes no log.
struct ImportArguments {
    QString folder;
    QString host;
    QString pnr;
    QString now;
    QString logFile;
    QString out;
};

// Walks the arguments as name and value pairs; when an option is repeated, the last value wins.
ImportArguments ParseArguments(const QStringList& args, bool withOut) {
    ImportArguments a;
    // The table points into the local a, so it must not outlive this call.
    QHash<QString, QString*> options = {{QStringLiteral("--folder"), &a.folder},
                                        {QStringLiteral("--host"), &a.host},
                                        {QStringLiteral("--pnr"), &a.pnr},
                                        {QStringLiteral("--now"), &a.now},
                                        {QStringLiteral("--log"), &a.logFile}};
    if (withOut)
        options.insert(QStringLiteral("--out"), &a.out);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A name missing from the table gives a null pointer, which marks it as unknown; so --out
        // is refused when withOut is false.
        QString* target = options.value(args[i]);
        if (!target)
            throw Error(QStringLiteral("Unknown argument %1").arg(Shown(args[i])));
        // With "--pnr" as the last argument, i + 1 equals the size and there is no value to take.
        // Otherwise the next argument is taken as it stands, even one that begins with dashes.
        if (i + 1 >= args.size())
            throw Error(QStringLiteral("Option %1 needs a value").arg(args[i]));
        *target = args[++i];
    }
    // Tested before a workspace is opened, so a forgotten --out fails without any host exchange.
    if (withOut && a.out.isEmpty())
        throw Error(QStringLiteral("this command needs --out FILE or --out -"));
    return a;
}

void PrintMessages(const RecordingPrompter& prompter) {
    for (const auto& m : prompter.messages())
        std::fprintf(stderr, "%s: %s\n", qPrintable(RecordingPrompter::kindName(m.kind)),
                     m.text.toUtf8().constData());
}

// The program folder's workspace with the booking of the arguments imported; null
// (with the reason on standard error) when no booking was read.
std::unique_ptr<Workspace> ImportedBooking(const ImportArguments& a, RecordingPrompter& prompter) {
    const QString folder = a.folder.isEmpty() ? ExecutableFolder() : a.folder;
    if (!QFileInfo(folder).isDir() ||
        !QFileInfo::exists(WithTrailingSlash(folder) + QStringLiteral("Data")))
        throw Error(
            QStringLiteral("%1 is not a program folder (no Data folder in it)").arg(folder));
    // The clock is fixed before the workspace exists, so opening and import both run under the
    // given time.
    if (!a.now.isEmpty()) {
        const QDateTime now = QDateTime::fromString(a.now, Qt::ISODate);
        if (!now.isValid())
            throw Error(
                QStringLiteral("--now: '%1' is not an ISO-8601 date and time").arg(Shown(a.now)));
        Clock::setFixed(now);
    }
    const QString hostFolder = HostConfig::resolve(a.host);
    if (hostFolder.isEmpty())
        throw Error(QStringLiteral("No host is configured: give --host DIR or set TROV_HOST"));
    auto workspace = std::make_unique<Workspace>(WithTrailingSlash(folder), prompter);
    // The last log line serves as the reason; last() needs a list that is not empty.
    if (!workspace->connectHost(hostFolder)) {
        const QStringList log = workspace->host().log().lines();
        throw Error(QStringLiteral("The host in %1 cannot be used: %2")
                        .arg(hostFolder, log.isEmpty() ? QString() : log.last()));
    }
    const ImportOutcome outcome = workspace->importBooking(a.pnr);
    for (const HostFailure& f : outcome.absorbed)
        std::fprintf(stderr, "warning: %s failed: %s\n", f.request.toUtf8().constData(),
                     f.error.toUtf8().constData());
    // Saved before the result is tested, so a failed import leaves its log too.
    if (!a.logFile.isEmpty())
        workspace->host().log().saveTo(a.logFile);
    if (!outcome.bookingRead) {
        PrintMessages(prompter);
        std::fprintf(stderr, "trov-cli: no booking was read: %s\n",
                     outcome.failure.toUtf8().constData());
        return nullptr;
    }
    return workspace;
}

void WriteStdout(const QByteArray& data) {
    std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int RunCheckCommand(const QStringList& arguments) {
    const ImportArguments a = ParseArguments(arguments, false);
    RecordingPrompter prompter;
    const std::unique_ptr<Workspace> workspace = ImportedBooking(a, prompter);
    if (!workspace)
        return Failed;
    const QList<Finding> findings = CheckCurrentBooking(*workspace);
    WriteStdout(QJsonDocument(FindingsToJson(workspace->state().currentRecordLocator, findings))
                    .toJson(QJsonDocument::Indented));
    // Printed after the check, so messages recorded during it are included.
    PrintMessages(prompter);
    return HasStop(findings) ? kStopFound : Ok;
}

int RunIcsCommand(const QStringList& arguments) {
    const ImportArguments a = ParseArguments(arguments, true);
    RecordingPrompter prompter;
    const std::unique_ptr<Workspace> workspace = ImportedBooking(a, prompter);
    if (!workspace)
        return Failed;
    const QByteArray calendar = CurrentBookingCalendar(*workspace);
    if (a.out == QStringLiteral("-"))
        WriteStdout(calendar);
    else
        WriteFileAtomically(a.out, calendar);
    PrintMessages(prompter);
    return Ok;
}

} // namespace trov::cli
