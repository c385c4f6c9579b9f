// The templates' shared style sheet: kept once in data/templates/style.css and copied whole
// into each template row when the language databases are built.
#include "tests/support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

// Template number -> header band, of a built language database.
QMap<QString, QString> TemplateHeaders(const QString& database) {
    QMap<QString, QString> headers;
    for (const QVariantList& row :
         trovtest::QueryRows(database, Q("SELECT sno, header FROM Template")))
        headers.insert(row.value(0).toString(), row.value(1).toString());
    return headers;
}

struct BuildRun {
    int exitCode = -1;
    QString output;
};

// Builds a database from scripts with the build's own script.
BuildRun BuildDatabase(const QString& out, const QStringList& scripts) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Q(TROV_CMAKE_COMMAND), {Q("-DSQLITE3=" TROV_SQLITE3), Q("-DOUT=") + out,
                                          Q("-DSCRIPTS=") + scripts.join(QLatin1Char('|')), Q("-P"),
                                          Q(TROV_SOURCE_DIR "/cmake/BuildDatabase.cmake")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

// Each HTML template row holds the whole style sheet, in place of the line that asked for
// it, so an agency editing one row sees and keeps a complete style sheet.
TEST(TemplateStyle, EveryHtmlTemplateRowHoldsTheWholeSharedStyleSheet) {
    const QString shared =
        QString::fromUtf8(ReadFile(Q(TROV_SOURCE_DIR "/data/templates/style.css")));
    ASSERT_GT(shared.count(QLatin1Char('\n')), 100);
    for (const char* language : {"TW", "EN"}) {
        const QMap<QString, QString> headers =
            TemplateHeaders(Q(TROV_PROGRAM_DIR "/Data/") + QLatin1String(language) + Q(".mdb"));
        ASSERT_FALSE(headers.isEmpty()) << language;
        int sharing = 0;
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            const std::string where = std::string(language) + " " + it.key().toStdString();
            EXPECT_FALSE(it.value().contains(Q("@include"))) << where;
            if (!it.value().contains(Q(".wf{")))
                continue;
            ++sharing;
            // Right after the template's own base rule, and before the closing tag.
            const qsizetype at = it.value().indexOf(shared);
            ASSERT_GE(at, 0) << where;
            EXPECT_EQ(it.value().lastIndexOf(QLatin1Char('\n'), at - 2),
                      it.value().indexOf(Q("\n.wf{")))
                << where;
            EXPECT_LT(at, it.value().indexOf(Q("</style>"))) << where;
        }
        EXPECT_EQ(sharing, 6) << language;
    }
}

// The include line is replaced only where it stands alone on a line; a missing file or a
// name that reaches outside the script's folder stops the build naming it, and no
// database is left behind.
TEST(TemplateStyle, IncludeLinesAreSplicedOrStopTheBuild) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(Q("rows.sql"));
    WriteFile(dir.filePath(Q("part.txt")), "b;[c]\nd\n");
    WriteFile(script, "CREATE TABLE t (v TEXT);\nINSERT INTO t VALUES ('a\n@include part.txt\n"
                      "x @include part.txt\ne');\n");
    const QString out = dir.filePath(Q("t.mdb"));
    BuildRun run = BuildDatabase(out, {script});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(trovtest::QueryRows(out, Q("SELECT v FROM t")),
              QList<QVariantList>{{Q("a\nb;[c]\nd\nx @include part.txt\ne")}});

    // The failing script comes after one that has already filled the temporary file.
    const QString first = dir.filePath(Q("first.sql"));
    WriteFile(first, "CREATE TABLE u (v TEXT);\n");
    for (const char* name : {"missing.css", "../rows.sql", "sub/part.txt"}) {
        QFile::remove(out);
        WriteFile(script, QByteArray("SELECT 1;\n@include ") + name + "\n");
        run = BuildDatabase(out, {first, script});
        EXPECT_NE(run.exitCode, 0) << name;
        EXPECT_TRUE(run.output.contains(Q("cannot include \"") + QLatin1String(name) + Q("\"")))
            << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << name;
        EXPECT_FALSE(QFile::exists(out + Q(".tmp"))) << name;
    }
}
