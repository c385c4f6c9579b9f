#pragma once

#include "base/inifile.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trov {

// The single-valued keys of the settings file.
enum class SettingKey {
    Language,
    Translation,
    ACmdPageNum,
    IsAuto,
    LastUpdate,
    IsTemp,
    SysDataDate,
    LangDataDate,
    UpdatePublicKey,
    UpdateRelease,
    PdfConverter,
    MinConnectMinutes,
    MinConnectMinutesCrossBorder,
    CalendarReminderMinutes,
    // [Mail]: how mail leaves the program (the desktop's mail client or the agency's
    // SMTP server) and that server's account.
    MailRoute,
    MailSmtpHost,
    MailSmtpPort,
    MailSmtpSecurity,
    MailCaFile,
    MailSmtpUser,
    MailSmtpPassword, // sealed (ProtectedValue)
    MailFrom,
    MailBcc,
    MailTimeoutSeconds,
    HistoryKeepDays,
};

// Minutes before a flight's departure its calendar event reminds the traveller.
inline constexpr int kDefaultCalendarReminderMinutes = 3 * 60;
// Days the delivery history keeps a delivery.
inline constexpr int kDefaultHistoryKeepDays = 400;

// What a change of the settings touched: one key, or a whole group of keys.
enum class SettingGroup { Key, PrintFields, Host };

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

// "e" when the translation code is "EN" (any letter case), "c" otherwise.
QString ItineraryLanguageFor(const QString& translationCode);

// Section [Host] as stored: values trimmed, the password still sealed.
struct StoredHostSection {
    static const QString kSection;
    QString kind;
    QString folder;
    QString url;
    QString profile;
    QString user;
    QString timeoutSeconds; // as written; its reader checks it
    QString sealedPassword; // empty: none stored
};

// The program's settings file (Trov.ini in the program folder), read once and held by
// the program's workspace. Every key has a typed accessor here and no other code spells
// a key. Setters write through at once: the file is read again, the value set and the
// file saved, so that what another program (the updater) wrote meanwhile stays. A save
// that fails throws trov::Error and leaves both the file and this object as they were.
// Keys, sections and the file's format are those earlier installs and outside tools read.
class Settings : public QObject {
    Q_OBJECT
public:
    static const QString kFileName; // "Trov.ini"
    // The settings file's path in a program folder.
    static QString FileIn(const QString& programFolder);

    // Reads the settings file of programFolder; a missing file reads as empty and is
    // created by the first change. Throws trov::Error when it exists but cannot be read.
    explicit Settings(const QString& programFolder,
                      SettingsReader reader = SettingsReader::MainProgram,
                      QObject* parent = nullptr);
    // Settings over a file already read; one without a file name lives in memory only.
    explicit Settings(IniFile file, SettingsReader reader = SettingsReader::MainProgram,
                      QObject* parent = nullptr);

    // The file's path; empty for settings in memory.
    QString fileName() const { return m_file.fileName(); }
    // Reads the file again (after another program replaced it).
    void reload();
    // The first line (counted from 1) that shows the file is not a settings file: bytes
    // that are not UTF-8 text, control characters, or a line that is neither a section,
    // a key, a comment nor blank. 0 when the file reads as one (or is missing). Such a
    // file still gives the defaults for what it does not hold; the program warns.
    int unreadableLine() const { return m_unreadableLine; }

    // Any single-valued key as text, with its default.
    QString value(SettingKey key) const;
    void setValue(SettingKey key, const QString& value);
    // Several keys in one save; an empty value removes its key (its default applies).
    void setValues(const QList<QPair<SettingKey, QString>>& values);
    // Removes keys, so that their defaults apply again.
    void remove(const QList<SettingKey>& keys);

    QString languageCode() const { return value(SettingKey::Language); }
    void setLanguageCode(const QString& code) { setValue(SettingKey::Language, code); }
    QString translationCode() const { return value(SettingKey::Translation); }
    void setTranslationCode(const QString& code) { setValue(SettingKey::Translation, code); }
    // "e" or "c", after the translation code.
    QString itineraryLanguage() const { return ItineraryLanguageFor(translationCode()); }
    // Further pages command mode reads; 0 for a missing, negative or garbled value.
    int commandPageCount() const;
    void setCommandPageCount(int pages);

    bool automaticUpdate() const; // isAuto is "1"
    QString lastUpdate() const { return value(SettingKey::LastUpdate); }
    void setLastUpdate(const QDate& day);
    bool mergeTemplates() const; // isTemp is "1"
    void setMergeTemplates(bool merge);
    // The agency's Ed25519 public key for updates, base64; empty when none is set.
    QString updatePublicKey() const { return value(SettingKey::UpdatePublicKey).trimmed(); }
    void setUpdatePublicKey(const QString& key) { setValue(SettingKey::UpdatePublicKey, key); }
    // The highest release of the agency this workstation accepted; 0 for none (a missing
    // or garbled value).
    qint64 updateRelease() const;
    void setUpdateRelease(qint64 release) {
        setValue(SettingKey::UpdateRelease, QString::number(release));
    }
    // The PDF converter's name as written (trimmed); empty when none is chosen.
    QString pdfConverter() const { return value(SettingKey::PdfConverter).trimmed(); }

    // A key of minutes (the trip check's minimum connection times, the calendar's
    // reminder): nothing when the key is absent. Throws trov::Error naming file, key and
    // value when it is not a number of minutes from 0 to 1440.
    std::optional<int> minutes(SettingKey key) const;
    // How long before a flight's departure its calendar event reminds the traveller, in
    // minutes; 0 for no reminder, kDefaultCalendarReminderMinutes when the key is absent.
    // Throws as minutes() does.
    int calendarReminderMinutes() const {
        return minutes(SettingKey::CalendarReminderMinutes)
            .value_or(kDefaultCalendarReminderMinutes);
    }

    // How many days the delivery history keeps a delivery; 0 keeps none (the history is
    // off), kDefaultHistoryKeepDays when the key is absent. Throws trov::Error naming file,
    // key and value when it is not a number of days from 0 to 36500.
    int historyKeepDays() const;

    // The interface languages and translations offered (code, caption), in file order.
    QList<QPair<QString, QString>> languages() const;
    QList<QPair<QString, QString>> translations() const;

    // The print fields as written (key, "1"/"0"), in file order, unknown keys included.
    QList<QPair<QString, QString>> printFieldValues() const;
    // Whether a print field is shown; shown when missing.
    bool printField(const QString& key) const;
    // Writes every field given (key, shown) in one save.
    void setPrintFields(const QList<QPair<QString, bool>>& fields);
    // The meal status print field as the composition starts with it: off when missing.
    bool showMealStatus() const;

    StoredHostSection host() const;
    // Writes section [Host]; an empty sealed password removes the key.
    void setHost(const StoredHostSection& host);

Q_SIGNALS:
    // A change was saved: the key for single values, else only the group.
    void changed(trov::SettingGroup group, trov::SettingKey key);

private:
    void checkFormat();
    void store(SettingGroup group, SettingKey key, const std::function<void(IniFile&)>& edit);

    IniFile m_file;
    SettingsReader m_reader;
    int m_unreadableLine = 0;
};

// The first line of an INI text that is not one (see Settings::unreadableLine); 0 when
// every line is.
int FirstNonIniLine(const QByteArray& bytes);

} // namespace trov
