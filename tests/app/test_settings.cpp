#include "platform/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

TEST(Settings, EmptyFileGivesTheDefaults) {
    QTemporaryDir dir;
    const IniFile ini = OpenSettingsFile(dir.path(), QStringLiteral("Trov"));
    EXPECT_EQ(ini.fileName(), dir.filePath(QStringLiteral("Trov.ini")));
    const StartupSettings s = ReadStartupSettings(ini);
    EXPECT_EQ(s.languageCode, QStringLiteral("CT"));
    EXPECT_EQ(s.translationCode, QStringLiteral("TW"));
    EXPECT_EQ(s.itineraryLanguage, QStringLiteral("c"));
    EXPECT_EQ(s.commandPageCount, 0);
    EXPECT_FALSE(s.showMealStatus);
    EXPECT_FALSE(QFile::exists(ini.fileName())); // nothing written by reading
}

TEST(Settings, DefaultsTable) {
    const IniFile empty;
    struct Case {
        SettingKey key;
        SettingsReader reader;
        const char* section;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {SettingKey::Language, SettingsReader::MainProgram, "System", "Language", "CT"},
        {SettingKey::Language, SettingsReader::Updater, "System", "Language", "EN"},
        {SettingKey::Translation, SettingsReader::MainProgram, "System", "Translation", "TW"},
        {SettingKey::Translation, SettingsReader::Updater, "System", "Translation", "EN"},
        {SettingKey::ACmdPageNum, SettingsReader::MainProgram, "System", "ACmdPageNum", "0"},
        {SettingKey::IsAuto, SettingsReader::MainProgram, "Update", "isAuto", "0"},
        {SettingKey::LastUpdate, SettingsReader::MainProgram, "Update", "LastUpdate", "0"},
        {SettingKey::IsTemp, SettingsReader::MainProgram, "Update", "isTemp", "1"},
        {SettingKey::SysDataDate, SettingsReader::MainProgram, "Update", "SysDataDate", ""},
        {SettingKey::LangDataDate, SettingsReader::MainProgram, "Update", "LangDataDate", ""},
    };
    for (const Case& c : cases) {
        const SettingDefinition def = Setting(c.key, c.reader);
        EXPECT_EQ(def.section, QString::fromUtf8(c.section));
        EXPECT_EQ(def.key, QString::fromUtf8(c.name));
        EXPECT_EQ(ReadSetting(empty, c.key, c.reader), QString::fromUtf8(c.value)) << c.name;
    }
    EXPECT_EQ(PrintFieldKeys().size(), 23);
}

TEST(Settings, StartupStateFromValuesIncludingGarbage) {
    const StartupSettings en = ReadStartupSettings(IniFile::fromText(QStringLiteral(
        "[System]\nLanguage=EN\nTranslation=en\nACmdPageNum=3\n[FmEtiSetup]\nchkMealStatus=1\n")));
    EXPECT_EQ(en.languageCode, QStringLiteral("EN"));
    EXPECT_EQ(en.itineraryLanguage, QStringLiteral("e")); // letter case ignored
    EXPECT_EQ(en.commandPageCount, 3);
    EXPECT_TRUE(en.showMealStatus);

    const StartupSettings garbage = ReadStartupSettings(IniFile::fromText(
        QStringLiteral("[System]\nACmdPageNum=many\n[FmEtiSetup]\nchkMealStatus=yes\n")));
    EXPECT_EQ(garbage.commandPageCount, 0);
    EXPECT_FALSE(garbage.showMealStatus);
}

TEST(Settings, FileIsCreatedWhenAKeyIsFirstWritten) {
    QTemporaryDir dir;
    IniFile ini = OpenSettingsFile(dir.path(), QStringLiteral("Trov"));
    WriteSetting(ini, SettingKey::Translation, QStringLiteral("EN"));
    ini.save();
    const StartupSettings s =
        ReadStartupSettings(OpenSettingsFile(dir.path(), QStringLiteral("Trov")));
    EXPECT_EQ(s.translationCode, QStringLiteral("EN"));
    EXPECT_EQ(s.languageCode, QStringLiteral("CT"));
}
