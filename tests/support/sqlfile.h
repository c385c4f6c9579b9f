#pragma once

// Statements and queries on a SQLite file of a test's own, each on a connection of its
// own that is gone when the call returns (so that the program under test opens the file
// afresh).
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

namespace trovtest {

// Runs statements on the file at path (created when missing) in one transaction: one
// write to disk for a whole fixture. A statement that fails fails the test, named.
inline void RunSql(const QString& path, const QStringList& statements) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open()) << path.toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(db.transaction());
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        ASSERT_TRUE(db.commit());
    }
    QSqlDatabase::removeDatabase(name);
}

// The rows a query returns, each value with its storage type. The file is opened read-only
// (it may be the build's own): one that is missing fails the test, and is not made.
inline QList<QVariantList> QueryRows(const QString& path, const QString& statement) {
    QList<QVariantList> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement))
            << statement.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i));
            rows.append(row);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The first value of a query's first row as text; noRow when it returns no row.
inline QString QueryText(const QString& path, const QString& statement, const QString& noRow = {}) {
    const QList<QVariantList> rows = QueryRows(path, statement);
    return rows.isEmpty() || rows.first().isEmpty() ? noRow : rows.first().first().toString();
}

} // namespace trovtest
