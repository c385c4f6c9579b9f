// The band builders over small reference databases and hand-made working tables.
#include "base/clock.h"
#include "base/companylogo.h"
#include "base/prompter.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "compose/bandbuilders.h"
#include "compose/documentassembly.h"
#include "compose/passengerlines.h"
#include "refdata/da.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/sqlfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <ostream>

using namespace trov;
using trovtest::RunSql;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString nbsp(int n) {
    return QStringLiteral("&nbsp;").repeated(n);
}

using Fields = std::initializer_list<std::pair<const char*, const char*>>;

void addRow(WorkTable& table, Fields fields) {
    table.append();
    for (const auto& [name, value] : fields)
        table.setField(S(name), S(value));
    table.post();
}

const PlaceholderList& memo(const WorkTable& table, int row) {
    return table.list(row);
}

// Every name is in the list with exactly the value given.
void expectEntries(const PlaceholderList& list, Fields expected, const char* label) {
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(list.contains(S(name))) << label << ": " << name << " missing";
        EXPECT_EQ(list.value(S(name)), S(value)) << label << ": " << name;
    }
}

void expectAbsent(const PlaceholderList& list, std::initializer_list<const char*> names,
                  const char* label) {
    for (const char* name : names)
        EXPECT_FALSE(list.contains(S(name))) << label << ": " << name << " should not be set";
}

// A program folder with reference rows for every lookup the bands make, and the
// composition objects around it.
class BandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
        RunSql(dir.filePath(QStringLiteral("Data/sys.mdb")),
               {QStringLiteral("CREATE TABLE Company (cmp_ename TEXT, service_fee_amt TEXT,"
                               " service_fee_rate INTEGER, service_fee_std INTEGER)"),
                QStringLiteral("INSERT INTO Company VALUES ('Agency', '@TTA', 3, 200)"),
                QStringLiteral("CREATE TABLE Sysdb (Sno TEXT PRIMARY KEY, isPast TEXT)"),
                QStringLiteral("CREATE TABLE AirLinePhone (air_no TEXT, citycode TEXT, tel1 TEXT,"
                               " tel2 TEXT, fax TEXT, PRIMARY KEY (air_no, citycode))"),
                QStringLiteral("INSERT INTO AirLinePhone VALUES"
                               " ('CI','TPE',' 02-2715-1212 ','02-2715-9999','02-2715-0000'),"
                               " ('CI','HKG','','2868-0000','')")});
        RunSql(
            languagePath(),
            {QStringLiteral("CREATE TABLE AirLines (air_no TEXT PRIMARY KEY, ename TEXT,"
                            " cname TEXT, airsno TEXT, tktno TEXT, YE TEXT, YC TEXT,"
                            " QE TEXT, QC TEXT, CE TEXT, CC TEXT)"),
             QStringLiteral("INSERT INTO AirLines VALUES"
                            " ('CI','China Airlines','中華航空','','297','Economy','經濟艙',"
                            "  '','','Business','商務艙'),"
                            " ('BR','EVA Air','長榮航空','1A','695','','','','','','')"),
             QStringLiteral("CREATE TABLE CityCode (code TEXT PRIMARY KEY, ename TEXT,"
                            " cname TEXT, cityname_e TEXT, cityname_c TEXT)"),
             QStringLiteral("INSERT INTO CityCode VALUES"
                            " ('TPE','Taoyuan Airport','桃園機場','Taipei','台北'),"
                            " ('HKG','Hong Kong Airport','香港機場','Hong Kong','香港'),"
                            " ('NRT','Narita Airport','成田機場','Tokyo','東京')"),
             QStringLiteral("CREATE TABLE aircraft (code TEXT, ename TEXT, cname TEXT)"),
             QStringLiteral("INSERT INTO aircraft VALUES"
                            " ('333','Airbus A330-300','空中巴士A330-300')"),
             QStringLiteral("CREATE TABLE Meal (code TEXT, ename TEXT, cname TEXT)"),
             QStringLiteral("INSERT INTO Meal VALUES ('B','Breakfast','早餐'),"
                            " ('L','Lunch','午餐'), ('VGML','Vegetarian meal','素食餐')"),
             QStringLiteral("CREATE TABLE Daydef (code TEXT, ename TEXT, cname TEXT)"),
             QStringLiteral("INSERT INTO Daydef VALUES ('3','+1 day','隔日抵達')"),
             QStringLiteral("CREATE TABLE Ssr (code TEXT, ename TEXT, cname TEXT)"),
             QStringLiteral("INSERT INTO Ssr VALUES ('WCHR','Wheelchair','輪椅')"),
             QStringLiteral("CREATE TABLE CarVendor (code TEXT, ename TEXT, cname TEXT)"),
             QStringLiteral("INSERT INTO CarVendor VALUES ('ZE','Hertz','赫茲租車'),"
                            " ('ZI','Avis','')"),
             QStringLiteral("CREATE TABLE SeatStatus (status TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO SeatStatus VALUES ('HK','Confirmed','已確認')"),
             QStringLiteral("CREATE TABLE SeatDes (status TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO SeatDes VALUES ('HK','Seat confirmed','座位已確認')"),
             QStringLiteral("CREATE TABLE MealStatus (status TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO MealStatus VALUES ('HK','Confirmed','已確認')"),
             QStringLiteral("CREATE TABLE HtlStatus (status TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO HtlStatus VALUES ('HK','Confirmed','已確認')"),
             QStringLiteral("CREATE TABLE CarStatus (status TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO CarStatus VALUES ('HK','Confirmed','已確認')"),
             QStringLiteral("CREATE TABLE RoomType (code TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO RoomType VALUES ('A1K','One king bed','一大床'),"
                            " ('B1K','Standard - 1 King Bed','標準客房 一張特大雙人床'),"
                            " ('C1Q','Moderate - 1 Queen Bed','經濟客房 一張加大雙人床')"),
             QStringLiteral("CREATE TABLE CarType (code TEXT, edes TEXT, cdes TEXT)"),
             QStringLiteral("INSERT INTO CarType VALUES ('1I','Intermediate','中型'),"
                            " ('2C','2/4 Door','2/4門'), ('3','Automatic','自排'),"
                            " ('4','Air','冷氣')"),
             QStringLiteral("CREATE TABLE Params (sno TEXT, kind TEXT, code TEXT, ename TEXT,"
                            " cname TEXT)"),
             QStringLiteral("INSERT INTO Params VALUES"
                            " ('001','system','YEAR','/','年'), ('002','system','MONTH','/','月'),"
                            " ('003','system','DAY','','日'), ('004','system','HOUR','h','小時'),"
                            " ('005','system','MINUTE','m','分'),"
                            " ('006','system','TKNUM','Ticket No.:','機票號碼:'),"
                            " ('007','system','NONSTOP','Non-stop','直飛'),"
                            " ('008','system','OPAirV','Operated by','營運:')"),
             QStringLiteral("CREATE TABLE Template (sno TEXT, name TEXT)")});
        da = std::make_unique<Da>(folder(), QStringLiteral("TW"));
        ASSERT_EQ(da->openAll(), QStringList());
        LoadDatePartWords(*da, state);
        state.VendorLocators =
            QStringList{QStringLiteral("CI=ABC123"), QStringLiteral("1A=XYZ789")};
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString languagePath() const { return dir.filePath(QStringLiteral("Data/TW.mdb")); }

    ItineraryBuilders builders() {
        auto message = [](const QString& key) {
            return key == QStringLiteral("NoMatchAirSeg") ? QStringLiteral("No segment for coupon:")
                                                          : QString();
        };
        return ItineraryBuilders(CompositionContext{*da, tables, state, tree, message,
                                                    QStringLiteral("Error"), folder()});
    }

    void setLanguage(const char* letter) {
        state.itineraryLanguage = S(letter);
        LoadDatePartWords(*da, state);
    }

    // Two passengers with tickets, cards, meals, seats and service requests on two flights.
    void addPassengers() {
        WorkTables& t = tables;
        addRow(t.tbPassenger, {{"PsgrIdx", "1"},
                               {"Name", "SMITH/JOHN MR"},
                               {"TkNo", "2971234567890"},
                               {"Foid", "NI A123456789"}});
        addRow(t.tbPassenger, {{"PsgrIdx", "2"},
                               {"Name", "WANG/DA MING MR"},
                               {"NameRmk", "CHLD"},
                               {"TkNo", "2971234567891"}});
        addRow(t.tbCardInfo, {{"PsgrIdx", "1"}, {"CustV", "CI"}, {"CustNum", "123456"}});
        addRow(t.tbCardInfo, {{"PsgrIdx", "1"}, {"CustV", "BR"}, {"CustNum", "789"}});
        addRow(t.tbMealInfo, {{"SegNum", "1"},
                              {"PsgrIdx", "1"},
                              {"Status", "HK"},
                              {"Code", "VGML"},
                              {"Des", "NO SALT "}});
        addRow(t.tbMealInfo, {{"SegNum", "2"},
                              {"PsgrIdx", "2"},
                              {"Status", "ZZ"},
                              {"Code", "XXML"},
                              {"Des", "XXML(SPECIAL)"}});
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "1"}, {"PsgrIdx", "1"}, {"Locn", "32A"}, {"Status", "HK"}});
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "1"}, {"PsgrIdx", "2"}, {"Locn", "32B"}, {"Status", "XX"}});
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "2"}, {"PsgrIdx", "1"}, {"Locn", "10C"}, {"Status", "HK"}});
        addRow(t.tbSSRInfo,
               {{"SegNum", "1"}, {"PsgrIdx", "1"}, {"Status", "HK"}, {"Code", "WCHR"}});
        addRow(t.tbSSRInfo, {{"SegNum", "1"},
                             {"PsgrIdx", "2"},
                             {"Status", "NN"},
                             {"Code", "WCHR"},
                             {"Des", "LEFT"}});
        addRow(t.tbSSRInfo, {{"SegNum", "2"},
                             {"PsgrIdx", "2"},
                             {"Status", "KK"},
                             {"Code", "BLND"},
                             {"Des", "NEEDS GUIDE"}});
        for (const char* text : {"1.SMITH/JOHN MR", "2.WANG/DA MING MR"})
            PageTree::setChecked(tree.addPassenger(S(text)), true);
    }

    // CI0065 TPE-HKG with every detail, BR0891 HKG-TPE with little.
    void addFlights() {
        addRow(tables.tbAirInfo,
               {{"SegNum", "1"},      {"AirV", "CI"},       {"FltNum", "0065"},
                {"BIC", "Y"},         {"Status", "HK"},     {"Dt", "20240506"},
                {"StartTm", "08:10"}, {"StartAirp", "TPE"}, {"StartWeek", "2"},
                {"DayChg", "3"},      {"Et", "20240507"},   {"EndTm", "10:05"},
                {"EndAirp", "HKG"},   {"EndWeek", "3"},     {"Equip", "333"},
                {"StTerm", "1"},      {"StopCity", "NRT"},  {"JrnyTm", "13:05(*)"},
                {"NumLegs", "1"},     {"MarriageNum", "1"}, {"Meal", "BX"},
                {"OPAirV", "BR"},     {"Rmk", "WINDOW PLS"}});
        addRow(tables.tbAirInfo, {{"SegNum", "2"},
                                  {"AirV", "BR"},
                                  {"FltNum", "0891"},
                                  {"BIC", "C"},
                                  {"Dt", "20240507"},
                                  {"StartAirp", "HKG"},
                                  {"EndAirp", "TPE"}});
    }

    QTemporaryDir dir;
    RecordingPrompter prompter;
    std::unique_ptr<Da> da;
    WorkTables tables;
    CompositionState state;
    PageTree tree;
};

// ---- Passenger band ----

TEST_F(BandTest, PagePassengerListAlignsNamesAndListsCardsMealsAndConfirmedRequests) {
    addPassengers();
    addFlights();
    const PlaceholderList all =
        builders().BuildPagePassengerList(ItineraryBuilders::kAllPassengers);

    // SMITH/JOHN MR is 13 columns, WANG/DA MING MR CHLD 20: the first gets 7 fillers.
    const QString namesE = S("SMITH/JOHN MR") + nbsp(7) +
                           S(" Ticket No.:2971234567890<br>WANG/DA MING MR CHLD Ticket No.:"
                             "2971234567891");
    const QString namesC = S("SMITH/JOHN MR") + nbsp(7) +
                           S(" 機票號碼:2971234567890<br>WANG/DA MING MR CHLD 機票號碼:"
                             "2971234567891");
    EXPECT_EQ(all.value(S("@NAME_E")), namesE);
    EXPECT_EQ(all.value(S("@NAME_C")), namesC);
    EXPECT_EQ(all.value(S("@NAME")), namesC); // itinerary language "c"
    EXPECT_EQ(all.value(S("@NAME_BR")), S("<BR>") + namesC);
    // Ticket numbers start in the same column on both lines.
    const QStringList lines = QString(namesE).replace(S("&nbsp;"), S(" ")).split(S("<br>"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].indexOf(S("Ticket")), lines[1].indexOf(S("Ticket")));

    // Two cards on one line, the name filled to the widest plain name (15 columns).
    EXPECT_EQ(all.value(S("@CARD")), S("SMITH/JOHN MR") + nbsp(2) + S(" CI-123456 BR-789"));
    EXPECT_EQ(all.value(S("@CARD_BR")), all.value(S("@CARD")));
    EXPECT_EQ(all.value(S("@MEAL_E")), S("Vegetarian meal NO SALT <br> XXML(SPECIAL)"));
    EXPECT_EQ(all.value(S("@MEAL_C")), S("素食餐 NO SALT <br> XXML(SPECIAL)"));
    // Only HK/KK requests, each with the passenger's name in all-passenger mode.
    EXPECT_EQ(all.value(S("@SSR_E")), S("SMITH/JOHN MR:Wheelchair- CI0065 06MAY TPEHKG<br>"
                                        "WANG/DA MING MR:*NEEDS GUIDE- BR0891 07MAY HKGTPE"));
    EXPECT_EQ(all.value(S("@SSR_C")), S("SMITH/JOHN MR:輪椅- CI0065 05/06 TPEHKG<br>"
                                        "WANG/DA MING MR:*NEEDS GUIDE- BR0891 05/07 HKGTPE"));
    QStringList names;
    for (const PlaceholderList::Entry& e : all.entries())
        names.append(e.name);
    EXPECT_EQ(names.join(QLatin1Char(',')),
              S("@NAME_BR,@NAME_E,@NAME_C,@NAME,@CARD_BR,@CARD,@MEAL_E,@MEAL_C,@SSR_E,@SSR_C"));
}

TEST_F(BandTest, PagePassengerListForOnePassenger) {
    addPassengers();
    addFlights();
    setLanguage("e");
    const PlaceholderList one = builders().BuildPagePassengerList(0);
    const QString name = S("SMITH/JOHN MR Ticket No.:2971234567890");
    EXPECT_EQ(one.value(S("@NAME_E")), name); // no filling, no <BR>
    EXPECT_EQ(one.value(S("@NAME_BR")), name);
    EXPECT_EQ(one.value(S("@NAME")), name);
    EXPECT_EQ(one.value(S("@SSR_E")), S("Wheelchair- CI0065 06MAY TPEHKG")); // no name prefix

    // An unticked node passes the page on to the next ticked passenger.
    PageTree::setChecked(tree.nodes()[0], false);
    const PlaceholderList next = builders().BuildPagePassengerList(0);
    EXPECT_EQ(next.value(S("@NAME_E")), S("WANG/DA MING MR CHLD Ticket No.:2971234567891"));
    EXPECT_EQ(next.value(S("@CARD")), QString());
    EXPECT_EQ(next.value(S("@SSR_E")), S("*NEEDS GUIDE- BR0891 07MAY HKGTPE"));

    // Nobody ticked: every entry is still there, empty.
    PageTree::setChecked(tree.nodes()[1], false);
    const PlaceholderList none = builders().BuildPagePassengerList(0);
    EXPECT_EQ(none.size(), 10);
    for (const PlaceholderList::Entry& e : none.entries())
        EXPECT_TRUE(e.value.isEmpty()) << e.name.toStdString();
}

TEST_F(BandTest, PageSegmentListSeatsMealsAndRequests) {
    addPassengers();
    addFlights();
    ItineraryBuilders b = builders();

    const PlaceholderList seg1 = b.BuildPageSegmentList(ItineraryBuilders::kAllPassengers, S("1"));
    expectEntries(seg1,
                  {{"@SEAT_E", "32A(Seat confirmed),32B(XX)"},
                   {"@SEAT_C", "32A(座位已確認),32B(XX)"},
                   {"@MEAL_E", "SMITH/JOHN MR:Vegetarian mealNO SALT"},
                   {"@MEAL_C", "SMITH/JOHN MR:素食餐NO SALT"},
                   {"@MEAL_B", "SMITH/JOHN MR:Vegetarian meal 素食餐NO SALT"},
                   {"@SSR_E", "SMITH/JOHN MR:Wheelchair"}, // the NN request is left out
                   {"@SSR_C", "SMITH/JOHN MR:輪椅"}},
                  "all passengers, segment 1");

    state.ShowMealStatus = true;
    expectEntries(b.BuildPageSegmentList(ItineraryBuilders::kAllPassengers, S("1")),
                  {{"@MEAL_E", "SMITH/JOHN MR:Vegetarian mealNO SALT-Confirmed"},
                   {"@MEAL_C", "SMITH/JOHN MR:素食餐NO SALT-已確認"},
                   {"@MEAL_B", "SMITH/JOHN MR:Vegetarian meal 素食餐NO SALT-Confirmed已確認"}},
                  "with meal status");
    // Unknown meal code and status print raw; the page's own passenger only, no name
    // prefix on requests; passenger 1's seat on segment 2 never shows on passenger 2's page.
    expectEntries(b.BuildPageSegmentList(1, S("2")),
                  {{"@SEAT_E", ""},
                   {"@SEAT_C", ""},
                   {"@MEAL_E", "WANG/DA MING MR:XXMLXXML(SPECIAL)-ZZ"},
                   {"@MEAL_B", "WANG/DA MING MR:XXMLXXML(SPECIAL)-ZZ"},
                   {"@SSR_E", "*NEEDS GUIDE"}},
                  "passenger 2, segment 2");
    expectEntries(b.BuildPageSegmentList(0, S("2")),
                  {{"@SEAT_E", "10C(Seat confirmed)"}, {"@MEAL_E", ""}, {"@SSR_E", ""}},
                  "passenger 1, segment 2");
}

TEST_F(BandTest, BothLanguageMealSurvivesTheLanguageFallback) {
    addPassengers();
    addFlights();
    const PlaceholderList seg1 = builders().BuildPageSegmentList(0, S("1"));
    for (const char* letter : {"e", "c"}) {
        QString band = S("<td>@MEAL_B</td>");
        ApplyPlaceholderList(band, seg1, S(letter));
        EXPECT_EQ(band, S("<td>SMITH/JOHN MR:Vegetarian meal 素食餐NO SALT</td>")) << letter;
    }
    // A neutral @MEAL still takes the text of the itinerary language.
    QString neutral = S("@MEAL|@MEAL_B");
    ApplyPlaceholderList(neutral, seg1, S("e"));
    EXPECT_EQ(neutral, S("SMITH/JOHN MR:Vegetarian mealNO SALT|"
                         "SMITH/JOHN MR:Vegetarian meal 素食餐NO SALT"));
}

TEST_F(BandTest, PassengerMemos) {
    addPassengers();
    builders().BuildPassengerMemos();
    expectEntries(memo(tables.tbPassenger, 0),
                  {{"@NAME_E", "SMITH/JOHN MR Ticket No.:2971234567890"},
                   {"@NAME_C", "SMITH/JOHN MR 機票號碼:2971234567890"},
                   {"@CARD", "CI-123456<br>BR-789"},
                   {"@MEAL_E", "Vegetarian meal NO SALT "},
                   {"@MEAL_C", "素食餐 NO SALT "}},
                  "passenger 1");
    expectEntries(memo(tables.tbPassenger, 1), {{"@CARD", ""}, {"@MEAL_E", " XXML(SPECIAL)"}},
                  "passenger 2");
}

// The name column of the document-wide list (two blanks after the widest name) and of the
// page lists (none): fill by display width as shown, the ticket label only where there
// are ticket numbers.
TEST(PassengerLines, NameColumnFillsToTheWidestName) {
    const EnglishChinese labels{S("No.:"), S("號碼:")};
    struct Case {
        const char* label;
        QList<NameAndTickets> passengers;
        int gap;
        EnglishChinese expected;
    } cases[] = {
        {"widths 10, 14, 12 with two blanks after the widest",
         {{S("ABCDE/FGHI"), {}}, {S("ABCDE/FGHIJKLM"), {}}, {S("ABCDE/FGHIJK"), {}}},
         2,
         {S("<br>ABCDE/FGHI") + nbsp(6) + S("<br>ABCDE/FGHIJKLM") + nbsp(2) +
              S("<br>ABCDE/FGHIJK") + nbsp(4),
          S("<br>ABCDE/FGHI") + nbsp(6) + S("<br>ABCDE/FGHIJKLM") + nbsp(2) +
              S("<br>ABCDE/FGHIJK") + nbsp(4)}},
        {"the same names without a gap",
         {{S("ABCDE/FGHI"), {}}, {S("ABCDE/FGHIJKLM"), {}}},
         0,
         {S("<br>ABCDE/FGHI") + nbsp(4) + S("<br>ABCDE/FGHIJKLM"),
          S("<br>ABCDE/FGHI") + nbsp(4) + S("<br>ABCDE/FGHIJKLM")}},
        {"a Chinese character takes two columns",
         {{S("王大明"), S("297111")}, {S("WANG/DAMING"), S("297222")}},
         0,
         {S("<br>王大明") + nbsp(5) + S(" No.:297111<br>WANG/DAMING No.:297222"),
          S("<br>王大明") + nbsp(5) + S(" 號碼:297111<br>WANG/DAMING 號碼:297222")}},
        {"the name is filled by its shown width, then escaped; no tickets, no label",
         {{S("A&B"), {}}, {S("ABCDE"), S("<1>")}},
         0,
         {S("<br>A&amp;B") + nbsp(2) + S("<br>ABCDE No.:&lt;1&gt;"),
          S("<br>A&amp;B") + nbsp(2) + S("<br>ABCDE 號碼:&lt;1&gt;")}},
        {"nobody", {}, 2, {}},
    };
    for (const Case& c : cases) {
        const EnglishChinese lines = NameColumn(c.passengers, c.gap, labels);
        EXPECT_EQ(lines.english, c.expected.english) << c.label;
        EXPECT_EQ(lines.chinese, c.expected.chinese) << c.label;
    }
}

// One request line as the document-wide list and the page lists write it.
TEST_F(BandTest, ServiceRequestLineNamesTheRequestAndItsFlight) {
    addFlights();
    addRow(tables.tbSSRInfo, {{"SegNum", "1"}, {"PsgrIdx", "1"}, {"Code", "WCHR"}});
    addRow(tables.tbSSRInfo, {{"SegNum", "9"}, {"PsgrIdx", "1"}, {"Code", "ZZZZ"}, {"Des", "A<B"}});
    addRow(tables.tbSSRInfo,
           {{"SegNum", "2"}, {"PsgrIdx", "1"}, {"Code", "WCHR"}, {"Des", "LEFT"}});
    struct Case {
        int request;
        int airRow;
        const char* prefix;
        const char* english;
        const char* chinese;
    } cases[] = {
        {0, 0, "SMITH:", "<br>SMITH:Wheelchair- CI0065 06MAY TPEHKG",
         "<br>SMITH:輪椅- CI0065 05/06 TPEHKG"},
        // An unknown code adds no name; without a flight the line ends at the dash.
        {1, -1, "", "<br>*A&lt;B-", "<br>*A&lt;B-"},
        {2, 1, "", "<br>Wheelchair*LEFT- BR0891 07MAY HKGTPE",
         "<br>輪椅*LEFT- BR0891 05/07 HKGTPE"},
    };
    for (const Case& c : cases) {
        const EnglishChinese line = ServiceRequestLine(*da, tables.tbSSRInfo, c.request,
                                                       tables.tbAirInfo, c.airRow, S(c.prefix));
        EXPECT_EQ(line.english, S(c.english)) << c.request;
        EXPECT_EQ(line.chinese, S(c.chinese)) << c.request;
    }
}

// Unlike the page lists, the document-wide list names every request whatever its status,
// each with its passenger, and fills the names two blanks past the widest.
TEST_F(BandTest, GlobalListNamesEveryPassengerAndEveryRequest) {
    addPassengers();
    addFlights();
    builders().BuildGlobalPlaceholders();
    const PlaceholderList& g = state.GlobalList;
    auto span = [](const QString& inner) -> QString {
        return S("<span class=\"tb_psgr\">") + inner + S("</span>");
    };
    // "SMITH/JOHN MR " (with the blank before its empty remark) is 14 columns, the other 20.
    EXPECT_EQ(g.value(S("@NAME_E")),
              span(S("SMITH/JOHN MR ") + nbsp(8) + S(" Ticket No.:2971234567890<br>") +
                   S("WANG/DA MING MR CHLD") + nbsp(2) + S(" Ticket No.:2971234567891")));
    EXPECT_EQ(g.value(S("@SSR_E")),
              span(S("SMITH/JOHN MR:Wheelchair- CI0065 06MAY TPEHKG<br>"
                     "WANG/DA MING MR:Wheelchair*LEFT- CI0065 06MAY TPEHKG<br>"
                     "WANG/DA MING MR:*NEEDS GUIDE- BR0891 07MAY HKGTPE")));
    EXPECT_EQ(g.value(S("@SSR_C")), span(S("SMITH/JOHN MR:輪椅- CI0065 05/06 TPEHKG<br>"
                                           "WANG/DA MING MR:輪椅*LEFT- CI0065 05/06 TPEHKG<br>"
                                           "WANG/DA MING MR:*NEEDS GUIDE- BR0891 05/07 HKGTPE")));
    EXPECT_EQ(g.value(S("@AIRPNRALL")), S("CI-ABC123,1A-XYZ789"));

    // Nobody booked: the lists are empty spans.
    tables.tbPassenger.reset();
    tables.tbSSRInfo.reset();
    builders().BuildGlobalPlaceholders();
    EXPECT_EQ(state.GlobalList.value(S("@NAME_C")), span({}));
    EXPECT_EQ(state.GlobalList.value(S("@SSR_E")), span({}));
}

TEST(GlobalList, DatesAreWrittenWithTheDatePartWords) {
    DatePartWords words;
    words.yearE = words.monthE = S("/");
    words.yearC = S("年");
    words.monthC = S("月");
    words.dayC = S("日");
    struct Case {
        QDateTime now;
        Fields expected;
    } cases[] = {
        {QDateTime(QDate(2027, 1, 4), QTime(9, 5, 3)),
         {{"@DATE_E", "2027/01/04"},
          {"@DATE_C", "2027年01月04日"},
          {"@YYYY", "2027"},
          {"@MM", "01"},
          {"@DD", "04"},
          {"@MM_E", "JAN"},
          {"@MM_C", "一"},
          {"@TIME", "09:05:03"}}},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
         {{"@DATE_E", "2026/12/31"}, {"@MM_E", "DEC"}, {"@MM_C", "十二"}, {"@TIME", "23:59:59"}}},
    };
    for (const Case& c : cases) {
        PlaceholderList list;
        SetDatePlaceholders(list, c.now, words);
        expectEntries(list, c.expected, qPrintable(c.now.toString(Qt::ISODate)));
    }
}

TEST(GlobalList, LogoIsAnImageOfTheAddressElseTheFile) {
    struct Case {
        const char* address;
        const char* file;
        const char* expected;
    } cases[] = {
        {"https://agency.example/logo.png", "/opt/trov/logo.png",
         "<img src=\"https://agency.example/logo.png\" alt=\"Wing &amp; Sail &quot;Travel&quot;\" "
         "border=0>"},
        // A Unix path loses its leading slash after "file:///"; a drive path keeps its form.
        {"", "/opt/trov/logo.png",
         "<img src=\"file:///opt/trov/logo.png\" alt=\"Wing &amp; Sail &quot;Travel&quot;\" "
         "border=0>"},
        {"", "C:/Trov/logo.png",
         "<img src=\"file:///C:/Trov/logo.png\" alt=\"Wing &amp; Sail &quot;Travel&quot;\" "
         "border=0>"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CompanyLogo logo;
        logo.address = S(c.address);
        logo.file = S(c.file);
        EXPECT_EQ(CompanyLogoImage(logo, S("Wing & Sail \"Travel\"")), S(c.expected)) << c.file;
    }
}

// ---- Flight band ----

TEST_F(BandTest, FlightMemoOfAFullyKnownSegment) {
    addPassengers();
    addFlights();
    builders().BuildFlightMemos();
    expectEntries(
        memo(tables.tbAirInfo, 0),
        {{"@DATERPT_C", "05月06日"},
         {"@DATERPT_E", "06 May"},
         {"@DTE-MM_E", "MAY"},
         {"@DTE-MM_C", "五"},
         {"@DTE-MM", "05"},
         {"@DTE-DD", "06"},
         {"@DATEARR_C", "05月07日"},
         {"@DATEARR_E", "07 May"},
         {"@CDT-DD", "07"},
         {"@AIRLINE_E", "China Airlines"},
         {"@AIRLINE_C", "中華航空"},
         {"@AIRPNR", "ABC123"},
         {"@CLASS_E", "Economy"},
         {"@CLASS_C", "經濟艙"},
         {"@ALFLT4", "CI0065"},
         {"@ALFLT", "CI0065"},
         {"@AIRST_C", "第&nbsp;1&nbsp;航站"},
         {"@AIRST", "1"},
         {"@AIRDT_C", ""},
         {"@CLS", "Y"},
         {"@ACTYPE_E", "Airbus A330-300"},
         {"@ACTYPE_C", "空中巴士A330-300"},
         {"@ORIGIN_E", "Taoyuan Airport"},
         {"@ORIGIN_C", "桃園機場"},
         {"@OCN_E", "Taipei"},
         {"@OCN_C", "台北"},
         {"@DEPT", "08:10"},
         {"@DEST_E", "Hong Kong Airport"},
         {"@DCN_C", "香港"},
         {"@ARR", "10:05"},
         {"@STATUS_E", "Confirmed"},
         {"@STATUS_C", "已確認"},
         {"@STOPS", "1"},
         {"@STOPCITY_E", "NRT"},
         {"@STOPCITY_C", "成田機場"},
         {"@IND_C", "隔日抵達"},
         {"@IND_E", "+1 day"},
         {"@EDTE", "05/06"},
         {"@OC", "TPE"},
         {"@DC", "HKG"},
         {"@N", "01"},
         {"@W_E", "Mon"},
         {"@W_C", "一"},
         {"@AW_E", "Tue"},
         {"@AW_C", "二"},
         {"@SEAT_E", "32A(Seat confirmed),32B(XX)"},
         {"@MEAL_E", "<table border=0><tr><td>SMITH/JOHN MR</td><td>Vegetarian meal NO SALT "
                     "</td></tr></table>"},
         {"@MEAL_C", "<table border=0><tr><td>SMITH/JOHN MR</td><td>素食餐 NO SALT "
                     "</td></tr></table>"},
         {"@FLTMEAL_E", "Breakfast"}, // X is no meal code
         {"@FLTMEAL_C", "早餐"},
         {"@FLYTIME_E", "13h05m(*)"},
         {"@FLYTIME_C", "13小時05分(*)"},
         {"@ARI", "WINDOW PLS"},
         {"@OPAirV_E", "Operated by EVA Air"},
         {"@OPAirV_C", "營運: 長榮航空"},
         {"@OD", "1"},
         {"@SSR_E", "<table border=0><tr><td>Wheelchair-SMITH/JOHN MR</td></tr>"
                    "<tr><td>Wheelchair*LEFT-WANG/DA MING MR</td></tr></table>"},
         {"@SSR_C", "<table border=0><tr><td>輪椅-SMITH/JOHN MR</td></tr>"
                    "<tr><td>輪椅*LEFT-WANG/DA MING MR</td></tr></table>"}},
        "CI0065");
    // The second segment's airline is listed under its second code 1A.
    expectEntries(memo(tables.tbAirInfo, 1), {{"@AIRPNR", "XYZ789"}, {"@N", "02"}}, "BR0891");
}

TEST_F(BandTest, FlightMemoOfASegmentMissingFromTheReferenceTables) {
    state.FlightCatalogue = PlaceholderList::fromText(S("@STOPCITY_E=\r\n@AIRLINE_E=\r\n@XTRA="));
    SetPlaceholder(state.GlobalList, S("@AIRCON_E"), QString());
    addRow(tables.tbAirInfo, {{"SegNum", "1"},
                              {"AirV", "ZZ"},
                              {"FltNum", "0001"},
                              {"BIC", "Q"},
                              {"Status", "UN"},
                              {"Dt", "20240508"},
                              {"StartTm", ":"},
                              {"StartAirp", "HKG"},
                              {"EndAirp", "KIX"},
                              {"NumLegs", "0"},
                              {"OPAirV", "MANDARIN AIRLINES"}});
    builders().BuildFlightMemos();
    const PlaceholderList m = memo(tables.tbAirInfo, 0);
    // The memo starts from the catalogue, in its order.
    EXPECT_EQ(m.lines().mid(0, 3), (QStringList{S("@STOPCITY_E="), S("@AIRLINE_E="), S("@XTRA=")}));
    expectEntries(m,
                  {{"@ALFLT", "ZZ0001"},
                   {"@DEPT", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                   {"@DEST_E", "KIX"},
                   {"@DCN_C", "KIX"},
                   {"@STOPS", "Non-stop"},
                   {"@OPAirV_E", "Operated by MANDARIN AIRLINES"},
                   {"@OPAirV_C", "營運: MANDARIN AIRLINES"},
                   {"@FLYTIME_E", ""},
                   {"@EDTE", "05/08"},
                   {"@SEAT_E", ""},
                   {"@MEAL_E", "<table border=0></table>"}},
                  "ZZ0001");
    expectAbsent(m, {"@AIRPNR", "@CLASS_E", "@STATUS_E", "@STOPCITY_C", "@DATEARR_E", "@IND_E"},
                 "ZZ0001");
    // No contact line: the catalogued contact table stays empty; no airline has a name.
    EXPECT_EQ(state.GlobalList.value(S("@AIRCON_E")), QString());
    EXPECT_TRUE(state.GlobalList.contains(S("@AIRNAME_E")));
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_E")), QString());
}

TEST_F(BandTest, FlightContactTableAndAirlineList) {
    const struct {
        const char *seg, *airline, *from, *cls;
    } segments[] = {{"1", "CI", "TPE", "Y"},
                    {"2", "CI", "TPE", "Q"},
                    {"3", "ZZ", "TPE", "Y"},
                    {"4", "CI", "HKG", "C"},
                    {"5", "BR", "KHH", "Y"}};
    for (const auto& s : segments)
        addRow(tables.tbAirInfo, {{"SegNum", s.seg},
                                  {"AirV", s.airline},
                                  {"BIC", s.cls},
                                  {"StartAirp", s.from},
                                  {"EndAirp", "NRT"}});
    builders().BuildFlightMemos();
    // Q has no class names for CI: empty, but set.
    expectEntries(memo(tables.tbAirInfo, 1), {{"@CLASS_E", ""}, {"@CLASS_C", ""}}, "CI Q");
    expectEntries(memo(tables.tbAirInfo, 3), {{"@CLASS_C", "商務艙"}}, "CI C");

    // CI from TPE once; CI from HKG with only the second phone; BR at KHH without a row.
    const QString rows =
        S("<tr><td>China Airlines(CI)</td><td>-</td><td>TPE(Taoyuan Airport)</td>"
          "<td>TEL:02-2715-1212,02-2715-9999 FAX:02-2715-0000</td></tr>"
          "<tr><td>China Airlines(CI)</td><td>-</td><td>HKG(Hong Kong Airport)</td>"
          "<td>TEL:2868-0000</td></tr>"
          "<tr><td>EVA Air(BR)</td><td>-</td><td>KHH</td><td>  </td></tr>");
    EXPECT_EQ(state.GlobalList.value(S("@AIRCON_E")),
              S("<table border=0 class=\"td\">") + rows + S("</table>"));
    EXPECT_TRUE(state.GlobalList.value(S("@AIRCON_C"))
                    .startsWith(S("<table border=0 class=\"td\"><tr><td>中華航空(CI)</td><td>-</td>"
                                  "<td>TPE(桃園機場)</td>")));
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_E")), S("CI-China Airlines<br>BR-EVA Air<br>"));
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_C")), S("CI-中華航空<br>BR-長榮航空<br>"));
}

TEST_F(BandTest, FlightDateWordsDefaultToBlanksWhenTheirRowsAreMissing) {
    RunSql(languagePath(), {QStringLiteral("DELETE FROM Params WHERE code IN ('MONTH','DAY')")});
    ASSERT_EQ(da->reopenLanguageDatabase(QStringLiteral("TW")), QStringList());
    addFlights();
    builders().BuildFlightMemos();
    EXPECT_EQ(memo(tables.tbAirInfo, 0).value(S("@DATERPT_C")),
              S("05") + nbsp(2) + S("06") + nbsp(2));
}

// ---- Hotel and car bands ----

TEST_F(BandTest, HotelMemos) {
    setLanguage("e");
    addRow(tables.tbHotelInfo, {{"SegNum", "3"},
                                {"StartDt", "20240506"},
                                {"EndDt", "20240509"},
                                {"NumNights", "3"},
                                {"PropName", "GRAND HYATT"},
                                {"Status", "ZZ"},
                                {"RoomType", "B2Q"},
                                {"Pt", "TPE"},
                                {"Phone", "02-1"},
                                {"Address", "2 SONGSHOU RD"}});
    addRow(tables.tbHotelInfo, {{"SegNum", "4"},
                                {"StartDt", "20240510"},
                                {"EndDt", "2024051"},
                                {"Status", "HK"},
                                {"RoomType", "A1K"},
                                {"Pt", "XXX"}});
    addRow(tables.tbHotelInfo, {{"SegNum", "5"}, {"StartDt", "20240601"}, {"RoomType", "E2Q"}});
    builders().BuildHotelMemos();
    expectEntries(memo(tables.tbHotelInfo, 0),
                  {{"@A-DTE", "05/06"},
                   {"@A-IN", "05/06"},
                   {"@A-IN-YY", "24"},
                   {"@A-IN-MM_E", "MAY"},
                   {"@A-IN-MM_C", "五"},
                   {"@A-IN-DD", "06"},
                   {"@A-OUT", "05/09"},
                   {"@A-OUT-DD", "09"},
                   {"@A-DAY", "3"},
                   {"@A-W_E", "MON"},
                   {"@A-W_C", "一"},
                   {"@A-NME", "GRAND HYATT"},
                   {"@A-STT_E", ""}, // unknown status: empty, not the code
                   {"@A-STT_C", ""},
                   // A code without a row of its own, in the words of the rows that share
                   // its category and its bed.
                   {"@A-TYPE_E", "Standard - 2 Queen Beds"},
                   {"@A-TYPE_C", "標準客房 兩張加大雙人床"},
                   {"@A-CTY_E", "Taipei"},
                   {"@A-CTY_C", "台北"},
                   {"@A-WDA", "2 SONGSHOU RD"},
                   {"@A-FON", "02-1"}},
                  "hotel 1");
    const PlaceholderList second = memo(tables.tbHotelInfo, 1);
    expectEntries(second,
                  {{"@A-IN", "05/10"},
                   {"@A-OUT", ""}, // not an eight-digit date
                   {"@A-OUT-MM_E", ""},
                   {"@A-STT_E", "Confirmed"},
                   {"@A-TYPE_C", "一大床"}},
                  "hotel 2");
    expectAbsent(second, {"@A-CTY_E", "@A-CTY_C"}, "hotel 2");
    // A category no row has: the code as the host gave it.
    expectEntries(memo(tables.tbHotelInfo, 2), {{"@A-TYPE_E", "E2Q"}, {"@A-TYPE_C", "E2Q"}},
                  "hotel 3");

    // Chinese separator words.
    setLanguage("c");
    builders().BuildHotelMemos();
    EXPECT_EQ(memo(tables.tbHotelInfo, 0).value(S("@A-IN")), S("05月06日"));
}

TEST_F(BandTest, TripDatesCarryTheirYearOnlyWhenTheTripLeavesTheClocksYear) {
    addPassengers();
    addFlights(); // 6 and 7 May 2024
    addRow(tables.tbHotelInfo, {{"StartDt", "20240506"}, {"EndDt", "20240509"}});
    addRow(tables.tbCarInfo, {{"StartDt", "20240507"}, {"EndDt", "20240508"}});
    struct Case {
        const char* now;
        const char* flightE;
        const char* flightC;
        const char* checkOutE;
        const char* pickUpC;
    } cases[] = {
        {"2024-01-02T09:00:00", "06 May", "05月06日", "09 May", "05月07日"},
        {"2023-12-30T09:00:00", "06 May 2024", "2024年05月06日", "09 May 2024", "2024年05月07日"},
    };
    for (const Case& c : cases) {
        Clock::setFixed(QDateTime::fromString(S(c.now), Qt::ISODate));
        builders().BuildFlightMemos();
        builders().BuildHotelMemos();
        builders().BuildCarMemos();
        expectEntries(memo(tables.tbAirInfo, 0),
                      {{"@TRIPDATE_E", c.flightE}, {"@TRIPDATE_C", c.flightC}}, c.now);
        expectEntries(memo(tables.tbHotelInfo, 0), {{"@A-CHECKOUT_E", c.checkOutE}}, c.now);
        expectEntries(memo(tables.tbCarInfo, 0), {{"@B-PICKUP_C", c.pickUpC}}, c.now);
    }
    // One stay reaching into the next year puts the year on every date of the trip.
    tables.tbHotelInfo.setValue(0, HotelTable::columnOf(HotelField::EndDt), S("20250102"));
    builders().BuildFlightMemos();
    EXPECT_EQ(memo(tables.tbAirInfo, 0).value(S("@TRIPDATE_E")), S("06 May 2024"));
    Clock::reset();
}

TEST_F(BandTest, StopsAreWordedInEachLanguage) {
    addPassengers();
    addFlights();
    tables.tbAirInfo.setValue(1, AirTable::columnOf(AirField::NumLegs), S("0"));
    builders().BuildFlightMemos();
    expectEntries(memo(tables.tbAirInfo, 0),
                  {{"@STOPWORD_E", "1 stop"}, {"@STOPWORD_C", "經停 1 站"}}, "one stop");
    expectEntries(memo(tables.tbAirInfo, 1), {{"@STOPWORD_E", "Non-stop"}, {"@STOPWORD_C", "直飛"}},
                  "non-stop");
}

TEST_F(BandTest, CarMemos) {
    setLanguage("e");
    addRow(tables.tbCarInfo, {{"StartDt", "20240506"},
                              {"EndDt", "20240508"},
                              {"CarV", "ZE"},
                              {"Status", "HK"},
                              {"Days", "2"},
                              {"CarType", "ICAR"},
                              {"Phone", "02-1234"},
                              {"Address", "1 MAIN ST"},
                              {"Price", "TWD2000"}});
    addRow(tables.tbCarInfo, {{"CarV", "ZI"}, {"CarType", "I "}, {"Status", "XX"}});
    addRow(tables.tbCarInfo, {{"CarV", "QQ"}});
    builders().BuildCarMemos();
    expectEntries(memo(tables.tbCarInfo, 0),
                  {{"@B-DTE", "05/06"},
                   {"@B-DTE-MM_E", "MAY"},
                   {"@B-DTE-MM_C", "五"},
                   {"@B-DTE-MM", "05"},
                   {"@B-W_E", "MON"},
                   {"@B-W_C", "一"},
                   {"@B-DAY", "2"},
                   {"@B-STA_E", "Confirmed"},
                   {"@B-CDT", "05/08"},
                   // The type is stored as IC; positions 3 and 4 are looked up by digit.
                   {"@B-CCT_E", "Intermediate 2/4 Door Automatic Air"},
                   {"@B-CCT_C", "中型 2/4門 自排 冷氣"},
                   {"@B-PHN", "02-1234 1 MAIN ST"},
                   {"@B-PRC", "TWD2000"},
                   {"@B-CAR_E", "Hertz"},
                   {"@B-CAR_C", "赫茲租車"}},
                  "car 1");
    expectEntries(memo(tables.tbCarInfo, 1),
                  {{"@B-CCT_E", "Intermediate Automatic Air"}, // blank position 2 skipped
                   {"@B-STA_E", ""},
                   {"@B-DTE", ""},
                   {"@B-W_E", ""},
                   {"@B-CAR_E", "Avis"},
                   {"@B-CAR_C", "Avis"}}, // no Chinese name: the English one
                  "car 2");
    expectEntries(memo(tables.tbCarInfo, 2), {{"@B-CAR_E", "QQ"}, {"@B-CAR_C", "QQ"}}, "car 3");
}

// ---- Ticket bands ----

TEST_F(BandTest, TicketMemos) {
    addPassengers();
    addRow(tables.tbTicketInfo, {{"PsgrIdx", "1"},
                                 {"Name", "SMITH/JOHN MR"},
                                 {"AirV", "297"},
                                 {"TkNum", "2971234567890"},
                                 {"VndIssueDt", "20240506"},
                                 {"FareText", "  TPE CI HKG100.00NUC100.00END  "},
                                 {"TotCurrency", "TWD"},
                                 {"TotAmt", "12000"},
                                 {"FOPC3", "Credit Card"},
                                 {"FOP3", "12000"},
                                 {"TourCode", "IT24CI"}});
    addRow(tables.tbTicketInfo, {{"PsgrIdx", "9"}, {"AirV", "999"}, {"TkNum", "9990000000001"}});
    EXPECT_TRUE(builders().BuildTicketMemos().isEmpty());
    expectEntries(memo(tables.tbTicketInfo, 0),
                  {{"@TKPName", "SMITH/JOHN MR"},
                   {"@TKNum", "2971234567890"},
                   {"@TKIssueDt", "20240506"},
                   {"@TKVnd_E", "China Airlines"},
                   {"@TKVnd_C", "中華航空"},
                   {"@TKIssueDate", "06 MAY 2024"},
                   {"@TBFCAL", "TPE CI HKG100.00NUC100.00END"},
                   {"@TTAC", "TWD"},
                   {"@TTA", "12000"},
                   {"@FOPC3", "Credit Card"},
                   {"@FOP3", "12000"},
                   {"@ITC", "IT24CI"},
                   {"@ServiceFee", "560"}, // 12000 x 3% + 200
                   {"@FOID", "NI A123456789"},
                   {"@CARD", "CI-123456<br>BR-789"}},
                  "ticket 1");
    const PlaceholderList orphan = memo(tables.tbTicketInfo, 1);
    expectEntries(orphan, {{"@FOID", ""}, {"@CARD", ""}, {"@ServiceFee", "200"}}, "ticket 2");
    expectAbsent(orphan, {"@TKVnd_E", "@TKVnd_C"}, "ticket 2");
}

TEST_F(BandTest, ServiceFeeRounding) {
    addRow(tables.tbTicketInfo, {{"TkNum", "1"}});
    const struct {
        const char *base, *amount;
        int rate, fixed;
        const char* fee;
    } cases[] = {
        {"@TTA", "12000", 3, 200, "560"},
        {"@TTA", "999", 5, 0, "50"}, // 49.95
        {"@TTA", "1050", 5, 0, "53"},
        {"@TTA", "12000", 0, 0, "0"}, // 52.5
        {"@TBF", "12000", 3, 200, "200"},
        {"@TTA", "12,000", 3, 200, "200"}, // base empty, not whole
        {"@TTA", "120.5", 10, 7, "7"},
        {"@NONE", "12000", 3, 200, "200"},
    };
    for (const auto& c : cases) {
        Dataset& company = da->tbComp;
        company.first();
        company.edit();
        company.setFieldText(S("service_fee_amt"), S(c.base));
        company.setFieldValue(S("service_fee_rate"), c.rate);
        company.setFieldValue(S("service_fee_std"), c.fixed);
        company.post();
        tables.tbTicketInfo.setCurrentRow(0);
        tables.tbTicketInfo.setField(TicketField::TotAmt, S(c.amount));
        EXPECT_TRUE(builders().BuildTicketMemos().isEmpty());
        EXPECT_EQ(memo(tables.tbTicketInfo, 0).value(S("@ServiceFee")), S(c.fee))
            << c.base << " " << c.amount << " x " << c.rate << "% + " << c.fixed;
    }
}

TEST_F(BandTest, CouponMemosBorrowFromTheirSegment) {
    addPassengers();
    addRow(tables.tbAirInfo, {{"SegNum", "1"},
                              {"AirV", "CI"},
                              {"FltNum", "0065"},
                              {"BIC", "Y"},
                              {"Status", "HK"},
                              {"Dt", "20240506"},
                              {"StartAirp", "TPE"},
                              {"EndAirp", "HKG"},
                              {"Et", "20240507"},
                              {"EndTm", "10:05"},
                              {"Equip", "333"},
                              {"StTerm", "1"},
                              {"JrnyTm", "01:55"},
                              {"NumLegs", "0"},
                              {"Meal", "B"},
                              {"OPAirV", "BR"},
                              {"Rmk", "R1"}});
    addRow(tables.tbTicketInfo,
           {{"PsgrIdx", "1"}, {"Name", "SMITH/JOHN MR"}, {"TkNum", "2971234567890"}});
    addRow(tables.tbTicketSeg, {{"TkNum", "2971234567890"},
                                {"AirV", "CI"},
                                {"FltNum", "0065"},
                                {"BIC", "Y"},
                                {"Dt", "20240506"},
                                {"StartAirp", "TPE"},
                                {"EndAirp", "HKG"},
                                {"StartTm", "08:10"},
                                {"FIC", "YOW"},
                                {"CouponNum", "1"},
                                {"CouponStatus", "O"},
                                {"AllowCnt", "1"},
                                {"AllowInd", "P"},
                                {"NotValidBeforeDt", "20240506"}});
    // A flight cancelled from the booking, with no class letter.
    addRow(tables.tbTicketSeg, {{"TkNum", "2971234567890"},
                                {"AirV", "CI"},
                                {"FltNum", "0099"},
                                {"Dt", "20240601"},
                                {"StartAirp", "TPE"},
                                {"EndAirp", "NRT"},
                                {"CouponNum", "2"},
                                {"AllowCnt", "20"},
                                {"AllowInd", "K"}});
    state.TicketCatalogue = PlaceholderList::fromText(S("@TKNum=\r\n@TCNum="));
    state.FlightCatalogue = PlaceholderList::fromText(S("@DEPT="));
    ItineraryBuilders b = builders();
    b.BuildFlightMemos();
    const QStringList warnings = b.BuildTicketMemos();

    const PlaceholderList first = memo(tables.tbTicketSeg, 0);
    // The ticket and flight catalogues seed the coupon, so ticket values print empty here.
    EXPECT_EQ(first.lines().mid(0, 3), (QStringList{S("@TKNum="), S("@TCNum=1"), S("@DEPT=")}));
    expectEntries(first,
                  {{"@TKPName", "SMITH/JOHN MR"},
                   {"@TCStatus", "O"},
                   {"@TCAIRPNR", "ABC123"},
                   {"@TCFBC", "YOW"},
                   {"@TCClass_E", "Economy"},
                   {"@TCClass_C", "經濟艙"},
                   {"@TCClass", "Economy"},
                   {"@TCAIRLINE_C", "中華航空"},
                   {"@TCDate_C", "05月06日"},
                   {"@TCDate_E", "06 May"},
                   {"@TCDate", "06MAY"},
                   {"@TCD-MM_C", "五"},
                   {"@W_E", "Mon"},
                   {"@W_C", "一"},
                   {"@TCAlwn", "1PC"},
                   {"@TCNVB", "06MAY24"},
                   {"@TCNVA", ""},
                   {"@OCN_E", "Taoyuan Airport"}, // airport names here
                   {"@DCN_C", "香港機場"},
                   {"@DCDate", "07MAY"},
                   {"@DCDate_C", "05月07日"},
                   {"@AW_C", "二"},
                   {"@DCTime", "10:05"},
                   {"@FLTMEAL_E", "Breakfast"},
                   {"@FLYTIME_E", "01h55m"},
                   {"@FLYTIME_C", "01小時55分"},
                   {"@TCAIRST_C", "第&nbsp;1&nbsp;航站"},
                   {"@TCAIRDT_C", ""},
                   {"@AIRST", "1"},
                   {"@STOPS", ""},
                   {"@STOPCITY_E", "NON STOP"},
                   {"@STOPCITY_C", ""},
                   {"@TSStatus_E", "Confirmed"},
                   {"@TCSeatCode", "32A"},
                   {"@TCSeatStatus_C", "座位已確認"},
                   {"@TCMealCode", "VGML"},
                   {"@TCMealName_E", "Vegetarian meal"},
                   {"@TCMealStatus_C", "已確認"},
                   {"@ACTYPE_E", "Airbus A330-300"},
                   {"@OPAirV_E", "Operated by EVA Air"},
                   {"@OPAirV_C", "營運: 長榮航空"},
                   {"@AIRPNR", "ABC123"},
                   {"@ARI", "R1"}},
                  "matched coupon");
    // The flight band writes the reference word for the same non-stop flight.
    EXPECT_EQ(memo(tables.tbAirInfo, 0).value(S("@STOPS")), S("Non-stop"));

    const PlaceholderList second = memo(tables.tbTicketSeg, 1);
    expectEntries(second,
                  {{"@TCNum", "2"},
                   {"@TCClass_E", ""},
                   {"@TCClass_C", ""},
                   {"@TCAlwn", "20K"},
                   {"@TCDate_E", "01 Jun"}},
                  "unmatched coupon");
    expectAbsent(second,
                 {"@DCDate", "@DCTime", "@TCAIRST_C", "@TCSeatCode", "@TCMealCode", "@STOPCITY_E",
                  "@AIRPNR"},
                 "unmatched coupon");
    EXPECT_EQ(warnings, QStringList{S("Error: No segment for coupon:\r\nCI0099 20240601 TPE NRT")});
    EXPECT_EQ(b.TicketWarnings(), warnings); // what an import warns of without the memos
}

} // namespace

// ---- Host text and open segments ----

TEST_F(BandTest, HostTextIsEscapedAndTheProgramsMarkupStays) {
    const char* hostile = "<script>x()</script> & 'q'";
    const QString escaped = S("&lt;script&gt;x()&lt;/script&gt; &amp; &#39;q&#39;");
    addRow(tables.tbPassenger, {{"PsgrIdx", "1"},
                                {"Name", "<IFRAME SRC=/ETC/PASSWD>/A MR"},
                                {"NameRmk", "<img onerror=\"x\">"}});
    PageTree::setChecked(tree.addPassenger(S("1.X")), true);
    addRow(
        tables.tbMealInfo,
        {{"SegNum", "1"}, {"PsgrIdx", "1"}, {"Status", "HK"}, {"Code", "VGML"}, {"Des", hostile}});
    // The import joins a segment's remarks with "<br>": that break stays.
    addRow(tables.tbAirInfo, {{"SegNum", "1"},
                              {"AirV", "CI"},
                              {"FltNum", "0065"},
                              {"Dt", "20240506"},
                              {"StartAirp", "TPE"},
                              {"EndAirp", "H&K"},
                              {"Rmk", "<b>R1</b><br>R2 & R3"}});
    addRow(tables.tbHotelInfo, {{"PropName", "M&S <HOTEL>"}, {"Address", hostile}});
    state.currentRecordLocator = S("AB<C");
    ItineraryBuilders b = builders();
    b.BuildFlightMemos();
    b.BuildHotelMemos();
    b.BuildGlobalPlaceholders();
    const QString name = S("&lt;IFRAME SRC=/ETC/PASSWD&gt;/A MR");
    expectEntries(memo(tables.tbAirInfo, 0),
                  {{"@ARI", "&lt;b&gt;R1&lt;/b&gt;<br>R2 &amp; R3"},
                   {"@DC", "H&amp;K"},
                   {"@DEST_E", "H&amp;K"},
                   {"@MEAL_E", "<table border=0><tr><td>&lt;IFRAME SRC=/ETC/PASSWD&gt;/A MR</td>"
                               "<td>Vegetarian meal &lt;script&gt;x()&lt;/script&gt; &amp; "
                               "&#39;q&#39;</td></tr></table>"}},
                  "flight");
    expectEntries(memo(tables.tbHotelInfo, 0),
                  {{"@A-NME", "M&amp;S &lt;HOTEL&gt;"},
                   {"@A-WDA", "&lt;script&gt;x()&lt;/script&gt; &amp; &#39;q&#39;"}},
                  "hotel");
    EXPECT_EQ(state.GlobalList.value(S("@PNR")), S("AB&lt;C"));
    // Names are padded by the width they show, with the program's own &nbsp;.
    const QString nameLine = name + S(" &lt;img onerror=&quot;x&quot;&gt;");
    EXPECT_EQ(state.GlobalList.value(S("@NAME_E")),
              S("<span class=\"tb_psgr\">") + nameLine + nbsp(2) + S("</span>"));
    const PlaceholderList page = b.BuildPagePassengerList(ItineraryBuilders::kAllPassengers);
    EXPECT_EQ(page.value(S("@NAME")), nameLine);
    EXPECT_EQ(b.BuildPageSegmentList(ItineraryBuilders::kAllPassengers, S("1")).value(S("@MEAL_E")),
              name + S(":Vegetarian meal") + escaped);
}

TEST_F(BandTest, OpenSegmentShowsNoTimesAndNoFlyingTime) {
    addPassengers();
    addFlights();
    // An open segment: no date, no flight number; the import writes zero times.
    addRow(tables.tbAirInfo, {{"SegNum", "3"},
                              {"AirV", "CI"},
                              {"BIC", "Y"},
                              {"Status", "NO"},
                              {"StartTm", "00:00"},
                              {"EndTm", "00:00"},
                              {"JrnyTm", "00:00"},
                              {"StartAirp", "HKG"},
                              {"EndAirp", "TPE"}});
    addRow(tables.tbTicketInfo,
           {{"PsgrIdx", "1"}, {"Name", "SMITH/JOHN MR"}, {"TkNum", "2971234567890"}});
    addRow(tables.tbTicketSeg, {{"TkNum", "2971234567890"},
                                {"AirV", "CI"},
                                {"BIC", "Y"},
                                {"StartAirp", "HKG"},
                                {"EndAirp", "TPE"},
                                {"StartTm", "00:00"},
                                {"CouponNum", "1"}});
    ItineraryBuilders b = builders();
    b.BuildFlightMemos();
    EXPECT_TRUE(b.BuildTicketMemos().isEmpty());
    const Fields noTimes = {{"@DEPT", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                            {"@ARR", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                            {"@FLYTIME_E", ""},
                            {"@FLYTIME_C", ""}};
    expectEntries(memo(tables.tbAirInfo, 2), noTimes, "open segment");
    expectEntries(memo(tables.tbTicketSeg, 0),
                  {{"@TCTime", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                   {"@DCTime", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                   {"@FLYTIME_E", ""}},
                  "open coupon");
    // A dated flight keeps its times, midnight included.
    expectEntries(memo(tables.tbAirInfo, 0), {{"@DEPT", "08:10"}, {"@ARR", "10:05"}}, "dated");
}

// ---- Reference lookups ----

TEST_F(BandTest, BuildingMemosLeavesTheGridsOnTheirRows) {
    addPassengers();
    addFlights();
    addRow(
        tables.tbTicketInfo,
        {{"PsgrIdx", "1"}, {"Name", "SMITH/JOHN MR"}, {"TkNum", "2971234567890"}, {"AirV", "297"}});
    addRow(tables.tbTicketSeg, {{"TkNum", "2971234567890"},
                                {"AirV", "CI"},
                                {"FltNum", "0065"},
                                {"BIC", "Y"},
                                {"Dt", "20240506"},
                                {"StartAirp", "TPE"},
                                {"EndAirp", "HKG"}});
    // Maintenance grids sit on the last row of every table, the AirLinePhone grid showing
    // the phones of that airline (AirLines in key order: BR, CI).
    std::map<QString, int> rows;
    for (Dataset* table : da->datasets()) {
        table->setCurrentRow(table->rowCount() - 1);
        rows[table->name()] = table->currentRow();
    }
    da->tbAirNo.setCurrentRow(0);
    rows[da->tbAirNo.name()] = 0;
    ASSERT_EQ(da->tbAirLinePhone.rowCount(), 0); // BR has no phone rows

    ItineraryBuilders b = builders();
    b.BuildFlightMemos();
    // The lookups find what the grids do not show.
    EXPECT_TRUE(state.GlobalList.value(S("@AIRCON_E")).contains(S("TEL:02-2715-1212")));
    EXPECT_TRUE(b.BuildTicketMemos().isEmpty());
    b.BuildPassengerMemos();
    b.BuildGlobalPlaceholders();

    for (Dataset* table : da->datasets())
        EXPECT_EQ(table->currentRow(), rows[table->name()]) << table->name().toStdString();
    EXPECT_EQ(da->tbAirLinePhone.rowCount(), 0);
    expectEntries(memo(tables.tbTicketInfo, 0), {{"@TKVnd_E", "China Airlines"}}, "ticket");
    expectEntries(memo(tables.tbAirInfo, 0), {{"@AIRLINE_E", "China Airlines"}}, "CI0065");
}

// ---- Document assembly ----

TEST(DocumentAssembly, ALabelWithNothingToSayIsNotPrinted) {
    const QString b = S("<!--ifset_begin//-->"), e = S("<!--ifset_end//-->");
    const QString v = S("<!--value//-->"), ve = S("<!--/value//-->");
    const QString seat = b + S("<span class=\"lb\">Seat</span>") + v;
    struct Case {
        QString text, expected;
    } cases[] = {
        // Blank values, also non-breaking spaces, fillers and empty markup, drop the block.
        {S("<td>") + seat + ve + e + S("</td>"), S("<td></td>")},
        {S("<td>") + seat + S("&nbsp; \x1a<span></span>") + ve + e + S("</td>"), S("<td></td>")},
        {S("<td>") + seat + S("42A") + ve + e + S("</td>"),
         S("<td>") + seat + S("42A") + ve + e + S("</td>")},
        // One filled value of several keeps the block; the template's own words do not.
        {b + S("<tr>") + v + ve + v + S("Note") + ve + S("</tr>") + e,
         b + S("<tr>") + v + ve + v + S("Note") + ve + S("</tr>") + e},
        {b + S("Nights ") + v + ve + S(" nights") + e + S("|") + b + v + ve + e, S("|")},
        // A block without a value mark is the template's own text and stays; an unclosed
        // block is left as written.
        {b + S("Remarks") + e, b + S("Remarks") + e},
        {seat + ve, seat + ve},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentAssembly::RemoveUnfilledBlocks(c.text), c.expected)
            << c.text.toStdString();
}
