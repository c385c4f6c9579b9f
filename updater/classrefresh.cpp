#include "classrefresh.h"

#include "base/errors.h"
#include "base/textutil.h"
#include "hostaccess/hostsession.h"
#include "schemacatalogue.h"
#include "sqlitefile.h"
#include "stepprogress.h"
#include "updatelog.h"
#include "updaterun.h"

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace trov {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kMoreFollows = QStringLiteral(")<SOM/>");
// A host that keeps announcing more screens is not followed for ever.
constexpr int kMaxPages = 1000;

QString Wrapped(const QString& entry) {
    return QStringLiteral("<FORMAT>") + entry + QStringLiteral("</FORMAT>");
}

void Pump(const UpdaterTerminal& terminal) {
    if (terminal.pump)
        terminal.pump();
}

// Reads the screens of the entry just made, asking for the next while one ends with
// ")<SOM/>"; a line already collected is dropped.
void CollectPages(TerminalEmulation& host, const UpdaterTerminal& terminal, QString& collected) {
    int pages = 0;
    for (;;) {
        const int count = host.NumResponseLines();
        for (int i = 0; i < count; ++i) {
            const QString line = host.ResponseLine(i) + kLineEnd;
            if (line != kMoreFollows + kLineEnd && !collected.contains(line))
                collected += line;
            Pump(terminal);
        }
        if (count == 0 || host.ResponseLine(count - 1) != kMoreFollows)
            return;
        if (++pages == kMaxPages)
            throw Error(QStringLiteral("The response runs over more than %1 screens; the "
                                       "rest is not read")
                            .arg(kMaxPages));
        host.MakeEntry(Wrapped(QStringLiteral("MD")));
        Pump(terminal);
        if (host.NumResponseLines() == 0)
            return;
    }
}

// The columns of AirLines in upper case; throws when there is no such table.
QStringList AirLineColumns(const QSqlDatabase& db) {
    QStringList columns;
    for (const ColumnInfo& column : TableColumns(db, QStringLiteral("AirLines")))
        columns.append(column.name.toUpper());
    if (columns.isEmpty())
        throw Error(QStringLiteral("The language database has no table AirLines"));
    return columns;
}

void WriteClassName(const QSqlDatabase& db, const BookingClassLine& entry) {
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE AirLines SET ") + QuoteName(entry.column) +
                   QStringLiteral(" = ? WHERE air_no = ?"));
    update.addBindValue(entry.className);
    update.addBindValue(entry.airline);
    if (!update.exec())
        throw Error(SqlErrorText(update.lastError()));
}

// Writes the class name of every line of the table after its three headings, up to the
// line "<SOM/>", in one transaction. The classes written before a failure stay written.
void WriteClassNames(QSqlDatabase db, const QStringList& lines, StepProgress& progress) {
    const QStringList columns = AirLineColumns(db);
    if (!db.transaction())
        throw Error(SqlErrorText(db.lastError()));
    try {
        for (qsizetype i = 3; i < lines.size(); ++i) {
            progress.setValue(int(i));
            const std::optional<BookingClassLine> entry = ParseBookingClassLine(lines[i]);
            if (!entry)
                break;
            // Only the English column of a class the table has (A to Z).
            if (!entry->airline.isEmpty() && !entry->column.isEmpty() &&
                columns.contains(entry->column))
                WriteClassName(db, *entry);
        }
    } catch (...) {
        db.commit();
        throw;
    }
    if (!db.commit())
        throw Error(SqlErrorText(db.lastError()));
}

} // namespace

std::optional<BookingClassLine> ParseBookingClassLine(const QString& text) {
    QString line = text.trimmed();
    const qsizetype tag = line.indexOf(QStringLiteral("<CARRIAGE_RETURN/>"));
    if (tag >= 0)
        line.remove(tag, 18);
    if (line == QStringLiteral("<SOM/>"))
        return std::nullopt;
    BookingClassLine entry;
    entry.airline = line.mid(13, 2).trimmed();
    const QString classLetter = line.mid(10, 1).trimmed();
    if (!classLetter.isEmpty())
        entry.column = classLetter.toUpper() + QLatin1Char('E');
    entry.className = line.mid(25, 100);
    return entry;
}

TerminalReply UpdaterTerminalEntry(const QString& entry, const UpdateRun& run,
                                   UpdaterTerminal& terminal) {
    if (!terminal.factory)
        throw Error(QStringLiteral("Galileo Desktop is not running: no host is configured"));
    const std::shared_ptr<TerminalEmulation> host = terminal.factory->createTerminal();
    if (!host)
        throw Error(QStringLiteral("The terminal object of Galileo Desktop cannot be created"));

    TerminalReply reply;
    try {
        host->MakeEntry(Wrapped(entry));
        if (run.mode == UpdaterMode::Manual && host->NumResponseLines() > 0 &&
            host->ResponseLine(0).left(7) == QStringLiteral("SIGN IN")) {
            // Only a user can sign in; automatic runs read the screen like any other.
            terminal.signInRequired = true;
            if (terminal.askToSignIn)
                terminal.askToSignIn();
            reply.error = QStringLiteral("Operation aborted: Galileo Desktop is not signed in");
            return reply;
        }
        CollectPages(*host, terminal, reply.text);
    } catch (const Error& error) {
        reply.error = error.message();
    } catch (const std::exception& error) {
        reply.error = QString::fromLocal8Bit(error.what());
    }
    return reply;
}

StepResult RefreshClasses(const UpdateRun& run, UpdaterTerminal& terminal, UpdateLog& log,
                          StepProgress& progress) {
    if (run.mode == UpdaterMode::Tray)
        return StepResult();
    try {
        progress.showStep(QStringLiteral("Loading Class Please wait......."));
        progress.setValue(0);
        const TerminalReply reply =
            UpdaterTerminalEntry(QStringLiteral("RPTD/GB/257"), run, terminal);
        if (reply.error)
            log.append(QStringLiteral("Error> ") + *reply.error);
        const QStringList lines = SplitText(reply.text, kLineEnd);

        const QString step = QStringLiteral("Update Class ......");
        progress.showStep(step);
        log.append(step);
        progress.setMaximum(int(lines.size()));

        SqliteFile database(run.languageDatabase(), SqliteFile::Access::ReadWrite);
        WriteClassNames(database.db(), lines, progress);
        return StepResult();
    } catch (const Error& error) {
        return StepResult(error);
    }
}

} // namespace trov
