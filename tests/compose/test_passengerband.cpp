// The passenger band, the page lists and the document-wide list.
#include "base/companylogo.h"
#include "compose/passengerlines.h"
#include "tests/compose/bandfixture.h"

#include <gtest/gtest.h>

using namespace trov;
using namespace trovtest;

namespace {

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

} // namespace
