#include "platform/languagefile.h"

#include <QDir>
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
    // A key the file lacks comes from the built-in texts of its language, wherever the
    // file has it.
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("UpdateAlreadyExec")),
              BuiltInMessage(QStringLiteral("CT"), QStringLiteral("UpdateAlreadyExec")));
    EXPECT_NE(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("UpdateAlreadyExec")),
              QStringLiteral("not a message"));
    EXPECT_EQ(GetMessageText(folder, QStringLiteral("CT"), QStringLiteral("NoSuchKey")), QString());
    EXPECT_TRUE(UnusableLanguageFile(folder, QStringLiteral("CT")).isEmpty());

    // Every call reads the file afresh.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Const]\nError=Error\n");
    f.close();
    EXPECT_EQ(LanguageFile(folder, QStringLiteral("ct")).message(QStringLiteral("Error")),
              QStringLiteral("Error"));
}

// A language whose file is missing, unreadable or unknown shows the program's built-in
// texts of that language (Traditional Chinese, the designed one, for an unknown code),
// never the windows' internal names; the unusable file is named.
TEST(LanguageFile, MissingOrUnknownFileFallsBackToTheBuiltInTexts) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile unreadable(dir.filePath(QStringLiteral("en.ini")));
    ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
    unreadable.write("[FmHtmlEdit]\r\nCaption=Mine\r\n");
    unreadable.close();
    ASSERT_TRUE(QFile::setPermissions(unreadable.fileName(), QFileDevice::Permissions()));
    const bool runsAsRoot = QFile(unreadable.fileName()).open(QIODevice::ReadOnly);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("cs.ini"))); // a folder, not a file

    struct Case {
        const char* code;
        const char* caption; // FmHtmlEdit/Caption
        const char* error;   // Const/Error
        const char* file;    // named as unusable
    };
    for (const Case& c : {
             Case{"CT", "行程表編輯", "錯誤", "ct.ini"},
             Case{"CS", "行程表编辑", "错误", "cs.ini"},
             Case{"EN", "Itinerary Editor", "Error", "en.ini"},
             Case{"XX", "行程表編輯", "錯誤", "xx.ini"},
         }) {
        const QString code = QString::fromLatin1(c.code);
        if (runsAsRoot && code == QStringLiteral("EN"))
            continue; // root reads a file without permissions
        const IniFile ini = OpenLanguageFile(folder, code);
        EXPECT_EQ(ini.readString(QStringLiteral("FmHtmlEdit"), QStringLiteral("Caption")),
                  QString::fromUtf8(c.caption))
            << c.code;
        EXPECT_EQ(GetMessageText(folder, code, QStringLiteral("Error")), QString::fromUtf8(c.error))
            << c.code;
        EXPECT_EQ(UnusableLanguageFile(folder, code), folder + QString::fromLatin1(c.file))
            << c.code;
    }
    EXPECT_TRUE(BuiltInLanguageFile(QStringLiteral("XX")).isEmpty());
    EXPECT_FALSE(BuiltInLanguageFile(QStringLiteral("cs")).isEmpty());
}

// An error the logic raises with a message key reads in the interface language where it is
// shown; without the key it keeps its English text.
TEST(LanguageFile, KeyedErrorsReadInTheInterfaceLanguage) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("ct.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Const]\r\nMailNoProgram=沒有郵件程式（%1）：%2\r\n");
    f.close();
    const LanguageFile language(dir.path() + QLatin1Char('/'), QStringLiteral("CT"));
    const KeyedError noProgram(QStringLiteral("MailNoProgram"), QStringLiteral("no mail program"),
                               {QStringLiteral("xdg-email"), QStringLiteral("100%1 sure")});
    EXPECT_EQ(ErrorText(noProgram, language),
              QStringLiteral("沒有郵件程式（xdg-email）：100%1 sure"));
    const KeyedError unknown(QStringLiteral("NoSuchMessage"), QStringLiteral("English text"));
    EXPECT_EQ(ErrorText(unknown, language), QStringLiteral("English text"));
    EXPECT_EQ(ErrorText(Error(QStringLiteral("plain")), language), QStringLiteral("plain"));
    EXPECT_EQ(ErrorText(std::runtime_error("std"), language), QStringLiteral("std"));
}
