#include "app/instancechannel.h"
#include "app/processlist.h"
#include "app/startuplogic.h"
#include "platform/languagetexts.h"
#include "tests/support/fakeprocesstable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace trov;

namespace {

// A component with plain texts, standing for a widget.
class FakeComponent : public TextComponent {
public:
    FakeComponent(QString name, ComponentKind kind, QString caption = {}, QStringList items = {})
        : m_name(std::move(name)), m_kind(kind), m_caption(std::move(caption)),
          m_items(std::move(items)) {}
    QString name() const override { return m_name; }
    ComponentKind kind() const override { return m_kind; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString& caption) override { m_caption = caption; }
    QStringList items() const override { return m_items; }
    void setItems(const QStringList& items) override {
        if (m_kind != ComponentKind::Grid) {
            m_items = items;
            return;
        }
        for (int i = 0; i < m_items.size() && i < items.size(); ++i)
            m_items[i] = items[i];
    }

    QString m_name;
    ComponentKind m_kind;
    QString m_caption;
    QStringList m_items;
};

class FakeWindow : public TextWindow {
public:
    QString componentName() const override { return QStringLiteral("FmTest"); }
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override { m_title = title; }
    std::vector<std::unique_ptr<TextComponent>> components() const override {
        // Views onto the window's components, as a widget window hands them out.
        std::vector<std::unique_ptr<TextComponent>> out;
        for (FakeComponent* c : m_components)
            out.push_back(std::make_unique<Proxy>(c));
        return out;
    }

    QString m_title = QStringLiteral("設計標題");
    QList<FakeComponent*> m_components;

private:
    class Proxy : public TextComponent {
    public:
        explicit Proxy(FakeComponent* c) : m_c(c) {}
        QString name() const override { return m_c->name(); }
        ComponentKind kind() const override { return m_c->kind(); }
        QString caption() const override { return m_c->caption(); }
        void setCaption(const QString& caption) override { m_c->setCaption(caption); }
        QStringList items() const override { return m_c->items(); }
        void setItems(const QStringList& items) override { m_c->setItems(items); }

    private:
        FakeComponent* m_c;
    };
};

} // namespace

TEST(LanguageTexts, ValuesByKindWrittenAndApplied) {
    using K = ComponentKind;
    struct Case {
        K kind;
        QString caption;
        QStringList items;
        QString value;
    };
    const QList<Case> cases = {
        {K::Label, QStringLiteral("旅客\n資料"), {}, QStringLiteral("旅客#13#10資料")},
        {K::Button, QStringLiteral("存檔"), {}, QStringLiteral("存檔")},
        {K::RadioGroup,
         QStringLiteral("列印"),
         {QStringLiteral("預覽"), QStringLiteral("直接列印")},
         QStringLiteral("列印,預覽#13#10直接列印")},
        {K::ItemList,
         {},
         {QStringLiteral("PDF"), QStringLiteral("Doc")},
         QStringLiteral("PDF#13#10Doc")},
        {K::Grid,
         {},
         {QStringLiteral("代碼"), QStringLiteral("名稱")},
         QStringLiteral("代碼#13#10名稱")},
    };
    for (const Case& c : cases) {
        const FakeComponent written(QStringLiteral("x"), c.kind, c.caption, c.items);
        EXPECT_EQ(ComponentValue(written), c.value);
        FakeComponent applied(QStringLiteral("x"), c.kind, QStringLiteral("?"),
                              QStringList(c.items.size(), QStringLiteral("?")));
        ApplyComponentValue(applied, c.value);
        EXPECT_EQ(applied.caption(), c.caption.isEmpty() ? QStringLiteral("?") : c.caption);
        EXPECT_EQ(applied.items(), c.items);
    }
}

TEST(LanguageTexts, RadioGroupWithoutCommaAndShortGridValues) {
    FakeComponent group(QStringLiteral("rg"), ComponentKind::RadioGroup, QStringLiteral("A"),
                        {QStringLiteral("x"), QStringLiteral("y")});
    ApplyComponentValue(group, QStringLiteral("Print"));
    EXPECT_EQ(group.caption(), QStringLiteral("Print"));
    EXPECT_EQ(group.items(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

    // Missing titles leave columns as they are; extra ones are ignored.
    FakeComponent grid(QStringLiteral("g"), ComponentKind::Grid, {},
                       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ApplyComponentValue(grid, QStringLiteral("A"));
    EXPECT_EQ(grid.items(),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    ApplyComponentValue(grid, QStringLiteral("1#13#102#13#103#13#104"));
    EXPECT_EQ(grid.items(),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    // A line break in a button caption still makes one line of the file.
    const FakeComponent button(QStringLiteral("b"), ComponentKind::Button,
                               QStringLiteral("a\r\nb"));
    EXPECT_EQ(ComponentValue(button), QStringLiteral("a#13#10b"));
}

TEST(LanguageTexts, ApplySectionByNameIgnoringCaseAndEmptyValues) {
    FakeComponent save(QStringLiteral("BtnSave"), ComponentKind::Button, QStringLiteral("存檔"));
    FakeComponent label(QStringLiteral("lbTicket"), ComponentKind::Label, QStringLiteral("機票"));
    FakeWindow window;
    window.m_components = {&save, &label};

    IniFile ini = IniFile::fromText(QStringLiteral(
        "[FmTest]\r\nbtnsave=Save\r\nlbTicket=\r\nNoSuchControl=x\r\n[Other]\r\nBtnSave=No\r\n"));
    ApplyLanguageSection(ini, window);
    EXPECT_EQ(window.title(), QStringLiteral("FmTest")); // no Caption: the component name
    EXPECT_EQ(save.caption(), QStringLiteral("Save"));
    EXPECT_EQ(label.caption(), QStringLiteral("機票")); // an empty value is not applied

    ini.writeString(QStringLiteral("FmTest"), QStringLiteral("Caption"), QStringLiteral("Test"));
    ApplyLanguageSection(ini, window);
    EXPECT_EQ(window.title(), QStringLiteral("Test"));
}

TEST(LanguageTexts, WriteSectionReplacesItInCreationOrder) {
    FakeComponent b(QStringLiteral("BtnB"), ComponentKind::Button, QStringLiteral("乙"));
    FakeComponent empty(QStringLiteral("lbEmpty"), ComponentKind::Label, QString());
    FakeComponent a(QStringLiteral("BtnA"), ComponentKind::ToolButton, QStringLiteral("甲"));
    FakeWindow window;
    window.m_components = {&b, &empty, &a};
    IniFile ini =
        IniFile::fromText(QStringLiteral("[Const]\r\nError=錯誤\r\n[FmTest]\r\nOld=gone\r\n"));
    WriteLanguageSection(ini, window, {{QStringLiteral("AtnX"), QStringLiteral("動作")}});
    EXPECT_EQ(ini.sectionKeys(QStringLiteral("FmTest")),
              (QStringList{QStringLiteral("Caption"), QStringLiteral("AtnX"),
                           QStringLiteral("BtnB"), QStringLiteral("BtnA")}));
    EXPECT_EQ(ini.readString(QStringLiteral("FmTest"), QStringLiteral("Caption")),
              QStringLiteral("設計標題"));
    EXPECT_EQ(ini.readString(QStringLiteral("Const"), QStringLiteral("Error")),
              QStringLiteral("錯誤"));
}

TEST(StartupLogic, AutomaticUpdateIsDueByTextComparison) {
    const QDate today(2026, 3, 5);
    struct Case {
        const char* settings;
        bool due;
    };
    for (const Case& c : {
             Case{"", false},
             {"[Update]\r\nisAuto=0\r\nLastUpdate=0\r\n", false},
             {"[Update]\r\nisAuto=1\r\n", true}, // LastUpdate defaults to "0"
             {"[Update]\r\nisAuto=1\r\nLastUpdate=0\r\n", true},
             {"[Update]\r\nisAuto=1\r\nLastUpdate=2026/03/04\r\n", true},
             {"[Update]\r\nisAuto=1\r\nLastUpdate=2026/03/05\r\n", false},
             {"[Update]\r\nisAuto=1\r\nLastUpdate=2099/01/01\r\n", false},
         }) {
        EXPECT_EQ(
            IsAutomaticUpdateDue(Settings(IniFile::fromText(QString::fromUtf8(c.settings))), today),
            c.due)
            << c.settings;
    }
}

TEST(StartupLogic, MenusFromTheSettingsFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
    QFile(folder.filePath(QStringLiteral("Data/TW.mdb"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("Data/en.mdb"))).open(QIODevice::WriteOnly);
    const Settings settings(
        IniFile::fromText(QStringLiteral("[Language]\r\nCT=繁體中文\r\nEN=English\r\nXX=\r\n"
                                         "[Translation]\r\nTW=中文\r\nCN=简体\r\nEN=English\r\n")));

    const QList<MenuEntry> languages = LanguageMenuEntries(settings, QStringLiteral("EN"));
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(languages[0].actionName, QStringLiteral("AtnLangCT"));
    EXPECT_EQ(languages[0].caption, QStringLiteral("   繁體中文"));
    EXPECT_EQ(languages[2].caption, QStringLiteral("   ")); // an empty value still has an entry
    EXPECT_FALSE(languages[0].checked);
    EXPECT_TRUE(languages[1].checked);

    // CN has no database; the file name of EN differs only in letter case.
    const QList<MenuEntry> translations =
        TranslationMenuEntries(settings, folder.path() + QLatin1Char('/'), QStringLiteral("TW"));
    ASSERT_EQ(translations.size(), 2);
    EXPECT_EQ(translations[0].actionName, QStringLiteral("AtnTranTW"));
    EXPECT_TRUE(translations[0].checked);
    EXPECT_EQ(translations[1].actionName, QStringLiteral("AtnTranEN"));

    EXPECT_EQ(CodeOfMenuAction(QStringLiteral("AtnLangCT")), QStringLiteral("CT"));
    EXPECT_EQ(CodeOfMenuAction(QStringLiteral("AtnTranABCDEFGHIJKL")),
              QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(SuffixOfFunctionAction(QStringLiteral("AtnTemplate")), QStringLiteral("Template"));
}

// The settings file the build and the installation deliver: copied only into a program
// folder that has none, and its menus are those of a fresh workstation.
TEST(StartupLogic, ShippedSettingsFillTheMenusAndNeverOverwriteAWorkstations) {
    QTemporaryDir folder;
    const QString shipped = QStringLiteral(TROV_SOURCE_DIR "/data/Trov.ini");
    const QString target = folder.filePath(QStringLiteral("Trov.ini"));
    auto deliver = [&] {
        return QProcess::execute(QStringLiteral(TROV_CMAKE_COMMAND),
                                 {QStringLiteral("-DSOURCE=") + shipped,
                                  QStringLiteral("-DDEST=") + target, QStringLiteral("-P"),
                                  QStringLiteral(TROV_SOURCE_DIR "/cmake/CopyIfMissing.cmake")});
    };
    ASSERT_EQ(deliver(), 0);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(shipped);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    copy.close();

    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
    for (const char* code : {"TW", "EN"})
        QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/") + QLatin1String(code) +
                        QStringLiteral(".mdb"),
                    folder.filePath(QStringLiteral("Data/") + QLatin1String(code) +
                                    QStringLiteral(".mdb")));
    const Settings settings(folder.path());
    QStringList languages, translations;
    for (const MenuEntry& entry : LanguageMenuEntries(settings, QStringLiteral("CT")))
        languages.append(entry.code);
    for (const MenuEntry& entry :
         TranslationMenuEntries(settings, folder.path() + QLatin1Char('/'), QStringLiteral("TW")))
        translations.append(entry.code);
    EXPECT_EQ(languages,
              (QStringList{QStringLiteral("CT"), QStringLiteral("CS"), QStringLiteral("EN")}));
    EXPECT_EQ(translations, (QStringList{QStringLiteral("TW"), QStringLiteral("EN")}));
    EXPECT_EQ(settings.languageCode(), QStringLiteral("CT"));

    // The workstation's own settings stay as they are.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("[System]\r\nLanguage=EN\r\n");
    copy.close();
    ASSERT_EQ(deliver(), 0);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("[System]\r\nLanguage=EN\r\n"));
}

namespace {

// A running instance as a later start meets it: its channel answers with decide().
struct RunningInstance {
    RunningInstance(const QString& folder, std::function<bool()> decide)
        : channel(folder, QStringLiteral("/opt/wayfolio/Trov")) {
        channel.listen();
        QObject::connect(&channel, &InstanceChannel::closeRequested, [this, decide] {
            ++requests;
            channel.answerCloseRequest(decide());
        });
    }
    InstanceChannel channel;
    int requests = 0;
};

} // namespace

TEST(InstanceChannelTest, ALaterStartAsksTheRunningOneToClose) {
    QTemporaryDir runtime;
    const QString folder = runtime.filePath(QStringLiteral("Wayfolio"));
    InstanceChannel later(folder, QStringLiteral("/usr/lib/wayfolio/Trov"));
    EXPECT_EQ(later.askRunningToClose(), InstanceChannel::CloseAnswer::NoneRunning);

    struct Case {
        bool agentCloses;
        InstanceChannel::CloseAnswer answer;
    };
    for (const Case& c : {Case{false, InstanceChannel::CloseAnswer::KeptOpen},
                          Case{true, InstanceChannel::CloseAnswer::Closed}}) {
        RunningInstance running(folder, [&] { return c.agentCloses; });
        // Only the user may enter the folder of the socket.
        EXPECT_EQ(QFile::permissions(folder) & 0x0077, 0);
        EXPECT_TRUE(later.isAnotherListening());
        EXPECT_EQ(later.askRunningToClose(), c.answer);
        EXPECT_EQ(running.requests, 1);
        // A closed instance takes no further requests; one kept open does.
        EXPECT_EQ(running.channel.isListening(), !c.agentCloses);
        EXPECT_EQ(later.isAnotherListening(), !c.agentCloses);
    }
    // A program of another name is never asked.
    RunningInstance running(folder, [] { return true; });
    InstanceChannel stranger(folder, QStringLiteral("/usr/bin/Othertool"));
    EXPECT_EQ(stranger.askRunningToClose(), InstanceChannel::CloseAnswer::NoneRunning);
    EXPECT_EQ(running.requests, 0);
}

TEST(InstanceChannelTest, AStaleSocketIsReplacedAndASilentInstanceIsNoAnswer) {
    QTemporaryDir runtime;
    InstanceChannel later(runtime.path(), QStringLiteral("Trov"));
    // A socket file whose program ended without removing it.
    QFile stale(later.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(later.askRunningToClose(), InstanceChannel::CloseAnswer::NoneRunning);
    later.listen();
    EXPECT_TRUE(later.isListening());
    later.stopListening();

    // An instance that takes the connection and never answers holds nobody up for long.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(later.socketPath()));
    EXPECT_EQ(later.askRunningToClose(200), InstanceChannel::CloseAnswer::NoAnswer);
}

TEST(ProcessListTest, StaleRecordsAreIgnoredAndRemoved) {
    QTemporaryDir records;
    const QString path = records.filePath(QStringLiteral("999999999.rec"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pid=999999999\nstart=1\nclass=TFmMain\ncaption=gone\n");
    file.close();
    ProcessList processes(records.path());
    processes.RefreshProcessList();
    for (const auto& entry : processes.entries())
        EXPECT_NE(entry.pid, 999999999);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ProcessListTest, UpdaterRunningBlocksTheAutomaticStart) {
    QTemporaryDir records;
    trovtest::FakeProcessTable table;
    ProcessList processes(records.path(), table.root());
    QStringList started;
    auto start = [&](const QString& program, const QStringList& arguments) {
        started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return true;
    };
    const QString updater = QStringLiteral("/opt/wayfolio/update");
    // A program whose name merely contains the updater's name does not count, nor does an
    // updater that has ended (a zombie).
    table.add(100, QStringLiteral("/usr/bin/update-helper"));
    table.add(101, QStringLiteral("/opt/wayfolio/update"), 'Z');
    EXPECT_FALSE(processes.IsProgramRunning(updater));
    EXPECT_TRUE(StartAutomaticUpdate(updater, processes, start));
    EXPECT_EQ(started, QStringList{QStringLiteral("/opt/wayfolio/update -aa")});

    // One of any folder and any letter case does.
    table.add(102, QStringLiteral("/elsewhere/UPDATE"));
    EXPECT_TRUE(processes.IsProgramRunning(updater));
    EXPECT_FALSE(StartAutomaticUpdate(updater, processes, start));
    EXPECT_EQ(started.size(), 1);
}

// The process table the program reads by default is the kernel's: this test process is in it.
TEST(ProcessListTest, TheKernelsTableNamesThisProcess) {
    const qint64 own = QCoreApplication::applicationPid();
    EXPECT_TRUE(ProcessList::IsAlive(own));
    EXPECT_EQ(ProcessList::ExecutableNameOf(own),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper());
}
