// What every band shares: host text escaped, the reference grids left on their rows;
// and the assembly of the filled bands.
#include "compose/documentassembly.h"
#include "tests/compose/bandfixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace trov;
using namespace trovtest;

namespace {

// ---- Host text ----

TEST_F(BandTest, HostTextIsEscapedAndTheProgramsMarkupStays) {
    // The text holds four characters that mean something in HTML: <, >, & and a single quote. The
    // double quote is tested through the passenger's remark further down.
    const char* hostile = "<script>x()</script> & 'q'";
    const QString escaped = S("&lt;script&gt;x()&lt;/script&gt; &amp; &#39;q&#39;");
    // There is no ticket number, so no ticket label follows the name in the expected lines.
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
    // Writes to state.GlobalList and not to a table's memo, so its results are checked there,
    // first the record locator and then the name line.
    b.BuildGlobalPlaceholders();
    const QString name = S("&lt;IFRAME SRC=/ETC/PASSWD&gt;/A MR");
    // Markup in host text is escaped while the table tags and the <br> between remarks stay. H&K
    // is no known city, so @DEST_E falls back to the code, and that fallback has to be escaped as
    // well.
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
    // The global list wraps the name in a span and puts two fillers after it. The page list
    // checked next has neither, although the name and remark are the same.
    EXPECT_EQ(state.GlobalList.value(S("@NAME_E")),
              S("<span class=\"tb_psgr\">") + nameLine + nbsp(2) + S("</span>"));
    const PlaceholderList page = b.BuildPagePassengerList(ItineraryBuilders::kAllPassengers);
    EXPECT_EQ(page.value(S("@NAME")), nameLine);
    // The description is escaped once only: a second pass would turn &lt; into &amp;lt; and fail
    // the comparison.
    EXPECT_EQ(b.BuildPageSegmentList(ItineraryBuilders::kAllPassengers, S("1")).value(S("@MEAL_E")),
              name + S(":Vegetarian meal") + escaped);
}

// ---- Reference lookups ----

TEST_F(BandTest, BuildingMemosLeavesTheGridsOnTheirRows) {
    // The lookups use the same datasets that the maintenance grids show. A builder that moved a
    // current row and did not put it back would make a grid jump, so the rows are noted before the
    // builds and compared after them.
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
        // For a table without rows this asks for row -1. The position is read back after the call
        // and not assumed, so the later comparison holds whatever an empty table reports.
        table->setCurrentRow(table->rowCount() - 1);
        rows[table->name()] = table->currentRow();
    }
    // The phone dataset follows the current airline. Moving to BR, the first row, empties it, so
    // the CI phones cannot be found through what the grid shows. The noted row is corrected to
    // match.
    da->tbAirNo.setCurrentRow(0);
    rows[da->tbAirNo.name()] = 0;
    // Fatal, because the contact check below proves something only if the phone grid is empty at
    // this point.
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
    // Comparing rows alone would miss a phone grid left on another airline. It must still show
    // BR's empty list after the CI numbers have been looked up.
    EXPECT_EQ(da->tbAirLinePhone.rowCount(), 0);
    // Keeping the rows in place must not cost the result: the ticket finds its airline by number
    // and the segment by code, although the airline grid stands on BR.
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

} // namespace
