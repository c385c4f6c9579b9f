#include "hostaccess/hostconfig.h"
#include "updater/classrefresh.h"
#include "updater/stepprogress.h"
#include "updater/updaterun.h"
#include "updaterfixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

using namespace trov;
using namespace trov::test;

namespace {

// A terminal that answers every entry with the next of its screens ("MD" included) and
// records the entries.
class ScriptedTerminal : public TerminalEmulation {
public:
    explicit ScriptedTerminal(QList<QStringList> screens) : m_screens(std::move(screens)) {}
    void MakeEntry(const QString& entry) override {
        entries.append(entry);
        if (failOnEntry == entries.size())
            throw AutomationError(QStringLiteral("host not available"));
        m_shown = m_next < m_screens.size() ? m_screens[m_next++] : QStringList();
        if (endless)
            m_shown = {QStringLiteral("PAGE %1").arg(entries.size()), QStringLiteral(")<SOM/>")};
    }
    int NumResponseLines() override { return int(m_shown.size()); }
    QString ResponseLine(int index) override { return m_shown.value(index); }

    QStringList entries;
    qsizetype failOnEntry = -1;
    bool endless = false; // every screen announces another

private:
    QList<QStringList> m_screens;
    qsizetype m_next = 0;
    QStringList m_shown;
};

class OneTerminalFactory : public ChannelFactory {
public:
    explicit OneTerminalFactory(std::shared_ptr<TerminalEmulation> terminal)
        : m_terminal(std::move(terminal)) {}
    std::shared_ptr<TerminalEmulation> createTerminal() override {
        ++created;
        return m_terminal;
    }
    std::shared_ptr<StructuredQuery> createStructuredQuery() override { return {}; }
    int created = 0;

private:
    std::shared_ptr<TerminalEmulation> m_terminal;
};

// A class line: number, cabin, class letter at 11, airline at 14-15, fare type, name at 26.
QString ClassLine(QChar letter, const QString& airline, const QString& name) {
    return QStringLiteral("001  Y    %1  %2  PUB     %3<CARRIAGE_RETURN/>")
        .arg(letter)
        .arg(airline, name);
}

const QStringList kHeadings = {QStringLiteral("RPTD/GB/257      BOOKING CLASS DESCRIPTIONS"),
                               QStringLiteral("NBR  CAB  RBD AL  FARE   CLASS NAME"),
                               QStringLiteral("---  ---  --- --  ----   ----------")};

class ClassRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        run.installFolder = dir.path() + QLatin1Char('/');
        run.translationCode = QStringLiteral("tw");
        run.mode = UpdaterMode::Automatic;
        ASSERT_TRUE(QDir().mkpath(run.installFolder + QStringLiteral("Data")));
        RunSql(database(), {QStringLiteral("CREATE TABLE AirLines (air_no VARCHAR(3) PRIMARY KEY, "
                                           "JE VARCHAR(100), JC VARCHAR(100), YE VARCHAR(100), "
                                           "YC VARCHAR(100))"),
                            QStringLiteral("INSERT INTO AirLines VALUES ('CI', 'old J', '舊J', "
                                           "'old Y', '舊Y'), ('BR', 'old J', '舊J', NULL, NULL)")});
    }

    QString database() const { return run.installFolder + QStringLiteral("Data/TW.mdb"); }
    QStringList classes() const {
        return QueryColumn(database(), QStringLiteral("SELECT air_no || '|' || ifnull(JE, '-') || "
                                                      "'|' || JC || '|' || ifnull(YE, '-') FROM "
                                                      "AirLines ORDER BY air_no"));
    }

    void refresh(const QList<QStringList>& screens) {
        terminal = std::make_shared<ScriptedTerminal>(screens);
        factory = std::make_unique<OneTerminalFactory>(terminal);
        UpdaterTerminal channel{factory.get(), {}};
        StepProgress progress;
        const StepResult result = RefreshClasses(run, channel, log, progress);
        EXPECT_TRUE(result) << result.failure().message().toStdString();
    }

    QTemporaryDir dir;
    UpdateRun run;
    UpdateLog log;
    std::shared_ptr<ScriptedTerminal> terminal;
    std::unique_ptr<OneTerminalFactory> factory;
};

} // namespace

TEST_F(ClassRefreshTest, EnglishClassNamesAreReadByPositionUntilSom) {
    refresh({kHeadings + QStringList{ClassLine(QLatin1Char('J'), QStringLiteral("CI"),
                                               QStringLiteral("BUSINESS CLASS   ")),
                                     ClassLine(QLatin1Char('Y'), QStringLiteral("XX"),
                                               QStringLiteral("UNKNOWN AIRLINE")),
                                     ClassLine(QLatin1Char('1'), QStringLiteral("CI"),
                                               QStringLiteral("NO SUCH CLASS")),
                                     QStringLiteral(")<SOM/>")},
             {ClassLine(QLatin1Char('Y'), QStringLiteral("CI"), QStringLiteral("ECONOMY")),
              QStringLiteral("  <SOM/>  "),
              ClassLine(QLatin1Char('J'), QStringLiteral("BR"), QStringLiteral("AFTER THE END"))}});
    EXPECT_EQ(terminal->entries, (QStringList{QStringLiteral("<FORMAT>RPTD/GB/257</FORMAT>"),
                                              QStringLiteral("<FORMAT>MD</FORMAT>")}));
    EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("Update Class ......")});
    // Trailing blanks of the name are kept; the Chinese columns are never written.
    EXPECT_EQ(classes(), (QStringList{QStringLiteral("BR|old J|舊J|-"),
                                      QStringLiteral("CI|BUSINESS CLASS   |舊J|ECONOMY")}));
}

TEST_F(ClassRefreshTest, ThreeLinesOrFewerChangeNothing) {
    refresh({kHeadings});
    EXPECT_EQ(classes(), (QStringList{QStringLiteral("BR|old J|舊J|-"),
                                      QStringLiteral("CI|old J|舊J|old Y")}));
}

TEST_F(ClassRefreshTest, TrayModeSendsNoEntry) {
    run.mode = UpdaterMode::Tray;
    refresh({kHeadings + QStringList{ClassLine(QLatin1Char('J'), QStringLiteral("CI"),
                                               QStringLiteral("BUSINESS"))}});
    EXPECT_EQ(factory->created, 0);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(classes().value(1), QStringLiteral("CI|old J|舊J|old Y"));
}

TEST_F(ClassRefreshTest, WithoutAHostTheStepEndsWithTheReason) {
    UpdaterTerminal none;
    StepProgress progress;
    const StepResult result = RefreshClasses(run, none, log, progress);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().message(),
              QStringLiteral("Galileo Desktop is not running: no host is configured"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ClassRefreshTest, TableLinesAreReadByPosition) {
    const std::optional<BookingClassLine> line = ParseBookingClassLine(
        QStringLiteral("  ") +
        ClassLine(QLatin1Char('j'), QStringLiteral("CI"), QStringLiteral("BUSINESS  ")));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->airline, QStringLiteral("CI"));
    EXPECT_EQ(line->column, QStringLiteral("JE"));
    EXPECT_EQ(line->className, QStringLiteral("BUSINESS  "));
    EXPECT_TRUE(ParseBookingClassLine(QStringLiteral("  ")).value().column.isEmpty());
    EXPECT_FALSE(ParseBookingClassLine(QStringLiteral(" <SOM/><CARRIAGE_RETURN/>")));
}

TEST_F(ClassRefreshTest, SignInScreenCancelsOnlyInManualMode) {
    const QStringList signIn = {QStringLiteral("SIGN IN A"), QStringLiteral("NOT SIGNED")};
    run.mode = UpdaterMode::Manual;
    {
        auto screens = std::make_shared<ScriptedTerminal>(QList<QStringList>{signIn});
        OneTerminalFactory f(screens);
        UpdaterTerminal channel{&f, {}};
        // The user is told when the entry is refused, before the step goes on.
        QStringList logWhenAsked;
        int asked = 0;
        channel.askToSignIn = [&] {
            ++asked;
            logWhenAsked = LogTexts(log);
        };
        StepProgress progress;
        EXPECT_TRUE(RefreshClasses(run, channel, log, progress));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(logWhenAsked, QStringList());
        EXPECT_TRUE(channel.signInRequired);
        EXPECT_EQ(LogTexts(log),
                  (QStringList{
                      QStringLiteral("Error> Operation aborted: Galileo Desktop is not signed in"),
                      QStringLiteral("Update Class ......")}));
    }
    run.mode = UpdaterMode::Automatic;
    auto screens = std::make_shared<ScriptedTerminal>(QList<QStringList>{signIn});
    OneTerminalFactory f(screens);
    UpdaterTerminal channel{&f, {}};
    const TerminalReply read = UpdaterTerminalEntry(QStringLiteral("RPTD/GB/257"), run, channel);
    EXPECT_EQ(read.text, QStringLiteral("SIGN IN A\r\nNOT SIGNED\r\n"));
    EXPECT_FALSE(read.error);
    EXPECT_FALSE(channel.signInRequired);
}

TEST_F(ClassRefreshTest, RepeatedLinesAreDroppedWhereverTheyOccurInTheCollectedText) {
    auto screens = std::make_shared<ScriptedTerminal>(QList<QStringList>{
        {QStringLiteral("A"), QStringLiteral("XB"), QStringLiteral("A"), QStringLiteral(")<SOM/>")},
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral(")<SOM/>")},
        {QStringLiteral("X"), QStringLiteral("C")},
        {QStringLiteral("never asked for")}});
    OneTerminalFactory f(screens);
    int pumped = 0;
    UpdaterTerminal channel{&f, [&] { ++pumped; }};
    const TerminalReply reply = UpdaterTerminalEntry(QStringLiteral("E"), run, channel);
    EXPECT_EQ(reply.text, QStringLiteral("A\r\nXB\r\nC\r\nX\r\n"));
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(screens->entries.size(), 3);
    EXPECT_GE(pumped, 10); // after every line and every page
}

TEST_F(ClassRefreshTest, AHostErrorKeepsTheLinesCollectedBeforeIt) {
    auto screens = std::make_shared<ScriptedTerminal>(
        QList<QStringList>{{QStringLiteral("FIRST"), QStringLiteral(")<SOM/>")}});
    screens->failOnEntry = 2;
    OneTerminalFactory f(screens);
    UpdaterTerminal channel{&f, {}};
    const TerminalReply reply = UpdaterTerminalEntry(QStringLiteral("E"), run, channel);
    EXPECT_EQ(reply.text, QStringLiteral("FIRST\r\n"));
    EXPECT_EQ(reply.error, QStringLiteral("host not available"));

    // The step logs the entry's error and goes on with the lines it has.
    screens->entries.clear();
    screens->failOnEntry = 1;
    StepProgress progress;
    EXPECT_TRUE(RefreshClasses(run, channel, log, progress));
    EXPECT_EQ(LogTexts(log), (QStringList{QStringLiteral("Error> host not available"),
                                          QStringLiteral("Update Class ......")}));
}

TEST_F(ClassRefreshTest, AHostThatNeverStopsPagingIsNotFollowedForEver) {
    auto screens = std::make_shared<ScriptedTerminal>(QList<QStringList>{});
    screens->endless = true;
    OneTerminalFactory f(screens);
    UpdaterTerminal channel{&f, {}};
    const TerminalReply reply = UpdaterTerminalEntry(QStringLiteral("E"), run, channel);
    EXPECT_EQ(screens->entries.size(), 1000);
    EXPECT_EQ(reply.text.count(QStringLiteral("\r\n")), 1000);
    EXPECT_EQ(reply.error, QStringLiteral("The response runs over more than 1000 screens; the "
                                          "rest is not read"));
}

TEST_F(ClassRefreshTest, DemoHostGivesClassNamesForItsAirlines) {
    RunSql(database(), {QStringLiteral("INSERT INTO AirLines (air_no) VALUES ('CX'), ('EK')")});
    SimulatedHostFactory demo(QStringLiteral(TROV_SOURCE_DIR "/demo/host"));
    UpdaterTerminal channel{&demo, {}};
    StepProgress progress;
    EXPECT_TRUE(RefreshClasses(run, channel, log, progress));
    EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("Update Class ......")});
    EXPECT_EQ(QueryColumn(database(), QStringLiteral("SELECT air_no || '|' || JE || '|' || YE "
                                                     "FROM AirLines ORDER BY air_no")),
              (QStringList{QStringLiteral("BR|ROYAL LAUREL CLASS|ECONOMY CLASS"),
                           QStringLiteral("CI|BUSINESS CLASS|ECONOMY CLASS"),
                           QStringLiteral("CX|BUSINESS|ECONOMY"),
                           QStringLiteral("EK|BUSINESS CLASS|ECONOMY CLASS")}));
}
