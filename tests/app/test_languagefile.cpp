/*
 * Writes a small language file into a temporary folder and looks messages up by language code and
 * key, first through GetMessageText and then through a LanguageFile object. The file is rewritten
 * in between, so the last lookup shows whether the earlier content is still used.
 */
#include "platform/languagefile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

TEST(LanguageFile, MessagesComeFromConstWithLineBreaks) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("ct.ini"))); // code "CT" finds the lower-case file
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[Const]\r\nError=錯誤\r\nNoTransData=沒有翻譯資料#13#10要下載嗎?\r\n"
            "[FmMain]\r\nUpdateAlreadyExec=not a message\r\n");
    f.close();
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("Error")),
              QStringLiteral("錯誤"));
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("NoTransData")),
              QStringLiteral("沒有翻譯資料\r\n要下載嗎?"));
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("UpdateAlreadyExec")),
              QString()); // only section Const holds messages
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("EN"), QStringLiteral("Error")),
              QString()); // missing file

    // Every call reads the file afresh.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This time there is no byte order mark, the lines end in bare line feeds and the code is
    // given in lower case; the lookup must work the same.
    f.write("[Const]\nError=Error\n");
    f.close();
    EXPECT_EQ(LanguageFile(folder, QStringLiteral("ct")).message(QStringLiteral("Error")),
              QStringLiteral("Error"));
}
