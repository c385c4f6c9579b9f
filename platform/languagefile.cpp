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

QString ErrorText(const std::exception& error, const LanguageFile& language) {
    if (const auto* keyed = dynamic_cast<const KeyedError*>(&error)) {
        QString text = language.message(keyed->key());
        if (!text.isEmpty()) {
            // One pass, so that an argument holding "%1" stays as it is.
            QString filled;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const int n = i + 1 < text.size() && text[i] == QLatin1Char('%')
                                  ? text[i + 1].digitValue()
                                  : -1;
                if (n >= 1 && n <= keyed->arguments().size()) {
                    filled += keyed->arguments()[n - 1];
                    ++i;
                } else {
                    filled += text[i];
                }
            }
            return filled;
        }
    }
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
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
