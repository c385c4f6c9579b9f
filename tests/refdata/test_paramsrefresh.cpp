#include "base/errors.h"
#include "refdata/paramsrefresh.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// A language database with the shipped shape of Params and a few rows.
class ParamsRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("TW.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* s :
             {"CREATE TABLE Params (sno VARCHAR(3), kind VARCHAR(20) NOT NULL, code VARCHAR(50)"
              " NOT NULL, ename VARCHAR(255), cname VARCHAR(255), PRIMARY KEY (kind, code))",
              "INSERT INTO Params VALUES ('001','system','YEAR','/','年')",
              "INSERT INTO Params VALUES ('002','param','--頁首','--Header','--頁首')",
              "INSERT INTO Params VALUES ('003','param','@PNR','Record locator','訂位代號')",
              "INSERT INTO Params VALUES ('004','param','@OLD','Old one','舊的')"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(s)));
    }
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    QString writeList(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("Params.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // "sno kind code ename cname" of every row, in sno order.
    QStringList rows() {
        QStringList out;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT sno, kind, code, IFNULL(ename,'-'), cname FROM Params ORDER BY sno, code")));
        while (q.next())
            out.append(QStringList{q.value(0).toString(), q.value(1).toString(),
                                   q.value(2).toString(), q.value(3).toString(),
                                   q.value(4).toString()}
                           .join(QLatin1Char(' ')));
        return out;
    }

    QTemporaryDir dir;
    QString name = QUuid::createUuid().toString();
    QSqlDatabase db;
};

TEST_F(ParamsRefreshTest, ListedRowsKeepTheirDescriptionsTakeTheLineNumberAndTheRestGo) {
    // @OLD is no longer listed; @PNR comes with other descriptions, which are ignored; an
    // empty line still counts; a new code with only two fields is skipped.
    const QString path = writeList("system,YEAR,x\r\n"
                                   "\r\n"
                                   "param,@PNR,新描述,New text\r\n"
                                   "param,@NEW,新的\r\n"
                                   "param,@TWO\r\n"
                                   "param,@EN,英,English\n");
    const ParamsRefreshResult result = RefreshParamsFromFile(db, path);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.removed, 2); // "--頁首" and @OLD
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("001 system YEAR / 年"),
                                   QStringLiteral("003 param @PNR Record locator 訂位代號"),
                                   QStringLiteral("004 param @NEW - 新的"),
                                   QStringLiteral("006 param @EN English 英")}));
}

TEST_F(ParamsRefreshTest, AnsiCodePageFileIsRead) {
    // "param,@B5,中文" with the Chinese description in Big5.
    const QString path = writeList(QByteArray("param,@PNR\r\nparam,@B5,\xA4\xA4\xA4\xE5\r\n"));
    RefreshParamsFromFile(db, path);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("001 param @PNR Record locator 訂位代號"),
                                   QStringLiteral("002 param @B5 - 中文")}));
}

TEST_F(ParamsRefreshTest, FailuresLeaveParamsAsItWasAndSayWhere) {
    const QStringList before = rows();
    const struct {
        const char* what;
        QByteArray content; // empty: no file at all
        const char* expected;
    } cases[] = {
        {"missing file", {}, "cannot be read"},
        {"code too long", "param,@PNR\r\nparam,@" + QByteArray(60, 'X') + ",長\r\n", "line 2"},
        {"empty code", "param,@PNR\nparam,,描述\n", "line 2"},
        {"more lines than three digits number", QByteArray("param,@PNR\n").repeated(1000),
         "at most 999"},
    };
    for (const auto& c : cases) {
        const QString path =
            c.content.isEmpty() ? dir.filePath(QStringLiteral("none.txt")) : writeList(c.content);
        try {
            RefreshParamsFromFile(db, path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << c.what;
        }
        EXPECT_EQ(rows(), before) << c.what;
    }
}

} // namespace
