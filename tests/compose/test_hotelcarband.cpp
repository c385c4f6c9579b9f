// The hotel and car bands.
#include "base/clock.h"
#include "tests/compose/bandfixture.h"

#include <gtest/gtest.h>

using namespace trov;
using namespace trovtest;

namespace {

// Three rows take the builder through its fallbacks: row 0 is complete, row 1 has a bad end date
// and an unknown city, and row 2 has little more than a room code. Memos are read back by row
// number, not by SegNum, so the order of the addRow calls matters.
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
    // EndDt has seven digits here, so each check-out entry has to come out empty while the valid
    // StartDt still gives 05/10.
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
    // An unknown city adds no entry at all, while an unreadable date adds an empty one. The
    // difference shows in a template: an empty entry blanks its name, but a name without an entry
    // stays in the text as written.
    expectAbsent(second, {"@A-CTY_E", "@A-CTY_C"}, "hotel 2");
    // A category no row has: the code as the host gave it.
    expectEntries(memo(tables.tbHotelInfo, 2), {{"@A-TYPE_E", "E2Q"}, {"@A-TYPE_C", "E2Q"}},
                  "hotel 3");

    // Chinese separator words.
    setLanguage("c");
    // The second build writes the memos of the same rows anew: @A-IN of row 0 turns from 05/06
    // into 05月06日, so the unsuffixed date follows the language set before the build.
    builders().BuildHotelMemos();
    EXPECT_EQ(memo(tables.tbHotelInfo, 0).value(S("@A-IN")), S("05月06日"));
}

// Flights, hotel and car count as one trip: the three builders have to agree on whether the year
// is shown. With the clock in 2024 the flight reads 06 May, and with the clock on 30 December 2023
// it reads 06 May 2024.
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
        // The clock has to be set before the builds, since the year it shows decides the wording.
        // The table rows stay the same in both cases, so the change in the expected dates comes
        // from the clock alone.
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
    // The fixed time is set through a static call and not held by the fixture, so it is taken back
    // here, before another test builds dates against it.
    Clock::reset();
}

TEST_F(BandTest, StopsAreWordedInEachLanguage) {
    addPassengers();
    addFlights();
    // A NumLegs of 0 is worded as a non-stop flight. Row 0 keeps what addFlights gave it and reads
    // as one stop, so both wordings come from one build.
    tables.tbAirInfo.setValue(1, AirTable::columnOf(AirField::NumLegs), S("0"));
    builders().BuildFlightMemos();
    expectEntries(memo(tables.tbAirInfo, 0),
                  {{"@STOPWORD_E", "1 stop"}, {"@STOPWORD_C", "經停 1 站"}}, "one stop");
    expectEntries(memo(tables.tbAirInfo, 1), {{"@STOPWORD_E", "Non-stop"}, {"@STOPWORD_C", "直飛"}},
                  "non-stop");
}

// The rows go from a complete rental to a bare company code. In row 0 the phone and the address
// share one entry, @B-PHN, joined by a blank.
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
    // Without dates the date and weekday entries are present but empty, and so is the text of the
    // unknown status XX. The type has one letter and a blank, yet its wording still ends in
    // Automatic Air, as that of ICAR does.
    addRow(tables.tbCarInfo, {{"CarV", "ZI"}, {"CarType", "I "}, {"Status", "XX"}});
    // A company code without a name is shown as the code itself, in both languages.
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

} // namespace
