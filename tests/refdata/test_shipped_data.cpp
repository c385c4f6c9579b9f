// Checks the reference databases the build puts into the program folder.
#include "refdata/da.h"

#include <gtest/gtest.h>

using namespace trov;

namespace {
QString programFolder() {
    return QStringLiteral(TROV_PROGRAM_DIR "/");
}
} // namespace

TEST(ShippedData, BothLanguageDatabasesOpenCompletely) {
    for (const QString& code : {QStringLiteral("TW"), QStringLiteral("EN")}) {
        Da da(programFolder(), code);
        for (const QString& problem : da.openAll())
            ADD_FAILURE() << problem.toStdString();
        for (Dataset* ds : da.datasets())
            EXPECT_TRUE(ds->isOpen()) << ds->table().toStdString();
        EXPECT_GE(da.tbAirNo.rowCount(), 40);
        EXPECT_GE(da.tbCitycode.rowCount(), 150);
        EXPECT_EQ(da.tbComp.rowCount(), 1);
        ASSERT_TRUE(da.tbSysdb.locate(QStringLiteral("Sno"), QStringLiteral("1")));
        EXPECT_EQ(da.tbSysdb.fieldText(QStringLiteral("defext")), QStringLiteral("PDF"));
        // Every booking class letter has an English and a Chinese column.
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            for (const char* lang : {"E", "C"})
                EXPECT_TRUE(
                    da.tbAirNo.hasField(QChar::fromLatin1(letter) + QString::fromLatin1(lang)));
    }
}

TEST(ShippedData, ReferenceRowsTranslateCommonCodes) {
    Da da(programFolder(), QStringLiteral("TW"));
    da.openAll();
    EXPECT_EQ(da.airline(QStringLiteral("CI")).text("tktno"), QStringLiteral("297"));
    EXPECT_EQ(da.airlineByTicketPrefix(QStringLiteral("297")).text("air_no"), QStringLiteral("CI"));
    EXPECT_FALSE(da.city(QStringLiteral("TPE")).text("cityname_c").isEmpty());
    for (const char* code : {"1", "2", "3", "4"})
        EXPECT_TRUE(da.dayChange(QString::fromLatin1(code))) << code;
    for (const char* word :
         {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "TKNUM", "NONSTOP", "OPAirV"})
        EXPECT_TRUE(da.param(QStringLiteral("system"), QString::fromLatin1(word))) << word;
    EXPECT_TRUE(da.meal(QStringLiteral("VGML")));
    EXPECT_TRUE(da.meal(QStringLiteral("L")));
}
