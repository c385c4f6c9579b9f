// The updater's data merge against the sqlite3 shell.
//
// A language database whose CityCode table holds 20,000 downloaded rows is merged into an
// installed one that holds half of those rows with older texts: 10,000 rows are changed
// and 10,000 added, one upsert by key per row. For comparison the sqlite3 shell imports
// the same 20,000 rows from a CSV file (.import by its header, then copied in by column
// name) into an empty copy of the table, in a process of its own as an administrator
// would run it. Goal: the merge within 3x of the shell. Rows are written by column name,
// so that a column added to the table cannot break the fixture.
#include "base/atomicfile.h"
#include "base/errors.h"
#include "tests/support/benchreporter.h"
#include "updater/datamerge.h"
#include "updater/stepprogress.h"
#include "updater/updatelog.h"
#include "updater/updaterun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace trov;

namespace {

// An even number, so that filling every second row of the installed database leaves exactly half
// of the downloaded rows new, as the printed summary says.
constexpr int kRows = 20000;

// Cuts each line at its first "--" (left() with the -1 of a line without one keeps the whole
// line), then splits the rest at semicolons, because the SQLite driver runs one statement per
// exec. The split knows no SQL quoting, so the schema files must keep "--" and ";" out of string
// literals and have no trigger bodies.
QStringList SchemaStatements(const QString& file) {
    const QString text =
        QString::fromUtf8(ReadWholeFile(QStringLiteral(TROV_SOURCE_DIR "/data/") + file));
    QStringList code;
    for (const QString& line : text.split(QLatin1Char('\n')))
        code.append(line.left(line.indexOf(QStringLiteral("--"))));
    QStringList statements;
    for (const QString& part : code.join(QLatin1Char('\n')).split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            statements.append(part.trimmed());
    return statements;
}

// Runs the statements and then the optional callback on one query, inside a single transaction, so
// that thousands of inserts do not each pay for a commit of their own. The first statement that
// fails throws with its text and the database's message.
void RunSql(const QString& path, const QStringList& statements,
            const std::function<void(QSqlQuery&)>& more = {}) {
    // A fresh connection name per call keeps it apart from other open connections. The inner block
    // ends the lives of the query and the database handle before removeDatabase, which needs the
    // connection to be out of use.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw Error(QStringLiteral("cannot open ") + path);
        QSqlQuery query(db);
        db.transaction();
        for (const QString& statement : statements)
            if (!query.exec(statement))
                throw Error(statement + QStringLiteral(": ") + query.lastError().text());
        if (more)
            more(query);
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

// The columns the fixture fills, named: a table that gains columns keeps working.
const QStringList& FilledColumns() {
    static const QStringList columns = {QStringLiteral("code"), QStringLiteral("ename"),
                                        QStringLiteral("cname"), QStringLiteral("cityname_e"),
                                        QStringLiteral("cityname_c")};
    return columns;
}

// One placeholder per filled column: the five names give "?" followed by four times ", ?". Values
// must be bound in the order of FilledColumns.
QString InsertCityCode() {
    return QStringLiteral("INSERT INTO CityCode (%1) VALUES (?%2)")
        .arg(FilledColumns().join(QStringLiteral(", ")),
             QStringLiteral(", ?").repeated(int(FilledColumns().size()) - 1));
}

// The row number in base 36, padded to five places: 0 gives 00000, 35 gives 0000Z, 36 gives 00010
// and 19999 gives 00FFJ. Different numbers give different codes, so the merge can match rows by
// key.
QString CityCode(int i) {
    return QStringLiteral("%1").arg(i, 5, 36, QLatin1Char('0')).toUpper();
}

// The install folder, the pristine installed database and the CSV file, made once.
struct Fixture {
    QTemporaryDir dir;
    UpdateRun run;
    QString pristineInstalled;
    QString emptyTable;
    QString csv;
    QString sqlite3;
    // Empty when the build succeeded. The constructor keeps the message here instead of letting
    // the exception out, and both benchmarks look at it first and skip themselves with that text.
    QString error;

    Fixture() {
        try {
            build();
        } catch (const Error& e) {
            error = e.message();
        }
    }

    // Makes the files in order: the folder before the databases, since SQLite creates a file but
    // not its directory, and the CSV text alongside the downloaded rows. The folder path ends in a
    // slash because file names are appended to it directly.
    void build() {
        run.installFolder = dir.path() + QStringLiteral("/install/");
        run.updaterFolder = run.installFolder;
        run.translationCode = QStringLiteral("tw");
        run.mode = UpdaterMode::Automatic;
        run.mergeTemplates = false;
        QDir().mkpath(run.installFolder + QStringLiteral("Data"));
        const QStringList sys = SchemaStatements(QStringLiteral("sys_schema.sql"));
        const QStringList lang = SchemaStatements(QStringLiteral("lang_schema.sql"));
        // The installed and the downloaded system database are built from the same statements, so
        // the rows that differ are all in the language database.
        RunSql(run.systemDatabase(), sys);
        RunSql(run.installFolder + QStringLiteral("Data/dn_sys.mdb"), sys);

        QByteArray csvText = FilledColumns().join(QLatin1Char(',')).toUtf8() + '\n';
        RunSql(run.installFolder + QStringLiteral("Data/dn_tw.mdb"), lang, [&](QSqlQuery& q) {
            q.prepare(InsertCityCode());
            for (int i = 0; i < kRows; ++i) {
                // The same row goes to the downloaded database and to the CSV text, so both
                // benchmarks handle equal data. The CSV line is joined without quoting, which
                // holds only while no value contains a comma, a quote or a line break. Dividing by
                // 3 lets three airports share a city: rows 0, 1 and 2 all get City 0.
                const QStringList row = {CityCode(i), QStringLiteral("Airport %1").arg(i),
                                         QStringLiteral("機場%1").arg(i),
                                         QStringLiteral("City %1").arg(i / 3),
                                         QStringLiteral("城市%1").arg(i / 3)};
                for (int c = 0; c < row.size(); ++c)
                    q.bindValue(c, row[c]);
                if (!q.exec())
                    throw Error(q.lastError().text());
                csvText += row.join(QLatin1Char(',')).toUtf8() + '\n';
            }
        });
        pristineInstalled = dir.path() + QStringLiteral("/installed.mdb");
        RunSql(pristineInstalled, lang, [&](QSqlQuery& q) {
            q.prepare(InsertCityCode());
            // Only even numbers, 0 to 19998, which makes 10,000 rows whose codes also occur in the
            // download. Their names start with "Old airport" and their city names are null, so a
            // merged row can be told from an untouched one.
            for (int i = 0; i < kRows; i += 2) {
                const QStringList row = {CityCode(i), QStringLiteral("Old airport %1").arg(i),
                                         QStringLiteral("舊機場%1").arg(i), QString(), QString()};
                for (int c = 0; c < row.size(); ++c)
                    q.bindValue(c, row[c]);
                if (!q.exec())
                    throw Error(q.lastError().text());
            }
        });
        emptyTable = dir.path() + QStringLiteral("/empty.mdb");
        RunSql(emptyTable, lang);
        csv = dir.path() + QStringLiteral("/citycode.csv");
        WriteFileAtomically(csv, csvText);
        // Looked up last, yet a missing shell fails the whole fixture, so the merge benchmark is
        // skipped along with the import.
        sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite3.isEmpty())
            throw Error(QStringLiteral("sqlite3 is not installed"));
    }

    // QFile::copy refuses to overwrite, so the target left by the previous iteration is removed
    // first; on the first iteration there is none, and the failed removal does not matter.
    void copy(const QString& from, const QString& to) {
        QFile::remove(to);
        if (!QFile::copy(from, to))
            throw Error(QStringLiteral("cannot copy ") + from);
    }

    // Counts the rows with downloaded texts, not all rows: "Old airport 4" does not match the
    // pattern. A merge that only added rows would therefore give 10,000 instead of 20,000. A
    // failed count gives -1, which cannot equal kRows.
    int rowsIn(const QString& path) {
        int rows = -1;
        RunSql(path, {QStringLiteral("SELECT count(*) FROM CityCode")}, [&](QSqlQuery& q) {
            q.exec(QStringLiteral("SELECT count(*) FROM CityCode WHERE ename LIKE 'Airport %'"));
            rows = q.next() ? q.value(0).toInt() : -1;
        });
        return rows;
    }
};

// Built on the first call, before the caller's timing loop starts, and shared by both benchmarks
// and by repeated calls of the same one.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_MergeData(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QString installed = f.run.languageDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        // Each merge changes the installed database, so every iteration starts again from the
        // pristine copy, made while the clock is stopped. The downloaded files are not restored
        // between iterations.
        f.copy(f.pristineInstalled, installed);
        UpdateLog log;
        StepProgress progress;
        state.ResumeTiming();
        if (const StepResult merged = MergeData(f.run, log, progress, nullptr); !merged) {
            state.SkipWithError(merged.failure().message().toUtf8().constData());
            return;
        }
    }
    // Looks at the database of the last iteration only, outside the timing.
    if (f.rowsIn(installed) != kRows)
        state.SkipWithError("the merge did not leave every downloaded row in the table");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sqlite3Import(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QString target = f.dir.path() + QStringLiteral("/imported.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        f.copy(f.emptyTable, target);
        state.ResumeTiming();
        QProcess shell;
        // Imported by the header's column names, then copied into the table by name.
        const QString columns = FilledColumns().join(QStringLiteral(", "));
        // The shell runs its extra arguments in order. The table "incoming" does not exist yet, so
        // .import creates it with the CSV header as column names; the second argument copies it
        // into CityCode and drops it. Starting the process is part of the measured time.
        shell.start(f.sqlite3,
                    {QStringLiteral("-batch"), target,
                     QStringLiteral(".import --csv ") + f.csv + QStringLiteral(" incoming"),
                     QStringLiteral("INSERT INTO CityCode (%1) SELECT %1 FROM incoming; DROP "
                                    "TABLE incoming;")
                         .arg(columns)});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError(shell.readAllStandardError().constData());
            return;
        }
    }
    if (f.rowsIn(target) != kRows)
        state.SkipWithError("sqlite3 did not import every row");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both benchmarks need the same unit: main divides one time by the other and prints them as
// milliseconds.
BENCHMARK(BM_MergeData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Import)->Unit(benchmark::kMillisecond);

using trovtest::RatioReporter;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prefers the median, which is reported when repetitions are asked for, and falls back to the
    // plain run. Real time is used because the shell works in another process, whose CPU time is
    // not this one's. A benchmark that was filtered out or failed gives 0, and then no ratio is
    // printed.
    auto time = [&](const std::string& name) {
        auto it = reporter.runs.find(name + "_median");
        if (it == reporter.runs.end())
            it = reporter.runs.find(name);
        return it == reporter.runs.end() || it->second.error_occurred
                   ? 0.0
                   : it->second.GetAdjustedRealTime();
    };
    const double merge = time("BM_MergeData");
    const double import = time("BM_Sqlite3Import");
    if (merge > 0 && import > 0)
        std::printf("merge of %d rows (half new) %.1f ms, sqlite3 .import %.1f ms: merge / import "
                    "%.2f (goal <= 3)\n",
                    kRows, merge, import, merge / import);
#ifndef __OPTIMIZE__
    std::printf("note: built without optimisation; configure with "
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo for meaningful times\n");
#endif
    // A missed goal or a skipped benchmark shows only in the output, not in the exit status.
    return 0;
}
