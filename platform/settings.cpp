/*
 * Maps typed settings to sections and keys of an INI file. Getters look up section, key and
 * default through Setting(), read the copy held in m_file and parse the text where a number or
 * flag is wanted. Setters hand an edit function to store(), which applies it to a fresh reading of
 * the file, saves it, and only then replaces m_file and emits changed(). Beside this,
 * checkFormat() examines the raw bytes on disk, and a file with a malformed line is copied aside
 * before a readable one replaces it.
 */
#include "settings.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/paths.h"
#include "platform/languagefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace trov {
namespace {

const QString kSystem = QStringLiteral("System");
const QString kUpdate = QStringLiteral("Update");
const QString kTripCheck = QStringLiteral("TripCheck");
const QString kCalendar = QStringLiteral("Calendar");
const QString kMail = QStringLiteral("Mail");
const QString kHistory = QStringLiteral("History");
const QString kPrintFields = QStringLiteral("FmEtiSetup");
const QString kMealStatus = QStringLiteral("chkMealStatus");
const QString kLanguages = QStringLiteral("Language");
const QString kTranslations = QStringLiteral("Translation");

const QString kHostKind = QStringLiteral("Kind");
const QString kHostFolder = QStringLiteral("Folder");
const QString kHostUrl = QStringLiteral("Url");
const QString kHostProfile = QStringLiteral("Profile");
const QString kHostUser = QStringLiteral("User");
const QString kHostTimeout = QStringLiteral("TimeoutSeconds");
const QString kHostPassword = QStringLiteral("Password");

// A flag is on only when its text equals "1"; a hand-written "true" or "yes" reads as off.
const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

} // namespace

const QString Settings::kFileName = QStringLiteral("Trov.ini");
const QString StoredHostSection::kSection = QStringLiteral("Host");

// The reader changes the result for Language and Translation only; the other keys have one default
// for both programs. The switch has no default label, so a compiler can warn when a new SettingKey
// lacks its case.
SettingDefinition Setting(SettingKey key, SettingsReader reader) {
    const bool updater = reader == SettingsReader::Updater;
    switch (key) {
    case SettingKey::Language:
        return {kSystem, QStringLiteral("Language"),
                updater ? QStringLiteral("EN") : QStringLiteral("CT")};
    case SettingKey::Translation:
        return {kSystem, QStringLiteral("Translation"),
                updater ? QStringLiteral("EN") : QStringLiteral("TW")};
    case SettingKey::ACmdPageNum:
        return {kSystem, QStringLiteral("ACmdPageNum"), kNo};
    case SettingKey::IsAuto:
        return {kUpdate, QStringLiteral("isAuto"), kNo};
    case SettingKey::LastUpdate:
        return {kUpdate, QStringLiteral("LastUpdate"), kNo};
    case SettingKey::IsTemp:
        // The one flag here that is on by default: mergeTemplates() answers true until "0" or
        // another text is stored.
        return {kUpdate, QStringLiteral("isTemp"), kYes};
    case SettingKey::SysDataDate:
        return {kUpdate, QStringLiteral("SysDataDate"), QString()};
    case SettingKey::LangDataDate:
        return {kUpdate, QStringLiteral("LangDataDate"), QString()};
    case SettingKey::UpdatePublicKey:
        return {kUpdate, QStringLiteral("PublicKey"), QString()};
    case SettingKey::UpdateRelease:
        return {kUpdate, QStringLiteral("Release"), kNo};
    case SettingKey::PdfConverter:
        return {kSystem, QStringLiteral("PdfConverter"), QString()};
    // The empty default is seen only through value(); minutes() tests whether the key exists and
    // never uses the default given here.
    case SettingKey::MinConnectMinutes:
        return {kTripCheck, QStringLiteral("MinConnectMinutes"), QString()};
    case SettingKey::MinConnectMinutesCrossBorder:
        return {kTripCheck, QStringLiteral("MinConnectMinutesCrossBorder"), QString()};
    case SettingKey::CalendarReminderMinutes:
        return {kCalendar, QStringLiteral("ReminderMinutes"),
                QString::number(kDefaultCalendarReminderMinutes)};
    case SettingKey::MailRoute:
        return {kMail, QStringLiteral("Route"), QStringLiteral("client")};
    case SettingKey::MailSmtpHost:
        return {kMail, QStringLiteral("SmtpHost"), QString()};
    case SettingKey::MailSmtpPort:
        return {kMail, QStringLiteral("SmtpPort"), QStringLiteral("587")};
    case SettingKey::MailSmtpSecurity:
        return {kMail, QStringLiteral("SmtpSecurity"), QStringLiteral("starttls")};
    case SettingKey::MailCaFile:
        return {kMail, QStringLiteral("CaFile"), QString()};
    case SettingKey::MailSmtpUser:
        return {kMail, QStringLiteral("SmtpUser"), QString()};
    case SettingKey::MailSmtpPassword:
        return {kMail, QStringLiteral("SmtpPassword"), QString()};
    case SettingKey::MailFrom:
        return {kMail, QStringLiteral("From"), QString()};
    case SettingKey::MailBcc:
        return {kMail, QStringLiteral("Bcc"), QString()};
    case SettingKey::MailTimeoutSeconds:
        return {kMail, QStringLiteral("TimeoutSeconds"), QStringLiteral("60")};
    case SettingKey::HistoryKeepDays:
        return {kHistory, QStringLiteral("KeepDays"), QString::number(kDefaultHistoryKeepDays)};
    }
    return {};
}

// These strings are the literal keys in the file, so changing a spelling would make values already
// stored under it read as missing.
const QStringList& PrintFieldKeys() {
    static const QStringList keys = {QStringLiteral("chkAGN"),      QStringLiteral("chkAGD"),
                                     QStringLiteral("chkAGT"),      QStringLiteral("chkMMN"),
                                     QStringLiteral("chkCLS"),      QStringLiteral("chkSSR"),
                                     QStringLiteral("chkSSRS"),     QStringLiteral("chlARI"),
                                     QStringLiteral("chkURI"),      QStringLiteral("chkFOID"),
                                     QStringLiteral("chkFC"),       QStringLiteral("chkFARE"),
                                     QStringLiteral("chkTTAC"),     QStringLiteral("chkTTA"),
                                     QStringLiteral("chkENDO"),     QStringLiteral("chkTaxData"),
                                     QStringLiteral("chkTourCode"), QStringLiteral("chkFOP"),
                                     QStringLiteral("chkORT"),      QStringLiteral("chkETS"),
                                     QStringLiteral("chkMeal"),     kMealStatus,
                                     QStringLiteral("chkITFare")};
    return keys;
}

// "en" and "EN" give "e"; "TW", an empty code or any other text gives "c".
QString ItineraryLanguageFor(const QString& translationCode) {
    return translationCode.toUpper() == QStringLiteral("EN") ? QStringLiteral("e")
                                                             : QStringLiteral("c");
}

QString Settings::FileIn(const QString& programFolder) {
    return WithTrailingSlash(programFolder) + kFileName;
}

Settings::Settings(const QString& programFolder, SettingsReader reader, QObject* parent)
    : Settings(IniFile(FileIn(programFolder)), reader, parent) {}

Settings::Settings(IniFile file, SettingsReader reader, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_reader(reader) {
    // Run during construction so that unreadableLine() is already valid for the first caller.
    checkFormat();
}

// Settings held in memory have nothing to read again and keep their values. No changed() is
// emitted, so whoever calls this must refresh what it shows from the old values.
void Settings::reload() {
    if (!fileName().isEmpty())
        m_file = IniFile(fileName());
    checkFormat();
}

void Settings::checkFormat() {
    // Cleared first, so that a missing file, a file name that is empty or a failed read leaves 0
    // instead of the result of an earlier check.
    m_unreadableLine = 0;
    if (fileName().isEmpty() || !QFileInfo(fileName()).isFile())
        return;
    try {
        m_unreadableLine = FirstNonIniLine(ReadWholeFile(fileName()));
    } catch (const Error&) {
        // IniFile has read it a moment ago; a file gone since is an empty one
    }
}

namespace {

// A missing file yields no bytes, which FirstNonIniLine() reports as 0, so store() treats the
// first save as an ordinary one.
QByteArray ReadFileIfAny(const QString& path) {
    return QFileInfo(path).isFile() ? ReadWholeFile(path) : QByteArray();
}

// The sections and keys that could be read, without the lines that could not.
IniFile ReadableCopy(const IniFile& file) {
    // Only key and value pairs are carried over, so comment lines and sections without keys are
    // dropped too; KeepAside() preserves them in the copied file.
    IniFile copy;
    for (const QString& section : file.sections())
        for (const auto& [key, value] : file.sectionValues(section))
            copy.writeString(section, key, value);
    return copy;
}

// A settings file that is no settings file is kept whole beside it before the program
// writes a readable one in its place.
void KeepAside(const QString& path) {
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first. Only the latest
    // unreadable file is therefore kept.
    QFile::remove(aside);
    // Throwing here stops store() before it saves, so the original is not overwritten while no
    // copy of it exists.
    if (!QFile::copy(path, aside))
        throw KeyedError(QStringLiteral("SettingsNotKeptAside"),
                         QStringLiteral("Cannot keep the unreadable settings file %1 as %2")
                             .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)),
                         {QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)});
}

} // namespace

// Checks line by line and stops at the first that fails: "[System]", "Language=EN", "hello" gives
// 3. Empty input gives 0, as does a final line break, because the empty piece after it counts as
// blank.
int FirstNonIniLine(const QByteArray& bytes) {
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Accepts Windows line ends. Just one carriage return is removed; another one left in the
        // line counts as a control character below.
        if (line.endsWith('\r'))
            line.chop(1);
        // A new decoder for each line ties a decoding error to the line that holds it. The
        // decoding happens on conversion to QString, so hasError() may be asked only after that.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder(line);
        const bool controls = std::any_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F;
        });
        const QString trimmed = decoded.trimmed();
        // The equals sign must have something before it: "a=" and "a=5" pass, while "=5" (position
        // 0) and "abc" (position -1) fail. Trimming comes first, so indented lines are judged the
        // same way.
        const bool shaped =
            trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('#')) ||
            (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) ||
            trimmed.indexOf(QLatin1Char('=')) > 0;
        if (decoder.hasError() || controls || !shaped)
            return int(i + 1);
    }
    return 0;
}

QString Settings::value(SettingKey key) const {
    const SettingDefinition def = Setting(key, m_reader);
    return m_file.readString(def.section, def.key, def.defaultValue);
}

// An empty value is written as an empty value here, whereas setValues() would remove the key.
void Settings::setValue(SettingKey key, const QString& value) {
    const SettingDefinition def = Setting(key, m_reader);
    store(SettingGroup::Key, key,
          [&](IniFile& file) { file.writeString(def.section, def.key, value); });
}

void Settings::setValues(const QList<QPair<SettingKey, QString>>& values) {
    if (values.isEmpty())
        return;
    // One save means one changed() signal, and it names only the first key. A listener interested
    // in a later key of the list is not told of it by name.
    store(SettingGroup::Key, values.first().first, [&](IniFile& file) {
        for (const auto& [key, value] : values) {
            const SettingDefinition def = Setting(key, m_reader);
            if (value.isEmpty())
                file.deleteKey(def.section, def.key);
            else
                file.writeString(def.section, def.key, value);
        }
    });
}

void Settings::remove(const QList<SettingKey>& keys) {
    if (keys.isEmpty())
        return;
    // As in setValues(), the single signal carries the first key only.
    store(SettingGroup::Key, keys.first(), [&](IniFile& file) {
        for (SettingKey key : keys) {
            const SettingDefinition def = Setting(key, m_reader);
            file.deleteKey(def.section, def.key);
        }
    });
}

int Settings::commandPageCount() const {
    bool ok = false;
    const int pages = value(SettingKey::ACmdPageNum).trimmed().toInt(&ok);
    // The ok flag also turns false when the number does not fit an int, so "99999999999" gives 0
    // just as "abc" or "-2" does.
    return ok && pages >= 0 ? pages : 0;
}

void Settings::setCommandPageCount(int pages) {
    setValue(SettingKey::ACmdPageNum, QString::number(pages));
}

bool Settings::automaticUpdate() const {
    return value(SettingKey::IsAuto) == kYes;
}

qint64 Settings::updateRelease() const {
    bool ok = false;
    const qint64 release = value(SettingKey::UpdateRelease).trimmed().toLongLong(&ok);
    // Zero and negative numbers are folded into 0, the answer for "none accepted yet".
    return ok && release > 0 ? release : 0;
}

void Settings::setLastUpdate(const QDate& day) {
    // Stored as text with month and day padded to two digits; lastUpdate() hands this text back
    // without parsing it.
    setValue(SettingKey::LastUpdate, day.toString(QStringLiteral("yyyy/MM/dd")));
}

bool Settings::mergeTemplates() const {
    return value(SettingKey::IsTemp) == kYes;
}

void Settings::setMergeTemplates(bool merge) {
    setValue(SettingKey::IsTemp, merge ? kYes : kNo);
}

std::optional<int> Settings::minutes(SettingKey key) const {
    const SettingDefinition def = Setting(key, m_reader);
    // Presence is tested apart from the text: an absent key gives nothing, but a key present with
    // an empty value fails toInt() and throws.
    if (!m_file.valueExists(def.section, def.key))
        return std::nullopt;
    const QString text = m_file.readString(def.section, def.key).trimmed();
    bool ok = false;
    const int minutes = text.toInt(&ok);
    // Both ends are allowed: "0" and "1440" are returned, "-1" and "1441" throw.
    if (!ok || minutes < 0 || minutes > 24 * 60)
        throw Error(QStringLiteral("%1: [%2] %3=%4 is not a number of minutes from 0 to 1440")
                        .arg(fileName(), def.section, def.key, text));
    return minutes;
}

int Settings::historyKeepDays() const {
    const SettingDefinition def = Setting(SettingKey::HistoryKeepDays, m_reader);
    // An absent key must not be confused with a stored 0: the first gives 400 days, the second
    // switches the history off.
    if (!m_file.valueExists(def.section, def.key))
        return kDefaultHistoryKeepDays;
    const QString text = m_file.readString(def.section, def.key).trimmed();
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || days < 0 || days > 36500)
        throw Error(QStringLiteral("%1: [%2] %3=%4 is not a number of days from 0 to 36500")
                        .arg(fileName(), def.section, def.key, text));
    return days;
}

QList<QPair<QString, QString>> Settings::languages() const {
    return m_file.sectionValues(kLanguages);
}

QList<QPair<QString, QString>> Settings::translations() const {
    return m_file.sectionValues(kTranslations);
}

QList<QPair<QString, QString>> Settings::printFieldValues() const {
    return m_file.sectionValues(kPrintFields);
}

bool Settings::printField(const QString& key) const {
    return m_file.readString(kPrintFields, key, kYes) == kYes;
}

void Settings::setPrintFields(const QList<QPair<QString, bool>>& fields) {
    // SettingKey::Language is only a filler for the signal's second argument. Receivers must look
    // at the group first and ignore the key unless the group is Key.
    store(SettingGroup::PrintFields, SettingKey::Language, [&](IniFile& file) {
        for (const auto& [key, shown] : fields)
            file.writeString(kPrintFields, key, shown ? kYes : kNo);
    });
}

// Reads the same key as printField(kMealStatus) but with the opposite default: while the key is
// missing, this answers false and printField() true.
bool Settings::showMealStatus() const {
    return m_file.readString(kPrintFields, kMealStatus, kNo) == kYes;
}

StoredHostSection Settings::host() const {
    const QString& s = StoredHostSection::kSection;
    auto read = [&](const QString& key) { return m_file.readString(s, key).trimmed(); };
    StoredHostSection host;
    host.kind = read(kHostKind);
    host.folder = read(kHostFolder);
    host.url = read(kHostUrl);
    host.profile = read(kHostProfile);
    host.user = read(kHostUser);
    host.timeoutSeconds = read(kHostTimeout);
    // Left untrimmed, unlike the fields above, so the sealed text is passed on just as the INI
    // reader returns it.
    host.sealedPassword = m_file.readString(s, kHostPassword);
    return host;
}

void Settings::setHost(const StoredHostSection& host) {
    const QString& s = StoredHostSection::kSection;
    store(SettingGroup::Host, SettingKey::Language, [&](IniFile& file) {
        file.writeString(s, kHostKind, host.kind);
        file.writeString(s, kHostFolder, host.folder);
        file.writeString(s, kHostUrl, host.url);
        file.writeString(s, kHostProfile, host.profile);
        file.writeString(s, kHostUser, host.user);
        file.writeString(s, kHostTimeout, host.timeoutSeconds);
        // Removing the key keeps "no password stored" distinct from a stored value, and clears an
        // old password when the new host has none.
        if (host.sealedPassword.isEmpty())
            file.deleteKey(s, kHostPassword);
        else
            file.writeString(s, kHostPassword, host.sealedPassword);
    });
}

// The single path for every change. The edit runs on a local copy, so an exception from reading,
// copying aside or saving leaves m_file as it was and emits nothing.
void Settings::store(SettingGroup group, SettingKey key,
                     const std::function<void(IniFile&)>& edit) {
    // The file as it is now, so that keys another program wrote since it was read stay.
    IniFile next = fileName().isEmpty() ? m_file : IniFile(fileName());
    // Judged from the bytes on disk now and not from m_unreadableLine, which may describe the file
    // before another program replaced it.
    const bool unreadable = !fileName().isEmpty() && FirstNonIniLine(ReadFileIfAny(fileName())) > 0;
    if (unreadable)
        next = ReadableCopy(next);
    edit(next);
    if (!fileName().isEmpty()) {
        // Must come before saveAs(), which replaces the very content that is to be kept.
        if (unreadable)
            KeepAside(fileName());
        next.saveAs(fileName());
    }
    m_file = std::move(next);
    // After a rewrite the earlier unreadable line is gone, so the result is worked out again
    // before listeners can ask for it.
    checkFormat();
    Q_EMIT changed(group, key);
}

} // namespace trov
