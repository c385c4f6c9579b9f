#include "base/errors.h"
#include "booking/worktables.h"
#include "compose/documentassembly.h"
#include "compose/flightdisplay.h"

#include <gtest/gtest.h>

using namespace trov;

namespace {

const QDate kToday(2026, 12, 20);

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// A header line with the date at column 4 and "*" at column 60.
QString Header(const char* ddmmm) {
    return QStringLiteral("    ") + S(ddmmm) + QString(51, QLatin1Char(' ')) +
           QStringLiteral("*\r\n");
}

// "date dep arr airline flight departure-arrival dayChange" of each flight.
QStringList Described(const DisplayScreen& screen) {
    QStringList out;
    for (const DisplayedFlight& f : screen.flights)
        out.append(QStringLiteral("%1 %2 %3 %4%5 %6-%7 %8")
                       .arg(FormatHostDate(f.date), f.departure, f.arrival, f.airline,
                            f.flightNumber, f.departureTime, f.arrivalTime)
                       .arg(f.dayChange));
    return out;
}

} // namespace

TEST(FlightDisplay, ScreensGiveTheirFlights) {
    struct Case {
        const char* label;
        QString screen;
        bool hasFlights;
        QStringList flights;
    };
    const Case cases[] = {
        {"a day in the next year, a connecting leg, a day prefix; the last line is no flight",
         Header("05JAN") + S("1 TPE LHR 2340#0715  CI  65\r\n"
                             "2     AMS 1130 1300  KL1008\r\n"
                             "3 AMS TPE 07/1200-1130  BR  76\r\n"
                             "4 TPE HKG 0800 0950  CX 465\r\n"),
         true,
         {S("20270105 TPE LHR CI  65 23:40-07:15 1"), S("20270105     AMS KL1008 11:30-13:00 0"),
          S("20270107 AMS TPE BR  76 12:00-11:30 -1")}},
        {"the header of a display entry; an arrival two days later",
         S("AVAILABILITY DISPLAY* 28DEC\r\n1 TPE SFO 2330*0700  BR   8\r\nEND\r\n"),
         true,
         {S("20261228 TPE SFO BR   8 23:30-07:00 2")}},
        {"a prefix across the month end moves to the next month",
         Header("30JAN") + S("1 TPE HKG 02/0800 0950  CX 465\r\nEND\r\n"),
         true,
         {S("20270202 TPE HKG CX 465 08:00-09:50 0")}},
        {"lines are read in number order: one out of order is passed over, 10 never matches",
         Header("05JAN") + S("1 TPE HKG 0800 0950  CX 465\r\n3 HKG BKK 1200 1400  CX 700\r\n"
                             "2 HKG NRT 1100 1500  CX 500\r\n10 X\r\nEND\r\n"),
         true,
         {S("20270105 TPE HKG CX 465 08:00-09:50 0"), S("20270105 HKG NRT CX 500 11:00-15:00 0")}},
        {"no flight line", S("NO AVAILABILITY FOR THIS CITY PAIR\r\n"), false, {}},
        {"flights but no date", S("1 TPE HKG 0800 0950  CX 465\r\nEND\r\n"), false, {}},
        {"a header after the first flight line does not count",
         S("1 TPE HKG 0800 0950  CX 465\r\n") + Header("05JAN") + S("END\r\n"),
         false,
         {}},
    };
    for (const Case& c : cases) {
        FlightDisplayParser parser(kToday);
        const DisplayScreen screen = parser.readScreen(c.screen);
        EXPECT_EQ(screen.hasFlights, c.hasFlights) << c.label;
        EXPECT_EQ(Described(screen), c.flights) << c.label;
    }
}

TEST(FlightDisplay, DatesThatDoNotExistAreNamed) {
    struct Case {
        QString screen;
        const char* named;
    };
    const Case cases[] = {
        {Header("05XYZ") + S("1 TPE HKG 0800 0950  CX 465\r\nEND\r\n"), "'XYZ' is not a month"},
        {Header("31FEB") + S("1 TPE HKG 0800 0950  CX 465\r\nEND\r\n"),
         "'31FEB' is not a valid date"},
        {Header("01MAR") + S("1 TPE HKG 30/0800 0950  CX 465\r\nEND\r\n"),
         "'30' is not a valid date"},
        {Header("01MAR") + S("1 TPE HKG AB/0800 0950  CX 465\r\nEND\r\n"), "Day: 'AB'"},
    };
    for (const Case& c : cases) {
        FlightDisplayParser parser(kToday);
        try {
            parser.readScreen(c.screen);
            ADD_FAILURE() << c.named;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(S(c.named))) << e.message().toStdString();
        }
    }
}

// A further page without a header puts its flights on the first page's date.
TEST(FlightDisplay, TheDateCarriesOverToFurtherPages) {
    FlightDisplayParser parser(kToday);
    ASSERT_TRUE(parser.readScreen(Header("24DEC") + S("1 TPE HKG 0800 0950  CX 465\r\nEND\r\n"))
                    .hasFlights);
    const DisplayScreen next = parser.readScreen(S("1 TPE NRT 26/0900 1300  JL  96\r\nEND\r\n"));
    EXPECT_EQ(Described(next), QStringList{S("20261226 TPE NRT JL  96 09:00-13:00 0")});
}

TEST(FlightDisplay, PageEntriesFollowTheCommand) {
    EXPECT_EQ(DisplayPageEntry(S("A05JANTPEHKG"), 1), S("A05JANTPEHKG"));
    EXPECT_EQ(DisplayPageEntry(S("A05JANTPEHKG"), 2), S("A*"));
    EXPECT_EQ(DisplayPageEntry(S("A05JANTPEHKG*CX"), 3), S("AM*CX"));
    EXPECT_EQ(DisplayPageEntry(S("A5JAN"), 2), QString()) << "no further pages";
}

// A connecting leg is asked about from the previous arrival and then shown blank.
TEST(FlightDisplay, FlightsBecomeAirSegmentRows) {
    FlightDisplayParser parser(kToday);
    const DisplayScreen screen = parser.readScreen(
        Header("05JAN") +
        S("1 TPE LHR 2340#0715  CI  65\r\n2     AMS 1130 1300  KL1008\r\nEND\r\n"));
    WorkTables t;
    PlaceholderList catalogue;
    catalogue.append(S("@DEPT"), QString());
    const QString first = AppendDisplayedFlight(t.tbAirInfo, screen.flights[0], catalogue);
    const QString second = AppendDisplayedFlight(t.tbAirInfo, screen.flights[1], catalogue);
    EXPECT_EQ(first, S("1"));
    EXPECT_EQ(second, S("2"));
    const WorkTable& air = t.tbAirInfo;
    EXPECT_EQ(air.value(0, S("Et")), S("20270106"));
    EXPECT_EQ(air.value(0, S("DayChg")), S("3"));
    EXPECT_EQ(air.value(0, S("StartWeek")), S("3")) << "5 January 2027 is a Tuesday";
    EXPECT_EQ(air.value(0, S("EndWeek")), S("4"));
    EXPECT_EQ(air.value(1, S("StartAirp")), S("LHR"));
    EXPECT_EQ(air.list(1).lines(), QStringList{S("@DEPT=")});
    ShowDisplayedDeparture(t.tbAirInfo, second, screen.flights[1]);
    EXPECT_EQ(air.value(1, S("StartAirp")), S("   "));
    ShowDisplayedDeparture(t.tbAirInfo, first, screen.flights[0]);
    EXPECT_EQ(air.value(0, S("StartAirp")), S("TPE"));
}

TEST(TicketBand, SplitsAtTheCouponMarkers) {
    const QString begin = S("<!--detail_begin//-->");
    const QString end = S("<!--detail_end//-->");
    const QString longTail(12000, QLatin1Char('t'));
    struct Case {
        const char* label;
        QString band;
        bool wholeBandPerCoupon;
        QString before, coupon, after;
    };
    const Case cases[] = {
        {"both markers", S("H") + begin + S("C") + end + S("F"), false, S("H"),
         begin + S("C") + end, S("F")},
        {"a long part after the coupons stays whole", S("H") + begin + end + longTail, false,
         S("H"), begin + end, longTail},
        {"no markers", S("H C F"), false, S("H C F"), {}, {}},
        {"no end marker", S("H") + begin + S("C"), false, S("H") + begin + S("C"), {}, {}},
        {"the end before the begin", end + S("x") + begin, false, end + S("x") + begin, {}, {}},
        {"the whole band per coupon",
         S("H") + begin + S("C") + end,
         true,
         {},
         S("H") + begin + S("C") + end,
         {}},
    };
    for (const Case& c : cases) {
        const TicketBandParts parts = SplitTicketBand(c.band, c.wholeBandPerCoupon);
        EXPECT_EQ(parts.beforeCoupons, c.before) << c.label;
        EXPECT_EQ(parts.couponRow, c.coupon) << c.label;
        EXPECT_EQ(parts.afterCoupons, c.after) << c.label;
    }
}
