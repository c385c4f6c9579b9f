#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

struct ColumnDefinition {
    QString name;
    QString typeText;
};

struct IndexColumn {
    QString name;
    bool descending = false;
};

// The column definitions of a CREATE TABLE statement, for the rebuilds. Exposed for tests.
class CreateTableText {
public:
    // Throws trov::Error when sql has no column list.
    explicit CreateTableText(const QString& sql);

    // The statement creating a table named table with the definitions as they stand now.
    QString statementFor(const QString& table) const;

    // Gives column a new type; throws when the table has no such column.
    void setColumnType(const QString& column, const QString& typeText);
    // Removes the primary key clause of a column or the primary key constraint; false
    // when the statement declares no primary key.
    bool removePrimaryKey();
    void addConstraint(const QString& constraintText);

private:
    QString m_tail; // after the closing parenthesis ("WITHOUT ROWID" and the like)
    QStringList m_definitions;
};

// Carries out the structure statements of the synchronisation on a SQLite database with
// SQLite's own means. Where SQLite has no statement of its own (a column's type, a
// primary key), the table is rebuilt in one transaction that keeps every row, every
// other column, the other indexes and the triggers; a failure leaves the table as it was.
// Every function throws trov::Error with the reason when the change cannot be made.
class SqliteSchemaEditor {
public:
    explicit SqliteSchemaEditor(QSqlDatabase db) : m_db(std::move(db)) {}

    void createTable(const QString& table, const QList<ColumnDefinition>& columns);
    void addColumn(const QString& table, const ColumnDefinition& column);
    void changeColumnType(const QString& table, const ColumnDefinition& column);

    // Drops the index or the primary key (index name PrimaryKeyIndexName()) of table.
    // Fails when table has no such index.
    void dropIndex(const QString& table, const QString& indexName);

    void addPrimaryKey(const QString& table, const QList<IndexColumn>& columns);
    void createIndex(const QString& table, const QString& indexName,
                     const QList<IndexColumn>& columns, bool unique);

private:
    // Rebuilds table from its CREATE TABLE text as change leaves it.
    void rebuildTable(const QString& table, const std::function<void(CreateTableText&)>& change);
    void exec(const QString& statement);
    // Copies every row of table into rebuilt, over the quoted columns.
    void copyRows(const QString& table, const QString& rebuilt, const QStringList& quotedColumns);
    // Whether both tables have row ids of their own to carry over.
    bool keepRowIds(const QString& table, const QString& rebuilt, const QStringList& quotedColumns);
    bool hasPrimaryKey(const QString& table);

    QSqlDatabase m_db;
};

} // namespace trov
