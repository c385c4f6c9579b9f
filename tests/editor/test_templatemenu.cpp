#include "editor/templatemenu.h"

#include "refdata/dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace trov {
namespace {

TEST(TemplateMenu, ItinerariesOnlyInTableOrderWithTheOtherTemplatesMarked) {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("templatemenu"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TABLE Template (sno TEXT PRIMARY KEY, name TEXT, kind TEXT, nolist TEXT)")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral(
            "INSERT INTO Template VALUES ('001', '標準行程表', '1', '0'), "
            "('002', 'Tickets & fares', '2', NULL), ('003', 'SMS', '3', ''), "
            "('004', '舊版', '1', '-1'), ('005', 'Old', '2', 'TRUE'), ('006', 'x', '', '1'), "
            "('007', 'Kept', '1', 'yes')")))
            << query.lastError().text().toStdString();
    }
    Dataset templates(QStringLiteral("tbTemplate"), QStringLiteral("Template"));
    EXPECT_TRUE(ItineraryTemplateEntries(templates).isEmpty()) << "a closed table has none";
    templates.open(db);
    struct Expected {
        const char* number;
        const char* caption;
        bool other;
    };
    const Expected expected[] = {
        {"001", "001-標準行程表", false}, {"002", "002-Tickets & fares", false},
        {"004", "004-舊版", true},        {"005", "005-Old", true},
        {"007", "007-Kept", false}, // only 1, -1 and true move an entry
    };
    const QList<TemplateMenuEntry> entries = ItineraryTemplateEntries(templates);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(entries[i].number, QString::fromUtf8(expected[i].number));
        EXPECT_EQ(entries[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(entries[i].otherTemplates, expected[i].other) << expected[i].number;
    }
    templates.close();
    db.close();
}

} // namespace
} // namespace trov
