// The trip check's rules, each over a table of small trips.
#include "base/inifile.h"
#include "booking/worktables.h"
#include "itinerarycheck/tripcheck.h"
#include "tripfixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// Builds small trips in memory, hands them to the trip check's rule functions and compares the
// findings with expected lists. Many tests pass the findings through Brief or Detailed, which
// shorten them to strings, so a wrong rule, severity, segment or order shows up as a differing
// list. This helper supplies the context the rules read: a fixed day stands for today, 1 January
// 2027 unless a test passes another, so results do not depend on the clock, and the airports come
// from the fixture. Later tests run the whole check, rebuild a trip from import tables and compare
// the language files with the built-in English.
TripCheckContext Context(const char* today = "20270101") {
    TripCheckContext c;
    c.today = D(today);
    c.airports = TestAirports();
    return c;
}

// "rule/severity@segment" or "rule/severity#passenger" per finding, in order.
QStringList Brief(const QList<Finding>& findings) {
    // The order of the findings is kept, so a test that compares this list also pins the order in
    // which a rule reports.
    QStringList out;
    for (const Finding& f : findings) {
        QString s = f.rule + QLatin1Char('/') + SeverityName(f.severity);
        if (!f.segment.isEmpty())
            s += QLatin1Char('@') + f.segment;
        // The two marks are independent. A coupon finding carries both, as in
        // "coupon-missing/stop@2#01", and the missing mobile number carries neither and ends after
        // the severity.
        if (!f.passenger.isEmpty())
            s += QLatin1Char('#') + f.passenger;
        out << s;
    }
    return out;
}

QString S(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromLatin1(i);
    return out;
}

} // namespace

TEST(TripCheckRules, SegmentStatusByTableOfEachKind) {
    // For air rows the kind is left as {} because the loop reads it for stays alone. The table
    // sets three outcomes for flights: HK, KK, KL and RR pass, TK warns, and the other codes stop,
    // including the made-up Q7, so an unknown code is not let through. GK differs by kind: it
    // stops a flight but passes for a hotel.
    struct Case {
        TripStay::Kind kind;
        bool air;
        const char* status;
        QStringList expected;
    } cases[] = {
        {{}, true, "HK", {}},
        {{}, true, "KK", {}},
        {{}, true, "KL", {}},
        {{}, true, "RR", {}},
        {{}, true, "TK", L({"schedule-change/warn@1"})},
        {{}, true, "HL", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "HN", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "NN", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "UC", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "HX", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "Q7", L({"unconfirmed-segment/stop@1"})},
        {{}, true, "GK", L({"unconfirmed-segment/stop@1"})},
        {TripStay::Kind::Hotel, false, "HK", {}},
        {TripStay::Kind::Hotel, false, "GK", {}},
        {TripStay::Kind::Hotel, false, "HL", L({"unconfirmed-segment/stop@1"})},
        {TripStay::Kind::Car, false, "KK", {}},
        {TripStay::Kind::Car, false, "NN", L({"unconfirmed-segment/stop@1"})},
    };
    for (const Case& c : cases) {
        Trip trip;
        if (c.air) {
            // Route, dates and times are the same for each air row, so the status alone decides
            // the outcome.
            trip.flights << Flight("1", "CX 465", "TPE-HKG", "20270312", "08:00", "20270312",
                                   "09:55", c.status);
        } else {
            TripStay s;
            s.kind = c.kind;
            s.segNum = QStringLiteral("1");
            s.status = QString::fromLatin1(c.status);
            trip.stays << s;
        }
        // The status is streamed into the failure message because the rows have no name; it does
        // not tell an air row from a stay row with the same code.
        EXPECT_EQ(Brief(checkrules::SegmentStatus(trip)), c.expected) << c.status;
    }
}

TEST(TripCheckRules, ConnectionsByTable) {
    // The rows sit on both sides of each limit. Within one country 09:00 to 09:59 is 59 minutes
    // and stops, while 10:00 makes 60 and passes. Across a border 09:55 to 11:24 is 89 minutes and
    // stops, while 11:25 makes 90 and passes. A departure at 09:00, 55 minutes before the arrival,
    // counts as short too. In the row with the unknown airport XXX, 80 minutes would satisfy the
    // 60 but not the 90, so the finding shows which limit applies.
    struct Case {
        const char* name;
        TripFlight first;
        TripFlight second;
        // A finding names the second flight of the pair, hence @2. An empty list has several
        // causes here: enough time, more than a day between the flights (09:55 to 10:00 the next
        // day is 24 hours 5 minutes), or a second flight that leaves from another city. NRT to HND
        // is a change of airport within one city, so it still counts as a connection and warns.
        QStringList expected;
    } cases[] = {
        {"domestic 59 minutes",
         Flight("1", "JL 1", "NRT-CTS", "20270312", "08:00", "20270312", "09:00"),
         Flight("2", "JL 2", "CTS-NRT", "20270312", "09:59", "20270312", "11:50"),
         L({"short-connection/stop@2"})},
        {"domestic 60 minutes",
         Flight("1", "CI 1", "NRT-CTS", "20270312", "08:00", "20270312", "09:00"),
         Flight("2", "CI 2", "CTS-NRT", "20270312", "10:00", "20270312", "11:50"),
         {}},
        {"across a border 89 minutes",
         Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55"),
         Flight("2", "CX 2", "HKG-LHR", "20270312", "11:24", "20270312", "18:00"),
         L({"short-connection/stop@2"})},
        {"across a border 90 minutes",
         Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55"),
         Flight("2", "CX 2", "HKG-LHR", "20270312", "11:25", "20270312", "18:00"),
         {}},
        {"departs before the arrival",
         Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55"),
         Flight("2", "CX 2", "HKG-LHR", "20270312", "09:00", "20270312", "18:00"),
         L({"short-connection/stop@2"})},
        {"overnight", Flight("1", "CX 1", "TPE-HKG", "20270312", "21:00", "20270312", "22:55"),
         Flight("2", "CX 2", "HKG-LHR", "20270313", "08:00", "20270313", "15:00"),
         L({"overnight-connection/note@2"})},
        {"airport change in one city",
         Flight("1", "CI 1", "TPE-NRT", "20270312", "08:00", "20270312", "12:00"),
         Flight("2", "JL 2", "HND-CTS", "20270312", "16:00", "20270312", "17:35"),
         L({"airport-change/warn@2"})},
        {"more than a day later",
         Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55"),
         Flight("2", "CX 2", "HKG-LHR", "20270313", "10:00", "20270313", "18:00"),
         {}},
        {"another city",
         Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55"),
         Flight("2", "BA 2", "LHR-EDI", "20270312", "10:00", "20270312", "11:30"),
         {}},
        {"unknown country needs the longer time",
         Flight("1", "ZZ 1", "XXX-TPE", "20270312", "08:00", "20270312", "09:00"),
         Flight("2", "CI 2", "TPE-KHH", "20270312", "10:20", "20270312", "11:20"),
         L({"short-connection/stop@2"})},
        {"times in the zone at a change of clocks",
         Flight("1", "BA 1", "EDI-LHR", "20270327", "23:00", "20270328", "00:30"),
         // 00:30 GMT to 02:45 BST is 75 minutes, not 135.
         Flight("2", "BA 2", "LHR-JFK", "20270328", "02:45", "20270328", "05:00"),
         L({"short-connection/stop@2"})},
    };
    for (const Case& c : cases) {
        Trip trip;
        // Only two flights go into the trip, so there is a single pair to judge and at most one
        // place for a finding.
        trip.flights << c.first << c.second;
        EXPECT_EQ(Brief(checkrules::Connections(trip, Context())), c.expected) << c.name;
    }
    // A cancelled flight between two others is no part of a connection.
    Trip trip;
    // Flight 1 lands at 09:55 and flight 3 leaves at 10:30, 35 minutes later, so the stop belongs
    // to segment 3. If the HX flight counted, the pair 1 and 2 would be just 5 minutes apart and
    // segment 2 would be reported instead.
    trip.flights << Flight("1", "CX 1", "TPE-HKG", "20270312", "08:00", "20270312", "09:55")
                 << Flight("2", "CX 9", "HKG-TPE", "20270312", "10:00", "20270312", "12:00", "HX")
                 << Flight("3", "CX 2", "HKG-LHR", "20270312", "10:30", "20270312", "18:00");
    EXPECT_EQ(Brief(checkrules::Connections(trip, Context())), L({"short-connection/stop@3"}));
}

TEST(TripCheckRules, ConnectionSettingsAreUsed) {
    Trip trip;
    // The gap from 09:00 to 10:30 is exactly 90 minutes. The first flight stays within one country
    // and the second leaves it, which is enough to bring the connection under the cross-border
    // minimum.
    trip.flights << Flight("1", "CI 1", "KHH-TPE", "20270312", "08:00", "20270312", "09:00")
                 << Flight("2", "CI 2", "TPE-HKG", "20270312", "10:30", "20270312", "11:50");
    TripCheckContext c = Context();
    EXPECT_TRUE(checkrules::Connections(trip, c).isEmpty()); // 90 across a border
    // The same trip is judged again with only this setting changed: 90 minutes now falls 30 short
    // of 120. A limit fixed in the rule instead of read from the settings would leave the list
    // empty and fail the next line.
    c.settings.minConnectMinutesCrossBorder = 120;
    EXPECT_EQ(Brief(checkrules::Connections(trip, c)), L({"short-connection/stop@2"}));
}

TEST(TripCheckRules, StayDatesAgainstTheFlightsInAndOut) {
    // The two flights bound the stay: arrival in London on 13 March at 05:15, departure on 16
    // March at 11:50. Their segment numbers 1 and 4 leave 3 for the stay under test.
    const TripFlight in =
        Flight("1", "CX 255", "HKG-LHR", "20270312", "23:55", "20270313", "05:15");
    const TripFlight out =
        Flight("4", "BA 1438", "LHR-EDI", "20270316", "11:50", "20270316", "13:15");
    // Hotels are held to dates and timed cars to minutes. A car picked up at 05:00 on 13 March is
    // 15 minutes ahead of the landing and warns, while one without times on the same dates passes.
    // Each end is judged separately, so a hotel from 12 to 17 March warns twice. The hotel in EDI
    // on 1 and 2 March has no flight to compare with, since the arrival there is on 16 March.
    struct Case {
        const char* name;
        TripStay::Kind kind;
        // The stay may give the city code LON or the airport code LHR; both have to lead to the
        // flights through LHR, which relies on the fixture's airport table linking the two.
        const char* city;
        const char* start;
        const char* startTime;
        const char* end;
        const char* endTime;
        QStringList expected;
    } cases[] = {
        {"hotel within", TripStay::Kind::Hotel, "LON", "20270313", "", "20270316", "", {}},
        {"hotel checks in the day before", TripStay::Kind::Hotel, "LON", "20270312", "", "20270316",
         "", L({"hotel-dates/warn@3"})},
        {"hotel checks out after the flight out", TripStay::Kind::Hotel, "LON", "20270313", "",
         "20270317", "", L({"hotel-dates/warn@3"})},
        {"hotel at an airport code of the city", TripStay::Kind::Hotel, "LHR", "20270312", "",
         "20270317", "", L({"hotel-dates/warn@3", "hotel-dates/warn@3"})},
        {"hotel elsewhere", TripStay::Kind::Hotel, "EDI", "20270301", "", "20270302", "", {}},
        {"car within", TripStay::Kind::Car, "LHR", "20270313", "07:00", "20270316", "09:30", {}},
        {"car before the arrival time", TripStay::Kind::Car, "LHR", "20270313", "05:00", "20270316",
         "09:30", L({"car-dates/warn@3"})},
        {"car after the departure time", TripStay::Kind::Car, "LHR", "20270313", "07:00",
         "20270316", "12:00", L({"car-dates/warn@3"})},
        {"car without times by date",
         TripStay::Kind::Car,
         "LHR",
         "20270313",
         "",
         "20270316",
         "",
         {}},
    };
    for (const Case& c : cases) {
        TripStay s;
        s.kind = c.kind;
        s.segNum = QStringLiteral("3");
        s.status = QStringLiteral("HK");
        s.city = QString::fromLatin1(c.city);
        // An empty string in the table means the value is absent, so a row can leave out the times
        // without a separate flag.
        s.startDate = D(c.start);
        s.startTime = T(c.startTime);
        s.endDate = D(c.end);
        s.endTime = T(c.endTime);
        Trip trip;
        // Flights and stays are kept in separate lists of the trip. What ties the stay to its
        // flights is the place and the dates, not a position in a common list.
        trip.flights << in << out;
        trip.stays << s;
        EXPECT_EQ(Brief(checkrules::StayDates(trip, Context())), c.expected) << c.name;
    }
}

// Which flights a London stay of 13-16 March sits between.
TEST(TripCheckRules, FlightsAroundAStayByTable) {
    // The flights are built once and looked up by a one-letter segment number, so a case can spell
    // its trip as a string such as "ABC". B, H and O share route, dates and times; H differs by
    // its HX status and O by being open. Swapping B for H or O therefore shows that the status or
    // the flag, not the time, makes the arrival count for nothing.
    const QHash<QString, TripFlight> pool = [] {
        TripFlight open = Flight("O", "BA 9", "EDI-LHR", "20270314", "09:00", "20270314", "10:20");
        open.openSegment = true;
        const TripFlight flights[] = {
            Flight("A", "CX 255", "HKG-LHR", "20270312", "23:55", "20270313", "05:15"),
            Flight("B", "BA 1433", "EDI-LHR", "20270314", "09:00", "20270314", "10:20"),
            Flight("H", "BA 1433", "EDI-LHR", "20270314", "09:00", "20270314", "10:20", "HX"),
            Flight("X", "CX 257", "HKG-LHR", "20270316", "23:55", "20270317", "06:00"),
            Flight("C", "BA 1438", "LHR-EDI", "20270316", "11:50", "20270316", "13:15"),
            Flight("D", "BA 1430", "LHR-EDI", "20270313", "04:00", "20270313", "05:30"),
            Flight("T", "CI 82", "LHR-TPE", "20270317", "21:00", "20270318", "17:00"),
            open,
        };
        QHash<QString, TripFlight> byName;
        for (const TripFlight& f : flights)
            byName.insert(f.segNum, f);
        return byName;
    }();
    // D leaves at 04:00 on 13 March, before A lands at 05:15, so "ADC" passes over it and yields
    // C; in "DC" there is no arrival to wait for and D itself is the way out. X lands on 17 March,
    // after the stay ends on the 16th. In "ATC" the departure on the 17th comes first in the
    // booking but C on the 16th wins, so times decide and not list order.
    struct Case {
        const char* name;
        const char* flights; // segment names in booking order
        // An empty name means that no flight is expected on that side of the stay.
        const char* inbound;
        const char* outbound;
    } cases[] = {
        {"the flight in and the flight out", "AC", "A", "C"},
        {"the last arrival before the stay ends brings the traveller", "ABC", "B", "C"},
        {"an arrival after the stay ends brings nobody", "XC", "", "C"},
        {"a cancelled arrival counts for nothing", "AHC", "A", "C"},
        {"an open segment counts for nothing", "AOC", "A", "C"},
        {"a departure before the flight in lands does not take the traveller on", "ADC", "A", "C"},
        {"without a flight in, the first departure after the stay begins", "DC", "", "D"},
        {"the earlier of two departures, whatever the booking order", "ATC", "A", "C"},
        {"no flight at all", "", "", ""},
    };
    // The stay is the same for each case; what varies is which flights surround it and in what
    // order they were booked.
    TripStay stay;
    stay.segNum = QStringLiteral("3");
    stay.city = QStringLiteral("LON");
    stay.startDate = D("20270313");
    stay.endDate = D("20270316");
    for (const Case& c : cases) {
        Trip trip;
        // Each character becomes one flight, in the order written. A letter missing from the pool
        // would yield a default flight without an error, so a new letter in the table needs its
        // entry above.
        for (const QChar n : QString::fromLatin1(c.flights))
            trip.flights << pool.value(QString(n));
        const checkrules::StayFlights around = checkrules::FlightsAroundStay(trip, stay, Context());
        // Either side may be unset, so it is tested before its segment number is read. The null
        // QString used for an unset side compares equal to the empty string in the table.
        EXPECT_EQ(around.inbound ? around.inbound->segNum : QString(), S(c.inbound)) << c.name;
        EXPECT_EQ(around.outbound ? around.outbound->segNum : QString(), S(c.outbound)) << c.name;
    }
}

// A stay against the flight that lands on 13 March 05:15 and the one that leaves on 16
// March 11:50: only a car with both times is held to the minute.
TEST(TripCheckRules, StayBeginsAndEndsByTheClockOnlyForATimedCar) {
    const TripFlight in =
        Flight("1", "CX 255", "HKG-LHR", "20270312", "23:55", "20270313", "05:15");
    const TripFlight out =
        Flight("4", "BA 1438", "LHR-EDI", "20270316", "11:50", "20270316", "13:15");
    // The limits themselves are allowed: 05:15 and 11:50 give false on both sides, while 05:14 and
    // 11:51 give true. A hotel starting at 01:00 on the day of arrival is not early, because its
    // times are ignored. A car with a pick-up time but no return time falls back to dates, so
    // 01:00 on 13 March passes and 12 March does not.
    struct Case {
        const char* name;
        TripStay::Kind kind;
        const char* start;
        const char* startTime;
        const char* end;
        const char* endTime;
        bool beginsBefore;
        bool endsAfter;
    } cases[] = {
        {"hotel on the days of the flights", TripStay::Kind::Hotel, "20270313", "", "20270316", "",
         false, false},
        {"hotel a day either side", TripStay::Kind::Hotel, "20270312", "", "20270317", "", true,
         true},
        {"a hotel's times do not count", TripStay::Kind::Hotel, "20270313", "01:00", "20270316",
         "23:00", false, false},
        {"car at the very minutes", TripStay::Kind::Car, "20270313", "05:15", "20270316", "11:50",
         false, false},
        {"car a minute early and late", TripStay::Kind::Car, "20270313", "05:14", "20270316",
         "11:51", true, true},
        {"car with only a pick-up time, by date", TripStay::Kind::Car, "20270313", "01:00",
         "20270316", "", false, false},
        {"car with only a pick-up time, a day early", TripStay::Kind::Car, "20270312", "23:00",
         "20270316", "", true, false},
    };
    for (const Case& c : cases) {
        // The two functions are called directly with a given flight, so city and segment number
        // stay unset and no trip has to be built.
        TripStay s;
        s.kind = c.kind;
        s.startDate = D(c.start);
        s.startTime = T(c.startTime);
        s.endDate = D(c.end);
        s.endTime = T(c.endTime);
        EXPECT_EQ(checkrules::BeginsBeforeArrival(s, in), c.beginsBefore) << c.name;
        EXPECT_EQ(checkrules::EndsAfterDeparture(s, out), c.endsAfter) << c.name;
    }
}

TEST(TripCheckRules, PastSegmentsAsTheItineraryShowsThem) {
    Trip trip;
    // Seen from 25 December 2026, the flight of 20 November is past and the one of 31 December is
    // still to come, so segment 2 must not appear in either list.
    trip.flights << Flight("1", "CI 101", "NRT-TPE", "20261120", "10:00", "20261120", "13:00")
                 << Flight("2", "CI 26", "TPE-GUM", "20261231", "23:55", "20270101", "05:05");
    TripStay ended;
    ended.segNum = QStringLiteral("3");
    ended.startDate = D("20261118");
    ended.endDate = D("20261120");
    // Copying the ended stay keeps the start on 18 November. The end on 26 December, one day after
    // today, is what makes the two stays behave differently.
    TripStay running = ended;
    running.segNum = QStringLiteral("4");
    running.endDate = D("20261226");
    trip.stays << ended << running;
    TripCheckContext c = Context("20261225");
    // With the flag at its default the stay that ended on 20 November is left out. The one still
    // running is reported, because it began before today even though it has not ended.
    EXPECT_EQ(Brief(checkrules::PastSegments(trip, c)),
              L({"past-segment/warn@1", "past-segment/warn@4"}));
    // The flag adds segment 3 and leaves the other findings as they were. The list also shows the
    // order: flights first, then stays as they stand in the trip.
    c.pastStaysShown = true;
    EXPECT_EQ(Brief(checkrules::PastSegments(trip, c)),
              L({"past-segment/warn@1", "past-segment/warn@3", "past-segment/warn@4"}));
}

TEST(TripCheckRules, TicketsAndCoupons) {
    // Relative to the 1 December 2026 used below, the first flight is flown, the second is ahead
    // and the third is cancelled. Each case holds all three, and "every segment covered" passes
    // without a coupon for the cancelled one.
    const TripFlight past =
        Flight("1", "CI 101", "NRT-TPE", "20261120", "10:00", "20261120", "13:00");
    const TripFlight future =
        Flight("2", "CI 26", "TPE-GUM", "20261231", "23:55", "20270101", "05:05");
    const TripFlight cancelled =
        Flight("3", "CI 27", "GUM-TPE", "20270105", "07:00", "20270105", "09:00", "HX");
    // The route is split at the hyphen and both halves are read by index, so it has to be written
    // as "NRT-TPE". Ticket number and airline are fixed; flight, date, route and state are what
    // the cases vary.
    auto coupon = [](const char* flight, const char* date, const char* route, const char* state) {
        const QStringList r = QString::fromLatin1(route).split(QLatin1Char('-'));
        return TripCoupon{QStringLiteral("2971"),
                          QStringLiteral("CI"),
                          QString::fromLatin1(flight),
                          D(date),
                          r[0],
                          r[1],
                          QString::fromLatin1(state)};
    };
    // A coupon has to match the flight's date: one for 30 December leaves the flight of the 31st
    // without a coupon, which is coupon-missing and not coupon-status. Flight "0026" does match CI
    // 26. The state matters for the flight ahead, where V and the unknown Z stop; for the flown
    // flight F, R and L are accepted. If two coupons match, as with E and O, one usable coupon is
    // enough.
    struct Case {
        const char* name;
        QList<TripCoupon> coupons;
        bool ticketed;
        QStringList expected;
    } cases[] = {
        {"no ticket", {}, false, L({"no-ticket/stop#01"})},
        {"every segment covered",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("0026", "20261231", "TPE-GUM", "O")},
         true,
         {}},
        {"a coupon missing",
         {coupon("101", "20261120", "NRT-TPE", "F")},
         true,
         L({"coupon-missing/stop@2#01"})},
        {"a coupon of another date",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261230", "TPE-GUM", "O")},
         true,
         L({"coupon-missing/stop@2#01"})},
        {"a void coupon for a future flight",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261231", "TPE-GUM", "V")},
         true,
         L({"coupon-status/stop@2#01"})},
        {"a refunded coupon for a flown one",
         {coupon("101", "20261120", "NRT-TPE", "R"), coupon("26", "20261231", "TPE-GUM", "A")},
         true,
         {}},
        {"an exchanged and an open coupon",
         {coupon("101", "20261120", "NRT-TPE", "L"), coupon("26", "20261231", "TPE-GUM", "E"),
          coupon("26", "20261231", "TPE-GUM", "O")},
         true,
         {}},
        {"an unknown coupon state",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261231", "TPE-GUM", "Z")},
         true,
         L({"coupon-status/stop@2#01"})},
    };
    for (const Case& c : cases) {
        Trip trip;
        trip.flights << past << future << cancelled;
        trip.passengers << TripPassenger{QStringLiteral("01"), QStringLiteral("HUANG/MEIJUAN MS")};
        // The passenger is numbered "01" and the ticket refers to "1". The cases that expect no
        // finding hold only if both forms mean the same passenger; otherwise no-ticket would be
        // reported.
        if (c.ticketed)
            trip.tickets << TripTicket{QStringLiteral("1"), QStringLiteral("2971"), {}};
        trip.coupons = c.coupons;
        EXPECT_EQ(Brief(checkrules::Tickets(trip, Context("20261201"))), c.expected) << c.name;
    }
    // Without a flight that will be flown there is nothing to ticket.
    Trip onlyCancelled;
    onlyCancelled.flights << cancelled;
    // The trip has a passenger and no ticket. Today is 1 January 2027 here and the flight is on
    // the 5th, so it is the HX status and not the date that removes the need for a ticket.
    onlyCancelled.passengers << TripPassenger{QStringLiteral("1"), QStringLiteral("A/B")};
    EXPECT_TRUE(checkrules::Tickets(onlyCancelled, Context()).isEmpty());
}

// Each flight against the passenger's coupons: the states named when none will fly, an
// open segment matched by its route and always still to come, a flown flight without a
// coupon still missing one.
TEST(TripCheckRules, CouponFaultsNameTheirStates) {
    const TripFlight past =
        Flight("1", "CI 101", "NRT-TPE", "20261120", "10:00", "20261120", "13:00");
    const TripFlight future =
        Flight("2", "CI 26", "TPE-GUM", "20261231", "23:55", "20270101", "05:05");
    // The open segment has a route but no date or times, and its flight number is just 0. In the
    // cases a coupon for flight 77 on 10 January covers it, which works because the route GUM-TPE
    // is what counts.
    TripFlight open = Flight("3", "CI 0", "GUM-TPE", "", "", "", "");
    open.openSegment = true;
    auto coupon = [](const char* flight, const char* date, const char* route, const char* state) {
        const QStringList r = QString::fromLatin1(route).split(QLatin1Char('-'));
        return TripCoupon{
            QStringLiteral("2971"), QStringLiteral("CI"), S(flight), D(date), r[0], r[1], S(state)};
    };
    // The first row has two unusable coupons for segment 2, one in state V and one with an empty
    // state, and expects "V/?" in the order of the coupons. State R is reported for the open
    // segment, although the earlier test accepts it for a flown flight: an undated segment is not
    // treated as past.
    struct Case {
        const char* name;
        QList<TripCoupon> coupons;
        QStringList expected; // rule@segment and, for coupon-status, the states
    } cases[] = {
        {"the states of every coupon that will not fly, an empty one as ?",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261231", "TPE-GUM", "V"),
          coupon("26", "20261231", "TPE-GUM", ""), coupon("77", "20270110", "GUM-TPE", "O")},
         L({"coupon-status@2 V/?"})},
        {"one coupon that flies is enough",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261231", "TPE-GUM", "V"),
          coupon("26", "20261231", "TPE-GUM", "O"), coupon("77", "20270110", "GUM-TPE", "O")},
         {}},
        {"an open segment is always still to come",
         {coupon("101", "20261120", "NRT-TPE", "F"), coupon("26", "20261231", "TPE-GUM", "O"),
          coupon("", "", "GUM-TPE", "R")},
         L({"coupon-status@3 R"})},
        {"a flown flight without a coupon",
         {coupon("26", "20261231", "TPE-GUM", "O"), coupon("77", "20270110", "GUM-TPE", "O")},
         L({"coupon-missing@1"})},
    };
    for (const Case& c : cases) {
        Trip trip;
        trip.flights << past << future << open;
        trip.passengers << TripPassenger{QStringLiteral("01"), QStringLiteral("HUANG/MEIJUAN MS")};
        trip.tickets << TripTicket{QStringLiteral("1"), QStringLiteral("2971"), {}};
        trip.coupons = c.coupons;
        QStringList found;
        // The states are read from the finding's third argument, and for coupon-status alone,
        // since coupon-missing has no states to show. value(2) gives an empty string if there are
        // fewer arguments, so a wrong finding fails the comparison and does not crash the test.
        for (const Finding& f : checkrules::Tickets(trip, Context("20261201")))
            found << f.rule + QLatin1Char('@') + f.segment +
                         (f.rule == QStringLiteral("coupon-status")
                              ? QLatin1Char(' ') + f.arguments.value(2)
                              : QString());
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(TripCheckRules, NamesMobileAndZones) {
    Trip trip;
    trip.passengers << TripPassenger{QStringLiteral("1"), QStringLiteral("LIN/CHIHHAO MR")}
                    << TripPassenger{QStringLiteral("2"), QStringLiteral("LIN/PEIYU MRS")};
    // Tickets refer to the passengers as "01" and "02" against "1" and "2". The first ticket name
    // lacks the title MR and still matches; the second has PEIYUN for PEIYU, one letter more, and
    // gives the single warning.
    trip.tickets << TripTicket{QStringLiteral("01"), QStringLiteral("160"),
                               QStringLiteral("LIN/CHIHHAO")}
                 << TripTicket{QStringLiteral("02"), QStringLiteral("161"),
                               QStringLiteral("LIN/PEIYUN MRS")};
    EXPECT_EQ(Brief(checkrules::NameMismatch(trip)), L({"name-mismatch/warn#2"}));

    TripCheckContext c = Context();
    // The note needs two conditions together: a text message is pending and no mobile number is
    // known. The three checks step through them on one context, starting with neither a message
    // nor a number, so their order matters.
    EXPECT_TRUE(checkrules::NoMobile(c).isEmpty());
    c.smsPending = true;
    EXPECT_EQ(Brief(checkrules::NoMobile(c)), L({"no-mobile/note"}));
    c.mobileNumbers = QStringLiteral("0912345678");
    EXPECT_TRUE(checkrules::NoMobile(c).isEmpty());

    Trip zones;
    // XXX and QQQ are airports without a known time zone. One such end is enough, whether origin
    // or destination, and the flight gets one note.
    zones.flights << Flight("1", "ZZ 1", "XXX-TPE", "20270312", "08:00", "20270312", "09:00")
                  << Flight("2", "ZZ 2", "TPE-QQQ", "20270312", "10:00", "20270312", "11:00");
    EXPECT_EQ(Brief(checkrules::UnknownTimeZones(zones, c)),
              L({"unknown-time-zone/note@1", "unknown-time-zone/note@2"}));
}

TEST(TripCheck, TextsComeFromTheLanguageElseEnglishAndJsonNamesNullWhereNone) {
    Trip trip;
    trip.recordLocator = QStringLiteral("B2HJ5V");
    // This flight triggers two of the three findings: HL is not a confirmed status and XXX has no
    // known time zone. The third comes from the passenger, who has no ticket.
    trip.flights << Flight("1", "BR 132", "TPE-XXX", "20270520", "08:00", "20270520", "12:00",
                           "HL");
    trip.passengers << TripPassenger{QStringLiteral("1"), QStringLiteral("CHANG/YAWEN MS")};
    // The lookup knows a single key, made of "TripCheck_" and the rule name, and returns an empty
    // string for the rest. The empty answer is what makes the check fall back to its English text,
    // as the second finding shows.
    const auto chinese = [](const QString& key) {
        return key == QStringLiteral("TripCheck_unconfirmed-segment")
                   ? QStringLiteral("%1：狀態 %2 未確認")
                   : QString();
    };
    const QList<Finding> findings = RunTripCheck(trip, Context(), chinese);
    // ASSERT ends the test here if the list differs, because the lines below index into it.
    ASSERT_EQ(Brief(findings),
              L({"unconfirmed-segment/stop@1", "no-ticket/stop#1", "unknown-time-zone/note@1"}));
    // The first placeholder is filled with flight, route and date joined as "BR 132 TPE-XXX
    // 20MAY27", the second with the status code.
    EXPECT_EQ(findings[0].text, QStringLiteral("BR 132 TPE-XXX 20MAY27：狀態 HL 未確認"));
    EXPECT_EQ(findings[1].text, QStringLiteral("CHANG/YAWEN MS has no electronic ticket"));
    EXPECT_TRUE(HasStop(findings));

    const QJsonObject json = FindingsToJson(trip.recordLocator, findings);
    EXPECT_EQ(json[QStringLiteral("recordLocator")].toString(), QStringLiteral("B2HJ5V"));
    const QJsonArray list = json[QStringLiteral("findings")].toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0][QStringLiteral("severity")].toString(), QStringLiteral("stop"));
    // isNull is false for a key that is left out, as Qt reports that as undefined. The check
    // therefore demands that the key is present with an explicit null, which readers of the JSON
    // can rely on.
    EXPECT_TRUE(list[0][QStringLiteral("passenger")].isNull());
    EXPECT_EQ(list[0][QStringLiteral("segment")].toString(), QStringLiteral("1"));
    EXPECT_TRUE(list[1][QStringLiteral("segment")].isNull());
    EXPECT_EQ(list[1][QStringLiteral("passenger")].toString(), QStringLiteral("1"));
}

TEST(TripCheck, ArgumentsAreFilledInOnePass) {
    // The first argument is itself the text "%2". Replacing the placeholders one after another
    // would fill that inserted "%2" as well and give "B after B, 100%". The percent sign at the
    // end has no number after it and stays as it is.
    EXPECT_EQ(FillArguments(QStringLiteral("%2 after %1, 100%"),
                            {QStringLiteral("%2"), QStringLiteral("B")}),
              QStringLiteral("B after %2, 100%"));
    // With one argument there is nothing for %3, so the placeholder is left in the text and not
    // replaced by an empty string.
    EXPECT_EQ(FillArguments(QStringLiteral("%1 %3"), {QStringLiteral("A")}),
              QStringLiteral("A %3"));
}

namespace {

// "rule/severity@segment:message" per finding, for rules with variants of their text.
QStringList Detailed(const QList<Finding>& findings) {
    QStringList out;
    // A finding without a message of its own is shown under its rule name, so an undated segment
    // reads "undated-segment/warn@3:undated-segment".
    for (const Finding& f : findings)
        out << f.rule + QLatin1Char('/') + SeverityName(f.severity) + QLatin1Char('@') + f.segment +
                   QLatin1Char(':') + (f.message.isEmpty() ? f.rule : f.message);
    return out;
}

// A flight as the booking wrote it: the times and the host's day change as texts.
TripFlight Written(const char* route, const char* date, const char* departs, const char* arrives,
                   const char* dayChange = "") {
    const QDate day = D(date);
    // toInt gives 0 for an empty text and also for one that overflows, such as 99999999999. Both
    // then leave the arrival on the day of departure, and the difference survives only in
    // dayChangeText below.
    const int change = QString::fromLatin1(dayChange).toInt();
    TripFlight f = Flight("1", "ZZ 7", route, date, "", date, "");
    // Only changes from -1 to 2 move the arrival date. For others, such as -9 or 3, the date stays
    // put and the rule has to find the fault in the text. An invalid departure date is passed on
    // unchanged.
    f.arriveDate = day.isValid() && change >= -1 && change <= 2 ? day.addDays(change) : day;
    f.departTimeText = QString::fromLatin1(departs);
    f.arriveTimeText = QString::fromLatin1(arrives);
    // The parsed time and the original text are both kept: the rule compares the one and quotes
    // the other in its message.
    f.departTime = TimeOfDay(f.departTimeText);
    f.arriveTime = TimeOfDay(f.arriveTimeText);
    f.dayChangeText = QString::fromLatin1(dayChange);
    // The flag separates a time that was left out from one that was given but cannot be read. ""
    // is no fault, while "2400" is one, although neither yields a usable time.
    f.departTimeGiven = !f.departTimeText.isEmpty();
    f.arriveTimeGiven = !f.arriveTimeText.isEmpty();
    return f;
}

} // namespace

TEST(TripCheckRules, ImpossibleTimesAndDayChangesByTable) {
    // All four variants share one rule and severity, so the part after the colon is what tells
    // them apart. This is why the table is compared through Detailed and not Brief.
    const QString departure = QStringLiteral("impossible-time/stop@1:impossible-time-departure");
    const QString arrival = QStringLiteral("impossible-time/stop@1:impossible-time-arrival");
    const QString dayChange = QStringLiteral("impossible-time/stop@1:impossible-time-day-change");
    const QString order = QStringLiteral("impossible-time/stop@1:impossible-time-order");
    // Arrival and departure are compared as moments where both zones are known. Guam to Honolulu
    // leaves on 8 January at 07:35, which is 21:35 UTC on the 7th, and lands on the 7th at 18:50,
    // which is 04:50 UTC on the 8th: 7 hours 15 minutes, so a change of -1 is fine. From Taipei to
    // Hong Kong, in the same offset, -1 puts the landing 22 hours before the departure and stops.
    // An arrival at the same moment as the departure stops too.
    struct Case {
        const char* name;
        TripFlight flight;
        QStringList expected;
    } cases[] = {
        {"plain", Written("TPE-HKG", "20270312", "1910", "2105"), {}},
        {"table form", Written("TPE-HKG", "20270312", "19:10", "21:05"), {}},
        {"three digits", Written("TPE-HKG", "20270312", "930", "1135"), {}},
        // A time the host leaves out leaves nothing to compare.
        {"no departure time", Written("TPE-HKG", "20270312", "", "0100"), {}},
        {"no times", Written("TPE-HKG", "20270312", "", ""), {}},
        {"2400", Written("TPE-HKG", "20270312", "2400", "2105"), {departure}},
        {"2500", Written("TPE-HKG", "20270312", "2500", "2105"), {departure}},
        {"25:00 in the tables", Written("TPE-HKG", "20270312", "25:00", "2105"), {departure}},
        {"minute 60", Written("TPE-HKG", "20270312", "1910", "2160"), {arrival}},
        {"five digits", Written("TPE-HKG", "20270312", "1910", "12105"), {arrival}},
        {"not a number", Written("TPE-HKG", "20270312", "1910", "21h5"), {arrival}},
        {"day change -1", Written("GUM-HNL", "20270108", "0735", "1850", "-1"), {}},
        {"day change +2", Written("TPE-JFK", "20270108", "0735", "0950", "+2"), {}},
        {"day change 01", Written("TPE-GUM", "20261231", "2340", "0535", "01"), {}},
        {"day change -9", Written("GUM-HNL", "20270108", "0735", "1850", "-9"), {dayChange}},
        {"day change 3", Written("TPE-JFK", "20270108", "0735", "0950", "3"), {dayChange}},
        {"oversized day change",
         Written("TPE-JFK", "20270108", "0735", "0950", "99999999999"),
         {dayChange}},
        // Tokyo (UTC+9) 21:30 to Honolulu (UTC-10) 09:30 the same date is a seven-hour flight.
        {"east over the date line", Written("NRT-HNL", "20270110", "2130", "0930"), {}},
        // 10:30 in Tokyo is 09:30 in Hong Kong, before the 10:00 departure.
        {"lands before it leaves", Written("HKG-NRT", "20270110", "1000", "1030"), {order}},
        {"lands as it leaves", Written("TPE-HKG", "20270110", "1000", "1000"), {order}},
        {"lands the day before", Written("TPE-HKG", "20270110", "1000", "1200", "-1"), {order}},
        // An unknown zone leaves the local values to compare, as in one zone.
        {"unknown zone, later", Written("XXX-TPE", "20270320", "0900", "1100"), {}},
        {"unknown zone, earlier", Written("XXX-HNL", "20270320", "2130", "0930"), {order}},
    };
    for (const Case& c : cases) {
        Trip trip;
        trip.flights << c.flight;
        EXPECT_EQ(Detailed(checkrules::SegmentTimes(trip, Context())), c.expected) << c.name;
    }

    // The text names the segment and the value the booking wrote.
    Trip trip;
    trip.flights << Written("TPE-HKG", "20270312", "1910", "12105");
    // No text lookup is passed, so the finding comes with its English text. The trip has neither
    // passenger nor ticket; the unreadable time alone has to give a stop.
    const QList<Finding> findings = RunTripCheck(trip, Context());
    ASSERT_FALSE(findings.isEmpty());
    EXPECT_EQ(findings[0].text,
              QStringLiteral("ZZ 7 TPE-HKG 12MAR27: the arrival time 12105 is no time of day"));
    EXPECT_TRUE(HasStop(findings));
}

TEST(TripCheckRules, UndatedAndImpossibleStays) {
    // Three flights without usable dates or times, of which the first alone is reported. The other
    // two are open segments: one has no date, the other arrives on the day before it departs, and
    // neither is held against them.
    TripFlight undated = Flight("3", "CI 100", "TPE-HKG", "", "08:00", "", "10:00");
    TripFlight open = Flight("5", "CI ", "HNL-TPE", "", "", "", "");
    open.openSegment = true;
    TripFlight datedOpen = Flight("6", "CI OPEN", "LHR-TPE", "20270105", "", "20270104", "");
    datedOpen.openSegment = true;
    // The times default to empty, so the hotels can be written with dates alone. Text and parsed
    // time are filled together, as a pick-up at "2400" has to be recognised as given but
    // impossible.
    auto stay = [](TripStay::Kind kind, const char* seg, const char* start, const char* end,
                   const char* startTime = "", const char* endTime = "") {
        TripStay s;
        s.kind = kind;
        s.segNum = QString::fromLatin1(seg);
        s.status = QStringLiteral("HK");
        s.city = QStringLiteral("HNL");
        s.name = QStringLiteral("ALOHA");
        s.startDate = D(start);
        s.endDate = D(end);
        s.startTimeText = QString::fromLatin1(startTime);
        s.endTimeText = QString::fromLatin1(endTime);
        s.startTime = TimeOfDay(s.startTimeText);
        s.endTime = TimeOfDay(s.endTimeText);
        return s;
    };
    using K = TripStay::Kind;
    Trip trip;
    trip.flights << undated << open << datedOpen;
    trip.stays << stay(K::Hotel, "7", "20270107", "20270110") // fine
               << stay(K::Hotel, "8", "20270107", "20270107") // no night: fine
               << stay(K::Hotel, "9", "20270110", "20270107") // check-out before check-in
               << stay(K::Hotel, "10", "", "20270107")        // no check-in date
               << stay(K::Car, "11", "20270107", "20270107")  // untimed, one day: fine
               << stay(K::Car, "12", "20270107", "20270107", "1500", "0900")
               << stay(K::Car, "13", "20270107", "20270109", "2400", "0900")
               << stay(K::Car, "14", "20270107", "20270109", "1200", "9999");
    // The stays give four kinds of result. Segment 12 is returned at 09:00 on the day it is picked
    // up at 15:00, so the stay itself is impossible; segments 13 and 14 are named by the single
    // time that cannot be read. Segment 11, the same day without times, has nothing to compare and
    // passes.
    EXPECT_EQ(
        Detailed(checkrules::SegmentTimes(trip, Context())),
        L({"undated-segment/warn@3:undated-segment", "impossible-time/stop@9:impossible-time-stay",
           "undated-segment/warn@10:undated-segment",
           "impossible-time/stop@12:impossible-time-stay",
           "impossible-time/stop@13:impossible-time-pick-up",
           "impossible-time/stop@14:impossible-time-return"}));
    // An open segment books no flight: its status says nothing either.
    Trip openOnly;
    openOnly.flights << open << datedOpen;
    EXPECT_TRUE(checkrules::SegmentStatus(openOnly).isEmpty());
}

TEST(TripCheckRules, DuplicatedSegments) {
    Trip trip;
    // Segment 6 repeats segment 3 despite being written 0200 and not 200. Segment 7 is the same
    // flight a day later and is no duplicate. Segment 9 equals segment 2 but is cancelled, so it
    // does not count.
    trip.flights << Flight("2", "CI 26", "TPE-GUM", "20261231", "23:40", "20270101", "05:35")
                 << Flight("3", "UA 200", "GUM-HNL", "20270108", "07:35", "20270107", "18:50")
                 << Flight("6", "UA 0200", "GUM-HNL", "20270108", "07:35", "20270107", "18:50")
                 << Flight("7", "UA 200", "GUM-HNL", "20270109", "07:35", "20270108", "18:50")
                 << Flight("9", "CI 26", "TPE-GUM", "20261231", "23:40", "20270101", "05:35", "HX");
    TripStay hotel;
    hotel.segNum = QStringLiteral("4");
    hotel.city = QStringLiteral("HNL");
    hotel.name = QStringLiteral("WAIKIKI SANDS");
    hotel.startDate = D("20270107");
    hotel.endDate = D("20270112");
    TripStay other = hotel; // another hotel in the city the same night
    other.segNum = QStringLiteral("5");
    other.name = QStringLiteral("ALOHA BAY");
    // This copy differs from the first hotel in its segment number alone, so it is a duplicate.
    // The other hotel shares city and dates, and its different name is enough to keep it out.
    TripStay again = hotel;
    again.segNum = QStringLiteral("8");
    trip.stays << hotel << other << again;
    const QList<Finding> findings = checkrules::Duplicates(trip);
    // The later segment of a pair carries the finding; the earlier one is named in its text.
    EXPECT_EQ(Brief(findings), L({"duplicate-segment/warn@6", "duplicate-segment/warn@8"}));
    // value(0) yields a default finding if the list is empty, so a failure of the line above does
    // not lead to an invalid access. The text keeps the flight number as booked, "0200".
    EXPECT_EQ(FindingText(findings.value(0)),
              QStringLiteral("UA 0200 GUM-HNL 08JAN27 is booked twice (also segment 3)"));
}

TEST(TripCheckData, TimesComeFromTheReplyWhereTheTablesCutThem) {
    WorkTables tables;
    // Adds one row to the air table. Airline, flight number and route are fixed, and the fields
    // that the import may alter are passed in. The row counts once post() has been called after
    // the fields are set.
    auto addFlight = [&](const char* seg, const char* date, const char* start, const char* end,
                         const char* dayChg, const char* arrival) {
        tables.tbAirInfo.append();
        // The first element spells out std::pair because it fixes the type of the list; the braces
        // after it are converted to that type.
        for (const auto& [field, value] : {std::pair{AirField::SegNum, seg},
                                           {AirField::AirV, "CI"},
                                           {AirField::FltNum, "26"},
                                           {AirField::StartAirp, "TPE"},
                                           {AirField::EndAirp, "GUM"},
                                           {AirField::Dt, date},
                                           {AirField::StartTm, start},
                                           {AirField::EndTm, end},
                                           {AirField::DayChg, dayChg},
                                           {AirField::Et, arrival}})
            tables.tbAirInfo.setField(field, QString::fromLatin1(value));
        tables.tbAirInfo.post();
    };
    // What the import writes for a day change of -9 and for an end time of 12345.
    addFlight("2", "20261231", "23:40", "23:45", "-7", "20261222");
    addFlight("3", "", "00:00", "00:00", "2", "");
    // Without the reply the tables say what they hold.
    Trip trip = TripFromTables(tables, QStringLiteral("N8WD3L"), QString());
    ASSERT_EQ(trip.flights.size(), 2);
    // The row holds a day change of -7 and an arrival on 22 December, nine days before the
    // departure on the 31st. The trip has to give back the -9 the booking had, which the rule then
    // rejects.
    EXPECT_EQ(trip.flights[0].dayChangeText, QStringLiteral("-9"));
    EXPECT_FALSE(trip.flights[1].openSegment); // it names a flight
    EXPECT_EQ(Detailed(checkrules::SegmentTimes(trip, Context())),
              L({"impossible-time/stop@2:impossible-time-day-change",
                 "undated-segment/warn@3:undated-segment"}));

    // The reply uses the same segment numbers as the table rows. It gives segment 2 a day change
    // of 01 and the uncut end time 12345, and lists segment 3 as an open segment.
    const QString reply = QStringLiteral(
        "<TicketInfoDisplay_3><PNRBFRetrieve>"
        "<AirSeg><SegNum>2</SegNum><Dt>20261231</Dt><DayChg>01</DayChg><StartTm>2340</StartTm>"
        "<EndTm>12345</EndTm></AirSeg>"
        "<OpenAirSeg><SegNum>3</SegNum><Dt/></OpenAirSeg>"
        "</PNRBFRetrieve></TicketInfoDisplay_3>");
    // The tables are unchanged, so the differences come from the reply. The day change 01 is valid
    // and its finding goes, the arrival time becomes the fault, and segment 3, now open, no longer
    // warns about its missing date.
    trip = TripFromTables(tables, QStringLiteral("N8WD3L"), reply);
    EXPECT_EQ(trip.flights[0].arriveTimeText, QStringLiteral("12345"));
    EXPECT_TRUE(trip.flights[1].openSegment);
    EXPECT_EQ(Detailed(checkrules::SegmentTimes(trip, Context())),
              L({"impossible-time/stop@2:impossible-time-arrival"}));
}

// Every text of these rules is in each language file, with the English text's arguments.
TEST(TripCheck, NewTextsAreInEveryLanguageFile) {
    // These are the message names that Detailed prints after the colon, not the rule names: the
    // variants of impossible-time each have their own text.
    const char* messages[] = {
        "impossible-time-departure", "impossible-time-arrival", "impossible-time-day-change",
        "impossible-time-order",     "impossible-time-pick-up", "impossible-time-return",
        "impossible-time-stay",      "undated-segment",         "duplicate-segment"};
    // Collects each percent sign with the character after it. Sorting lets a translation put the
    // arguments in another order, while a missing, extra or repeated one still makes the lists
    // differ. A percent sign at the very end has nothing after it and is not collected.
    auto arguments = [](const QString& text) {
        QStringList found;
        for (qsizetype at = text.indexOf(QLatin1Char('%')); at >= 0 && at + 1 < text.size();
             at = text.indexOf(QLatin1Char('%'), at + 1))
            found << text.mid(at, 2);
        found.sort();
        return found;
    };
    for (const char* language : {"ct", "cs", "en"}) {
        // TROV_SOURCE_DIR has to be defined by the build as a string literal, since it is joined
        // to the path at compile time. The files are thus read from the source tree, whatever
        // directory the test runs in.
        const IniFile file(
            QStringLiteral(TROV_SOURCE_DIR "/demo/download/%1.ini").arg(QLatin1String(language)));
        for (const char* message : messages) {
            // The built-in English is looked up by the bare message name, the language file by the
            // same name with "TripCheck_" in front, in the section Const.
            const QString english = DefaultFindingText(QString::fromLatin1(message));
            const QString text = file.readString(
                QStringLiteral("Const"), QStringLiteral("TripCheck_") + QLatin1String(message));
            // Without the built-in text there is nothing to compare with, so the test ends here. A
            // gap in a language file is only recorded, and the remaining messages and languages
            // are still checked.
            ASSERT_FALSE(english.isEmpty()) << message;
            EXPECT_FALSE(text.isEmpty()) << language << " " << message;
            EXPECT_EQ(arguments(text), arguments(english)) << language << " " << message;
        }
    }
}
