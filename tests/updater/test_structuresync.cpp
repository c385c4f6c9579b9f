/*
 * Checks how an installed SQLite database is brought to the structure of a downloaded one:
 * columns, types, indexes and primary keys. Tests build a source and a target file with SQL, run
 * the synchronisation, and compare the log as well as the resulting structure and rows. The log
 * texts are part of the contract, since a statement that fails is reported there while the call
 * itself still succeeds. The last test covers CreateTableText, which edits the text of a CREATE
 * TABLE statement, without a database.
 */
#include "base/errors.h"
#include "updater/schemacatalogue.h"
#include "updater/schemaeditor.h"
#include "updater/sqlitefile.h"
#include "updater/stepprogress.h"
#include "updater/structuresync.h"
#include "updater/updaterun.h"
#include "updaterfixture.h"

#include <QDir>
#include <QTemporaryDir>

using namespace trov;
using namespace trov::test;

namespace {

// Holds the paths of one source and one target database. The files do not exist until a test's
// first RunSql creates them.
class StructureSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log lines start with the time of day, so a fixed clock makes the full line predictable.
        Clock::setFixed(QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)));
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("dn_sys.mdb"));
        target = dir.filePath(QStringLiteral("sys.mdb"));
    }
    // The clock setting is global; left fixed, it would reach into tests that run later.
    void TearDown() override { Clock::reset(); }

    // Uses a new log for each call, so a second sync() returns just its own lines, and an empty
    // list means that nothing differed. Whether the call succeeded goes into ok.
    QStringList sync() {
        UpdateLog log;
        StepProgress progress;
        ok = SyncDatabaseStructure(source, target, log, progress).ok();
        return LogTexts(log);
    }

    // Reads through a connection of its own that is opened read-only, so looking at the structure
    // cannot change the file.
    QList<IndexColumnRow> indexRows(const QString& path, const QString& table) {
        SqliteFile file(path, SqliteFile::Access::ReadOnly);
        return IndexRows(file.db(), table);
    }
    QList<ColumnInfo> columns(const QString& path, const QString& table) {
        SqliteFile file(path, SqliteFile::Access::ReadOnly);
        return TableColumns(file.db(), table);
    }

    QTemporaryDir dir;
    QString source;
    QString target;
    // Result of the last sync(). It stays true when single statements fail, as those are only
    // logged.
    bool ok = false;
};

// Writes one entry per index column, with marks in the fixed order pk, unique, desc. An index T_n
// on (n DESC, c) gives "T_n:n desc, T_n:c", so two index lists can be compared as one text.
QString Describe(const QList<IndexColumnRow>& rows) {
    QStringList parts;
    for (const IndexColumnRow& row : rows)
        parts.append(QStringLiteral("%1:%2%3%4%5")
                         .arg(row.indexName, row.columnName,
                              row.primaryKey ? QStringLiteral(" pk") : QString(),
                              row.unique ? QStringLiteral(" unique") : QString(),
                              row.descending ? QStringLiteral(" desc") : QString()));
    return parts.join(QStringLiteral(", "));
}

} // namespace

TEST_F(StructureSyncTest, LogLinesCarryTheTimeOfDay) {
    RunSql(source, {QStringLiteral("CREATE TABLE T (c VARCHAR(10))")});
    RunSql(target, {QStringLiteral("CREATE TABLE T (d INTEGER)")});
    UpdateLog log;
    StepProgress progress;
    ASSERT_TRUE(SyncDatabaseStructure(source, target, log, progress));
    // Compares lines() rather than LogTexts, because this test is about the time in front. Column
    // d, which the source lacks, is neither removed nor mentioned.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("09:08:07 alter table T add c Text(10)")});
}

TEST_F(StructureSyncTest, NewTableIsCreatedAndItsIndexesFollowWithoutDrops) {
    RunSql(source, {QStringLiteral("CREATE TABLE T (c VARCHAR(10))"),
                    QStringLiteral("CREATE INDEX i ON T (c)"),
                    QStringLiteral("CREATE TABLE P (a INTEGER, b VARCHAR(5), note TEXT, "
                                   "PRIMARY KEY (a, b))"),
                    QStringLiteral("CREATE UNIQUE INDEX u ON P (note DESC)")});
    RunSql(target, {QStringLiteral("CREATE TABLE Other (x INTEGER)")});

    // Creating a table leaves no line of its own; the log starts with the indexes. A plain index
    // is logged as CREATE INDEX, while a primary key or unique index is logged as a constraint. No
    // drop lines appear, as a new table has nothing to drop.
    const QStringList expected = {
        QStringLiteral("Create Index -> i"),
        QStringLiteral("   CREATE INDEX i on T  (c)"),
        QStringLiteral("Create Index -> PrimaryKey"),
        QStringLiteral("   ALTER TABLE P ADD CONSTRAINT PrimaryKey PRIMARY KEY  (a,b)"),
        QStringLiteral("Create Index -> u"),
        QStringLiteral("   ALTER TABLE P ADD CONSTRAINT u UNIQUE  (note desc)"),
    };
    const QStringList log = sync();
    EXPECT_TRUE(ok);
    EXPECT_EQ(log, expected) << Joined(log);

    // Types are written in the updater's own spelling: VARCHAR(10) becomes Text(10), and TEXT
    // without a length becomes Longtext.
    EXPECT_EQ(columns(target, QStringLiteral("T")).front().declaredType,
              QStringLiteral("Text(10)"));
    const QList<ColumnInfo> p = columns(target, QStringLiteral("P"));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[2].declaredType, QStringLiteral("Longtext"));
    // The log shows what was attempted; this shows that key, unique and descending marks really
    // arrived in the target.
    for (const QString& table : {QStringLiteral("T"), QStringLiteral("P")})
        EXPECT_EQ(Describe(indexRows(target, table)), Describe(indexRows(source, table)));
    // A second run finds nothing to do.
    EXPECT_EQ(sync(), QStringList());
}

TEST_F(StructureSyncTest, ColumnsAreWidenedNarrowedAndAddedAndEveryRowSurvives) {
    // Against the target below, c grows from 50 to 100, n shrinks from 100 to 10, e keeps its type
    // and added is new.
    RunSql(source, {QStringLiteral("CREATE TABLE T (c VARCHAR(100), n VARCHAR(10), e INTEGER, "
                                   "added TEXT(20))")});
    // SQLite cannot change a column's type in place, so the table has to be rebuilt. The
    // constraints, index, trigger, quotes, blobs, NULLs and empty texts here are what such a
    // rebuild could lose.
    RunSql(target,
           {QStringLiteral("CREATE TABLE T (c VARCHAR(50) NOT NULL DEFAULT 'x', n VARCHAR(100), "
                           "e INTEGER PRIMARY KEY, only_here TEXT CHECK (length(only_here) < 99), "
                           "pic BLOB)"),
            QStringLiteral("CREATE INDEX T_n ON T (n DESC, c)"),
            QStringLiteral("CREATE TABLE Audit (what TEXT)"),
            QStringLiteral("CREATE TABLE OnlyTarget (k TEXT)"),
            QStringLiteral("INSERT INTO T VALUES ('a', 'longer than ten characters', 1, NULL, "
                           "x'00ff10')"),
            QStringLiteral("INSERT INTO T VALUES ('台北', '', 7, 'kept', NULL)"),
            QStringLiteral("INSERT INTO T VALUES ('q''uote', NULL, 12, 'x', x'')"),
            QStringLiteral("INSERT INTO T (n, e) VALUES ('default c', 40)"),
            QStringLiteral("INSERT INTO OnlyTarget VALUES ('stays')"),
            QStringLiteral("CREATE TRIGGER T_log AFTER INSERT ON T BEGIN INSERT INTO Audit "
                           "VALUES (new.c); END")});
    // Names the columns instead of using *, because the table has one more column after the sync
    // and the rows could not be compared otherwise.
    const QString allRows = QStringLiteral("SELECT c, n, e, only_here, pic FROM T ORDER BY e");
    const QList<QVariantList> before = QueryRows(target, allRows);

    const QStringList log = sync();
    EXPECT_TRUE(ok);
    // There is no line for e, although it is a primary key in the target alone, nor for the index
    // T_n: what only the target has is not a difference.
    EXPECT_EQ(log, (QStringList{QStringLiteral("alter table T alter column c Text(100)"),
                                QStringLiteral("alter table T alter column n Text(10)"),
                                QStringLiteral("alter table T add added Text(20)")}))
        << Joined(log);

    // The 26 characters in n survive under Text(10), since SQLite does not enforce declared
    // lengths and the rebuild must not cut them.
    ExpectSameRows(before, QueryRows(target, allRows));
    const QList<ColumnInfo> after = columns(target, QStringLiteral("T"));
    QStringList shape;
    for (const ColumnInfo& column : after)
        shape.append(column.name + QLatin1Char(' ') + column.declaredType);
    // Columns keep their places and the new one goes to the end. Types that need no change keep
    // their old spelling, such as TEXT for only_here.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("c Text(100)"), QStringLiteral("n Text(10)"),
                                  QStringLiteral("e INTEGER"), QStringLiteral("only_here TEXT"),
                                  QStringLiteral("pic BLOB"), QStringLiteral("added Text(20)")}));
    // The primary key, the other index, the trigger, the constraints and the table that
    // only the installed database has are still there.
    EXPECT_EQ(Describe(indexRows(target, QStringLiteral("T"))),
              QStringLiteral("PrimaryKey:e pk unique, T_n:n desc, T_n:c"));
    // c is left out, so its default 'x' reaches the trigger. Finding a single 'x' in Audit proves
    // both that the trigger still works and that copying the rows during the rebuild did not fire
    // it.
    RunSql(target, {QStringLiteral("INSERT INTO T (n, e) VALUES ('via trigger', 41)")});
    EXPECT_EQ(QueryColumn(target, QStringLiteral("SELECT what FROM Audit")), QStringList{"x"});
    RunSql(target, {QStringLiteral("INSERT INTO T (e) VALUES (42)")});
    EXPECT_EQ(QueryColumn(target, QStringLiteral("SELECT count(*) FROM OnlyTarget")),
              QStringList{"1"});
    // Looks at the stored statement itself: the CHECK must be there once, neither lost nor doubled
    // by the rebuild.
    EXPECT_EQ(QueryColumn(target, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T'"))
                  .value(0)
                  .count(QStringLiteral("CHECK (length(only_here) < 99)")),
              1);
    // Nothing differs any more.
    EXPECT_EQ(sync(), QStringList());
}

// A type the updater does not know, or a column without one, gives a statement with an empty type.
// It fails, is logged, and the work goes on with the next table.
TEST_F(StructureSyncTest, UnknownTypesGiveFailingStatementsThatAreLogged) {
    RunSql(source, {QStringLiteral("CREATE TABLE T (c VARCHAR(10), g GEOMETRY)"),
                    QStringLiteral("CREATE TABLE U (x INTEGER, g)")});
    RunSql(target, {QStringLiteral("CREATE TABLE T (c VARCHAR(10))")});
    const QStringList log = sync();
    // Both statements fail, yet the call counts as successful.
    EXPECT_TRUE(ok);
    // Three lines belong to T, the announcement, the error and the indented statement, and two to
    // U, because creating a table is not announced beforehand.
    ASSERT_EQ(log.size(), 5) << Joined(log);
    EXPECT_EQ(log[0], QStringLiteral("alter table T add g "));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Error: Syntax error in field definition")));
    EXPECT_EQ(log[2], QStringLiteral("      alter table T add g "));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("Error: Syntax error in field definition")));
    // The known type INTEGER has already become int here; the gap after g is the missing type.
    EXPECT_EQ(log[4], QStringLiteral("      create table U(x int,g )"));
    // The failed statements leave nothing behind: T still has its one column and U does not exist,
    // for which TableColumns returns an empty list.
    EXPECT_EQ(columns(target, QStringLiteral("T")).size(), 1);
    EXPECT_TRUE(columns(target, QStringLiteral("U")).isEmpty());
}

// An index counts as equal when its name matches without regard to case and the source's columns
// are the leading columns of the target's. So a source (a, b) accepts (a, b, c) but not (b, a) or
// (a).
TEST_F(StructureSyncTest, IndexComparisonRules) {
    struct Case {
        const char* name;
        const char* sourceIndex;
        const char* targetIndex; // empty: none
        // Also true for a missing index, which is created without a drop.
        bool recreated;
        const char* createLine;
    };
    const Case cases[] = {
        {"same columns", "CREATE INDEX i ON T (a, b)", "CREATE INDEX i ON T (a, b)", false, ""},
        {"unique and descending marks are not compared", "CREATE UNIQUE INDEX i ON T (a DESC, b)",
         "CREATE INDEX i ON T (a, b)", false, ""},
        {"name compared without case", "CREATE INDEX i ON T (a)", "CREATE INDEX I ON T (A)", false,
         ""},
        {"longer target index with the source's leading columns", "CREATE INDEX i ON T (a, b)",
         "CREATE INDEX i ON T (a, b, c)", false, ""},
        {"other order", "CREATE INDEX i ON T (a, b)", "CREATE INDEX i ON T (b, a)", true,
         "   CREATE INDEX i on T  (a,b)"},
        {"shorter target index", "CREATE INDEX i ON T (a, b)", "CREATE INDEX i ON T (a)", true,
         "   CREATE INDEX i on T  (a,b)"},
        {"other column", "CREATE INDEX i ON T (c)", "CREATE INDEX i ON T (b)", true,
         "   CREATE INDEX i on T  (c)"},
        {"missing", "CREATE UNIQUE INDEX i ON T (a, c DESC)", "", true,
         "   ALTER TABLE T ADD CONSTRAINT i UNIQUE  (a,c desc)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SQLite would reopen the files of the previous case, where table T already exists, so
        // both are removed first.
        QFile::remove(source);
        QFile::remove(target);
        const QString table = QStringLiteral("CREATE TABLE T (a INTEGER, b INTEGER, c INTEGER)");
        RunSql(source, {table, QString::fromLatin1(c.sourceIndex)});
        // The rows agree in a and b and differ in c, so the unique index on (a, c) in the last
        // case can be built, and a lost row would be noticed.
        RunSql(target, {table, QStringLiteral("INSERT INTO T VALUES (1, 2, 3), (1, 2, 4)")});
        if (*c.targetIndex)
            RunSql(target, {QString::fromLatin1(c.targetIndex)});
        const QStringList log = sync();
        EXPECT_TRUE(ok);
        if (!c.recreated) {
            EXPECT_EQ(log, QStringList()) << Joined(log);
            continue;
        }
        // An index the target has is dropped first; a missing one is only created.
        ASSERT_EQ(log.size(), *c.targetIndex ? 4 : 2) << Joined(log);
        if (*c.targetIndex) {
            EXPECT_EQ(log[0], QStringLiteral("Drop Index -> i"));
            EXPECT_EQ(log[1], QStringLiteral("ALTER TABLE T DROP CONSTRAINT i"));
        }
        // Counted from the end, because the two create lines come last with or without drop lines:
        // entry 2 of 4 or entry 0 of 2.
        EXPECT_EQ(log[log.size() - 2], QStringLiteral("Create Index -> i"));
        EXPECT_EQ(log.back(), QString::fromLatin1(c.createLine));
        // A rebuilt index takes over the source's unique and descending marks, even though a
        // difference in these marks alone would not have caused the rebuild.
        EXPECT_EQ(Describe(indexRows(target, QStringLiteral("T"))),
                  Describe(indexRows(source, QStringLiteral("T"))));
        EXPECT_EQ(QueryRows(target, QStringLiteral("SELECT * FROM T")).size(), 2);
    }
}

// SQLite cannot add or drop a primary key on an existing table, so both steps need the table to be
// built anew.
TEST_F(StructureSyncTest, PrimaryKeyChangesRebuildTheTableAndKeepItsRows) {
    RunSql(source, {QStringLiteral("CREATE TABLE Params (sno VARCHAR(3), kind VARCHAR(20), code "
                                   "VARCHAR(50), PRIMARY KEY (kind, code))")});
    // The key carries an ON CONFLICT clause that has to be removed with it. Deleting the second
    // row leaves row ids 1, 3 and 4, a gap that a copy without row ids would close.
    RunSql(target, {QStringLiteral("CREATE TABLE Params (sno VARCHAR(3), kind VARCHAR(20), code "
                                   "VARCHAR(50) PRIMARY KEY ON CONFLICT ABORT)"),
                    QStringLiteral("CREATE INDEX Params_sno ON Params (sno)"),
                    QStringLiteral("INSERT INTO Params VALUES ('001', 'system', 'YEAR'), "
                                   "('009', 'gone', 'GONE'), ('002', 'param', '@PNR'), "
                                   "(NULL, 'x', 'Z')"),
                    QStringLiteral("DELETE FROM Params WHERE sno = '009'")});
    // Row ids included: the rows keep their order and the gap stays.
    const QString allRows =
        QStringLiteral("SELECT rowid, sno, kind, code FROM Params ORDER BY rowid");
    const QList<QVariantList> before = QueryRows(target, allRows);
    const QStringList log = sync();
    // Params_sno is missing in the source but is not dropped.
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("Drop Index -> PrimaryKey"),
                       QStringLiteral("ALTER TABLE Params DROP CONSTRAINT PrimaryKey"),
                       QStringLiteral("Create Index -> PrimaryKey"),
                       QStringLiteral("   ALTER TABLE Params ADD CONSTRAINT PrimaryKey PRIMARY "
                                      "KEY  (kind,code)"),
                   }))
        << Joined(log);
    ExpectSameRows(before, QueryRows(target, allRows));
    // Params_sno outlives the rebuild, and the new key covers kind and code instead of code alone.
    EXPECT_EQ(
        Describe(indexRows(target, QStringLiteral("Params"))),
        QStringLiteral("Params_sno:sno, PrimaryKey:kind pk unique, PrimaryKey:code pk unique"));
    // The same code under another kind is now a row of its own.
    RunSql(target, {QStringLiteral("INSERT INTO Params VALUES ('003', 'other', 'YEAR')")});
}

TEST_F(StructureSyncTest, AFailingRebuildLeavesTheTableAsItWas) {
    RunSql(source, {QStringLiteral("CREATE TABLE T (a INTEGER PRIMARY KEY, b TEXT)")});
    // The value 1 occurs twice in a, so a primary key on a cannot be built and the rebuild fails
    // while copying the rows.
    RunSql(target, {QStringLiteral("CREATE TABLE T (a INTEGER, b TEXT)"),
                    QStringLiteral("INSERT INTO T VALUES (1, 'one'), (1, 'again'), (2, 'two')")});
    const QString allRows = QStringLiteral("SELECT rowid, a, b FROM T ORDER BY rowid");
    const QList<QVariantList> before = QueryRows(target, allRows);
    const QStringList log = sync();
    // The two lines announcing the index are followed by the error and then the statement again
    // with a deeper indent.
    ASSERT_EQ(log.size(), 4) << Joined(log);
    EXPECT_EQ(log[1],
              QStringLiteral("   ALTER TABLE T ADD CONSTRAINT PrimaryKey PRIMARY KEY  (a)"));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("Error->UNIQUE constraint failed")))
        << Joined(log);
    EXPECT_EQ(log[3],
              QStringLiteral("       ALTER TABLE T ADD CONSTRAINT PrimaryKey PRIMARY KEY  (a)"));
    ExpectSameRows(before, QueryRows(target, allRows));
    // T as the single entry shows that no half-built table from the failed attempt is left in the
    // database.
    EXPECT_EQ(QueryColumn(target, QStringLiteral("SELECT name FROM sqlite_master")),
              QStringList{QStringLiteral("T")});
}

// Calls SyncStructure twice on the same folder: first with no download flag set, when nothing may
// happen, then with both set and the installed sys.mdb missing.
TEST_F(StructureSyncTest, RunHandlesOnlyDownloadedPairsAndGoesOnAfterOneCannotBeOpened) {
    const QString install = dir.path() + QStringLiteral("/install/");
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("Data")));
    // The language database was shipped as TW.mdb; the code comes in lower case.
    RunSql(install + QStringLiteral("Data/dn_sys.mdb"),
           {QStringLiteral("CREATE TABLE S (x INTEGER)")});
    RunSql(install + QStringLiteral("Data/dn_TW.mdb"),
           {QStringLiteral("CREATE TABLE L (y INTEGER)")});
    RunSql(install + QStringLiteral("Data/TW.mdb"),
           {QStringLiteral("CREATE TABLE Old (z INTEGER)")});

    UpdateRun run;
    run.installFolder = install;
    run.translationCode = QStringLiteral("tw");
    UpdateLog log;
    StepProgress progress;
    // dn_ files are present, but the flags decide, not the files: no line is logged and no
    // database is created.
    SyncStructure(run, log, progress);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(QFile::exists(install + QStringLiteral("Data/sys.mdb")));

    run.flags.systemDataDownloaded = true;
    run.flags.languageDataDownloaded = true;
    SyncStructure(run, log, progress);
    const QStringList texts = LogTexts(log);
    // The log was empty before this call, so the one line is the failure of the system pair; the
    // table added to the language database leaves no line.
    ASSERT_EQ(texts.size(), 1) << Joined(texts);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Error: The database ")));
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("sys.mdb does not exist")));
    // Opening the missing target must not create an empty database in its place.
    EXPECT_FALSE(QFile::exists(install + QStringLiteral("Data/sys.mdb")));
    // L has arrived although the system pair failed first, and Old, which the download lacks, is
    // kept.
    EXPECT_EQ(QueryColumn(install + QStringLiteral("Data/TW.mdb"),
                          QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")),
              (QStringList{QStringLiteral("L"), QStringLiteral("Old")}));
}

TEST(CreateTableText, ChangesTypesAndPrimaryKeysInTrickyDefinitions) {
    // Commas and parentheses appear in a comment, a default value and a type, and names come in
    // brackets, in quotes with a doubled quote, and bare. Splitting at plain commas would tear
    // these definitions apart.
    const QString sql =
        QStringLiteral("CREATE TABLE \"my table\" ( -- a comment, with a comma\n"
                       "  [id] integer CONSTRAINT pk PRIMARY KEY DESC AUTOINCREMENT,\n"
                       "  \"na\"\"me\" varchar (20) NOT NULL DEFAULT '(,)',\n"
                       "  price numeric(10, 2) CHECK (price > 0),\n"
                       "  plain\n"
                       ") WITHOUT ROWID");
    CreateTableText text(sql);
    // The column is given by its real name, na"me, which must match the quoted form with the
    // doubled quote.
    text.setColumnType(QStringLiteral("na\"me"), QStringLiteral("Text(40)"));
    // Names match without regard to case, and the whole numeric(10, 2) with its comma is replaced.
    text.setColumnType(QStringLiteral("PRICE"), QStringLiteral("numeric(12,3)"));
    // This column has no type yet, so the new one is inserted after the name.
    text.setColumnType(QStringLiteral("plain"), QStringLiteral("int"));
    EXPECT_TRUE(text.removePrimaryKey());
    // The return value tells whether there was a key to remove, and the first call has already
    // taken it.
    EXPECT_FALSE(text.removePrimaryKey());
    text.addConstraint(QStringLiteral("PRIMARY KEY (\"plain\")"));
    // The key's constraint name, DESC and AUTOINCREMENT are gone with it, and so is the comment.
    // The new constraint stands after the last column, WITHOUT ROWID is kept, and the table gets
    // the name passed in.
    EXPECT_EQ(text.statementFor(QStringLiteral("t2")),
              QStringLiteral("CREATE TABLE \"t2\" (\n"
                             "    [id] integer,\n"
                             "    \"na\"\"me\" Text(40) NOT NULL DEFAULT '(,)',\n"
                             "    price numeric(12,3) CHECK (price > 0),\n"
                             "    plain int,\n"
                             "    PRIMARY KEY (\"plain\")\n"
                             ") WITHOUT ROWID"));
    // An unknown column is an error rather than a change that is silently left out.
    EXPECT_THROW(text.setColumnType(QStringLiteral("nope"), QStringLiteral("int")), Error);

    CreateTableText tableConstraint(QStringLiteral(
        "CREATE TABLE x (a INT, b INT, CONSTRAINT k PRIMARY KEY (a, b), UNIQUE (b))"));
    // Here the key is a constraint of the table with a name of its own; it goes as a whole, and
    // the UNIQUE constraint behind it stays.
    EXPECT_TRUE(tableConstraint.removePrimaryKey());
    EXPECT_EQ(tableConstraint.statementFor(QStringLiteral("x")),
              QStringLiteral("CREATE TABLE \"x\" (\n    a INT,\n    b INT,\n    UNIQUE (b)\n)"));
    // A table made from a SELECT has no column definitions to edit, so the constructor already
    // refuses the text.
    EXPECT_THROW(CreateTableText(QStringLiteral("CREATE TABLE x AS SELECT 1")), Error);
}
