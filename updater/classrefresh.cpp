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

} // namespace

QString UpdaterTerminalEntry(const QString& entry, const UpdateRun& run, UpdaterTerminal& terminal,
                             UpdateLog& log) {
    if (!terminal.factory)
        throw Error(QStringLiteral("Galileo Desktop is not running: no host is configured"));
    const std::shared_ptr<TerminalEmulation> host = terminal.factory->createTerminal();
    if (!host)
        throw Error(QStringLiteral("The terminal object of Galileo Desktop cannot be created"));

    QString collected;
    try {
        host->MakeEntry(Wrapped(entry));
        if (run.mode == UpdaterMode::Manual && host->NumResponseLines() > 0 &&
            host->ResponseLine(0).left(7) == QStringLiteral("SIGN IN")) {
            // Only a user can sign in; automatic runs read the screen like any other.
            terminal.signInRequired = true;
            if (terminal.askToSignIn)
                terminal.askToSignIn();
            log.append(
                QStringLiteral("Error> Operation aborted: Galileo Desktop is not signed in"));
            return {};
        }
        int pages = 0;
        for (;;) {
            const int count = host->NumResponseLines();
            for (int i = 0; i < count; ++i) {
                const QString line = host->ResponseLine(i) + kLineEnd;
                if (line != kMoreFollows + kLineEnd && !collected.contains(line))
                    collected += line;
                Pump(terminal);
            }
            if (count == 0 || host->ResponseLine(count - 1) != kMoreFollows)
                break;
            if (++pages == kMaxPages)
                throw Error(QStringLiteral("The response runs over more than %1 screens; the "
                                           "rest is not read")
                                .arg(kMaxPages));
            host->MakeEntry(Wrapped(QStringLiteral("MD")));
            Pump(terminal);
            if (host->NumResponseLines() == 0)
                break;
        }
    } catch (const Error& error) {
        log.append(QStringLiteral("Error> ") + error.message());
    } catch (const std::exception& error) {
        log.append(QStringLiteral("Error> ") + QString::fromLocal8Bit(error.what()));
    }
    return collected;
}

void RefreshClasses(const UpdateRun& run, UpdaterTerminal& terminal, UpdateLog& log,
                    StepProgress& progress) {
    if (run.mode == UpdaterMode::Tray)
        return;
    try {
        progress.showStep(QStringLiteral("Loading Class Please wait......."));
        progress.setValue(0);
        const QStringList lines = SplitText(
            UpdaterTerminalEntry(QStringLiteral("RPTD/GB/257"), run, terminal, log), kLineEnd);

        const QString step = QStringLiteral("Update Class ......");
        progress.showStep(step);
        log.append(step);
        progress.setMaximum(int(lines.size()));

        SqliteFile database(run.languageDatabase(), SqliteFile::Access::ReadWrite);
        QStringList classColumns;
        for (const ColumnInfo& column : TableColumns(database.db(), QStringLiteral("AirLines")))
            classColumns.append(column.name.toUpper());
        if (classColumns.isEmpty())
            throw Error(QStringLiteral("The language database has no table AirLines"));

        QSqlDatabase db = database.db();
        if (!db.transaction())
            throw Error(SqlErrorText(db.lastError()));
        try {
            for (qsizetype i = 3; i < lines.size(); ++i) {
                progress.setValue(int(i));
                QString line = lines[i].trimmed();
                const qsizetype tag = line.indexOf(QStringLiteral("<CARRIAGE_RETURN/>"));
                if (tag >= 0)
                    line.remove(tag, 18);
                if (line == QStringLiteral("<SOM/>"))
                    break;
                const QString airline = line.mid(13, 2).trimmed();
                const QString classLetter = line.mid(10, 1).trimmed();
                const QString className = line.mid(25, 100);
                // Only the English column of a class the table has (A to Z).
                const QString column = classLetter.toUpper() + QLatin1Char('E');
                if (airline.isEmpty() || classLetter.isEmpty() || !classColumns.contains(column))
                    continue;
                QSqlQuery update(db);
                update.prepare(QStringLiteral("UPDATE AirLines SET ") + QuoteName(column) +
                               QStringLiteral(" = ? WHERE air_no = ?"));
                update.addBindValue(className);
                update.addBindValue(airline);
                if (!update.exec())
                    throw Error(SqlErrorText(update.lastError()));
            }
        } catch (...) {
            db.commit(); // the classes written before the failure stay written
            throw;
        }
        if (!db.commit())
            throw Error(SqlErrorText(db.lastError()));
    } catch (const Error& error) {
        log.append(QStringLiteral("Error->") + error.message());
    }
}

} // namespace trov
