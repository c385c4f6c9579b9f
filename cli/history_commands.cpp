/*
 * Prints one booking's stored deliveries as a JSON array on standard output, after dropping what
 * has outlived the days to keep. History() checks the options, fixes the clock if asked, gets the
 * day count from KeepDays(), purges, and only then reads, so running the command can change the
 * stored history. The array is complete before its first byte is written. Warnings and errors go
 * to standard error, which keeps the output parseable.
 */
#include "history_commands.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "history/deliveryhistory.h"
#include "platform/settings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace trov::cli {
namespace {

// QJsonObject keeps its keys sorted, so the printed order is alphabetical and not the order given
// here.
QJsonObject DeliveryJson(const Delivery& d, bool withSnapshot) {
    QJsonObject object{{QStringLiteral("time"), LocalIsoTime(d.time)},
                       {QStringLiteral("recordLocator"), d.recordLocator},
                       {QStringLiteral("kind"), DeliveryKindName(d.kind)},
                       {QStringLiteral("target"), d.target},
                       {QStringLiteral("template"), d.templateNo},
                       {QStringLiteral("language"), d.language},
                       {QStringLiteral("passengers"), QJsonArray::fromStringList(d.passengers)},
                       {QStringLiteral("sha256"), d.sha256}};
    // Without snapshots the key is absent rather than null.
    if (withSnapshot)
        object.insert(QStringLiteral("snapshot"), d.snapshot);
    return object;
}

// The days the program folder's settings keep; the default when the folder has no
// settings file. A value that is no number of days is a warning, and the default holds.
int KeepDays(const Invocation& arguments) {
    QString folder = arguments.value(QStringLiteral("folder"));
    if (folder.isEmpty())
        folder = ExecutableFolder();
    // The folder is tested first, so that a missing settings file gives the default without a
    // warning.
    if (!QFileInfo::exists(Settings::FileIn(folder)))
        return kDefaultHistoryKeepDays;
    try {
        return Settings(folder).historyKeepDays();
    } catch (const Error& e) {
        WriteStandardError(QStringLiteral("warning: ") + e.message() + QLatin1Char('\n'));
        return kDefaultHistoryKeepDays;
    }
}

int History(const Invocation& arguments) {
    const QString recordLocator = arguments.value(QStringLiteral("pnr")).trimmed();
    // Bad usage is thrown and ends the run with CannotRun, while a history that cannot be used
    // returns Failed below. Trimming first means a locator of blanks counts as missing.
    if (recordLocator.isEmpty())
        throw Error(QStringLiteral("history needs --pnr LOCATOR"));
    // The clock has to be fixed before Clock::now() is read for the removal. A time without an
    // offset is taken as local time.
    if (const QString now = arguments.value(QStringLiteral("now")); !now.isEmpty()) {
        const QDateTime time = QDateTime::fromString(now, Qt::ISODate);
        if (!time.isValid())
            throw Error(
                QStringLiteral("--now: '%1' is not an ISO-8601 date and time").arg(Shown(now)));
        Clock::setFixed(time);
    }
    const bool withSnapshots = arguments.isSet(QStringLiteral("snapshots"));
    QJsonArray list;
    // With no days kept, a history kept before is emptied and none is made.
    const QString path = DefaultHistoryPath();
    // For example, 0 days and no file skips the block and prints an empty array; 0 days with a
    // file opens it and purges with 0.
    if (const int keepDays = KeepDays(arguments); keepDays > 0 || QFileInfo::exists(path)) {
        try {
            DeliveryHistory history(path);
            history.removeOlderThan(keepDays, Clock::now());
            for (const Delivery& d : history.deliveries(recordLocator, withSnapshots))
                list.append(DeliveryJson(d, withSnapshots));
        } catch (const Error& e) {
            // Deliveries already gathered are dropped with the return, so a failure prints no
            // partial array.
            ReportError(e.message());
            return Failed;
        }
    }
    WriteStandardOutput(QJsonDocument(list).toJson(QJsonDocument::Indented));
    return Ok;
}

} // namespace

// No subject is set, so the command takes no argument. What History() returns is the exit code.
QList<Command> HistoryCommands() {
    return {
        {.name = QStringLiteral("history"),
         .description = QStringLiteral(
             "Prints the deliveries of a booking in the user's delivery history as JSON,\n"
             "newest first."),
         .options = {FolderOption(),
                     {QStringLiteral("pnr"), QStringLiteral("The booking's record locator."),
                      QStringLiteral("LOCATOR")},
                     {QStringLiteral("snapshots"),
                      QStringLiteral("Each delivery with the booking's data as it was delivered.")},
                     {QStringLiteral("now"),
                      QStringLiteral("The time to keep the history's days from (ISO 8601)."),
                      QStringLiteral("TIME")}},
         .run = History},
    };
}

} // namespace trov::cli
