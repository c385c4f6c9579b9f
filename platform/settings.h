#pragma once

#include "base/inifile.h"

#include <QString>

namespace trov {

// Every key of the settings file with its section and default.
enum class SettingKey {
    Language,
    Translation,
    ACmdPageNum,
    IsAuto,
    LastUpdate,
    IsTemp,
    SysDataDate,
    LangDataDate,
};

// Which program reads the file: the updater has other defaults for the language keys.
enum class SettingsReader { MainProgram, Updater };

struct SettingDefinition {
    QString section;
    QString key;
    QString defaultValue;
};

SettingDefinition Setting(SettingKey key, SettingsReader reader = SettingsReader::MainProgram);

// The 23 print-field keys of section "FmEtiSetup", in the dialog's order.
const QStringList& PrintFieldKeys();

QString ReadSetting(const IniFile& ini, SettingKey key,
                    SettingsReader reader = SettingsReader::MainProgram);
void WriteSetting(IniFile& ini, SettingKey key, const QString& value);

// The settings file: program folder + the executable's base name + ".ini". A missing
// file reads as empty; it is created when a key is first written and saved.
IniFile OpenSettingsFile(const QString& programFolder, const QString& executableBaseName);

// The main window's start-up state read from the settings file.
struct StartupSettings {
    QString languageCode;      // interface language, names the language file
    QString translationCode;   // names the language database
    QString itineraryLanguage; // "e" or "c"
    int commandPageCount = 0;
    bool showMealStatus = false;
};

StartupSettings ReadStartupSettings(const IniFile& ini);

// "e" when the translation code is "EN" (any letter case), "c" otherwise.
QString ItineraryLanguageFor(const QString& translationCode);

} // namespace trov
