#include "editor/documentfonts.h"

#include "refdata/dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace trov {
namespace {

TEST(DocumentFonts, FamiliesLoseQuotesAndGenericNames) {
    struct Case {
        const char* value;
        QStringList families;
    };
    for (const Case& c : {
             Case{"細明體,Courier New", {QStringLiteral("細明體"), QStringLiteral("Courier New")}},
             Case{" \"Noto Serif\" , 'DejaVu Sans', serif",
                  {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Sans")}},
             Case{"SANS-SERIF, Monospace, inherit", {}},
             Case{"Arial,,  ,\"\"", {QStringLiteral("Arial")}},
             Case{"", {}},
         })
        EXPECT_EQ(FontFamiliesOf(QString::fromUtf8(c.value)), c.families) << c.value;
}

TEST(DocumentFonts, FamiliesUsedInHtmlComeFromStylesAndFaces) {
    const QString html =
        QStringLiteral("<p style=\"color:red; FONT-FAMILY: 'Noto Serif', serif\">a</p>"
                       "<font face=\"標楷體,Arial\">b</font><font face='Tahoma'>c</font><font "
                       "face=Verdana>d</font>"
                       "<style>td { font-family: Courier New; }</style>");
    EXPECT_EQ(FontFamiliesUsedIn(html),
              (QStringList{QStringLiteral("Noto Serif"), QStringLiteral("Courier New"),
                           QStringLiteral("標楷體"), QStringLiteral("Arial"),
                           QStringLiteral("Tahoma"), QStringLiteral("Verdana")}));
    EXPECT_TRUE(FontFamiliesUsedIn(QStringLiteral("<p>no font here: face value</p>")).isEmpty());
}

TEST(DocumentFonts, SizeInPixelsFindsTheNearestPointEntry) {
    const QStringList sizes = DocumentFontSizes();
    ASSERT_EQ(sizes.size(), 7); // the document's sizes 1 to 7
    struct Case {
        double pixels;
        const char* entry;
    };
    for (const Case& c : {
             Case{16, "12"}, // 12 pt exactly
             Case{18, "14"}, // 13.5 pt: nearer 14 than 12
             Case{12, "8"},  // 9 pt lies halfway between 8 and 10: the first wins
             Case{1, "8"},
             Case{200, "36"},
         })
        EXPECT_EQ(sizes[NearestFontSizeEntry(sizes, c.pixels)], QString::fromLatin1(c.entry))
            << c.pixels;
}

TEST(DocumentFonts, TemplateFamiliesFollowTheBodyFontsOnceEach) {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("documentfonts"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TABLE Template (sno TEXT PRIMARY KEY, header TEXT, detail TEXT, "
            "ticket_header TEXT, ticket TEXT, ticket_footer TEXT, hotel TEXT, car TEXT, "
            "footer TEXT)")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral(
            "INSERT INTO Template VALUES ('001', '<font face=\"標楷體\">', '', '', '', '', "
            "'<span style=\"font-family: courier new\">', '', '<font face=\"Tahoma\">'), "
            "('002', '', '', '', '<font face=\"TAHOMA\">', '', '', "
            "'<font face=\"Verdana\">', '')")));
    }
    Dataset templates(QStringLiteral("tbTemplate"), QStringLiteral("Template"));
    EXPECT_EQ(TemplateFontFamilies(templates), FontFamiliesOf(DocumentBodyFonts()))
        << "a closed table adds nothing";
    templates.open(db);
    EXPECT_EQ(TemplateFontFamilies(templates),
              (QStringList{QStringLiteral("細明體"), QStringLiteral("Courier New"),
                           QStringLiteral("標楷體"), QStringLiteral("Tahoma"),
                           QStringLiteral("Verdana")}));
    templates.close();
    db.close();
}

} // namespace
} // namespace trov
