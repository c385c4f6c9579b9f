/*
 * Exercises Settings, the typed access to Trov.ini: its defaults, round trips through the file,
 * garbled values, change signals, and files that are no settings file. Tests that save work on a
 * real file in a QTemporaryDir, while those about reading values alone build Settings from an
 * IniFile in memory. To prove that something was stored, a test inspects the raw bytes or opens a
 * second Settings on the same folder, so a value kept only in memory would be noticed. The later
 * tests rest on two rules: a setter starts from what the file holds at that moment, and a save
 * that fails changes neither the value nor the signals.
 */
#include "base/errors.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked as failed but goes on. The bytes are written as given, so each caller
// picks its own line ends, and the QFile destructor closes the file before the caller reads it.
void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened gives the same empty array as an empty file. Without the Text flag
// line ends are not translated, so the tests can check for CRLF.
QByteArray ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The folder is new and empty, so each getter has to fall back on its default. The defaults are
// not uniformly off: mergeTemplates and printField answer true for a missing key, automaticUpdate
// and showMealStatus answer false.
TEST(Settings, MissingFileGivesTheDefaultsAndIsNotCreatedByReading) {
    QTemporaryDir dir;
    const Settings settings(dir.path());
    EXPECT_EQ(settings.fileName(), dir.filePath(QStringLiteral("Trov.ini")));
    EXPECT_EQ(Settings::FileIn(dir.path()), settings.fileName());
    EXPECT_EQ(settings.languageCode(), QStringLiteral("CT"));
    EXPECT_EQ(settings.translationCode(), QStringLiteral("TW"));
    // Nothing sets this value directly; it follows the translation code. TW gives "c" here, and
    // "en" gives "e" in the round trip below.
    EXPECT_EQ(settings.itineraryLanguage(), QStringLiteral("c"));
    EXPECT_EQ(settings.commandPageCount(), 0);
    EXPECT_FALSE(settings.automaticUpdate());
    EXPECT_TRUE(settings.mergeTemplates());
    EXPECT_FALSE(settings.showMealStatus());
    EXPECT_TRUE(settings.printField(QStringLiteral("chkFOID"))); // a missing field is shown
    // No default is made up for this limit: nullopt lets a caller tell an unset limit from a
    // number.
    EXPECT_EQ(settings.minutes(SettingKey::MinConnectMinutes), std::nullopt);
    EXPECT_TRUE(settings.languages().isEmpty());
    EXPECT_FALSE(QFile::exists(settings.fileName()));
}

TEST(Settings, DefaultsTable) {
    struct Case {
        SettingKey key;
        // The default can depend on who reads: Language is CT for the main program but EN for the
        // updater, and Translation is TW or EN in the same way.
        SettingsReader reader;
        const char* section;
        // The spelling in the file is listed apart from the enumerator because the two can differ:
        // IsAuto is stored as isAuto, UpdatePublicKey as PublicKey.
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {SettingKey::Language, SettingsReader::MainProgram, "System", "Language", "CT"},
        {SettingKey::Language, SettingsReader::Updater, "System", "Language", "EN"},
        {SettingKey::Translation, SettingsReader::MainProgram, "System", "Translation", "TW"},
        {SettingKey::Translation, SettingsReader::Updater, "System", "Translation", "EN"},
        {SettingKey::ACmdPageNum, SettingsReader::MainProgram, "System", "ACmdPageNum", "0"},
        {SettingKey::IsAuto, SettingsReader::MainProgram, "Update", "isAuto", "0"},
        {SettingKey::LastUpdate, SettingsReader::MainProgram, "Update", "LastUpdate", "0"},
        {SettingKey::IsTemp, SettingsReader::MainProgram, "Update", "isTemp", "1"},
        {SettingKey::SysDataDate, SettingsReader::MainProgram, "Update", "SysDataDate", ""},
        {SettingKey::LangDataDate, SettingsReader::MainProgram, "Update", "LangDataDate", ""},
        {SettingKey::UpdatePublicKey, SettingsReader::MainProgram, "Update", "PublicKey", ""},
        {SettingKey::PdfConverter, SettingsReader::MainProgram, "System", "PdfConverter", ""},
    };
    for (const Case& c : cases) {
        // An IniFile without any key leaves value() nothing but the default to answer with.
        const Settings empty(IniFile(), c.reader);
        const SettingDefinition def = Setting(c.key, c.reader);
        EXPECT_EQ(def.section, QString::fromUtf8(c.section));
        EXPECT_EQ(def.key, QString::fromUtf8(c.name));
        EXPECT_EQ(empty.value(c.key), QString::fromUtf8(c.value)) << c.name;
    }
    // Pins the number of print fields, so adding or dropping one has to be a deliberate change
    // here as well.
    EXPECT_EQ(PrintFieldKeys().size(), 23);
}

// Every typed value written goes into the file under the key earlier installs read, and
// comes back as written in settings read afresh.
TEST(Settings, TypedValuesRoundTripThroughTheFileUnderTheirKeys) {
    QTemporaryDir dir;
    {
        // The inner scope ends this object before the file is examined, so the checks below depend
        // on what reached the disk.
        Settings settings(dir.path());
        settings.setLanguageCode(QStringLiteral("EN"));
        settings.setTranslationCode(QStringLiteral("en"));
        settings.setCommandPageCount(3);
        // Stored as 2026/03/05, year first and padded with zeros. IsAutomaticUpdateDue compares
        // such dates as text, which goes wrong without the padding: "2026/3/5" would sort after
        // "2026/12/01".
        settings.setLastUpdate(QDate(2026, 3, 5));
        settings.setMergeTemplates(false);
        settings.setValue(SettingKey::SysDataDate, QStringLiteral("2026/03/01"));
        settings.setPrintFields(
            {{QStringLiteral("chkFOID"), false}, {QStringLiteral("chkMealStatus"), true}});
        // The URL, profile and user are left unset on purpose: the file still gets their keys,
        // with empty values. The password is the exception, as the end of this test shows.
        StoredHostSection host;
        host.kind = QStringLiteral("simulated");
        host.folder = QStringLiteral("/srv/host");
        host.timeoutSeconds = QStringLiteral("20");
        host.sealedPassword = QStringLiteral("sbox1:abc");
        settings.setHost(host);
    }
    const QByteArray text = ReadText(Settings::FileIn(dir.path()));
    // Each string covers several consecutive lines, so the check fixes the order of the keys and
    // the CRLF line ends, not just the values.
    for (const char* line :
         {"[System]\r\nLanguage=EN\r\nTranslation=en\r\nACmdPageNum=3\r\n",
          "[Update]\r\nLastUpdate=2026/03/05\r\nisTemp=0\r\nSysDataDate=2026/03/01\r\n",
          "[FmEtiSetup]\r\nchkFOID=0\r\nchkMealStatus=1\r\n",
          "[Host]\r\nKind=simulated\r\nFolder=/srv/host\r\nUrl=\r\nProfile=\r\nUser=\r\n"
          "TimeoutSeconds=20\r\nPassword=sbox1:abc\r\n"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();

    const Settings back(dir.path());
    EXPECT_EQ(back.languageCode(), QStringLiteral("EN"));
    EXPECT_EQ(back.itineraryLanguage(), QStringLiteral("e")); // letter case ignored
    EXPECT_EQ(back.commandPageCount(), 3);
    EXPECT_EQ(back.lastUpdate(), QStringLiteral("2026/03/05"));
    EXPECT_FALSE(back.mergeTemplates());
    EXPECT_FALSE(back.printField(QStringLiteral("chkFOID")));
    EXPECT_TRUE(back.showMealStatus());
    EXPECT_EQ(back.host().folder, QStringLiteral("/srv/host"));
    EXPECT_EQ(back.host().sealedPassword, QStringLiteral("sbox1:abc"));

    // Removed keys read as their defaults again; an empty password leaves no key.
    Settings again(dir.path());
    again.remove({SettingKey::SysDataDate, SettingKey::LastUpdate});
    // The host section is set as a whole and unset fields are written as empty keys, so a change
    // of one field has to start from a copy of the stored section.
    StoredHostSection none = again.host();
    none.sealedPassword.clear();
    again.setHost(none);
    EXPECT_EQ(Settings(dir.path()).lastUpdate(), QStringLiteral("0"));
    EXPECT_FALSE(ReadText(again.fileName()).contains("SysDataDate"));
    EXPECT_FALSE(ReadText(again.fileName()).contains("Password"));
}

// A word where 0 or 1 belongs reads as off, not as the default: isTemp=true gives false although a
// missing isTemp gives true, and chkFOID=no hides a field that would be shown if its key were
// missing. A page count that is no number reads as 0.
TEST(Settings, GarbledAndUnknownValues) {
    const Settings garbled(IniFile::fromText(
        QStringLiteral("[System]\nACmdPageNum=many\n[Update]\nisAuto=yes\nisTemp=true\n"
                       "[FmEtiSetup]\nchkMealStatus=yes\nchkFOID=no\nchkOwn=0\n"
                       "[TripCheck]\nMinConnectMinutes=45\nMinConnectMinutesCrossBorder=1441\n")));
    EXPECT_EQ(garbled.commandPageCount(), 0);
    EXPECT_FALSE(garbled.automaticUpdate());
    EXPECT_FALSE(garbled.mergeTemplates());
    EXPECT_FALSE(garbled.showMealStatus());
    EXPECT_FALSE(garbled.printField(QStringLiteral("chkFOID")));
    // Unknown print fields are kept, in file order, for the template blocks they hide.
    EXPECT_EQ(garbled.printFieldValues().last(),
              (QPair<QString, QString>{QStringLiteral("chkOwn"), QStringLiteral("0")}));
    EXPECT_EQ(garbled.minutes(SettingKey::MinConnectMinutes), 45);
    // A limit out of range raises an error instead of quietly reading as something else, unlike
    // the garbled values above. 1441 is one more than the 24 * 60 = 1440 minutes of a day. The
    // message has to quote the key with its value so that the line can be found in the file.
    try {
        (void)garbled.minutes(SettingKey::MinConnectMinutesCrossBorder);
        ADD_FAILURE() << "1441 minutes accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("MinConnectMinutesCrossBorder=1441")))
            << e.message().toStdString();
    }
    // A negative number parses but is no page count, so -2 reads as 0 as well.
    EXPECT_EQ(Settings(IniFile::fromText(QStringLiteral("[System]\nACmdPageNum=-2\n")))
                  .commandPageCount(),
              0);
}

TEST(Settings, ChangedIsSignalledForEverySavedChangeOnly) {
    QTemporaryDir dir;
    Settings settings(dir.path());
    QList<QPair<SettingGroup, SettingKey>> changes;
    // A connection to a lambda without a context object calls it directly, so the list is up to
    // date as soon as a setter returns.
    QObject::connect(&settings, &Settings::changed, [&](SettingGroup group, SettingKey key) {
        changes.append({group, key});
    });
    settings.setTranslationCode(QStringLiteral("EN"));
    settings.setPrintFields({{QStringLiteral("chkFOID"), false}});
    // ASSERT, because the lines below index into the list. Each of the two calls must have
    // signalled exactly once; the print fields are recognised by their group, and the key sent
    // with them is not checked.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].first, SettingGroup::Key);
    EXPECT_EQ(changes[0].second, SettingKey::Translation);
    EXPECT_EQ(changes[1].first, SettingGroup::PrintFields);

    // A file that cannot be saved: an error naming it, and nothing changed.
    QFile::remove(settings.fileName());
    // A directory in the file's place makes saving fail even for a user whom file permissions do
    // not stop.
    ASSERT_TRUE(QDir().mkdir(settings.fileName()));
    EXPECT_THROW(settings.setTranslationCode(QStringLiteral("CN")), Error);
    EXPECT_EQ(settings.translationCode(), QStringLiteral("EN"));
    EXPECT_EQ(changes.size(), 2);
}

// The updater writes the same file while the program runs: a change of the program keeps
// what the updater wrote since the program read the file, comments and unknown keys too.
TEST(Settings, AChangeKeepsWhatOthersWroteMeanwhile) {
    QTemporaryDir dir;
    const QString path = Settings::FileIn(dir.path());
    WriteText(path, "; agency settings\r\n[Update]\r\nisAuto=1\r\nLastUpdate=2026/01/01\r\n"
                    "[Agency]\r\nOwn=kept\r\n");
    Settings settings(dir.path());
    // Plays the updater's part: settings has already read 2026/01/01 from the first version of the
    // file.
    WriteText(path, "; agency settings\r\n[Update]\r\nisAuto=1\r\nLastUpdate=2026/03/05\r\n"
                    "[Agency]\r\nOwn=kept\r\n");
    // The setter has to read the file again before it writes. Saving what was loaded at
    // construction would put 2026/01/01 back. The last check of this test shows that the object
    // takes over the newer date too.
    settings.setLanguageCode(QStringLiteral("EN"));
    const QByteArray text = ReadText(path);
    EXPECT_TRUE(text.contains("; agency settings\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("LastUpdate=2026/03/05")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Agency]\r\nOwn=kept\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[System]\r\nLanguage=EN\r\n")) << text.toStdString();
    EXPECT_EQ(settings.lastUpdate(), QStringLiteral("2026/03/05"));
}

// A file that is no settings file is still read for what it holds (the defaults apply to
// the rest), and the first line that shows it is reported for the program's warning.
TEST(Settings, FileThatIsNoSettingsFileIsReportedByItsFirstForeignLine) {
    struct Case {
        const char* what;
        QByteArray bytes;
        // Lines count from 1; 0 means that no foreign line was found.
        int line;
    };
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random.append(char((i * 7919 + 13) % 251));
    // A byte order mark, comments and blank lines are part of a proper settings file. The NUL case
    // passes its length, 22, because a QByteArray made from the bare literal would end at the NUL
    // and lose what the case is about.
    for (const Case& c : {
             Case{"a settings file", "\xEF\xBB\xBF[System]\r\n; note\r\n\r\nLanguage=EN\r\n", 0},
             Case{"an empty file", "", 0},
             Case{"random bytes", random, 1},
             Case{"not UTF-8", "[System]\r\nLanguage=\xFF\xFE\r\n", 2},
             Case{"a control character", "[System]\nLanguage=EN\n\x01\n", 3},
             Case{"a line of prose", "[System]\nLanguage=EN\nhello world\n", 3},
             Case{"a NUL byte", QByteArray("[System]\nLanguage=E\0N\n", 22), 2},
         }) {
        QTemporaryDir dir;
        WriteText(Settings::FileIn(dir.path()), c.bytes);
        Settings settings(dir.path());
        EXPECT_EQ(settings.unreadableLine(), c.line) << c.what;
    }
    QTemporaryDir dir;
    WriteText(Settings::FileIn(dir.path()), random);
    Settings settings(dir.path());
    EXPECT_EQ(settings.unreadableLine(), 1);
    EXPECT_EQ(settings.languageCode(), QStringLiteral("CT"));
    EXPECT_EQ(settings.translationCode(), QStringLiteral("TW"));
    // Mended by the agent and read again: no longer reported.
    WriteText(Settings::FileIn(dir.path()), "[System]\r\nLanguage=EN\r\n");
    // Reads the values and the verdict on the file anew in the same object: the reported line goes
    // back to 0 and the language changes from the default CT to EN.
    settings.reload();
    EXPECT_EQ(settings.unreadableLine(), 0);
    EXPECT_EQ(settings.languageCode(), QStringLiteral("EN"));
}

// Changing a setting over a file that is no settings file keeps that file whole beside
// it and writes a readable one with what could be read and the change.
TEST(Settings, AChangeOverAnUnreadableFileKeepsItAside) {
    QTemporaryDir dir;
    const QString path = Settings::FileIn(dir.path());
    const QByteArray bytes("[System]\r\nTranslation=EN\r\n\x01\xFF\xFE garbage\r\n");
    WriteText(path, bytes);
    Settings settings(dir.path());
    ASSERT_EQ(settings.unreadableLine(), 3);
    settings.setLanguageCode(QStringLiteral("CS"));
    EXPECT_EQ(ReadText(path + QStringLiteral(".unreadable")), bytes);
    EXPECT_EQ(settings.unreadableLine(), 0);
    const Settings again(dir.path());
    EXPECT_EQ(again.unreadableLine(), 0);
    EXPECT_EQ(again.languageCode(), QStringLiteral("CS"));
    EXPECT_EQ(again.translationCode(), QStringLiteral("EN"));
}
