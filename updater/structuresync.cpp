#include "structuresync.h"

#include "base/errors.h"
#include "schemacatalogue.h"
#include "schemaeditor.h"
#include "sqlitefile.h"
#include "stepprogress.h"
#include "updatelog.h"
#include "updaterun.h"

namespace trov {

namespace {

const ColumnInfo* FindColumn(const QList<ColumnInfo>& columns, const QString& name) {
    for (const ColumnInfo& column : columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

class StructureSync {
public:
    StructureSync(SqliteFile& source, SqliteFile& target, UpdateLog& log, StepProgress& progress)
        : m_source(source.db()), m_target(target.db()), m_editor(target.db()), m_log(log),
          m_progress(progress) {}

    void run() {
        const QStringList sourceTables = UserTables(m_source);
        const QStringList targetTables = UserTables(m_target);

        startPass(sourceTables.size());
        for (qsizetype i = 0; i < sourceTables.size(); ++i) {
            showTable(sourceTables[i], int(i) + 1);
            if (targetTables.contains(sourceTables[i], Qt::CaseInsensitive))
                syncColumns(sourceTables[i]);
            else
                createTable(sourceTables[i]);
        }

        startPass(sourceTables.size());
        for (qsizetype i = 0; i < sourceTables.size(); ++i) {
            showTable(sourceTables[i], int(i) + 1);
            syncIndexes(sourceTables[i]);
        }
    }

private:
    void startPass(qsizetype tableCount) {
        m_progress.setMaximum(int(tableCount));
        m_progress.setValue(0);
    }

    void showTable(const QString& table, int position) {
        m_progress.showStep(table);
        m_progress.setValue(position);
        m_progress.processEvents();
    }

    void createTable(const QString& table) {
        QList<ColumnDefinition> columns;
        QStringList parts;
        for (const ColumnInfo& column : TableColumns(m_source, table)) {
            const QString typeText = ColumnTypeText(column.type);
            columns.append({column.name, typeText});
            parts.append(column.name + QLatin1Char(' ') + typeText);
        }
        const QString statement = QStringLiteral("create table ") + table + QLatin1Char('(') +
                                  parts.join(QLatin1Char(',')) + QLatin1Char(')');
        try {
            m_editor.createTable(table, columns);
        } catch (const Error& error) {
            m_log.append(QStringLiteral("Error: ") + error.message());
            m_log.append(QStringLiteral("      ") + statement);
        }
    }

    void syncColumns(const QString& table) {
        const QList<ColumnInfo> sourceColumns = TableColumns(m_source, table);
        const QList<ColumnInfo> targetColumns = TableColumns(m_target, table);
        for (const ColumnInfo& column : sourceColumns) {
            const QString typeText = ColumnTypeText(column.type);
            const ColumnDefinition definition{column.name, typeText};
            QString statement;
            try {
                if (const ColumnInfo* existing = FindColumn(targetColumns, column.name)) {
                    if (!existing->type.differsFrom(column.type))
                        continue;
                    statement = QStringLiteral("alter table ") + table +
                                QStringLiteral(" alter column ") + column.name + QLatin1Char(' ') +
                                typeText;
                    m_log.append(statement);
                    m_editor.changeColumnType(table, definition);
                } else {
                    statement = QStringLiteral("alter table ") + table + QStringLiteral(" add ") +
                                column.name + QLatin1Char(' ') + typeText;
                    m_log.append(statement);
                    m_editor.addColumn(table, definition);
                }
            } catch (const Error& error) {
                m_log.append(QStringLiteral("Error: ") + error.message());
                m_log.append(QStringLiteral("      ") + statement);
            }
        }
    }

    // Walks the source index rows of table; an index is the same when the target has an
    // index of that name whose leading columns are the source's, in order.
    void syncIndexes(const QString& table) {
        const QList<IndexColumnRow> source = IndexRows(m_source, table);
        const QList<IndexColumnRow> target = IndexRows(m_target, table);
        qsizetype row = 0;
        while (row < source.size()) {
            const qsizetype first = row;
            const QString index = source[first].indexName;
            if (sameIndex(source, target, row))
                continue;
            row = first;
            QList<IndexColumn> columns;
            while (row < source.size() && source[row].indexName == index) {
                columns.append({source[row].columnName, source[row].descending});
                ++row;
            }
            recreateIndex(table, source[first], columns, hasIndex(target, index));
        }
    }

    static bool hasIndex(const QList<IndexColumnRow>& rows, const QString& index) {
        for (const IndexColumnRow& row : rows)
            if (row.indexName.compare(index, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // Compares the index starting at source row `row`; when it is the same, leaves row on
    // the first row of the next index.
    static bool sameIndex(const QList<IndexColumnRow>& source, const QList<IndexColumnRow>& target,
                          qsizetype& row) {
        const QString index = source[row].indexName;
        qsizetype t = 0;
        while (t < target.size() && target[t].indexName.compare(index, Qt::CaseInsensitive) != 0)
            ++t;
        if (t == target.size())
            return false;
        while (row < source.size()) {
            if (t >= target.size() ||
                target[t].indexName.compare(source[row].indexName, Qt::CaseInsensitive) != 0 ||
                target[t].columnName.compare(source[row].columnName, Qt::CaseInsensitive) != 0)
                return false;
            ++row;
            if (row == source.size() || source[row].indexName != index)
                return true;
            ++t;
        }
        return false;
    }

    // An index the target lacks (that of a table just created, say) is only created:
    // dropping what is not there would be an error of no meaning in the log.
    void recreateIndex(const QString& table, const IndexColumnRow& first,
                       const QList<IndexColumn>& columns, bool targetHasIt) {
        const QString& index = first.indexName;
        if (targetHasIt) {
            m_log.append(QStringLiteral("Drop Index -> ") + index);
            const QString drop = QStringLiteral("ALTER TABLE ") + table +
                                 QStringLiteral(" DROP CONSTRAINT ") + index;
            m_log.append(drop);
            try {
                m_editor.dropIndex(table, index);
            } catch (const Error& error) {
                logIndexError(error, drop);
            }
        }

        m_log.append(QStringLiteral("Create Index -> ") + index);
        QString statement;
        if (first.primaryKey)
            statement = QStringLiteral("ALTER TABLE ") + table +
                        QStringLiteral(" ADD CONSTRAINT ") + index +
                        QStringLiteral(" PRIMARY KEY ");
        else if (first.unique)
            statement = QStringLiteral("ALTER TABLE ") + table +
                        QStringLiteral(" ADD CONSTRAINT ") + index + QStringLiteral(" UNIQUE ");
        else
            statement = QStringLiteral("CREATE INDEX ") + index + QStringLiteral(" on ") + table +
                        QLatin1Char(' ');
        QStringList parts;
        for (const IndexColumn& column : columns)
            parts.append(column.name + (column.descending ? QStringLiteral(" desc") : QString()));
        statement += QStringLiteral(" (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
        m_log.append(QStringLiteral("   ") + statement);
        try {
            if (first.primaryKey)
                m_editor.addPrimaryKey(table, columns);
            else
                m_editor.createIndex(table, index, columns, first.unique);
        } catch (const Error& error) {
            logIndexError(error, statement);
        }
    }

    void logIndexError(const Error& error, const QString& statement) {
        m_log.append(QStringLiteral("Error->") + error.message());
        m_log.append(QStringLiteral("       ") + statement);
    }

    QSqlDatabase m_source;
    QSqlDatabase m_target;
    SqliteSchemaEditor m_editor;
    UpdateLog& m_log;
    StepProgress& m_progress;
};

} // namespace

StepResult SyncDatabaseStructure(const QString& sourcePath, const QString& targetPath,
                                 UpdateLog& log, StepProgress& progress) {
    try {
        SqliteFile source(sourcePath, SqliteFile::Access::ReadOnly);
        SqliteFile target(targetPath, SqliteFile::Access::ReadWrite);
        StructureSync(source, target, log, progress).run();
        return StepResult();
    } catch (const Error& error) {
        return StepResult(error);
    }
}

void SyncStructure(const UpdateRun& run, UpdateLog& log, StepProgress& progress) {
    // A pair that cannot be handled is logged, and the next pair is still handled.
    const auto syncPair = [&](const QString& source, const QString& target) {
        const StepResult result = SyncDatabaseStructure(source, target, log, progress);
        if (!result)
            log.append(QStringLiteral("Error: ") + result.failure().message());
    };
    if (run.flags.systemDataDownloaded)
        syncPair(run.downloadedSystemDatabase(), run.systemDatabase());
    if (run.flags.languageDataDownloaded)
        syncPair(run.downloadedLanguageDatabase(), run.languageDatabase());
}

} // namespace trov
