#pragma once

#include "columntype.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace trov {

// The structure of a SQLite reference database as the structure synchronisation reads it.
// Every function throws trov::Error with the database's text when the catalogue cannot
// be read.

struct ColumnInfo {
    QString name;
    QString declaredType;
    ColumnType type;
};

// One column of one index, as a row of an index catalogue.
struct IndexColumnRow {
    QString indexName;
    QString columnName;
    bool primaryKey = false;
    bool unique = false;
    bool descending = false;
};

// The name under which a table's primary key appears in the index catalogue; SQLite
// gives primary keys no name of their own.
inline QString PrimaryKeyIndexName() {
    return QStringLiteral("PrimaryKey");
}

// User tables in the order of the database's catalogue (no sqlite_ tables).
QStringList UserTables(const QSqlDatabase& db);

// Columns of table in their order; empty when there is no such table.
QList<ColumnInfo> TableColumns(const QSqlDatabase& db, const QString& table);

// The index catalogue rows of table: indexes by name (without regard to case), the
// columns of each in key order. The primary key is the index PrimaryKeyIndexName();
// unique constraints of the table definition keep SQLite's names for them.
QList<IndexColumnRow> IndexRows(const QSqlDatabase& db, const QString& table);

// Runs statement and returns the query positioned before its first row; throws on error.
QSqlQuery RunQuery(const QSqlDatabase& db, const QString& statement);

} // namespace trov
