#include "datamerge.h"

#include "base/errors.h"
#include "schemacatalogue.h"
#include "sqlitefile.h"
#include "stepprogress.h"
#include "updatelog.h"
#include "updaterun.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <optional>

namespace trov {

const QList<MergedTable>& MergedTables() {
    static const QList<MergedTable> tables = [] {
        auto language = [](const char* name, QStringList keys) {
            return MergedTable{QString::fromLatin1(name), std::move(keys), false};
        };
        const QString code = QStringLiteral("code");
        const QString status = QStringLiteral("status");
        return QList<MergedTable>{
            {QStringLiteral("AirLinePhone"),
             {QStringLiteral("air_no"), QStringLiteral("citycode")},
             true},
            language("Aircraft", {code}),
            language("AirLines", {QStringLiteral("air_no")}),
            language("CarStatus", {status}),
            language("CarType", {code}),
            language("CarVendor", {code}),
            language("CityCode", {code}),
            language("Daydef", {code}),
            language("HtlStatus", {status}),
            language("Meal", {code}),
            language("MealStatus", {status}),
            language("Params", {QStringLiteral("kind"), code}),
            language("RoomType", {code}),
            language("SeatDes", {status}),
            language("SeatStatus", {status}),
            language("Ssr", {code}),
        };
    }();
    return tables;
}

namespace {

qsizetype IndexOfIgnoringCase(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ColumnNames(const QSqlDatabase& db, const QString& table) {
    QStringList names;
    for (const ColumnInfo& column : TableColumns(db, table))
        names.append(column.name);
    return names;
}

// The columns both tables have, in the source's order and spelling.
QStringList CommonColumns(const QSqlDatabase& source, const QSqlDatabase& target,
                          const QString& table) {
    const QStringList sourceColumns = ColumnNames(source, table);
    if (sourceColumns.isEmpty())
        throw Error(QStringLiteral("The downloaded database has no table %1").arg(table));
    const QStringList targetColumns = ColumnNames(target, table);
    if (targetColumns.isEmpty())
        throw Error(QStringLiteral("The installed database has no table %1").arg(table));
    QStringList common;
    for (const QString& column : sourceColumns)
        if (targetColumns.contains(column, Qt::CaseInsensitive))
            common.append(column);
    return common;
}

QString QuotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QuoteName(name));
    return quoted.join(QStringLiteral(", "));
}

void Prepare(QSqlQuery& query, const QString& statement) {
    if (!query.prepare(statement))
        throw Error(SqlErrorText(query.lastError()));
}

bool HasRowIds(const QSqlDatabase& db, const QString& table) {
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT rowid FROM ") + QuoteName(table) +
                      QStringLiteral(" LIMIT 0"));
}

// Writes source rows into the target table: the row whose key equals the source row's
// key (compared as text) is changed, or a new row is added.
class RowUpserter {
public:
    RowUpserter(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table,
                const QStringList& keyFields)
        : m_table(table), m_columns(CommonColumns(source, target, table)), m_update(target),
          m_insert(target) {
        for (const QString& key : keyFields) {
            const qsizetype position = IndexOfIgnoringCase(m_columns, key);
            if (position < 0)
                throw Error(QStringLiteral("The key field %1 of table %2 is missing from the "
                                           "downloaded or the installed database")
                                .arg(key, table));
            m_keyPositions.append(int(position));
        }
        QStringList assignments;
        for (const QString& column : m_columns)
            assignments.append(QuoteName(column) + QStringLiteral(" = ?"));
        QStringList keyTests;
        for (int position : m_keyPositions)
            keyTests.append(QuoteName(m_columns[position]) + QStringLiteral(" IS ?"));
        const QString quotedTable = QuoteName(table);
        const QString keyMatch = keyTests.join(QStringLiteral(" AND "));
        // The first row with the key, as a locate finds it; tables without row ids have
        // a primary key and so one row per key.
        const QString where = HasRowIds(target, table)
                                  ? QStringLiteral("rowid = (SELECT rowid FROM ") + quotedTable +
                                        QStringLiteral(" WHERE ") + keyMatch +
                                        QStringLiteral(" LIMIT 1)")
                                  : keyMatch;
        Prepare(m_update, QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") +
                              assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                              where);
        QStringList placeholders;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            placeholders.append(QStringLiteral("?"));
        Prepare(m_insert, QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") +
                              QuotedList(m_columns) + QStringLiteral(") VALUES (") +
                              placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }

    // The statement reading the source rows' values in the order upsert takes them.
    QString sourceSelect() const {
        return QStringLiteral("SELECT ") + QuotedList(m_columns) + QStringLiteral(" FROM ") +
               QuoteName(m_table);
    }
    const QStringList& columns() const { return m_columns; }
    QStringList keyColumns() const {
        QStringList keys;
        for (int position : m_keyPositions)
            keys.append(m_columns[position]);
        return keys;
    }
    QString keyOrder() const {
        QStringList keys;
        for (int position : m_keyPositions)
            keys.append(QuoteName(m_columns[position]));
        return keys.join(QStringLiteral(", "));
    }

    // Writes the current row of sourceRow (a query on sourceSelect()); throws trov::Error
    // with the database's reason when it cannot be written.
    void upsert(const QSqlQuery& sourceRow) {
        const int count = int(m_columns.size());
        for (int i = 0; i < count; ++i)
            m_update.bindValue(i, sourceRow.value(i));
        for (int k = 0; k < m_keyPositions.size(); ++k) {
            const QVariant key = sourceRow.value(m_keyPositions[k]);
            m_update.bindValue(count + k, key.isNull() ? QVariant() : QVariant(key.toString()));
        }
        if (!m_update.exec())
            throw Error(SqlErrorText(m_update.lastError()));
        if (m_update.numRowsAffected() > 0)
            return;
        for (int i = 0; i < count; ++i)
            m_insert.bindValue(i, sourceRow.value(i));
        if (!m_insert.exec())
            throw Error(SqlErrorText(m_insert.lastError()));
    }

private:
    QString m_table;
    QStringList m_columns;
    QList<int> m_keyPositions;
    QSqlQuery m_update;
    QSqlQuery m_insert;
};

// One transaction on a database: committed by commit(), rolled back otherwise.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) {
        if (!m_db.transaction())
            throw Error(SqlErrorText(m_db.lastError()));
    }
    ~Transaction() {
        if (m_open)
            m_db.rollback();
    }
    void commit() {
        m_open = false;
        if (!m_db.commit()) {
            const QString reason = SqlErrorText(m_db.lastError());
            m_db.rollback();
            throw Error(reason);
        }
    }

private:
    QSqlDatabase m_db;
    bool m_open = true;
};

// The company logo is kept in the install folder, where the download puts it: a logo
// path in another folder is pointed at the same file name there. An empty path stays.
void RepointCompanyLogo(const QSqlDatabase& systemDb, const QString& installFolder) {
    QSqlQuery company = RunQuery(systemDb, QStringLiteral("SELECT rowid, cmp_logo FROM Company "
                                                          "ORDER BY rowid LIMIT 1"));
    if (!company.next())
        return;
    const QVariant rowId = company.value(0);
    const QString logo = company.value(1).toString();
    company.finish();
    if (logo.isEmpty())
        return;
    const qsizetype cut =
        std::max(logo.lastIndexOf(QLatin1Char('/')), logo.lastIndexOf(QLatin1Char('\\'))) + 1;
    if (logo.left(cut) == installFolder)
        return;
    QSqlQuery update(systemDb);
    Prepare(update, QStringLiteral("UPDATE Company SET cmp_logo = ? WHERE rowid = ?"));
    update.addBindValue(QString(installFolder + logo.mid(cut)));
    update.addBindValue(rowId);
    if (!update.exec())
        throw Error(SqlErrorText(update.lastError()));
}

void MergeTemplates(const QSqlDatabase& source, const QSqlDatabase& target, const UpdateRun& run,
                    UpdateLog& log, StepProgress& progress, TemplateChooser* chooser) {
    const QString templateStep = QStringLiteral("Template");
    progress.showStep(templateStep);
    log.append(templateStep);

    RowUpserter upserter(source, target, QStringLiteral("Template"), {QStringLiteral("sno")});
    QStringList items;
    QSqlQuery list =
        RunQuery(source, QStringLiteral("SELECT sno, name FROM Template ORDER BY sno"));
    while (list.next())
        items.append(list.value(0).toString() + QLatin1Char('-') + list.value(1).toString());
    list.finish();

    QList<bool> checked(items.size(), run.automatic());
    if (!run.automatic() && chooser) {
        const QList<bool> chosen = chooser->chooseTemplates(items);
        for (qsizetype i = 0; i < items.size() && i < chosen.size(); ++i)
            checked[i] = chosen[i];
    }

    QSqlQuery locate(source);
    locate.setForwardOnly(true);
    Prepare(locate, upserter.sourceSelect() + QStringLiteral(" WHERE sno IS ? LIMIT 1"));
    progress.setMaximum(int(items.size()));
    progress.setValue(0);
    Transaction transaction(target);
    for (qsizetype i = 0; i < items.size(); ++i) {
        progress.setValue(int(i) + 1);
        if (!checked[i])
            continue;
        const QString sno = items[i].left(3);
        locate.bindValue(0, sno);
        if (!locate.exec())
            throw Error(SqlErrorText(locate.lastError()));
        if (!locate.next())
            continue;
        try {
            upserter.upsert(locate);
        } catch (const Error& error) {
            log.append(QStringLiteral("Error(") + sno + QStringLiteral(")->") + error.message());
        }
        locate.finish();
    }
    transaction.commit();
}

// The values of the first row of table over columns; nothing when it has no rows.
std::optional<QVariantList> FirstRowValues(const QSqlDatabase& db, const QString& table,
                                           const QStringList& columns) {
    QSqlQuery row =
        RunQuery(db, QStringLiteral("SELECT ") + QuotedList(columns) + QStringLiteral(" FROM ") +
                         QuoteName(table) + QStringLiteral(" ORDER BY rowid LIMIT 1"));
    if (!row.next())
        return std::nullopt;
    QVariantList values;
    for (qsizetype i = 0; i < columns.size(); ++i)
        values.append(row.value(int(i)));
    return values;
}

// The company carried over downloads from the default location, when the installed
// table has the column.
void UseDefaultDownloadBase(const QSqlDatabase& target, const QString& base, QStringList& columns,
                            QVariantList& values) {
    const QString column = QStringLiteral("cmp_updurl");
    if (!ColumnNames(target, QStringLiteral("Company")).contains(column, Qt::CaseInsensitive))
        return;
    const qsizetype at = IndexOfIgnoringCase(columns, column);
    if (at >= 0) {
        values[at] = base;
    } else {
        columns.append(column);
        values.append(base);
    }
}

// Writes values over columns into the first row of table, or adds a row when it has none.
void ReplaceFirstRow(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                     QVariantList values) {
    QSqlQuery first = RunQuery(db, QStringLiteral("SELECT rowid FROM ") + QuoteName(table) +
                                       QStringLiteral(" ORDER BY rowid LIMIT 1"));
    const bool exists = first.next();
    const QVariant rowId = exists ? first.value(0) : QVariant();
    first.finish();
    QSqlQuery write(db);
    if (exists) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments.append(QuoteName(column) + QStringLiteral(" = ?"));
        Prepare(write, QStringLiteral("UPDATE ") + QuoteName(table) + QStringLiteral(" SET ") +
                           assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE rowid = ?"));
        values.append(rowId);
    } else {
        QStringList placeholders;
        for (qsizetype i = 0; i < columns.size(); ++i)
            placeholders.append(QStringLiteral("?"));
        Prepare(write, QStringLiteral("INSERT INTO ") + QuoteName(table) + QStringLiteral(" (") +
                           QuotedList(columns) + QStringLiteral(") VALUES (") +
                           placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    for (const QVariant& value : values)
        write.addBindValue(value);
    if (!write.exec())
        throw Error(SqlErrorText(write.lastError()));
}

// The sibling edition's company row and workstation settings, from the system database
// beside the updater, replace the first row of the installed ones.
// A source table without rows leaves the installed row as it is.
void CarrySiblingEdition(const UpdateRun& run) {
    SqliteFile source(FindDataFile(run.updaterFolder, QStringLiteral("sys.mdb")),
                      SqliteFile::Access::ReadOnly);
    SqliteFile target(run.systemDatabase(), SqliteFile::Access::ReadWrite);
    for (const QString& table : {QStringLiteral("Company"), QStringLiteral("Sysdb")}) {
        QStringList columns = CommonColumns(source.db(), target.db(), table);
        std::optional<QVariantList> values = FirstRowValues(source.db(), table, columns);
        if (!values)
            continue;
        if (table == QStringLiteral("Company"))
            UseDefaultDownloadBase(target.db(), run.defaultDownloadBase, columns, *values);
        ReplaceFirstRow(target.db(), table, columns, *values);
    }
}

} // namespace

namespace {

// Whether the installed table has a unique index on exactly the key fields and the
// download has no row without a key, so that each downloaded row meets at most one
// installed row and SQLite's own upsert finds the same row the key lookup would.
bool KeysAreUnique(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table,
                   const QStringList& keys) {
    QStringList nullTests;
    for (const QString& key : keys)
        nullTests.append(QuoteName(key) + QStringLiteral(" IS NULL"));
    QSqlQuery nullKeys = RunQuery(
        source, QStringLiteral("SELECT 1 FROM ") + QuoteName(table) + QStringLiteral(" WHERE ") +
                    nullTests.join(QStringLiteral(" OR ")) + QStringLiteral(" LIMIT 1"));
    if (nullKeys.next())
        return false;
    const QList<IndexColumnRow> rows = IndexRows(target, table);
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype end = first;
        QStringList columns;
        while (end < rows.size() && rows[end].indexName == rows[first].indexName)
            columns.append(rows[end++].columnName.toLower());
        if (rows[first].unique && columns.size() == keys.size()) {
            bool all = true;
            for (const QString& key : keys)
                all = all && columns.contains(key.toLower());
            if (all)
                return true;
        }
        first = end;
    }
    return false;
}

// Merges the whole table in one statement inside SQLite, which gives the same rows as
// the row-by-row upsert in a fraction of its time. Returns false, having changed
// nothing, when a row cannot be written.
bool MergeAtOnce(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table,
                 const RowUpserter& upserter) {
    static const QString attached = QStringLiteral("trov_download");
    QSqlQuery attach(target);
    Prepare(attach, QStringLiteral("ATTACH DATABASE ? AS ") + attached);
    attach.addBindValue(source.databaseName());
    if (!attach.exec())
        return false;
    struct Detach {
        QSqlDatabase db;
        ~Detach() { QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE ") + attached); }
    } detach{target};

    QStringList assignments;
    for (const QString& column : upserter.columns())
        assignments.append(QuoteName(column) + QStringLiteral(" = excluded.") + QuoteName(column));
    QStringList keys;
    for (const QString& key : upserter.keyColumns())
        keys.append(QuoteName(key));
    const QString columns = QuotedList(upserter.columns());
    Transaction transaction(target);
    QSqlQuery merge(target);
    if (!merge.exec(QStringLiteral("INSERT INTO main.") + QuoteName(table) + QStringLiteral(" (") +
                    columns + QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") +
                    attached + QLatin1Char('.') + QuoteName(table) +
                    QStringLiteral(" WHERE true ORDER BY ") + upserter.keyOrder() +
                    QStringLiteral(" ON CONFLICT (") + keys.join(QStringLiteral(", ")) +
                    QStringLiteral(") DO UPDATE SET ") + assignments.join(QStringLiteral(", "))))
        return false;
    merge.finish();
    transaction.commit();
    return true;
}

} // namespace

void MergeTableRows(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table,
                    const QStringList& keyFields, StepProgress& progress) {
    RowUpserter upserter(source, target, table, keyFields);
    QSqlQuery count = RunQuery(source, QStringLiteral("SELECT COUNT(*) FROM ") + QuoteName(table));
    const int rows = count.next() ? count.value(0).toInt() : 0;
    count.finish();
    progress.setMaximum(rows);
    progress.setValue(0);
    if (rows == 0)
        return;

    if (KeysAreUnique(source, target, table, upserter.keyColumns()) &&
        MergeAtOnce(source, target, table, upserter)) {
        progress.setValue(rows);
        return;
    }
    // Row by row: without a unique key, or to stop at the row that cannot be written
    // with the rows before it kept.
    QSqlQuery sourceRows = RunQuery(source, upserter.sourceSelect() + QStringLiteral(" ORDER BY ") +
                                                upserter.keyOrder());
    Transaction transaction(target);
    int position = 0;
    while (sourceRows.next()) {
        progress.setValue(++position);
        try {
            upserter.upsert(sourceRows);
        } catch (const Error&) {
            transaction.commit(); // the rows before this one stay written
            throw;
        }
    }
    transaction.commit();
}

StepResult MergeData(const UpdateRun& run, UpdateLog& log, StepProgress& progress,
                     TemplateChooser* chooser) {
    const QString mergeStep = QStringLiteral("update data ......");
    progress.showStep(mergeStep);
    log.append(mergeStep);
    try {
        std::unique_ptr<SqliteFile> source;
        std::unique_ptr<SqliteFile> target;
        bool onSystem = false;
        for (const MergedTable& table : MergedTables()) {
            progress.showStep(table.name);
            progress.processEvents();
            if (!source || onSystem != table.systemDatabase) {
                source.reset();
                target.reset();
                onSystem = table.systemDatabase;
                source = std::make_unique<SqliteFile>(onSystem ? run.downloadedSystemDatabase()
                                                               : run.downloadedLanguageDatabase(),
                                                      SqliteFile::Access::ReadOnly);
                target = std::make_unique<SqliteFile>(onSystem ? run.systemDatabase()
                                                               : run.languageDatabase(),
                                                      SqliteFile::Access::ReadWrite);
            }
            if (table.name == QStringLiteral("AirLinePhone") && run.flags.logoOutsideUpdaterFolder)
                RepointCompanyLogo(target->db(), run.installFolder);
            MergeTableRows(source->db(), target->db(), table.name, table.keyFields, progress);
        }
        source.reset();
        target.reset();

        if (run.mergeTemplates) {
            SqliteFile templateSource(run.downloadedLanguageDatabase(),
                                      SqliteFile::Access::ReadOnly);
            SqliteFile templateTarget(run.languageDatabase(), SqliteFile::Access::ReadWrite);
            MergeTemplates(templateSource.db(), templateTarget.db(), run, log, progress, chooser);
        }
        if (run.updaterFolder.toLower().contains(QStringLiteral("brevanta")))
            CarrySiblingEdition(run);
        return StepResult();
    } catch (const Error& error) {
        return StepResult(error);
    }
}

} // namespace trov
