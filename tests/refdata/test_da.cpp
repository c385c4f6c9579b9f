#include "base/errors.h"
#include "refdata/da.h"
#include "refdata/templatestore.h"
#include "tests/support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;
using trovtest::RunSql;

namespace {

// A program folder with small system and language databases.
class DaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
        RunSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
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
        RunSql(dir.filePath(QStringLiteral("Data/%1.mdb").arg(code)),
               {QStringLiteral("CREATE TABLE AirLines (air_no TEXT PRIMARY KEY, cname TEXT,"
                               " QE TEXT, QC TEXT)"),
                QStringLiteral("INSERT INTO AirLines VALUES ('CI','%1','Economy Q','經濟艙Q'),"
                               "('BR','長榮','Eco','經濟')")
                    .arg(ciName),
                QStringLiteral("CREATE TABLE CityCode (code TEXT, cname TEXT)"),
                QStringLiteral("INSERT INTO CityCode VALUES ('TPE','桃園'),('tpe','lower'),"
                               "('TPE','second TPE')"),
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
        RunSql(dir.filePath(QStringLiteral("Data/%1.mdb").arg(code)), empty);
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DaTest, LooksUpByValueWithWholeCaseSensitiveKeys) {
    Da da(folder(), QStringLiteral("TW"));
    EXPECT_EQ(da.openAll(), QStringList());
    EXPECT_TRUE(da.openProblems().isEmpty());
    // code -> cname of the first row in table order; empty when nothing matches.
    const struct {
        const char* code;
        QString cname;
    } cities[] = {
        {"TPE", QStringLiteral("桃園")},  // the first of two TPE rows
        {"tpe", QStringLiteral("lower")}, // letter case counts
        {"Tpe", QString()},
        {"TP", QString()}, // whole values only
        {"TPE ", QString()},
        {" TPE", QString()}, // padding counts
        {"", QString()},
    };
    for (const auto& c : cities) {
        const RefRow city = da.city(QString::fromLatin1(c.code));
        EXPECT_EQ(city.found(), !c.cname.isEmpty()) << c.code;
        EXPECT_EQ(city.text(QStringLiteral("cname")), c.cname) << c.code;
    }
    // Field names are matched without regard to case, class columns included.
    const RefRow ci = da.airline(QStringLiteral("CI"));
    EXPECT_EQ(ci.text(QStringLiteral("Q") + QStringLiteral("C")), QStringLiteral("經濟艙Q"));
    EXPECT_EQ(ci.text(QStringLiteral("qe")), QStringLiteral("Economy Q"));
    EXPECT_EQ(ci.text(QStringLiteral("no_such_field")), QString());
    EXPECT_EQ(da.param(QStringLiteral("system"), QStringLiteral("YEAR")).text("cname"),
              QStringLiteral("年"));
    EXPECT_FALSE(da.param(QStringLiteral("param"), QStringLiteral("YEAR")));
    EXPECT_EQ(da.tbParams.textAt(0, QStringLiteral("sno")), QStringLiteral("001")); // sno order
    EXPECT_EQ(da.company().text("cmp_ename"), QStringLiteral("Agency"));
    // A table that is not open finds nothing.
    da.closeAll();
    EXPECT_FALSE(da.airline(QStringLiteral("CI")));
    EXPECT_FALSE(da.company());
}

TEST_F(DaTest, LookupsLeaveTheCurrentRowsOfGridsAlone) {
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    // A grid shows CI (AirLines in key order: BR, CI) and, as its detail, CI's phones.
    da.tbAirNo.setCurrentRow(1);
    ASSERT_EQ(da.tbAirNo.fieldText(QStringLiteral("air_no")), QStringLiteral("CI"));
    ASSERT_EQ(da.tbAirLinePhone.fieldText(QStringLiteral("tel1")), QStringLiteral("02-1"));

    EXPECT_EQ(da.airline(QStringLiteral("BR")).text("cname"), QStringLiteral("長榮"));
    EXPECT_EQ(da.airlinePhone(QStringLiteral("BR"), QStringLiteral("TPE")).text("tel1"),
              QStringLiteral("02-2")); // found although BR's phones are hidden from the grid
    EXPECT_FALSE(da.airline(QStringLiteral("XX")));
    EXPECT_TRUE(da.city(QStringLiteral("tpe")));

    EXPECT_EQ(da.tbAirNo.currentRow(), 1);
    EXPECT_EQ(da.tbAirNo.fieldText(QStringLiteral("air_no")), QStringLiteral("CI"));
    EXPECT_EQ(da.tbAirLinePhone.rowCount(), 1);
    EXPECT_EQ(da.tbAirLinePhone.fieldText(QStringLiteral("tel1")), QStringLiteral("02-1"));
    EXPECT_EQ(da.tbCitycode.currentRow(), 0);
}

TEST_F(DaTest, AirLinePhoneIsFoundOnlyThroughItsAirline) {
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    EXPECT_EQ(da.airlinePhone(QStringLiteral("CI"), QStringLiteral("TPE")).text("tel1"),
              QStringLiteral("02-1"));
    // ZZ has a phone row but no AirLines row.
    EXPECT_FALSE(da.airlinePhone(QStringLiteral("ZZ"), QStringLiteral("TPE")));
    EXPECT_FALSE(da.airlinePhone(QStringLiteral("CI"), QStringLiteral("KHH")));
}

TEST_F(DaTest, LookupsSeeEditsAndReloadsWhileRowsTakenEarlierKeepTheirValues) {
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    const RefRow before = da.airline(QStringLiteral("CI"));
    EXPECT_FALSE(da.city(QStringLiteral("KHH")));

    // Edits made through a grid's dataset.
    da.tbCitycode.append();
    da.tbCitycode.setFieldText(QStringLiteral("code"), QStringLiteral("KHH"));
    da.tbCitycode.setFieldText(QStringLiteral("cname"), QStringLiteral("高雄"));
    da.tbCitycode.post();
    EXPECT_EQ(da.city(QStringLiteral("KHH")).text("cname"), QStringLiteral("高雄"));
    ASSERT_TRUE(da.tbCitycode.locate(QStringLiteral("code"), QStringLiteral("tpe")));
    da.tbCitycode.deleteCurrent();
    EXPECT_FALSE(da.city(QStringLiteral("tpe")));

    // A change written by a maintenance window's own model, then reloaded.
    RunSql(dir.filePath(QStringLiteral("Data/TW.mdb")),
           {QStringLiteral("UPDATE AirLines SET cname='華航' WHERE air_no='CI'"),
            QStringLiteral("INSERT INTO AirLines (air_no, cname) VALUES ('JL','日航')")});
    EXPECT_EQ(da.airline(QStringLiteral("CI")).text("cname"), QStringLiteral("中華航空"));
    da.reload(da.tbAirNo);
    EXPECT_EQ(da.airline(QStringLiteral("CI")).text("cname"), QStringLiteral("華航"));
    EXPECT_EQ(da.airline(QStringLiteral("JL")).text("cname"), QStringLiteral("日航"));
    EXPECT_EQ(before.text("cname"), QStringLiteral("中華航空"));

    da.reopenLanguageDatabase(QStringLiteral("EN"));
    EXPECT_EQ(da.airline(QStringLiteral("CI")).text("cname"), QStringLiteral("China Airlines"));
    EXPECT_FALSE(da.airline(QStringLiteral("JL")));
}

TEST_F(DaTest, YesNoFieldsAcceptAllStoredForms) {
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    EXPECT_TRUE(da.tbComp.fieldBool(QStringLiteral("cmp_cc")));   // -1
    EXPECT_FALSE(da.tbSysdb.fieldBool(QStringLiteral("isPast"))); // "False"
    EXPECT_TRUE(da.company().yesNo(QStringLiteral("cmp_cc")));
    EXPECT_FALSE(da.sysdb().yesNo(QStringLiteral("isPast")));
    EXPECT_TRUE(ReadYesNo(QStringLiteral("True")));
    EXPECT_TRUE(ReadYesNo(1));
    EXPECT_FALSE(ReadYesNo(0));
}

TEST_F(DaTest, EditsAndAppendsReachTheFile) {
    {
        Da da(folder(), QStringLiteral("TW"));
        da.openAll();
        da.tbSysdb.edit();
        da.tbSysdb.setFieldText(QStringLiteral("isPast"), QStringLiteral("1"));
        da.tbSysdb.post();
        da.tbCitycode.append();
        da.tbCitycode.setFieldText(QStringLiteral("code"), QStringLiteral("KHH"));
        da.tbCitycode.setFieldText(QStringLiteral("cname"), QStringLiteral("高雄'; DROP TABLE x"));
        da.tbCitycode.post();
    }
    Da again(folder(), QStringLiteral("TW"));
    again.openAll();
    EXPECT_TRUE(again.tbSysdb.fieldBool(QStringLiteral("isPast")));
    EXPECT_TRUE(again.sysdb().yesNo(QStringLiteral("isPast")));
    EXPECT_EQ(again.city(QStringLiteral("KHH")).text("cname"),
              QStringLiteral("高雄'; DROP TABLE x"));
}

TEST_F(DaTest, SwitchingTranslationReopensTheLanguageDatabase) {
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    da.reopenLanguageDatabase(QStringLiteral("EN"));
    EXPECT_TRUE(da.languageDatabasePath().endsWith(QStringLiteral("Data/EN.mdb")));
    EXPECT_EQ(da.airline(QStringLiteral("CI")).text("cname"), QStringLiteral("China Airlines"));
    EXPECT_TRUE(da.tbComp.isOpen()); // the system database is untouched
}

TEST_F(DaTest, MissingAndCorruptDatabasesAreNamedAndTheOtherStillOpens) {
    QFile::remove(dir.filePath(QStringLiteral("Data/TW.mdb")));
    QFile corrupt(dir.filePath(QStringLiteral("Data/sys.mdb")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    corrupt.write("Standard Jet DB\0\0\0 not sqlite at all", 36);
    corrupt.close();

    Da da(folder(), QStringLiteral("TW"));
    const QStringList problems = da.openAll();
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("sys.mdb")));
    EXPECT_TRUE(problems[0].contains(QStringLiteral("not a SQLite")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("TW.mdb")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("does not exist")));
    EXPECT_EQ(da.openProblems(), problems);
    EXPECT_FALSE(da.tbComp.isOpen());
    EXPECT_FALSE(da.tbAirNo.isOpen());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Data/TW.mdb"))))
        << "opening must not create an empty database";

    // A database that is there now opens; the earlier problems are gone.
    EXPECT_EQ(da.reopenLanguageDatabase(QStringLiteral("EN")), QStringList());
    EXPECT_TRUE(da.openProblems().isEmpty());
    EXPECT_TRUE(da.tbAirNo.isOpen());
}

// Two tables missing from the language database: at start-up the first one stops the
// opening there; a reopen names each and opens every other table.
TEST_F(DaTest, MissingTablesStopTheStartButNotAReopen) {
    for (const char* code : {"TW", "EN"})
        RunSql(dir.filePath(QStringLiteral("Data/%1.mdb").arg(QLatin1String(code))),
               {QStringLiteral("DROP TABLE CityCode"), QStringLiteral("DROP TABLE Meal")});
    Da da(folder(), QStringLiteral("TW"));
    const QStringList atStart = da.openAll();
    ASSERT_EQ(atStart.size(), 1) << atStart.join(u'|').toStdString();
    EXPECT_TRUE(atStart[0].contains(QStringLiteral("CityCode"))) << atStart[0].toStdString();
    EXPECT_TRUE(da.tbAirNo.isOpen());     // before the failing table
    EXPECT_FALSE(da.tbAricraft.isOpen()); // after it
    EXPECT_FALSE(da.tbTemplate.isOpen());
    EXPECT_TRUE(da.tbComp.isOpen()); // the system database is another matter

    // Those told of the reopen see its problems.
    QStringList seenByListener;
    da.addLanguageDatabaseListener({{}, [&] { seenByListener = da.openProblems(); }});
    const QStringList reopened = da.reopenLanguageDatabase(QStringLiteral("EN"));
    ASSERT_EQ(reopened.size(), 2) << reopened.join(u'|').toStdString();
    EXPECT_TRUE(reopened[0].contains(QStringLiteral("CityCode")));
    EXPECT_TRUE(reopened[1].contains(QStringLiteral("Meal")));
    EXPECT_EQ(seenByListener, reopened);
    EXPECT_TRUE(da.tbAricraft.isOpen());
    EXPECT_TRUE(da.tbTemplate.isOpen());
    EXPECT_FALSE(da.tbMeal.isOpen());
}

TEST_F(DaTest, PlaceholderChoicesLeaveOutTheSystemOnesAndFollowTheLanguage) {
    RunSql(dir.filePath(QStringLiteral("Data/TW.mdb")),
           {QStringLiteral("INSERT INTO Params VALUES ('000','param','@DATE','Date','日期')")});
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    EXPECT_EQ(PlaceholderChoices(da, QStringLiteral("e")),
              (QStringList{QStringLiteral("@DATE=Date"), QStringLiteral("@PNR=Record locator")}));
    EXPECT_EQ(PlaceholderChoices(da, QStringLiteral("c")),
              (QStringList{QStringLiteral("@DATE=日期"), QStringLiteral("@PNR=訂位代號")}));
}

TEST_F(DaTest, DefaultTemplateIsStoredInTheWorkstationRowOrANewOne) {
    RunSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
           {QStringLiteral("ALTER TABLE Sysdb ADD COLUMN ctmpdef TEXT")});
    Da da(folder(), QStringLiteral("TW"));
    da.openAll();
    MakeDefaultTemplate(da, QStringLiteral("005"));
    EXPECT_EQ(da.tbSysdb.rowCount(), 1);
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("ctmpdef")), QStringLiteral("005"))
        << "the data module reads the row again";

    RunSql(dir.filePath(QStringLiteral("Data/sys.mdb")), {QStringLiteral("DELETE FROM Sysdb")});
    MakeDefaultTemplate(da, QStringLiteral("007"));
    ASSERT_EQ(da.tbSysdb.rowCount(), 1);
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("Sno")), QStringLiteral("1"));
    EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("ctmpdef")), QStringLiteral("007"));

    // A system database without the column: the reason is given, nothing is stored.
    RunSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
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
