#include "languagefile.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textutil.h"

#include <QFile>
#include <QFileInfo>

namespace trov {
namespace {

const QString kMessages = QStringLiteral("Const");

// The built-in file that stands in for code: its own, or the designed language's.
QString FallbackFile(const QString& languageCode) {
    const QString own = BuiltInLanguageFile(languageCode);
    return own.isEmpty() ? BuiltInLanguageFile(QStringLiteral("CT")) : own;
}

IniFile ReadBuiltIn(const QString& path) {
    try {
        return path.isEmpty() ? IniFile() : IniFile(path);
    } catch (const Error&) {
        return {}; // cannot happen for a resource of the program
    }
}

} // namespace

QString LanguageFilePath(const QString& programFolder, const QString& languageCode) {
    // Named as the updater installs them ("ct.ini") when there is none of any letter case.
    return FindFileIgnoringCase(programFolder, languageCode.toLower() + QStringLiteral(".ini"));
}

QString BuiltInLanguageFile(const QString& languageCode) {
    const QString path =
        QStringLiteral(":/languages/") + languageCode.toLower() + QStringLiteral(".ini");
    return !languageCode.isEmpty() && QFile::exists(path) ? path : QString();
}

QString UnusableLanguageFile(const QString& programFolder, const QString& languageCode) {
    const QString path = LanguageFilePath(programFolder, languageCode);
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? QString() : path;
}

IniFile OpenLanguageFile(const QString& programFolder, const QString& languageCode) {
    const QString path = LanguageFilePath(programFolder, languageCode);
    if (QFileInfo(path).isFile()) {
        try {
            return IniFile(path);
        } catch (const Error&) {
            // an unreadable file counts as missing
        }
    }
    return ReadBuiltIn(FallbackFile(languageCode));
}

QString BuiltInMessage(const QString& languageCode, const QString& key) {
    return ExpandLineBreakMarks(ReadBuiltIn(FallbackFile(languageCode)).readString(kMessages, key));
}

QString GetMessageText(const QString& programFolder, const QString& languageCode,
                       const QString& key) {
    const IniFile ini = OpenLanguageFile(programFolder, languageCode);
    if (ini.valueExists(kMessages, key))
        return ExpandLineBreakMarks(ini.readString(kMessages, key));
    const IniFile builtIn = ReadBuiltIn(FallbackFile(languageCode));
    return ExpandLineBreakMarks(builtIn.readString(kMessages, key));
}

} // namespace trov
