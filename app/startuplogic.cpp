#include "startuplogic.h"

#include "base/paths.h"
#include "platform/settings.h"
#include "processlist.h"

#include <QFileInfo>

namespace trov {
namespace {

MenuEntry MakeEntry(const QString& prefix, const QString& code, const QString& value,
                    const QString& currentCode) {
    return MenuEntry{prefix + code, code, QStringLiteral("   ") + value, code == currentCode};
}

} // namespace

QList<MenuEntry> LanguageMenuEntries(const Settings& settings, const QString& currentCode) {
    QList<MenuEntry> entries;
    for (const auto& [code, value] : settings.languages())
        entries.append(MakeEntry(QStringLiteral("AtnLang"), code, value, currentCode));
    return entries;
}

QList<MenuEntry> TranslationMenuEntries(const Settings& settings, const QString& programFolder,
                                        const QString& currentCode) {
    QList<MenuEntry> entries;
    for (const auto& [code, value] : settings.translations()) {
        if (QFileInfo::exists(FindFileIgnoringCase(programFolder + QStringLiteral("Data/"),
                                                   code + QStringLiteral(".mdb"))))
            entries.append(MakeEntry(QStringLiteral("AtnTran"), code, value, currentCode));
    }
    return entries;
}

QString CodeOfMenuAction(const QString& actionName) {
    return actionName.mid(7, 10);
}

QString SuffixOfFunctionAction(const QString& actionName) {
    return actionName.mid(3);
}

bool IsAutomaticUpdateDue(const Settings& settings, const QDate& today) {
    return settings.automaticUpdate() &&
           settings.lastUpdate() < today.toString(QStringLiteral("yyyy/MM/dd"));
}

bool StartAutomaticUpdate(const QString& updaterPath, ProcessList& processes,
                          const std::function<bool(const QString&, const QStringList&)>& start) {
    if (processes.IsProgramRunning(updaterPath))
        return false;
    return start(updaterPath, {QStringLiteral("-aa")});
}

DeveloperSignOn DeveloperSignOn::fromEnvironment() {
    return DeveloperSignOn{qEnvironmentVariable("TROV_DEV_SIGN"),
                           qEnvironmentVariable("TROV_DEV_PASSWORD"),
                           qEnvironmentVariable("TROV_DEV_PNR")};
}

} // namespace trov
