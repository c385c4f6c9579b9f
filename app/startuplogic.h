#pragma once

#include "platform/settings.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

class ProcessList;

// An entry of the language or translation menu.
struct MenuEntry {
    QString actionName; // "AtnLang" + code or "AtnTran" + code
    QString code;
    QString caption; // three spaces + the settings value
    bool checked = false;
};

// One entry per key of section "Language", in file order; the current code is ticked.
QList<MenuEntry> LanguageMenuEntries(const Settings& settings, const QString& currentCode);

// One entry per key of section "Translation" whose database Data/<code>.mdb exists in
// programFolder, in file order; the current code is ticked.
QList<MenuEntry> TranslationMenuEntries(const Settings& settings, const QString& programFolder,
                                        const QString& currentCode);

// The code an "AtnLang…" or "AtnTran…" action stands for: its name from the 8th
// character on, at most 10 characters.
QString CodeOfMenuAction(const QString& actionName);

// The function an "Atn…" action stands for: its name without "Atn".
QString SuffixOfFunctionAction(const QString& actionName);

// Whether the daily automatic update is due: "isAuto" is "1" and "LastUpdate" sorts
// before today's "yyyy/mm/dd" as text.
bool IsAutomaticUpdateDue(const Settings& settings, const QDate& today);

// Starts updaterPath with "-aa" through start (which must not wait for it) unless an
// updater already runs. Returns whether it was started.
bool StartAutomaticUpdate(const QString& updaterPath, ProcessList& processes,
                          const std::function<bool(const QString&, const QStringList&)>& start);

// The developer sign-on of developer mode ("-l"): agent sign, password and test record
// locator come from the environment of the developer's session (TROV_DEV_SIGN,
// TROV_DEV_PASSWORD, TROV_DEV_PNR); they are never settings of the program.
struct DeveloperSignOn {
    QString agentSign;
    QString password;
    QString recordLocator;
    static DeveloperSignOn fromEnvironment();
    bool isComplete() const { return !agentSign.isEmpty(); }
};

} // namespace trov
