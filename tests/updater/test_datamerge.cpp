#include "base/atomicfile.h"
#include "updater/datamerge.h"
#include "updater/stepprogress.h"
#include "updater/updaterun.h"
#include "updaterfixture.h"

#include <QDir>
#include <QTemporaryDir>

using namespace trov;
using namespace trov::test;

namespace {

// The statements of one of the shipped schema files.
QStringList SchemaStatements(const char* file) {
    const QString text = QString::fromUtf8(
        ReadWholeFile(QStringLiteral(TROV_SOURCE_DIR "/data/") + QString::fromLatin1(file)));
    // Comments first (they may hold semicolons), then one statement per semicolon.
    QStringList code;
    for (const QString& line : text.split(QLatin1Char('\n')))
        code.append(line.left(line.indexOf(QStringLiteral("--"))));
    QStringList statements;
    for (const QString& part : code.join(QLatin1Char('\n')).split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            statements.append(part.trimmed());
    return statements;
}

class RecordingChooser : public TemplateChooser {
public:
    explicit RecordingChooser(std::function<QList<bool>(const QStringList&)> choose)
        : m_choose(std::move(choose)) {}
    QList<bool> chooseTemplates(const QStringList& items) override {
        shown.append(items);
        return m_choose(items);
    }
    QList<QStringList> shown;

private:
    std::function<QList<bool>(const QStringList&)> m_choose;
};

// An install folder with installed and downloaded databases of the shipped structure.
class DataMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        run.installFolder = dir.path() + QStringLiteral("/fp/Wayfolio/");
        run.updaterFolder = run.installFolder;
        run.translationCode = QStringLiteral("tw");
        run.mode = UpdaterMode::Automatic;
        run.mergeTemplates = false;
        run.defaultDownloadBase = QStringLiteral("http://127.0.0.1:8765/wayfolio/");
        ASSERT_TRUE(QDir().mkpath(run.installFolder + QStringLiteral("Data")));
        for (const char* name : {"sys.mdb", "dn_sys.mdb"})
            RunSql(data(name), SchemaStatements("sys_schema.sql"));
        for (const char* name : {"TW.mdb", "dn_TW.mdb"})
            RunSql(data(name), SchemaStatements("lang_schema.sql"));
    }

    QString data(const char* name) const {
        return run.installFolder + QStringLiteral("Data/") + QString::fromLatin1(name);
    }

    StepResult merge(TemplateChooser* chooser = nullptr) {
        StepProgress progress;
        return MergeData(run, log, progress, chooser);
    }

    void addTemplates(const char* database, const QStringList& snoAndName) {
        QStringList statements;
        for (const QString& entry : snoAndName) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            statements.append(QStringLiteral("INSERT INTO Template (sno, name, header) VALUES "
                                             "('%1', '%2', '%3')")
                                  .arg(parts[0], parts[1], parts.value(2)));
        }
        RunSql(data(database), statements);
    }
    QStringList templates() {
        return QueryColumn(data("TW.mdb"), QStringLiteral("SELECT sno || ':' || name || ':' || "
                                                          "header FROM Template ORDER BY sno"));
    }

    QTemporaryDir dir;
    UpdateRun run;
    UpdateLog log;
};

} // namespace

TEST_F(DataMergeTest, DownloadedRowsReplaceOrJoinTheInstalledOnesByTheirKeys) {
    RunSql(data("TW.mdb"),
           {QStringLiteral("ALTER TABLE AirLines ADD COLUMN agency_note TEXT"),
            QStringLiteral("INSERT INTO AirLines (air_no, ename, JE, JC, YE, agency_note) VALUES "
                           "('CI', 'Old name', 'Our business', '自訂商務', 'Our economy', 'keep')"),
            QStringLiteral("INSERT INTO CityCode (code, ename, cname, cityname_e, cityname_c) "
                           "VALUES ('TPE', 'Old Taipei', '舊', 'x', 'y'), "
                           "('ZZZ', 'Agency city', '自訂', 'z', 'z')"),
            QStringLiteral("INSERT INTO Params VALUES ('001', 'system', 'YEAR', 'old', '舊')")});
    RunSql(data("dn_TW.mdb"),
           {QStringLiteral("INSERT INTO AirLines (air_no, ename, JE, JC) VALUES ('CI', 'China "
                           "Airlines', 'Business', '商務艙'), ('BR', 'EVA Air', NULL, NULL)"),
            QStringLiteral("INSERT INTO CityCode (code, ename, cname, cityname_e, cityname_c) "
                           "VALUES ('TPE', 'Taoyuan', '桃園', 'Taipei', "
                           "'台北'), ('KHH', 'Kaohsiung', '高雄', 'Kaohsiung', '高雄')"),
            QStringLiteral("INSERT INTO Params VALUES ('001', 'system', 'YEAR', 'Year', '年'), "
                           "('002', 'param', 'YEAR', 'Year placeholder', '年度')"),
            QStringLiteral("INSERT INTO Ssr VALUES ('WCHR', 'Wheelchair', '輪椅')")});
    RunSql(data("sys.mdb"), {QStringLiteral("INSERT INTO AirLinePhone VALUES ('CI', 'TPE', "
                                            "'old', NULL, NULL), ('CI', 'KHH', 'agency', "
                                            "NULL, NULL)")});
    RunSql(data("dn_sys.mdb"), {QStringLiteral("INSERT INTO AirLinePhone VALUES ('CI', 'TPE', "
                                               "'02-1', '02-2', NULL), ('BR', 'TPE', '02-3', "
                                               "NULL, NULL)")});

    ASSERT_TRUE(merge());
    EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("update data ......")});

    EXPECT_EQ(QueryColumn(data("TW.mdb"),
                          QStringLiteral("SELECT code || ':' || ename || ':' || cname FROM "
                                         "CityCode ORDER BY code")),
              (QStringList{QStringLiteral("KHH:Kaohsiung:高雄"), QStringLiteral("TPE:Taoyuan:桃園"),
                           QStringLiteral("ZZZ:Agency city:自訂")}));
    // Class names come from the download, NULLs included; a column only the installed
    // table has keeps its value.
    ExpectSameRows(
        QueryRows(data("TW.mdb"),
                  QStringLiteral("SELECT air_no, ename, JE, JC, YE, agency_note FROM "
                                 "AirLines ORDER BY air_no")),
        {{QStringLiteral("BR"), QStringLiteral("EVA Air"), QVariant(), QVariant(), QVariant(),
          QVariant()},
         {QStringLiteral("CI"), QStringLiteral("China Airlines"), QStringLiteral("Business"),
          QStringLiteral("商務艙"), QVariant(), QStringLiteral("keep")}});
    EXPECT_EQ(QueryColumn(data("TW.mdb"), QStringLiteral("SELECT kind || ':' || code || ':' || "
                                                         "ename FROM Params ORDER BY kind")),
              (QStringList{QStringLiteral("param:YEAR:Year placeholder"),
                           QStringLiteral("system:YEAR:Year")}));
    EXPECT_EQ(QueryColumn(data("TW.mdb"), QStringLiteral("SELECT code FROM Ssr")),
              QStringList{QStringLiteral("WCHR")});
    EXPECT_EQ(QueryColumn(data("sys.mdb"),
                          QStringLiteral("SELECT air_no || citycode || ':' || tel1 || ':' || "
                                         "ifnull(tel2, '-') FROM AirLinePhone ORDER BY 1")),
              (QStringList{QStringLiteral("BRTPE:02-3:-"), QStringLiteral("CIKHH:agency:-"),
                           QStringLiteral("CITPE:02-1:02-2")}));
}

TEST_F(DataMergeTest, WithoutAUniqueKeyTheFirstInstalledRowWithTheKeyIsReplaced) {
    const QString noKey = QStringLiteral("CREATE TABLE Meal (code VARCHAR(5), ename VARCHAR(100), "
                                         "cname VARCHAR(100))");
    RunSql(data("TW.mdb"), {QStringLiteral("DROP TABLE Meal"), noKey,
                            QStringLiteral("INSERT INTO Meal VALUES ('VGML', 'old', 'first'), "
                                           "('VGML', 'old', 'second'), (NULL, 'no code', 'x')")});
    RunSql(data("dn_TW.mdb"), {QStringLiteral("DROP TABLE Meal"), noKey,
                               QStringLiteral("INSERT INTO Meal VALUES ('VGML', 'Vegetarian', "
                                              "'素食'), ('KSML', 'Kosher', NULL), (NULL, "
                                              "'still no code', 'y')")});
    ASSERT_TRUE(merge()) << Joined(LogTexts(log));
    ExpectSameRows(QueryRows(data("TW.mdb"),
                             QStringLiteral("SELECT code, ename, cname FROM Meal ORDER BY rowid")),
                   {{QStringLiteral("VGML"), QStringLiteral("Vegetarian"), QStringLiteral("素食")},
                    {QStringLiteral("VGML"), QStringLiteral("old"), QStringLiteral("second")},
                    {QVariant(), QStringLiteral("still no code"), QStringLiteral("y")},
                    {QStringLiteral("KSML"), QStringLiteral("Kosher"), QVariant()}});
}

TEST_F(DataMergeTest, TemplatesFollowTheCheckBoxAndTheModeOrTheChoice) {
    struct Case {
        const char* name;
        UpdaterMode mode;
        bool checkBox;
        bool withChooser;
        QList<bool> choice;
        QStringList expected;
    };
    const QString old1 = QStringLiteral("001:Old itinerary:old");
    const QString new1 = QStringLiteral("001:Itinerary:new");
    const QString agency = QStringLiteral("500:Agency:own");
    const QString new7 = QStringLiteral("007:Ticket:new");
    const Case cases[] = {
        {"automatic mode takes every template",
         UpdaterMode::Automatic,
         true,
         true,
         {},
         {new1, new7, agency}},
        {"tray mode takes every template",
         UpdaterMode::Tray,
         true,
         false,
         {},
         {new1, new7, agency}},
        {"check box off, automatic", UpdaterMode::Automatic, false, true, {}, {old1, agency}},
        {"check box off, manual", UpdaterMode::Manual, false, true, {true, true}, {old1, agency}},
        {"manual: the checked 007 item",
         UpdaterMode::Manual,
         true,
         true,
         {false, true},
         {old1, new7, agency}},
        {"manual: closed with nothing checked",
         UpdaterMode::Manual,
         true,
         true,
         {},
         {old1, agency}},
        {"manual without a chooser", UpdaterMode::Manual, true, false, {}, {old1, agency}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSql(data("TW.mdb"), {QStringLiteral("DELETE FROM Template")});
        RunSql(data("dn_TW.mdb"), {QStringLiteral("DELETE FROM Template")});
        addTemplates("TW.mdb",
                     {QStringLiteral("001|Old itinerary|old"), QStringLiteral("500|Agency|own")});
        addTemplates("dn_TW.mdb",
                     {QStringLiteral("007|Ticket|new"), QStringLiteral("001|Itinerary|new")});
        run.mode = c.mode;
        run.mergeTemplates = c.checkBox;
        RecordingChooser chooser([&](const QStringList&) { return c.choice; });
        log = UpdateLog();
        ASSERT_TRUE(merge(c.withChooser ? &chooser : nullptr)) << Joined(LogTexts(log));
        EXPECT_EQ(templates(), c.expected);
        const bool chooserShown = c.mode == UpdaterMode::Manual && c.checkBox && c.withChooser;
        ASSERT_EQ(chooser.shown.size(), chooserShown ? 1 : 0);
        if (chooserShown) {
            EXPECT_EQ(chooser.shown.front(),
                      (QStringList{QStringLiteral("001-Itinerary"), QStringLiteral("007-Ticket")}));
        }
        EXPECT_EQ(LogTexts(log).contains(QStringLiteral("Template")), c.checkBox);
    }
}

TEST_F(DataMergeTest, AFailingTemplateIsLoggedAndTheNextOneStillMerged) {
    RunSql(data("TW.mdb"), {QStringLiteral("ALTER TABLE Template ADD COLUMN owner TEXT NOT NULL "
                                           "DEFAULT 'x' CHECK (length(owner) > 0)"),
                            QStringLiteral("CREATE TABLE Audit (sno TEXT)"),
                            QStringLiteral("CREATE TRIGGER NoSix BEFORE INSERT ON Template WHEN "
                                           "new.sno = '006' BEGIN SELECT RAISE(ABORT, 'template "
                                           "006 is locked'); END")});
    addTemplates("dn_TW.mdb", {QStringLiteral("005|Five|new"), QStringLiteral("006|Six|new"),
                               QStringLiteral("008|Eight|new")});
    run.mergeTemplates = true;
    ASSERT_TRUE(merge());
    EXPECT_EQ(LogTexts(log),
              (QStringList{QStringLiteral("update data ......"), QStringLiteral("Template"),
                           QStringLiteral("Error(006)->template 006 is locked")}));
    EXPECT_EQ(templates(),
              (QStringList{QStringLiteral("005:Five:new"), QStringLiteral("008:Eight:new")}));
}

TEST_F(DataMergeTest, ARowThatCannotBeWrittenEndsTheMergeAndKeepsTheRowsBeforeIt) {
    RunSql(data("TW.mdb"),
           {QStringLiteral("ALTER TABLE CarType ADD COLUMN checked TEXT CHECK (edes <> 'bad')"),
            QStringLiteral("INSERT INTO CarType (code, edes) VALUES ('1E', 'old')")});
    RunSql(data("dn_TW.mdb"),
           {QStringLiteral("INSERT INTO CarType (code, edes) VALUES ('1E', 'Economy'), ('2B', "
                           "'bad'), ('3A', 'Automatic')"),
            QStringLiteral("INSERT INTO CityCode (code, ename) VALUES ('KHH', 'Kaohsiung')")});
    addTemplates("dn_TW.mdb", {QStringLiteral("001|Itinerary|new")});
    run.mergeTemplates = true;
    const StepResult result = merge();
    ASSERT_FALSE(result);
    // The merge tells why it ended; the run logs it.
    EXPECT_EQ(result.failure().message(), QStringLiteral("CHECK constraint failed: edes <> 'bad'"));
    EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("update data ......")});
    EXPECT_EQ(QueryColumn(data("TW.mdb"), QStringLiteral("SELECT code || ':' || edes FROM CarType "
                                                         "ORDER BY code")),
              QStringList{QStringLiteral("1E:Economy")});
    // Tables after the failing one and the templates wait for the next run.
    EXPECT_TRUE(QueryColumn(data("TW.mdb"), QStringLiteral("SELECT code FROM CityCode")).isEmpty());
    EXPECT_TRUE(templates().isEmpty());
}

TEST_F(DataMergeTest, DatabasesThatCannotBeOpenedEndTheMerge) {
    QFile::remove(data("dn_TW.mdb"));
    StepResult result = merge();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("The database ")))
        << result.failure().message().toStdString();
    EXPECT_TRUE(result.failure().message().endsWith(QStringLiteral("dn_tw.mdb does not exist")));
    EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("update data ......")});

    WriteFileAtomically(data("dn_TW.mdb"), QByteArrayLiteral("not a database"));
    result = merge();
    ASSERT_FALSE(result);
    EXPECT_TRUE(
        result.failure().message().endsWith(QStringLiteral("is not a SQLite database file")));
}

TEST_F(DataMergeTest, CompanyLogoIsPointedAtTheInstallFolder) {
    struct Case {
        const char* name;
        bool flag;
        QString logo;
        QString expected;
    };
    const QString install = run.installFolder;
    const Case cases[] = {
        {"logo in another folder", true, QStringLiteral("C:\\fp\\Brevanta\\logo.bmp"),
         install + QStringLiteral("logo.bmp")},
        {"logo in a Linux folder", true, QStringLiteral("/opt/old/agency.png"),
         install + QStringLiteral("agency.png")},
        {"logo already in the install folder", true, install + QStringLiteral("logo.bmp"),
         install + QStringLiteral("logo.bmp")},
        {"flag not set", false, QStringLiteral("C:\\fp\\Brevanta\\logo.bmp"),
         QStringLiteral("C:\\fp\\Brevanta\\logo.bmp")},
        {"no logo", true, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSql(data("sys.mdb"), {QStringLiteral("DELETE FROM Company"),
                                 QStringLiteral("INSERT INTO Company (cmp_ename, cmp_logo) VALUES "
                                                "('Agency', '%1')")
                                     .arg(c.logo)});
        run.flags.logoOutsideUpdaterFolder = c.flag;
        ASSERT_TRUE(merge());
        EXPECT_EQ(QueryColumn(data("sys.mdb"), QStringLiteral("SELECT cmp_logo FROM Company")),
                  QStringList{c.expected});
    }
}

TEST_F(DataMergeTest, SiblingEditionCarriesItsCompanyAndSettingsOver) {
    run.updaterFolder = dir.path() + QStringLiteral("/fp/Brevanta/");
    ASSERT_TRUE(QDir().mkpath(run.updaterFolder + QStringLiteral("Data")));
    const QString sibling = run.updaterFolder + QStringLiteral("Data/sys.mdb");
    RunSql(sibling, SchemaStatements("sys_schema.sql"));
    RunSql(sibling,
           {QStringLiteral("INSERT INTO Company (id, cmp_ename, cmp_tel1, cmp_updurl) "
                           "VALUES (3, 'Sibling Travel', '02-555', 'http://old/')"),
            QStringLiteral("INSERT INTO Sysdb (Sno, ctmpdef, isPast) VALUES ('1', '002', 1)")});
    RunSql(data("sys.mdb"), {QStringLiteral("INSERT INTO Company (id, cmp_ename, cmp_fax) VALUES "
                                            "(1, 'Placeholder', '02-999')")});
    ASSERT_TRUE(merge());
    ExpectSameRows(QueryRows(data("sys.mdb"), QStringLiteral("SELECT id, cmp_ename, cmp_tel1, "
                                                             "cmp_fax, cmp_updurl FROM Company")),
                   {{qlonglong(3), QStringLiteral("Sibling Travel"), QStringLiteral("02-555"),
                     QVariant(), run.defaultDownloadBase}});
    ExpectSameRows(
        QueryRows(data("sys.mdb"), QStringLiteral("SELECT Sno, ctmpdef, isPast FROM Sysdb")),
        {{QStringLiteral("1"), QStringLiteral("002"), qlonglong(1)}});
}
