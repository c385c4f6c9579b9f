#include "updater/columntype.h"

#include <gtest/gtest.h>

using namespace trov;

TEST(ColumnType, DeclaredTypesReadAsTheInstalledDatabasesReportThem) {
    struct Case {
        const char* declared;
        int code;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {"VARCHAR(100)", 202, 100, "Text(100)"},
        {"TEXT(100)", 202, 100, "Text(100)"},
        {"Text(10)", 202, 10, "Text(10)"},
        {"nvarchar (40)", 202, 40, "Text(40)"},
        {"VARCHAR", 202, 255, "Text(255)"},
        {"TEXT", 203, 0, "Longtext"},
        {"Longtext", 203, 0, "Longtext"},
        {"MEMO", 203, 0, "Longtext"},
        {"INTEGER", 3, 0, "int"},
        {"int", 3, 0, "int"},
        {"smallint", 2, 0, "smallint"},
        {"tinyint", 17, 0, "tinyint"},
        {"BIGINT", 20, 0, "bigint"},
        {"REAL", 4, 0, "real"},
        {"DOUBLE", 5, 0, "float"},
        {"float", 5, 0, "float"},
        {"money", 6, 0, "money"},
        {"DATETIME", 7, 0, "datetime"},
        {"bit", 11, 0, "bit"},
        {"BOOLEAN", 11, 0, "bit"},
        {"sql_variant", 12, 0, "sql_variant"},
        {"uniqueidentifier", 72, 0, "uniqueidentifier"},
        {"binary(16)", 128, 16, "binary(16)"},
        {"CHAR(3)", 130, 3, "nchar(3)"},
        {"nchar(3)", 130, 3, "nchar(3)"},
        {"numeric(10,2)", 131, 10, "numeric(10,2)"},
        {"DECIMAL", 131, 18, "numeric(18,0)"},
        {"varbinary(8)", 204, 8, "varbinary(8)"},
        {"BLOB", 205, 0, "image"},
        {"image", 205, 0, "image"},
        {"", 0, 0, ""},
        {"GEOMETRY", 0, 0, ""},
        {"VARCHAR(abc)", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const ColumnType type = ColumnTypeFromDeclared(QString::fromLatin1(c.declared));
        EXPECT_EQ(type.code, c.code) << c.declared;
        EXPECT_EQ(type.size, c.size) << c.declared;
        EXPECT_EQ(ColumnTypeText(type), QString::fromLatin1(c.text)) << c.declared;
        // What the updater writes reads back as the same type, so a created column never
        // counts as differing in the next run.
        if (c.code != 0) {
            EXPECT_FALSE(ColumnTypeFromDeclared(ColumnTypeText(type)).differsFrom(type))
                << c.declared;
        }
    }
}

TEST(ColumnType, TextsOfCodesNoDeclarationGives) {
    EXPECT_EQ(ColumnTypeText(129, 8, 0), QStringLiteral("char(8)"));
    EXPECT_EQ(ColumnTypeText(200, 30, 0), QStringLiteral("varchar(30)"));
    EXPECT_EQ(ColumnTypeText(201, 30, 0), QStringLiteral("Text(30)"));
    EXPECT_EQ(ColumnTypeText(135, 0, 0), QStringLiteral("datetime"));
    EXPECT_EQ(ColumnTypeText(8, 0, 0), QString());
}

TEST(ColumnType, DiffersByCodeOrWithTheSameCodeBySize) {
    const ColumnType text50{202, 50, 0};
    EXPECT_TRUE(text50.differsFrom({202, 100, 0}));
    EXPECT_TRUE(text50.differsFrom({202, 10, 0}));
    EXPECT_TRUE(text50.differsFrom({203, 0, 0}));
    EXPECT_FALSE(text50.differsFrom({202, 50, 0}));
    // Scale is not compared.
    EXPECT_FALSE(ColumnType({131, 10, 2}).differsFrom({131, 10, 4}));
}
