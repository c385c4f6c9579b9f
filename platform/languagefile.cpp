#include "languagefile.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textutil.h"

namespace trov {

IniFile OpenLanguageFile(const QString& programFolder, const QString& languageCode) {
    return IniFile(FindFileIgnoringCase(programFolder, languageCode + QStringLiteral(".ini")));
}

QString GetMessageText(const QString& programFolder, const QString& languageCode,
                       const QString& key) {
    try {
        const IniFile ini = OpenLanguageFile(programFolder, languageCode);
        return ExpandLineBreakMarks(ini.readString(QStringLiteral("Const"), key));
    } catch (const Error&) {
        return {}; // an unreadable file counts as missing
    }
}

} // namespace trov
