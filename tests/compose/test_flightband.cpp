// The flight band.
#include "tests/compose/bandfixture.h"

#include <gtest/gtest.h>

using namespace trov;
using namespace trovtest;

namespace {

// Follows one row through every lookup: airline, class, airports, aircraft, day change, status and
// meals come from the reference tables, the people and their requests from the tables that
// addPassengers fills. Most placeholders come in pairs, _E for English and _C for Chinese, and
// both are set whatever the itinerary language is.
TEST_F(BandTest, FlightMemoOfAFullyKnownSegment) {
    addPassengers();
    addFlights();
    builders().BuildFlightMemos();
    // Dates and times are rebuilt from their parts. Dt 20240506 gives "06 May" in English and,
    // with the MONTH and DAY words of Params, "05月06日" in Chinese. JrnyTm "13:05(*)" is split at
    // the colon into "13h05m(*)", and the mark after the minutes is kept. @AIRDT_C is expected set
    // but empty, as the row has no arrival terminal.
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

// The reverse of the fully known segment: of the codes in this row only the airport HKG has a
// reference row. The test separates three outcomes: the raw code shown instead of a name, a name
// set to an empty value, and a name not set at all.
TEST_F(BandTest, FlightMemoOfASegmentMissingFromTheReferenceTables) {
    // The catalogue seeds each segment's memo. @XTRA belongs to no lookup and must survive
    // untouched, while @STOPCITY_E and @AIRLINE_E stay empty because the row has no stop city and
    // ZZ is no known airline.
    state.FlightCatalogue = PlaceholderList::fromText(S("@STOPCITY_E=\r\n@AIRLINE_E=\r\n@XTRA="));
    // Puts the name in the global list beforehand, so the check at the end covers a contact table
    // that is already listed but has no airline to show.
    SetPlaceholder(state.GlobalList, S("@AIRCON_E"), QString());
    // StartTm ":" is a time without digits, NumLegs "0" means no stop, and OPAirV holds a full
    // name where other rows hold a two-letter code. Each of them takes a different path from the
    // values in addFlights.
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
    // KIX has no CityCode row, so the code itself stands for the airport and the city in either
    // language. The operating airline's name is not found as a code and is printed as it came. An
    // empty time becomes five &nbsp;, the width of "08:10". With no meals the table tags remain,
    // with nothing between them.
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
    // These lookups found no row, or had no field to start from, and the catalogue did not seed
    // the names either, so they are missing rather than empty. @STOPCITY_C is absent while
    // @STOPCITY_E is present only because the catalogue lists the latter.
    expectAbsent(m, {"@AIRPNR", "@CLASS_E", "@STATUS_E", "@STOPCITY_C", "@DATEARR_E", "@IND_E"},
                 "ZZ0001");
    // No contact line: the catalogued contact table stays empty; no airline has a name.
    EXPECT_EQ(state.GlobalList.value(S("@AIRCON_E")), QString());
    // Unlike @AIRCON_E this name was not set beforehand, so its presence shows that the build sets
    // the airline list even when it is empty.
    EXPECT_TRUE(state.GlobalList.contains(S("@AIRNAME_E")));
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_E")), QString());
}

// The contact table has one row for each pair of airline and departure airport, the name list one
// line for each airline. The five segments cover a repeated pair, the same airline from a second
// airport, an airline without a reference row and an airport without one.
TEST_F(BandTest, FlightContactTableAndAirlineList) {
    const struct {
        const char *seg, *airline, *from, *cls;
    } segments[] = {{"1", "CI", "TPE", "Y"},
                    {"2", "CI", "TPE", "Q"},
                    {"3", "ZZ", "TPE", "Y"},
                    {"4", "CI", "HKG", "C"},
                    {"5", "BR", "KHH", "Y"}};
    // Dates and flight numbers are left out, as only the airline, the class and the departure
    // airport make a difference here.
    for (const auto& s : segments)
        addRow(tables.tbAirInfo, {{"SegNum", s.seg},
                                  {"AirV", s.airline},
                                  {"BIC", s.cls},
                                  {"StartAirp", s.from},
                                  {"EndAirp", "NRT"}});
    builders().BuildFlightMemos();
    // Q has no class names for CI: empty, but set.
    expectEntries(memo(tables.tbAirInfo, 1), {{"@CLASS_E", ""}, {"@CLASS_C", ""}}, "CI Q");
    // Row 3 is segment 4. Its class C picks the column CC of the airline's row, as Y picks YC.
    expectEntries(memo(tables.tbAirInfo, 3), {{"@CLASS_C", "商務艙"}}, "CI C");

    // CI from TPE once; CI from HKG with only the second phone; BR at KHH without a row.
    const QString rows =
        S("<tr><td>China Airlines(CI)</td><td>-</td><td>TPE(Taoyuan Airport)</td>"
          "<td>TEL:02-2715-1212,02-2715-9999 FAX:02-2715-0000</td></tr>"
          "<tr><td>China Airlines(CI)</td><td>-</td><td>HKG(Hong Kong Airport)</td>"
          "<td>TEL:2868-0000</td></tr>"
          "<tr><td>EVA Air(BR)</td><td>-</td><td>KHH</td><td>  </td></tr>");
    // Rows stand in the order in which the segments first need them. Segment 3 leaves no trace,
    // though it departs from TPE, because ZZ is not in AirLines. KHH has no name, so its cell
    // holds the code without brackets.
    EXPECT_EQ(state.GlobalList.value(S("@AIRCON_E")),
              S("<table border=0 class=\"td\">") + rows + S("</table>"));
    // Only the start is compared: it is enough to show that the airline and the airport are named
    // in Chinese.
    EXPECT_TRUE(state.GlobalList.value(S("@AIRCON_C"))
                    .startsWith(S("<table border=0 class=\"td\"><tr><td>中華航空(CI)</td><td>-</td>"
                                  "<td>TPE(桃園機場)</td>")));
    // CI flies three segments and is listed once. Every entry ends with <br>, the last one too.
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_E")), S("CI-China Airlines<br>BR-EVA Air<br>"));
    EXPECT_EQ(state.GlobalList.value(S("@AIRNAME_C")), S("CI-中華航空<br>BR-長榮航空<br>"));
}

TEST_F(BandTest, FlightDateWordsDefaultToBlanksWhenTheirRowsAreMissing) {
    // This changes the file behind the open database, so the reopening below is needed before the
    // deletion can count on being seen.
    RunSql(languagePath(), {QStringLiteral("DELETE FROM Params WHERE code IN ('MONTH','DAY')")});
    // LoadDatePartWords is not called again after this, so the blanks expected below come from the
    // build itself and not from the setup.
    ASSERT_EQ(da->reopenLanguageDatabase(QStringLiteral("TW")), QStringList());
    addFlights();
    builders().BuildFlightMemos();
    // Each missing word is replaced by two &nbsp; of its own, giving
    // "05&nbsp;&nbsp;06&nbsp;&nbsp;": the numbers stay apart and the build does not fail.
    EXPECT_EQ(memo(tables.tbAirInfo, 0).value(S("@DATERPT_C")),
              S("05") + nbsp(2) + S("06") + nbsp(2));
}

// Here "00:00" stands for no time at all, in the flight row as well as in the ticket coupon.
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
    // TkNum ties this ticket to the coupon added next, so the two numbers must be equal.
    addRow(tables.tbTicketInfo,
           {{"PsgrIdx", "1"}, {"Name", "SMITH/JOHN MR"}, {"TkNum", "2971234567890"}});
    // The coupon has no flight number and no date, like the open segment, and agrees with it in
    // airline, class and airports. It has a zero StartTm and no EndTm, yet both times must come
    // out blank.
    addRow(tables.tbTicketSeg, {{"TkNum", "2971234567890"},
                                {"AirV", "CI"},
                                {"BIC", "Y"},
                                {"StartAirp", "HKG"},
                                {"EndAirp", "TPE"},
                                {"StartTm", "00:00"},
                                {"CouponNum", "1"}});
    // One builder object serves both calls, with the flight memos built before the ticket memos,
    // as in the other test that uses tickets.
    ItineraryBuilders b = builders();
    b.BuildFlightMemos();
    EXPECT_TRUE(b.BuildTicketMemos().isEmpty());
    // Blank times keep the width of a printed one, while the flying time is set to an empty value,
    // so its placeholder is still known and prints nothing.
    const Fields noTimes = {{"@DEPT", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                            {"@ARR", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                            {"@FLYTIME_E", ""},
                            {"@FLYTIME_C", ""}};
    // Row 2, because addFlights has already put two dated flights in rows 0 and 1.
    expectEntries(memo(tables.tbAirInfo, 2), noTimes, "open segment");
    expectEntries(memo(tables.tbTicketSeg, 0),
                  {{"@TCTime", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                   {"@DCTime", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
                   {"@FLYTIME_E", ""}},
                  "open coupon");
    // A dated flight keeps its times, midnight included.
    expectEntries(memo(tables.tbAirInfo, 0), {{"@DEPT", "08:10"}, {"@ARR", "10:05"}}, "dated");
}

} // namespace
