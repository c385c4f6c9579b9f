#pragma once

#include "base/clock.h"
#include "tests/support/qstringprinter.h"
#include "updater/updatelog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

namespace trov::test {

// Runs statements on the SQLite file at path (created when missing).
inline void RunSql(const QString& path, const QStringList& statements) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open()) << path.toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(db.transaction()); // one write to disk for the whole fixture
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        ASSERT_TRUE(db.commit());
    }
    QSqlDatabase::removeDatabase(name);
}

// The result of a query as rows of values (each value with its storage type).
inline QList<QVariantList> QueryRows(const QString& path, const QString& statement) {
    QList<QVariantList> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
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

inline QStringList QueryColumn(const QString& path, const QString& statement) {
    QStringList values;
    for (const QVariantList& row : QueryRows(path, statement))
        values.append(row.value(0).toString());
    return values;
}

// Compares two row lists cell by cell, value and storage type, naming the cell that differs.
inline void ExpectSameRows(const QList<QVariantList>& expected, const QList<QVariantList>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (qsizetype r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(expected[r].size(), actual[r].size()) << "row " << r;
        for (qsizetype c = 0; c < expected[r].size(); ++c) {
            const QVariant& want = expected[r][c];
            const QVariant& got = actual[r][c];
            EXPECT_EQ(want.isNull(), got.isNull()) << "row " << r << " column " << c;
            if (want.isNull() || got.isNull())
                continue;
            EXPECT_EQ(want, got) << "row " << r << " column " << c << ": expected "
                                 << want.toString().toStdString() << ", got "
                                 << got.toString().toStdString();
            EXPECT_EQ(want.typeId(), got.typeId()) << "row " << r << " column " << c;
        }
    }
}

// The log's lines without their time of day.
inline QStringList LogTexts(const UpdateLog& log) {
    QStringList texts;
    for (const QString& line : log.lines())
        texts.append(line.mid(9));
    return texts;
}

inline std::string Joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace trov::test
