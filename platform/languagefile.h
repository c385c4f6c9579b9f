#pragma once

#include "base/errors.h"
#include "base/inifile.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace trov {

// The interface language file on disk: program folder + language code + ".ini" (letter
// case of the file name ignored); the path is given even when no such file exists.
QString LanguageFilePath(const QString& programFolder, const QString& languageCode);

// The copy of a shipped language file built into the program (":/languages/ct.ini"), for
// the codes the program ships (CT, CS, EN); empty for any other code.
QString BuiltInLanguageFile(const QString& languageCode);

// The path of the language file when it cannot serve (missing, not a file, unreadable);
// empty when it is there and readable.
QString UnusableLanguageFile(const QString& programFolder, const QString& languageCode);

// The interface language file, opened afresh by every call, so edits are seen at once.
// A file that is missing or cannot be read gives the program's built-in texts of that
// language (those of CT, the designed language, for a code the program does not ship).
IniFile OpenLanguageFile(const QString& programFolder, const QString& languageCode);

// The text of a message key in section "Const", "#13#10" turned into CR LF. A key the
// file lacks (an older file, written before the message existed) comes from the built-in
// texts of the language; empty when neither has it.
QString GetMessageText(const QString& programFolder, const QString& languageCode,
                       const QString& key);

// A message of the program's built-in texts of a language (see OpenLanguageFile).
QString BuiltInMessage(const QString& languageCode, const QString& key);

// An error whose text for the user is a message of the language files: its key in
// section "Const" with %1, %2, … filled from the arguments. message() is the English
// text, for logs, the command line and a language file without the key.
class KeyedError : public Error {
public:
    KeyedError(QString key, const QString& englishText, QStringList arguments = {})
        : Error(englishText), m_key(std::move(key)), m_arguments(std::move(arguments)) {}
    const QString& key() const { return m_key; }
    const QStringList& arguments() const { return m_arguments; }

private:
    QString m_key;
    QStringList m_arguments;
};

class LanguageFile;
// The text of an error for a message box in the interface language: a KeyedError's
// message, else the error's own text.
QString ErrorText(const std::exception& error, const LanguageFile& language);

// A program's language: folder and code bound together for the common lookups.
class LanguageFile {
public:
    LanguageFile() = default;
    LanguageFile(QString programFolder, QString languageCode)
        : m_folder(std::move(programFolder)), m_code(std::move(languageCode)) {}

    IniFile open() const { return OpenLanguageFile(m_folder, m_code); }
    QString message(const QString& key) const { return GetMessageText(m_folder, m_code, key); }
    QString unusableFile() const { return UnusableLanguageFile(m_folder, m_code); }
    const QString& code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }

private:
    QString m_folder;
    QString m_code;
};

} // namespace trov
