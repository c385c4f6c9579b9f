#include "schemacatalogue.h"

#include "base/errors.h"
#include "sqlitefile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <vector>

namespace trov {

QSqlQuery RunQuery(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw Error(SqlErrorText(query.lastError()));
    return query;
}

QStringList UserTables(const QSqlDatabase& db) {
    QSqlQuery query = RunQuery(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                  "'table' AND name NOT LIKE 'sqlite\\_%' "
                                                  "ESCAPE '\\' ORDER BY rowid"));
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

QList<ColumnInfo> TableColumns(const QSqlDatabase& db, const QString& table) {
    QSqlQuery query = RunQuery(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(table)));
    QList<ColumnInfo> columns;
    while (query.next()) {
        const QString declared = query.value(2).toString();
        columns.append({query.value(1).toString(), declared, ColumnTypeFromDeclared(declared)});
    }
    return columns;
}

namespace {

struct IndexInfo {
    QString name;
    bool unique = false;
    bool primaryKey = false;
    QList<IndexColumnRow> rows;
};

QList<IndexColumnRow> KeyColumnsOf(const QSqlDatabase& db, const QString& index,
                                   const QString& shownName, bool primaryKey, bool unique) {
    QSqlQuery query = RunQuery(db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuoteName(index)));
    QList<IndexColumnRow> rows;
    while (query.next()) {
        if (query.value(5).toInt() != 1) // not a key column (the row id and the like)
            continue;
        rows.append({shownName, query.value(2).toString(), primaryKey, unique,
                     query.value(3).toInt() != 0});
    }
    return rows;
}

} // namespace

QList<IndexColumnRow> IndexRows(const QSqlDatabase& db, const QString& table) {
    std::vector<IndexInfo> indexes;
    bool primaryKeyIndexed = false;
    QSqlQuery list = RunQuery(db, QStringLiteral("PRAGMA index_list(%1)").arg(QuoteName(table)));
    while (list.next()) {
        const QString name = list.value(1).toString();
        const bool unique = list.value(2).toInt() != 0;
        const bool primaryKey = list.value(3).toString() == QStringLiteral("pk");
        primaryKeyIndexed = primaryKeyIndexed || primaryKey;
        const QString shown = primaryKey ? PrimaryKeyIndexName() : name;
        indexes.push_back(
            {shown, unique, primaryKey, KeyColumnsOf(db, name, shown, primaryKey, unique)});
    }
    if (!primaryKeyIndexed) {
        // An INTEGER PRIMARY KEY is the row id itself and has no index of its own.
        std::map<int, QString> keyColumns;
        QSqlQuery info =
            RunQuery(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(table)));
        while (info.next())
            if (const int position = info.value(5).toInt(); position > 0)
                keyColumns[position] = info.value(1).toString();
        if (!keyColumns.empty()) {
            IndexInfo key{PrimaryKeyIndexName(), true, true, {}};
            for (const auto& [position, column] : keyColumns)
                key.rows.append({key.name, column, true, true, false});
            indexes.push_back(std::move(key));
        }
    }
    std::stable_sort(indexes.begin(), indexes.end(), [](const IndexInfo& a, const IndexInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<IndexColumnRow> rows;
    for (const IndexInfo& index : indexes)
        rows.append(index.rows);
    return rows;
}

} // namespace trov
