#include "refdata/recordtable.h"

#include "base/errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace trov;

namespace {

class RecordTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("t.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* s :
             {"CREATE TABLE CityCode (code VARCHAR(5) NOT NULL PRIMARY KEY, ename VARCHAR(10),"
              " rate INTEGER DEFAULT 0)",
              "INSERT INTO CityCode VALUES ('TPE','Taipei',0),('cdg','Paris',0),"
              "('CAN','Guangzhou',0),('AMS','Amsterdam',0)"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(s)));
        table =
            std::make_unique<RecordTable>(QStringLiteral("CityCode"), db, QStringLiteral("code"));
        table->setFieldLabels({{QStringLiteral("code"), QStringLiteral("代碼")}});
        table->load();
    }
    void TearDown() override {
        table.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QString stored(const QString& code) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ename FROM CityCode WHERE code = ?"));
        q.addBindValue(code);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    QString name = QUuid::createUuid().toString();
    QSqlDatabase db;
    std::unique_ptr<RecordTable> table;
};

TEST_F(RecordTableTest, PrefixSearchIgnoresCaseAndFindsTheFirstRowInOrder) {
    const int code = table->fieldColumn(QStringLiteral("code"));
    EXPECT_EQ(table->text(table->findPrefix(code, QStringLiteral("c")), QStringLiteral("code")),
              QStringLiteral("CAN")); // "CAN" sorts before "cdg"
    EXPECT_EQ(table->text(table->findPrefix(code, QStringLiteral("CD")), QStringLiteral("code")),
              QStringLiteral("cdg"));
    EXPECT_EQ(table->findPrefix(code, QStringLiteral("x")), -1);
    EXPECT_EQ(table->findPrefix(-1, QStringLiteral("c")), -1);
}

TEST_F(RecordTableTest, RejectedRowsNameTheFieldAndKeepTheInput) {
    const struct {
        const char* what;
        const char* code;
        const char* ename;
        const char* rate;
        const char* expected;
    } cases[] = {
        {"empty key", " ", "x", "1", "\"代碼\" (code) must not be empty"},
        {"duplicate key", "TPE", "x", "1", "\"代碼\" (code) \"TPE\"; the key must be unique"},
        {"text too long", "NEW", "Longer than ten", "1", "\"ename\" holds at most 10"},
        {"not a number", "NEW", "x", "ten", "\"rate\" takes a whole number"},
    };
    for (const auto& c : cases) {
        const int row = table->rowCount();
        ASSERT_TRUE(table->insertRow(row));
        table->setText(row, QStringLiteral("code"), QString::fromUtf8(c.code));
        table->setText(row, QStringLiteral("ename"), QString::fromUtf8(c.ename));
        table->setText(row, QStringLiteral("rate"), QString::fromUtf8(c.rate));
        QString problem;
        try {
            table->save();
        } catch (const Error& e) {
            problem = e.message();
        }
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.expected)))
            << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(table->hasUnsavedEdits()) << c.what;
        EXPECT_EQ(table->text(row, QStringLiteral("ename")), QString::fromUtf8(c.ename)) << c.what;
        table->discard();
    }
    EXPECT_EQ(stored(QStringLiteral("NEW")), QStringLiteral("<none>"));
    EXPECT_EQ(stored(QStringLiteral("TPE")), QStringLiteral("Taipei"));
}

TEST_F(RecordTableTest, ValidEditsAreWritten) {
    const int row = table->findPrefix(0, QStringLiteral("AMS"));
    table->setText(row, QStringLiteral("ename"), QStringLiteral("Schiphol"));
    EXPECT_NO_THROW(table->save());
    EXPECT_FALSE(table->hasUnsavedEdits());
    EXPECT_EQ(stored(QStringLiteral("AMS")), QStringLiteral("Schiphol"));
}

} // namespace
