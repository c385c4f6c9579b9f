#include "settings.h"

#include "base/paths.h"

namespace trov {

SettingDefinition Setting(SettingKey key, SettingsReader reader) {
    const bool updater = reader == SettingsReader::Updater;
    switch (key) {
    case SettingKey::Language:
        return {QStringLiteral("System"), QStringLiteral("Language"),
                updater ? QStringLiteral("EN") : QStringLiteral("CT")};
    case SettingKey::Translation:
        return {QStringLiteral("System"), QStringLiteral("Translation"),
                updater ? QStringLiteral("EN") : QStringLiteral("TW")};
    case SettingKey::ACmdPageNum:
        return {QStringLiteral("System"), QStringLiteral("ACmdPageNum"), QStringLiteral("0")};
    case SettingKey::IsAuto:
        return {QStringLiteral("Update"), QStringLiteral("isAuto"), QStringLiteral("0")};
    case SettingKey::LastUpdate:
        return {QStringLiteral("Update"), QStringLiteral("LastUpdate"), QStringLiteral("0")};
    case SettingKey::IsTemp:
        return {QStringLiteral("Update"), QStringLiteral("isTemp"), QStringLiteral("1")};
    case SettingKey::SysDataDate:
        return {QStringLiteral("Update"), QStringLiteral("SysDataDate"), QString()};
    case SettingKey::LangDataDate:
        return {QStringLiteral("Update"), QStringLiteral("LangDataDate"), QString()};
    }
    return {};
}

const QStringList& PrintFieldKeys() {
    static const QStringList keys = {
        QStringLiteral("chkAGN"),        QStringLiteral("chkAGD"),      QStringLiteral("chkAGT"),
        QStringLiteral("chkMMN"),        QStringLiteral("chkCLS"),      QStringLiteral("chkSSR"),
        QStringLiteral("chkSSRS"),       QStringLiteral("chlARI"),      QStringLiteral("chkURI"),
        QStringLiteral("chkFOID"),       QStringLiteral("chkFC"),       QStringLiteral("chkFARE"),
        QStringLiteral("chkTTAC"),       QStringLiteral("chkTTA"),      QStringLiteral("chkENDO"),
        QStringLiteral("chkTaxData"),    QStringLiteral("chkTourCode"), QStringLiteral("chkFOP"),
        QStringLiteral("chkORT"),        QStringLiteral("chkETS"),      QStringLiteral("chkMeal"),
        QStringLiteral("chkMealStatus"), QStringLiteral("chkITFare")};
    return keys;
}

QString ReadSetting(const IniFile& ini, SettingKey key, SettingsReader reader) {
    const SettingDefinition def = Setting(key, reader);
    return ini.readString(def.section, def.key, def.defaultValue);
}

void WriteSetting(IniFile& ini, SettingKey key, const QString& value) {
    const SettingDefinition def = Setting(key);
    ini.writeString(def.section, def.key, value);
}

IniFile OpenSettingsFile(const QString& programFolder, const QString& executableBaseName) {
    return IniFile(WithTrailingSlash(programFolder) + executableBaseName + QStringLiteral(".ini"));
}

QString ItineraryLanguageFor(const QString& translationCode) {
    return translationCode.toUpper() == QStringLiteral("EN") ? QStringLiteral("e")
                                                             : QStringLiteral("c");
}

StartupSettings ReadStartupSettings(const IniFile& ini) {
    StartupSettings s;
    s.languageCode = ReadSetting(ini, SettingKey::Language);
    s.translationCode = ReadSetting(ini, SettingKey::Translation);
    s.itineraryLanguage = ItineraryLanguageFor(s.translationCode);
    bool ok = false;
    s.commandPageCount = ReadSetting(ini, SettingKey::ACmdPageNum).trimmed().toInt(&ok);
    if (!ok || s.commandPageCount < 0)
        s.commandPageCount = 0;
    s.showMealStatus = ini.readString(QStringLiteral("FmEtiSetup"), QStringLiteral("chkMealStatus"),
                                      QStringLiteral("0")) == QStringLiteral("1");
    return s;
}

} // namespace trov
