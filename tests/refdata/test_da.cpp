#include "base/errors.h"
#include "refdata/da.h"
#include "refdata/templatestore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace trov;

namespace {

void runSql(const QString& path, const QStringList& statements) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// A program folder with small system and language databases.
class DaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
        runSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
               {QStringLiteral("CREATE TABLE Company (cmp_ename TEXT, cmp_cc INTEGER)"),
                QStringLiteral("INSERT INTO Company VALUES ('Agency', -1)"),
                QStringLiteral("CREATE TABLE Sysdb (Sno TEXT PRIMARY KEY, isPast TEXT)"),
                QStringLiteral("INSERT INTO Sysdb VALUES ('1', 'False')"),
                QStringLiteral("CREATE TABLE AirLinePhone (air_no TEXT, citycode TEXT, tel1 TEXT,"
                               " PRIMARY KEY (air_no, citycode))"),
                QStringLiteral("INSERT INTO AirLinePhone VALUES ('CI','TPE','02-1'),"
                               "('BR','TPE','02-2'),('ZZ','TPE','02-9')")});
        makeLanguageDb(QStringLiteral("TW"), QStringLiteral("中華航空"));
        makeLanguageDb(QStringLiteral("EN"), QStringLiteral("China Airlines"));
    }

    void makeLanguageDb(const QString& code, const QString& ciName) {
        runSql(dir.filePath(QStringLiteral("Data/%1.mdb").arg(code)),
               {QStringLiteral("CREATE TABLE AirLines (air_no TEXT PRIMARY KEY, cname TEXT,"
                               " QE TEXT, QC TEXT)"),
                QStringLiteral("INSERT INTO AirLines VALUES ('CI','%1','Economy Q','經濟艙Q'),"
                               "('BR','長榮','Eco','經濟')")
                    .arg(ciName),
                QStringLiteral("CREATE TABLE CityCode (code TEXT, cname TEXT)"),
                QStringLiteral("INSERT INTO CityCode VALUES ('TPE','桃園'),('tpe','lower')"),
                QStringLiteral("CREATE TABLE Params (sno TEXT, kind TEXT, code TEXT, ename TEXT,"
                               " cname TEXT, PRIMARY KEY (kind, code))"),
                QStringLiteral("INSERT INTO Params VALUES ('002','system','YEAR','','年'),"
                               "('001','param','@PNR','Record locator','訂位代號')")});
        // The remaining tables, empty.
        QStringList empty;
        for (const char* table :
             {"aircraft", "HtlStatus", "CarStatus", "SeatStatus", "SeatDes", "CarType", "CarVendor",
              "Meal", "Daydef", "MealStatus", "RoomType", "Ssr", "Template"})
            empty.append(QStringLiteral("CREATE TABLE %1 (code TEXT, status TEXT, sno TEXT)")
                             .arg(QString::fromLatin1(table)));
        runSql(dir.filePath(QStringLiteral("Data/%1.mdb").arg(code)), empty);
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }

    QTemporaryDir dir;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(DaTest, LooksUpByOneAndTwoKeysAndClassColumns) {
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(da.lookup(da.tbCitycode, QStringLiteral("code"), QStringLiteral("TPE"),
                        QStringLiteral("cname")),
              QStringLiteral("桃園"));
    EXPECT_EQ(da.lookup(da.tbCitycode, QStringLiteral("code"), QStringLiteral("TP"),
                        QStringLiteral("cname")),
              QString()); // whole values only
    ASSERT_TRUE(da.tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("CI")));
    EXPECT_EQ(da.tbAirNo.fieldText(QStringLiteral("Q") + QStringLiteral("C")),
              QStringLiteral("經濟艙Q"));
    EXPECT_EQ(da.tbAirNo.fieldText(QStringLiteral("qe")), QStringLiteral("Economy Q"));
    ASSERT_TRUE(da.tbParams.locate({QStringLiteral("kind"), QStringLiteral("code")},
                                   {QStringLiteral("system"), QStringLiteral("YEAR")}));
    EXPECT_EQ(da.tbParams.fieldText(QStringLiteral("cname")), QStringLiteral("年"));
    EXPECT_EQ(da.tbParams.textAt(0, QStringLiteral("sno")), QStringLiteral("001")); // sno order
    // A failed lookup leaves the dataset where it was.
    EXPECT_FALSE(da.tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("XX")));
    EXPECT_EQ(da.tbAirNo.fieldText(QStringLiteral("air_no")), QStringLiteral("CI"));
}

TEST_F(DaTest, AirLinePhoneIsFoundOnlyThroughItsAirline) {
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    ASSERT_TRUE(da.locateAirLinePhone(QStringLiteral("BR"), QStringLiteral("TPE")));
    EXPECT_EQ(da.tbAirLinePhone.fieldText(QStringLiteral("tel1")), QStringLiteral("02-2"));
    EXPECT_EQ(da.tbAirLinePhone.rowCount(), 1); // only BR's rows are visible
    // ZZ has a phone row but no AirLines row.
    EXPECT_FALSE(da.locateAirLinePhone(QStringLiteral("ZZ"), QStringLiteral("TPE")));
    EXPECT_FALSE(da.tbAirLinePhone.locate({QStringLiteral("air_no"), QStringLiteral("citycode")},
                                          {QStringLiteral("CI"), QStringLiteral("TPE")}))
        << "CI's row is hidden while BR is the current airline";
}

TEST_F(DaTest, YesNoFieldsAcceptAllStoredForms) {
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    EXPECT_TRUE(da.tbComp.fieldBool(QStringLiteral("cmp_cc")));   // -1
    EXPECT_FALSE(da.tbSysdb.fieldBool(QStringLiteral("isPast"))); // "False"
    EXPECT_TRUE(ReadYesNo(QStringLiteral("True")));
    EXPECT_TRUE(ReadYesNo(1));
    EXPECT_FALSE(ReadYesNo(0));
}

TEST_F(DaTest, EditsAndAppendsReachTheFile) {
    {
        Da da(folder(), QStringLiteral("TW"), prompter);
        da.openAll();
        da.tbSysdb.edit();
        da.tbSysdb.setFieldText(QStringLiteral("isPast"), QStringLiteral("1"));
        da.tbSysdb.post();
        da.tbCitycode.append();
        da.tbCitycode.setFieldText(QStringLiteral("code"), QStringLiteral("KHH"));
        da.tbCitycode.setFieldText(QStringLiteral("cname"), QStringLiteral("高雄'; DROP TABLE x"));
        da.tbCitycode.post();
    }
    Da again(folder(), QStringLiteral("TW"), prompter);
    again.openAll();
    EXPECT_TRUE(again.tbSysdb.fieldBool(QStringLiteral("isPast")));
    EXPECT_EQ(again.lookup(again.tbCitycode, QStringLiteral("code"), QStringLiteral("KHH"),
                           QStringLiteral("cname")),
              QStringLiteral("高雄'; DROP TABLE x"));
}

TEST_F(DaTest, SwitchingTranslationReopensTheLanguageDatabase) {
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    da.reopenLanguageDatabase(QStringLiteral("EN"));
    EXPECT_TRUE(da.languageDatabasePath().endsWith(QStringLiteral("Data/EN.mdb")));
    EXPECT_EQ(da.lookup(da.tbAirNo, QStringLiteral("air_no"), QStringLiteral("CI"),
                        QStringLiteral("cname")),
              QStringLiteral("China Airlines"));
    EXPECT_TRUE(da.tbComp.isOpen()); // the system database is untouched
}

TEST_F(DaTest, MissingAndCorruptDatabasesAreNamedAndTheOtherStillOpens) {
    QFile::remove(dir.filePath(QStringLiteral("Data/TW.mdb")));
    QFile corrupt(dir.filePath(QStringLiteral("Data/sys.mdb")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    corrupt.write("Standard Jet DB\0\0\0 not sqlite at all", 36);
    corrupt.close();

    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("sys.mdb")));
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("not a SQLite")));
    EXPECT_TRUE(prompter.messages()[1].text.contains(QStringLiteral("TW.mdb")));
    EXPECT_TRUE(prompter.messages()[1].text.contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(da.tbComp.isOpen());
    EXPECT_FALSE(da.tbAirNo.isOpen());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Data/TW.mdb"))))
        << "opening must not create an empty database";

    prompter.clear();
    da.reopenLanguageDatabase(QStringLiteral("EN")); // a database that is there now opens
    EXPECT_TRUE(da.tbAirNo.isOpen());
}

TEST_F(DaTest, PlaceholderChoicesLeaveOutTheSystemOnesAndFollowTheLanguage) {
    runSql(dir.filePath(QStringLiteral("Data/TW.mdb")),
           {QStringLiteral("INSERT INTO Params VALUES ('000','param','@DATE','Date','日期')")});
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    EXPECT_EQ(PlaceholderChoices(da, QStringLiteral("e")),
              (QStringList{QStringLiteral("@DATE=Date"), QStringLiteral("@PNR=Record locator")}));
    EXPECT_EQ(PlaceholderChoices(da, QStringLiteral("c")),
              (QStringList{QStringLiteral("@DATE=日期"), QStringLiteral("@PNR=訂位代號")}));
}

TEST_F(DaTest, DefaultTemplateIsStoredInTheWorkstationRowOrANewOne) {
    runSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
           {QStringLiteral("ALTER TABLE Sysdb ADD COLUMN ctmpdef TEXT")});
    Da da(folder(), QStringLiteral("TW"), prompter);
    da.openAll();
    MakeDefaultTemplate(da, QStringLiteral("005"));
    EXPECT_EQ(da.tbSysdb.rowCount(), 1);
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("ctmpdef")), QStringLiteral("005"))
        << "the data module reads the row again";

    runSql(dir.filePath(QStringLiteral("Data/sys.mdb")), {QStringLiteral("DELETE FROM Sysdb")});
    MakeDefaultTemplate(da, QStringLiteral("007"));
    ASSERT_EQ(da.tbSysdb.rowCount(), 1);
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("Sno")), QStringLiteral("1"));
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("ctmpdef")), QStringLiteral("007"));

    // A system database without the column: the reason is given, nothing is stored.
    runSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
           {QStringLiteral("DROP TABLE Sysdb"),
            QStringLiteral("CREATE TABLE Sysdb (Sno TEXT PRIMARY KEY, isPast TEXT)")});
    try {
        MakeDefaultTemplate(da, QStringLiteral("009"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The default template could not be "
                                                          "stored")))
            << e.message().toStdString();
    }
}
