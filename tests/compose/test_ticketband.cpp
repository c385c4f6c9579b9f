// The ticket and coupon bands.
#include "tests/compose/bandfixture.h"

#include <gtest/gtest.h>

using namespace trov;
using namespace trovtest;

namespace {

// Builds memos for one ticket that belongs to a passenger and one that doesn't, with no coupons,
// to pin which placeholders are filled, left empty or left out.
TEST_F(BandTest, TicketMemos) {
    addPassengers();
    // AirV here is the numeric form, 297, which must still resolve to the English and Chinese
    // airline names. The blanks around FareText are deliberate, as @TBFCAL is expected trimmed.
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
    // A ticket with passenger index 9, an airline code expected to have no name, and no total
    // amount, so each lookup has its failing case in one row.
    addRow(tables.tbTicketInfo, {{"PsgrIdx", "9"}, {"AirV", "999"}, {"TkNum", "9990000000001"}});
    // An empty list means no warnings: neither the unmatched passenger nor the unknown airline
    // code of the second row is reported.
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
    // The second row still gets a memo of its own, although its passenger lookup yields nothing.
    const PlaceholderList orphan = memo(tables.tbTicketInfo, 1);
    // With no TotAmt the percentage part is zero, so the fee falls back to the fixed 200. The
    // passenger's document and card entries are expected with empty text.
    expectEntries(orphan, {{"@FOID", ""}, {"@CARD", ""}, {"@ServiceFee", "200"}}, "ticket 2");
    // An airline that can't be resolved leaves its name placeholders out altogether, unlike @FOID
    // and @CARD, which stay with an empty value.
    expectAbsent(orphan, {"@TKVnd_E", "@TKVnd_C"}, "ticket 2");
}

// Pins the fee as base x rate / 100, rounded to a whole number, plus the fixed part. Halves go up:
// 1050 x 5% is 52.5 and gives 53. A base that is not a plain whole number, or a placeholder
// without a value, counts as zero, so 120.5 at 10% plus 7 gives just 7.
TEST_F(BandTest, ServiceFeeRounding) {
    // One ticket row serves all the cases; each pass overwrites its amount and builds its memo
    // again.
    addRow(tables.tbTicketInfo, {{"TkNum", "1"}});
    // The base column names the placeholder the percentage is taken from, not a dataset field. The
    // amount always goes into TotAmt, which feeds @TTA, so a base of @TBF or @NONE finds no amount
    // and leaves only the fixed fee.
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
        // The company record must be in edit mode before its fields are set, and posted before the
        // memos are built, so that the builders read this case's settings.
        company.edit();
        company.setFieldText(S("service_fee_amt"), S(c.base));
        company.setFieldValue(S("service_fee_rate"), c.rate);
        company.setFieldValue(S("service_fee_std"), c.fixed);
        company.post();
        // Select the ticket row again before setting its amount, since setField writes to the
        // current row and the previous build may have moved it.
        tables.tbTicketInfo.setCurrentRow(0);
        tables.tbTicketInfo.setField(TicketField::TotAmt, S(c.amount));
        EXPECT_TRUE(builders().BuildTicketMemos().isEmpty());
        EXPECT_EQ(memo(tables.tbTicketInfo, 0).value(S("@ServiceFee")), S(c.fee))
            << c.base << " " << c.amount << " x " << c.rate << "% + " << c.fixed;
    }
}

// Follows two coupons of one ticket: the first matches a booked segment and takes over its
// details, the second matches none and must manage with its own fields and raise a warning.
TEST_F(BandTest, CouponMemosBorrowFromTheirSegment) {
    addPassengers();
    // The arrival date and time, equipment, terminal, journey time, meal and operating carrier are
    // given only here, so finding them in the coupon memo proves they came from the segment.
    // Arrival is a day after departure, which keeps @DCDate (07MAY) distinct from @TCDate (06MAY).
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
    // The ticket number links the coupons to this row, which supplies the passenger name they
    // print.
    addRow(tables.tbTicketInfo,
           {{"PsgrIdx", "1"}, {"Name", "SMITH/JOHN MR"}, {"TkNum", "2971234567890"}});
    // Carrier, flight number, class, date and both airports agree with the segment above. Only the
    // not-valid-before date is set, so @TCNVA must come out empty.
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
    // Set the catalogues before building, as they decide the leading lines of the coupon memo: two
    // from the ticket catalogue, then one from the flight catalogue. @TCNum is filled in where it
    // stands, as the second line, rather than appended.
    state.TicketCatalogue = PlaceholderList::fromText(S("@TKNum=\r\n@TCNum="));
    state.FlightCatalogue = PlaceholderList::fromText(S("@DEPT="));
    ItineraryBuilders b = builders();
    // The flight memos are built as well because the last check on the matched coupon compares its
    // @STOPS with the flight's own memo.
    b.BuildFlightMemos();
    const QStringList warnings = b.BuildTicketMemos();

    const PlaceholderList first = memo(tables.tbTicketSeg, 0);
    // The ticket and flight catalogues seed the coupon, so ticket values print empty here.
    EXPECT_EQ(first.lines().mid(0, 3), (QStringList{S("@TKNum="), S("@TCNum=1"), S("@DEPT=")}));
    // Besides the borrowed values this pins formats: allowance 1 with indicator P prints as 1PC,
    // and 01:55 as 01h55m. 6 May 2024 is a Monday, hence 一 in @W_C, while 五 in @TCD-MM_C is the
    // month. The segment has a departure terminal but no arrival one, so @TCAIRDT_C is empty.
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
    // These values need no segment: the date comes from the coupon's own 20240601, and indicator K
    // is printed as it is, giving 20K. Without a class letter both class names are present but
    // empty.
    expectEntries(second,
                  {{"@TCNum", "2"},
                   {"@TCClass_E", ""},
                   {"@TCClass_C", ""},
                   {"@TCAlwn", "20K"},
                   {"@TCDate_E", "01 Jun"}},
                  "unmatched coupon");
    // Segment details are left out here, not blanked, so a check for empty text alone would not
    // tell the two outcomes apart.
    expectAbsent(second,
                 {"@DCDate", "@DCTime", "@TCAIRST_C", "@TCSeatCode", "@TCMealCode", "@STOPCITY_E",
                  "@AIRPNR"},
                 "unmatched coupon");
    // Exactly one warning is expected, so the matched coupon adds none. The text identifies the
    // coupon by carrier and flight, date and airports, after a CR LF.
    EXPECT_EQ(warnings, QStringList{S("Error: No segment for coupon:\r\nCI0099 20240601 TPE NRT")});
    EXPECT_EQ(b.TicketWarnings(), warnings); // what an import warns of without the memos
}

} // namespace
