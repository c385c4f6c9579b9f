#pragma once

#include "base/inifile.h"

#include <QString>

namespace trov {

// The interface language file: program folder + language code + ".ini" (letter case of
// the file name ignored). Opened afresh by every call, so edits are seen at once.
IniFile OpenLanguageFile(const QString& programFolder, const QString& languageCode);

// The text of a message key in section "Const", "#13#10" turned into CR LF; empty when
// the key or the file is missing.
QString GetMessageText(const QString& programFolder, const QString& languageCode,
                       const QString& key);

// A program's language: folder and code bound together for the common lookups.
class LanguageFile {
public:
    LanguageFile() = default;
    LanguageFile(QString programFolder, QString languageCode)
        : m_folder(std::move(programFolder)), m_code(std::move(languageCode)) {}

    IniFile open() const { return OpenLanguageFile(m_folder, m_code); }
    QString message(const QString& key) const { return GetMessageText(m_folder, m_code, key); }
    const QString& code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }

private:
    QString m_folder;
    QString m_code;
};

} // namespace trov
