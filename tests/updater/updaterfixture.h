/*
 * Turns database rows and log lines into plain lists and strings that the updater tests can
 * compare and print, and compares whole query results strictly.
 */
#pragma once

#include "base/clock.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/sqlfile.h"
#include "updater/updatelog.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

namespace trov::test {

using trovtest::QueryRows;
using trovtest::RunSql;

// Takes the first cell of each row; toString makes a NULL cell an empty string, so the two look
// alike here.
inline QStringList QueryColumn(const QString& path, const QString& statement) {
    QStringList values;
    for (const QVariantList& row : QueryRows(path, statement))
        values.append(row.value(0).toString());
    return values;
}

// Compares two row lists cell by cell, value and storage type, naming the cell that differs.
inline void ExpectSameRows(const QList<QVariantList>& expected, const QList<QVariantList>& actual) {
    // An ASSERT returns from this helper only, before the loops index past the shorter list; the
    // calling test goes on.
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
            // QVariant's equality converts between numeric types, so integer 1 equals 1.0 above
            // and only the type check tells them apart.
            EXPECT_EQ(want.typeId(), got.typeId()) << "row " << r << " column " << c;
        }
    }
}

// The log's lines without their time of day.
inline QStringList LogTexts(const UpdateLog& log) {
    QStringList texts;
    // The prefix must be nine characters wide; shorter lines give an empty text.
    for (const QString& line : log.lines())
        texts.append(line.mid(9));
    return texts;
}

inline std::string Joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace trov::test
