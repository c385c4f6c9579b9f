/*
 * Lets a test run the band builders on a known small world: SetUp creates two database files in a
 * temporary folder, opens them through Da and loads the date words into the composition state. A
 * test then fills the working tables with addRow or the ready-made addPassengers and addFlights,
 * and calls the Build methods on the result of builders(). These leave their placeholders in the
 * list of each table row and in the state's global list, where memo, expectEntries and
 * expectAbsent look at them. Rows therefore have to be in place before the Build call that reads
 * them.
 */
#pragma once

// The fixture of the band builders' tests: a program folder with small reference
// databases for every lookup the bands make, hand-made working tables, and helpers that
// fill rows and compare placeholder lists.

#include "base/prompter.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "compose/bandbuilders.h"
#include "refdata/da.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/sqlfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>

namespace trovtest {

using namespace trov;

// Decodes as UTF-8 because the expected texts hold Chinese words; a Latin-1 conversion would
// garble them.
inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// Gives the HTML entity as text, not the character U+00A0: nbsp(2) is the twelve characters
// "&nbsp;&nbsp;". Expected values must be written the same way.
inline QString nbsp(int n) {
    return QStringLiteral("&nbsp;").repeated(n);
}

using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// The order matters: append opens the new row, setField fills it and post completes it. A field
// left out of the list is not touched, which is how tests make a row with missing data.
inline void addRow(WorkTable& table, Fields fields) {
    table.append();
    for (const auto& [name, value] : fields)
        table.setField(S(name), S(value));
    table.post();
}

// Rows count from 0 in the order of the addRow calls: after addFlights, row 0 is CI0065 and row 1
// is BR0891, one less than their SegNum.
inline const PlaceholderList& memo(const WorkTable& table, int row) {
    return table.list(row);
}

// Every name is in the list with exactly the value given.
inline void expectEntries(const PlaceholderList& list, Fields expected, const char* label) {
    // Presence is checked apart from the value, so an expected "" means that the name is set and
    // empty, not that it is missing. Names in the list that are not expected pass unnoticed. The
    // checks do not stop at the first mismatch, so one run reports all of them.
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(list.contains(S(name))) << label << ": " << name << " missing";
        EXPECT_EQ(list.value(S(name)), S(value)) << label << ": " << name;
    }
}

// The counterpart of expecting "": a name that is set to an empty value counts as present and
// fails here.
inline void expectAbsent(const PlaceholderList& list, std::initializer_list<const char*> names,
                         const char* label) {
    for (const char* name : names)
        EXPECT_FALSE(list.contains(S(name))) << label << ": " << name << " should not be set";
}

// A program folder with reference rows for every lookup the bands make, and the
// composition objects around it.
class BandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before RunSql can create the database files in it.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
        // The two phone rows differ on purpose. TPE has blanks around its first number, which must
        // come out trimmed as "TEL:02-2715-1212". HKG has only a second number, which must come
        // out as "TEL:2868-0000" with no leading comma and no FAX part.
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
        // Gaps in these rows are test data too. BR has no class names and CI none for class Q, ZI
        // has no Chinese name, and the airports KIX and KHH used by the flight tests have no
        // CityCode row. Filling one in changes what those tests prove. The second code 1A of BR is
        // what ties it to its entry in VendorLocators.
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
        // The name "TW" selects Data/TW.mdb, the file that languagePath() gives, so both databases
        // must be filled before this point.
        da = std::make_unique<Da>(folder(), QStringLiteral("TW"));
        // Anything in the returned list ends the setup here, and Google Test then skips the test
        // body, so no test runs on half-open databases. The date words are read through Da and so
        // can be loaded only after this.
        ASSERT_EQ(da->openAll(), QStringList());
        LoadDatePartWords(*da, state);
        // Each entry is an airline code, "=" and the locator. CI stands under its own code, BR
        // under its second code 1A, so a lookup of BR has to go through the AirLines row to reach
        // XYZ789.
        state.VendorLocators =
            QStringList{QStringLiteral("CI=ABC123"), QStringLiteral("1A=XYZ789")};
    }

    // The trailing slash is part of the value: Da and the composition context are both given the
    // folder in this form.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString languagePath() const { return dir.filePath(QStringLiteral("Data/TW.mdb")); }

    // Every call makes a new ItineraryBuilders around the same tables, state and tree. Results
    // outlive the object, so a test may build with a temporary and read the tables afterwards.
    ItineraryBuilders builders() {
        // Only the key NoMatchAirSeg has a text; every other key gives an empty string, so a test
        // that expects another message must add it here.
        auto message = [](const QString& key) {
            return key == QStringLiteral("NoMatchAirSeg") ? QStringLiteral("No segment for coupon:")
                                                          : QString();
        };
        return ItineraryBuilders(CompositionContext{*da, tables, state, tree, message,
                                                    QStringLiteral("Error"), folder()});
    }

    // The date words were loaded in SetUp, before the language was changed, so they are loaded
    // again once the new letter is in the state.
    void setLanguage(const char* letter) {
        state.itineraryLanguage = S(letter);
        LoadDatePartWords(*da, state);
    }

    // Two passengers with tickets, cards, meals, seats and service requests on two flights.
    void addPassengers() {
        WorkTables& t = tables;
        // PsgrIdx links a passenger to the card, meal, seat and service rows below, and SegNum or
        // FltSegNum links those to a flight of addFlights. Changing an index moves the row to
        // another person or segment.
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
        // The blank at the end of "NO SALT " is kept in the expected meal text, "Vegetarian meal
        // NO SALT ", so it must not be tidied away.
        addRow(t.tbMealInfo, {{"SegNum", "1"},
                              {"PsgrIdx", "1"},
                              {"Status", "HK"},
                              {"Code", "VGML"},
                              {"Des", "NO SALT "}});
        // Neither the code XXML nor the status ZZ has a reference row, and the description repeats
        // the code: this is the case where no lookup helps.
        addRow(t.tbMealInfo, {{"SegNum", "2"},
                              {"PsgrIdx", "2"},
                              {"Status", "ZZ"},
                              {"Code", "XXML"},
                              {"Des", "XXML(SPECIAL)"}});
        // Status HK has a SeatDes row and XX has none, so the first flight shows "32A(Seat
        // confirmed),32B(XX)": an unknown status is shown as its code.
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "1"}, {"PsgrIdx", "1"}, {"Locn", "32A"}, {"Status", "HK"}});
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "1"}, {"PsgrIdx", "2"}, {"Locn", "32B"}, {"Status", "XX"}});
        addRow(t.tbSeatInfo,
               {{"FltSegNum", "2"}, {"PsgrIdx", "1"}, {"Locn", "10C"}, {"Status", "HK"}});
        // Without a description the result is "Wheelchair-SMITH/JOHN MR"; with LEFT, in the next
        // row, it is "Wheelchair*LEFT-WANG/DA MING MR".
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
        // The number before the dot equals the PsgrIdx of the passenger's row, so the tree and the
        // table must be kept in the same order. Both passengers are checked.
        for (const char* text : {"1.SMITH/JOHN MR", "2.WANG/DA MING MR"})
            PageTree::setChecked(tree.addPassenger(S(text)), true);
    }

    // CI0065 TPE-HKG with every detail, BR0891 HKG-TPE with little.
    void addFlights() {
        // Several values are codes, not amounts. DayChg 3 is the Daydef row "+1 day", not three
        // days. Weekdays count from Sunday as 1, so StartWeek 2 is Monday, which 6 May 2024 was,
        // and EndWeek 3 is Tuesday. Meal holds one letter per meal: B is Breakfast and X has no
        // row.
        addRow(tables.tbAirInfo,
               {{"SegNum", "1"},      {"AirV", "CI"},       {"FltNum", "0065"},
                {"BIC", "Y"},         {"Status", "HK"},     {"Dt", "20240506"},
                {"StartTm", "08:10"}, {"StartAirp", "TPE"}, {"StartWeek", "2"},
                {"DayChg", "3"},      {"Et", "20240507"},   {"EndTm", "10:05"},
                {"EndAirp", "HKG"},   {"EndWeek", "3"},     {"Equip", "333"},
                {"StTerm", "1"},      {"StopCity", "NRT"},  {"JrnyTm", "13:05(*)"},
                {"NumLegs", "1"},     {"MarriageNum", "1"}, {"Meal", "BX"},
                {"OPAirV", "BR"},     {"Rmk", "WINDOW PLS"}});
        // Times, status, arrival date and weekdays are left out, so this row shows what the
        // builder does with fields that are not set.
        addRow(tables.tbAirInfo, {{"SegNum", "2"},
                                  {"AirV", "BR"},
                                  {"FltNum", "0891"},
                                  {"BIC", "C"},
                                  {"Dt", "20240507"},
                                  {"StartAirp", "HKG"},
                                  {"EndAirp", "TPE"}});
    }

    // Declared before da, and so destroyed after it: the databases are closed before the temporary
    // folder is deleted.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    std::unique_ptr<Da> da;
    WorkTables tables;
    // Shared by all builders of one test, so the global list keeps what an earlier Build call put
    // there.
    CompositionState state;
    PageTree tree;
};

} // namespace trovtest
