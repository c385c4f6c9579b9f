// The calendar file read back with libical: every event's times against UTC values
// worked out by hand, across the date line, a day change of -1, a change of clocks and
// the year end; the names, reminders and versions the events carry.
#include "base/errors.h"
#include "base/inifile.h"
#include "itinerarycheck/calendarfile.h"
#include "platform/settings.h"
#include "tripfixture.h"

#include <libical/ical.h>

#include <QMap>

#include <gtest/gtest.h>

using namespace trov;

namespace {

// ReadBack fills one of these for each VALARM. A property the alarm lacks leaves the default, so
// an alarm without a TRIGGER stays not relative and fails the reminder test instead of passing as
// one that fires at the start.
struct ReadAlarm {
    QString action;
    int triggerSeconds = 0; // before the start: negative
    bool triggerRelative = false;
};

// Holds plain copies, so an event stays valid after ReadBack has freed the libical tree it came
// from.
struct ReadEvent {
    QString summary;
    QString description;
    QString location;
    int sequence = -1; // -1: none
    QList<ReadAlarm> alarms;
    QDateTime start; // UTC; for floating and all-day values the plain value as UTC
    QDateTime end;
    bool startFloating = false;
    bool allDay = false;
    QString startZone;
};

// Turns a libical time into something the tests can compare, in one of three ways. A zoned 23:55
// in Asia/Taipei on 31 December becomes 15:55 UTC; the same value without a zone stays 23:55 and
// is merely labelled UTC; a date becomes its midnight. The result alone doesn't tell which case
// applied, so ReadEvent keeps startFloating and allDay beside it.
QDateTime AsUtc(icaltimetype t) {
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0), Qt::UTC);
    // libical gives UTC values a zone of their own, so a null zone here means a floating time, not
    // UTC.
    if (!t.zone)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone), Qt::UTC);
}

// The events of a calendar file by UID, as libical reads them.
QMap<QString, ReadEvent> ReadBack(const QByteArray& ics) {
    QMap<QString, ReadEvent> events;
    icalcomponent* calendar = icalparser_parse_string(ics.constData());
    // ASSERT_NE can't be used because it returns without a value and this function returns a map.
    // The failure is recorded here, and the caller then gets an empty map.
    EXPECT_NE(calendar, nullptr);
    if (!calendar)
        return events;
    // libical keeps the position of such a walk inside the component being walked. The alarm loop
    // below walks the event and not the calendar, so the two loops don't disturb each other.
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        ReadEvent r;
        const icaltimetype start = icalcomponent_get_dtstart(e);
        const icaltimetype end = icalcomponent_get_dtend(e);
        r.summary = QString::fromUtf8(icalcomponent_get_summary(e));
        r.description = QString::fromUtf8(icalcomponent_get_description(e));
        r.location = QString::fromUtf8(icalcomponent_get_location(e));
        // icalcomponent_get_sequence gives 0 for an event without the property too. Looking for
        // the property first keeps -1 for "none", which the version test needs to tell it from a
        // written SEQUENCE:0.
        if (icalcomponent_get_first_property(e, ICAL_SEQUENCE_PROPERTY))
            r.sequence = icalcomponent_get_sequence(e);
        for (icalcomponent* a = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(e, ICAL_VALARM_COMPONENT)) {
            ReadAlarm alarm;
            if (icalproperty* action = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY))
                alarm.action = QString::fromUtf8(icalproperty_get_value_as_string(action));
            if (icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY)) {
                const icaltriggertype trigger = icalproperty_get_trigger(p);
                // A trigger holds either a moment or a duration. A null time therefore means the
                // duration counts, measured from the event; -PT3H gives -10800 seconds.
                alarm.triggerRelative = icaltime_is_null_time(trigger.time);
                alarm.triggerSeconds = icaldurationtype_as_int(trigger.duration);
            }
            r.alarms.append(alarm);
        }
        r.start = AsUtc(start);
        r.end = AsUtc(end);
        // An all-day value has no zone either, so it must be excluded here or hotels would count
        // as floating.
        r.startFloating = !start.zone && !start.is_date;
        r.allDay = start.is_date;
        // Only the zone of the start is kept. The cast is needed because libical stores the zone
        // as a pointer to const but asks for a plain pointer here.
        if (start.zone)
            r.startZone =
                QString::fromUtf8(icaltimezone_get_location(const_cast<icaltimezone*>(start.zone)));
        // A second event with the same UID would replace the first, so duplicates show up only as
        // a map that is too small. The test for unique UIDs walks the components itself for this
        // reason.
        events.insert(QString::fromUtf8(icalcomponent_get_uid(e)), r);
    }
    // Must come after the last use of the events: the zones in start and end and the texts
    // returned by libical belong to this tree.
    icalcomponent_free(calendar);
    return events;
}

// Text without an offset is parsed as local time. Setting the spec afterwards keeps the clock
// digits and changes only their meaning, so the expected values don't depend on the zone of the
// machine running the tests.
QDateTime Utc(const char* iso) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The same context for each call, with a fixed stamp instead of the current time. Tests change
// single fields of their own copy, such as stamp, placeNames or reminderMinutes.
CalendarContext Context() {
    CalendarContext c;
    c.airports = TestAirports();
    c.airlineName = [](const QString& code) {
        return code == QStringLiteral("CI") ? QStringLiteral("China Airlines") : QString();
    };
    c.placeNames = [](const QString& code) {
        // LHR and XXX are not in the table, so value() returns an empty PlaceNames for them. The
        // BA 117 case relies on that to show a bare code.
        static const QHash<QString, PlaceNames> names = {
            {QStringLiteral("TPE"), {"Taiwan Taoyuan International Airport", "Taipei"}},
            {QStringLiteral("GUM"), {"Guam International Airport", "Guam"}},
            {QStringLiteral("HNL"), {"Daniel K. Inouye International Airport", "Honolulu"}},
            {QStringLiteral("JFK"), {"John F. Kennedy International Airport", "New York"}},
            {QStringLiteral("NRT"), {"", "Tokyo"}}, // a row without the airport's name
        };
        return names.value(code);
    };
    c.organizerName = QStringLiteral("SUNMOON TRAVEL SERVICE");
    c.organizerEmail = QStringLiteral("desk@example.com");
    // The airline code before the equals sign ties this reference to CI 26, whose description is
    // expected to show ZX81QP.
    c.vendorLocators = {QStringLiteral("CI=ZX81QP")};
    c.stamp = Utc("2026-12-01T08:00:00");
    return c;
}

// Six flights, a hotel and a car, which make eight events. Several tests count them (eight, or
// nine with one more flight added), so a segment added here changes those numbers as well as the
// tables of UIDs.
Trip Journey() {
    Trip trip;
    trip.recordLocator = QStringLiteral("N8WD3L");
    // The year end: leaves Taipei on 31 December (UTC+8), lands on Guam on 1 January (UTC+10).
    trip.flights << Flight("2", "CI 26", "TPE-GUM", "20261231", "23:55", "20270101", "05:05");
    // The date line with a day change of -1: Guam (UTC+10) to Honolulu (UTC-10).
    trip.flights << Flight("3", "UA 200", "GUM-HNL", "20270108", "07:50", "20270107", "18:40");
    // The date line westward, +1.
    trip.flights << Flight("4", "JL 783", "HNL-NRT", "20270110", "13:00", "20270111", "17:00");
    // New York changes clocks on 14 March 2027: EST (UTC-5) before, EDT (UTC-4) after.
    trip.flights << Flight("5", "BA 117", "LHR-JFK", "20270313", "08:30", "20270313", "11:20");
    trip.flights << Flight("6", "BA 115", "LHR-JFK", "20270314", "08:30", "20270314", "11:20");
    // An airport without a known zone keeps local, floating times.
    trip.flights << Flight("7", "ZZ 1", "XXX-TPE", "20270320", "09:00", "20270320", "11:00", "HL");
    trip.flights[0].departTerminal = QStringLiteral("2");
    // The second passenger's number has a leading zero and the name has two spaces. The
    // description is expected to show the name with one space.
    trip.passengers << TripPassenger{QStringLiteral("1"), QStringLiteral("LIN/CHIHHAO MR")}
                    << TripPassenger{QStringLiteral("02"), QStringLiteral("LIN/PEIYU  MRS")};
    // Joined by number: segment 2 is CI 26 and passenger 1 is the first of the two, so 34C belongs
    // in that passenger's line of that flight alone.
    trip.seats << TripSeat{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("34C")};
    TripStay hotel;
    hotel.segNum = QStringLiteral("8");
    hotel.status = QStringLiteral("HK");
    hotel.city = QStringLiteral("HNL");
    hotel.name = QStringLiteral("ALOHA BAY HOTEL");
    hotel.startDate = D("20270107");
    // Three nights, 7 to 9 January. The end date is the check-out day, which an all-day event
    // excludes.
    hotel.endDate = D("20270110");
    TripStay car;
    // The hotel above leaves kind at its default; the car has to set it. The car also has times,
    // so it becomes a timed event while the hotel becomes an all-day one.
    car.kind = TripStay::Kind::Car;
    car.segNum = QStringLiteral("9");
    car.status = QStringLiteral("HK");
    car.city = QStringLiteral("JFK");
    car.name = QStringLiteral("ZE");
    car.startDate = D("20270314");
    car.startTime = T("12:30");
    car.endDate = D("20270316");
    car.endTime = T("09:00");
    trip.stays << hotel << car;
    return trip;
}

} // namespace

// Each expected value is the local time less the airport's offset. CI 26 leaves at 23:55 at UTC+8,
// which is 15:55, and lands at 05:05 on 1 January at UTC+10, which is 19:05 on 31 December. Both
// ends therefore fall in the old year in UTC.
TEST(Calendar, EventTimesReadBackAsHandWorkedUtc) {
    const QMap<QString, ReadEvent> events = ReadBack(WriteCalendar(Journey(), Context()));
    // UA 200 lands a day "before" it leaves, but 07:50 less ten hours is 21:50 on 7 January and
    // 18:40 plus ten hours is 04:40 on 8 January, so the end follows the start. The two London
    // flights land at the same local 11:20: plus five hours on 13 March gives 16:20, plus four on
    // 14 March gives 15:20. The car, taken at 12:30 after the change, starts at 16:30.
    struct Expected {
        const char* uid;
        const char* start;
        const char* end;
    } expected[] = {
        {"N8WD3L-CI26-20261231@wayfolio.itinerary", "2026-12-31T15:55:00", "2026-12-31T19:05:00"},
        {"N8WD3L-UA200-20270108@wayfolio.itinerary", "2027-01-07T21:50:00", "2027-01-08T04:40:00"},
        {"N8WD3L-JL783-20270110@wayfolio.itinerary", "2027-01-10T23:00:00", "2027-01-11T08:00:00"},
        {"N8WD3L-BA117-20270313@wayfolio.itinerary", "2027-03-13T08:30:00", "2027-03-13T16:20:00"},
        {"N8WD3L-BA115-20270314@wayfolio.itinerary", "2027-03-14T08:30:00", "2027-03-14T15:20:00"},
        {"N8WD3L-CAR-JFK-20270314@wayfolio.itinerary", "2027-03-14T16:30:00",
         "2027-03-16T13:00:00"},
    };
    for (const Expected& e : expected) {
        const QString uid = QString::fromLatin1(e.uid);
        // Looking up an unknown key in a const map yields an empty event. Stopping here names the
        // missing UID instead of reporting odd times.
        ASSERT_TRUE(events.contains(uid)) << e.uid;
        EXPECT_EQ(events[uid].start, Utc(e.start)) << e.uid;
        EXPECT_EQ(events[uid].end, Utc(e.end)) << e.uid;
        EXPECT_FALSE(events[uid].startFloating) << e.uid;
    }
    // The six events of the table, the floating flight and the hotel, which are checked one by one
    // below.
    EXPECT_EQ(events.size(), 8);

    const ReadEvent floating = events[QStringLiteral("N8WD3L-ZZ1-20270320@wayfolio.itinerary")];
    EXPECT_TRUE(floating.startFloating);
    EXPECT_EQ(floating.start, Utc("2027-03-20T09:00:00")); // the local value as written
    EXPECT_TRUE(floating.description.contains(QStringLiteral("Status: HL")));

    const ReadEvent hotel = events[QStringLiteral("N8WD3L-HTL-HNL-20270107@wayfolio.itinerary")];
    EXPECT_TRUE(hotel.allDay);
    EXPECT_EQ(hotel.start.date(), QDate(2027, 1, 7));
    EXPECT_EQ(hotel.end.date(), QDate(2027, 1, 10)); // exclusive: the check-out day
}

// Looks at the calendar twice: through libical for the texts and the zone, then at the raw bytes
// for things a reader would accept or smooth over, such as the form of a date, repeated zone
// blocks and line ends.
TEST(Calendar, EventTextsZonesAndLineEnds) {
    const QByteArray ics = WriteCalendar(Journey(), Context());
    const QMap<QString, ReadEvent> events = ReadBack(ics);
    const ReadEvent ci26 = events[QStringLiteral("N8WD3L-CI26-20261231@wayfolio.itinerary")];
    EXPECT_TRUE(ci26.summary.startsWith(QStringLiteral("CI 26 TPE-GUM")));
    EXPECT_EQ(ci26.startZone, QStringLiteral("Asia/Taipei"));
    for (const char* part : {"Airline: China Airlines", "terminal 2", "Booking reference: ZX81QP",
                             "Record locator: N8WD3L", "Status: HK"})
        EXPECT_TRUE(ci26.description.contains(QString::fromLatin1(part))) << part;

    EXPECT_TRUE(ics.contains("DTSTART;TZID=Asia/Taipei:20261231T235500"));
    EXPECT_TRUE(ics.contains("DTEND;TZID=Pacific/Guam:20270101T050500"));
    EXPECT_TRUE(ics.contains("DTSTART;VALUE=DATE:20270107"));
    EXPECT_TRUE(ics.contains("ORGANIZER;CN=SUNMOON TRAVEL SERVICE:mailto:desk@example.com"));
    // Guam is the end of one flight and the start of the next, and London serves two flights, yet
    // each zone may be defined just once. The pattern also requires TZID to follow directly after
    // BEGIN:VTIMEZONE.
    for (const char* zone : {"Asia/Taipei", "Pacific/Guam", "Pacific/Honolulu", "Asia/Tokyo",
                             "Europe/London", "America/New_York"})
        EXPECT_EQ(ics.count(QByteArray("BEGIN:VTIMEZONE\r\nTZID:").append(zone)), 1) << zone;
    // Every line ends in CR LF, and only there.
    EXPECT_TRUE(ics.endsWith("\r\n"));
    // This count finds a line feed without a carriage return before it, the next one a carriage
    // return without a line feed after it.
    EXPECT_EQ(ics.count('\n'), ics.count("\r\n"));
    EXPECT_EQ(ics.count('\r'), ics.count("\r\n"));
}

// Only the stamp differs between the two runs, by 19 days. A map returns its keys sorted, so the
// comparison is of the sets of UIDs and not of their order in the file.
TEST(Calendar, UidsAreStableAcrossRuns) {
    CalendarContext later = Context();
    later.stamp = Utc("2026-12-20T10:00:00");
    const QMap<QString, ReadEvent> first = ReadBack(WriteCalendar(Journey(), Context()));
    const QMap<QString, ReadEvent> second = ReadBack(WriteCalendar(Journey(), later));
    EXPECT_EQ(first.keys(), second.keys());
}

// A booking with every kind of segment the calendar cannot place and with segments booked
// twice: each event it writes ends after it starts, each UID stands once, and each
// segment left out is named.
TEST(Calendar, LeavesOutWhatCannotBePlacedAndKeepsUidsUnique) {
    Trip trip;
    trip.recordLocator = QStringLiteral("N8WD3L");
    trip.flights << Flight("2", "CI 26", "TPE-GUM", "20261231", "23:40", "20270101", "05:35");
    trip.flights << Flight("3", "UA 200", "GUM-HNL", "20270108", "07:35", "20270107", "18:50");
    // The same flight and day as segment 3, so its UID would be the same. It is expected to be
    // kept, with "-2" added.
    trip.flights << Flight("6", "UA 200", "GUM-HNL", "20270108", "07:35", "20270107", "18:50");
    // Lands in Hong Kong before it leaves Tokyo.
    trip.flights << Flight("7", "CX 451", "NRT-HKG", "20270110", "10:00", "20270110", "08:00");
    TripFlight lateTime = Flight("8", "JL 1", "HNL-NRT", "20270111", "13:00", "20270112", "17:00");
    // The parsed time stays a valid 13:00 and just the text as received is impossible. The flight
    // is left out because of that text.
    lateTime.departTimeText = QStringLiteral("2500");
    TripFlight farDay = Flight("9", "JL 2", "HNL-NRT", "20270112", "13:00", "20270103", "17:00");
    // The dates, 12 and 3 January, agree with the text, so it is the size of the change that is
    // refused and not a contradiction.
    farDay.dayChangeText = QStringLiteral("-9");
    TripFlight undated = Flight("10", "CI 100", "TPE-HKG", "", "08:00", "", "10:00");
    // An open segment is expected neither among the events nor among the segments left out: it has
    // no flight to place, and nothing is reported for it.
    TripFlight open = Flight("11", "CI OPEN", "HNL-TPE", "20270105", "", "20270104", "");
    open.openSegment = true;
    TripFlight untimed = Flight("17", "CI 5", "TPE-LAX", "20270401", "00:00", "20270331", "00:00");
    // The 00:00 values are fillers once these flags are off. The flight becomes an all-day event
    // on its departure day, 1 April to 2 April exclusive, even though its arrival date is 31
    // March.
    untimed.departTimeGiven = untimed.arriveTimeGiven = false;
    trip.flights << untimed;
    // An unknown zone at one end: both times floating, compared as they are.
    trip.flights << lateTime << farDay << undated << open
                 << Flight("12", "ZZ 1", "XXX-TPE", "20270320", "09:00", "20270320", "11:00")
                 << Flight("13", "ZZ 2", "XXX-HNL", "20270321", "21:30", "20270321", "09:30");
    // City and status are the same for each stay, so the UIDs can differ only by the start date or
    // by an added number.
    auto hotel = [](const char* seg, const char* name, const char* in, const char* out) {
        TripStay s;
        s.segNum = QString::fromLatin1(seg);
        s.status = QStringLiteral("HK");
        s.city = QStringLiteral("HNL");
        s.name = QString::fromLatin1(name);
        s.startDate = D(in);
        s.endDate = D(out);
        return s;
    };
    trip.stays << hotel("4", "WAIKIKI SANDS", "20270107", "20270110")
               << hotel("5", "ALOHA BAY", "20270107", "20270108")  // same city, same day
               << hotel("14", "DAY ROOM", "20270110", "20270110")  // no night
               << hotel("15", "BACKWARDS", "20270112", "20270110") // out before in
               << hotel("16", "NO DATE", "", "20270110");

    // MakeCalendar is used here because it also returns the segments left out, while the other
    // tests need just the bytes from WriteCalendar.
    const CalendarFile file = MakeCalendar(trip, Context());
    QStringList leftOut;
    for (const Finding& f : file.leftOut)
        leftOut << f.segment + QLatin1Char(':') + (f.message.isEmpty() ? f.rule : f.message);
    // The order is that of the trip: flights first, then stays. Segment 7 leaves Tokyo at 10:00,
    // which is 01:00 UTC, and lands in Hong Kong at 08:00, which is 00:00 UTC. Segment 13 has no
    // known zone at one end, so its 21:30 and 09:30 are compared as written and fail as well.
    EXPECT_EQ(leftOut, (QStringList{"7:impossible-time-order", "8:impossible-time-departure",
                                    "9:impossible-time-day-change", "10:undated-segment",
                                    "13:impossible-time-order", "15:impossible-time-stay",
                                    "16:undated-segment"}));
    EXPECT_EQ(file.leftOut[3].text, QStringLiteral("CI 100 TPE-HKG has no date"));

    // Read back with libical: every event's end after its start, every UID once.
    icalcomponent* calendar = icalparser_parse_string(file.text.constData());
    ASSERT_NE(calendar, nullptr);
    QStringList uids;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const QString uid = QString::fromUtf8(icalcomponent_get_uid(e));
        const icaltimetype start = icalcomponent_get_dtstart(e);
        const icaltimetype end = icalcomponent_get_dtend(e);
        // A zoned time set against a floating one can't be ordered, so one unknown airport must
        // make both ends floating.
        EXPECT_EQ(!start.zone, !end.zone) << uid.toStdString(); // one form for both
        // Strictly later: the day room, in and out on 10 January, passes only because its end is
        // moved to 11 January.
        EXPECT_LT(AsUtc(start), AsUtc(end)) << uid.toStdString();
        uids << uid;
    }
    icalcomponent_free(calendar);
    // Listed in the order of the file, so CI 5 stands before ZZ 1 as it was added to the trip
    // first. The first event of a kind keeps the plain UID and the number starts at 2 for the
    // next.
    EXPECT_EQ(uids, (QStringList{"N8WD3L-CI26-20261231@wayfolio.itinerary",
                                 "N8WD3L-UA200-20270108@wayfolio.itinerary",
                                 "N8WD3L-UA200-20270108-2@wayfolio.itinerary",
                                 "N8WD3L-CI5-20270401@wayfolio.itinerary",
                                 "N8WD3L-ZZ1-20270320@wayfolio.itinerary",
                                 "N8WD3L-HTL-HNL-20270107@wayfolio.itinerary",
                                 "N8WD3L-HTL-HNL-20270107-2@wayfolio.itinerary",
                                 "N8WD3L-HTL-HNL-20270110@wayfolio.itinerary"}));
    EXPECT_TRUE(file.text.contains("DTSTART:20270320T090000\r\n"));
    EXPECT_TRUE(file.text.contains("DTEND:20270320T110000\r\n"));
    EXPECT_TRUE(file.text.contains("DTEND;VALUE=DATE:20270111\r\n")); // the day room's day
    EXPECT_TRUE(file.text.contains("DTSTART;VALUE=DATE:20270401\r\nDTEND;VALUE=DATE:20270402\r\n"));
    // Another run gives the same UIDs to the same segments.
    EXPECT_EQ(MakeCalendar(trip, Context()).text, file.text);
}

namespace {

// The description's lines, each as one text.
QStringList Lines(const ReadEvent& event) {
    // libical has already turned the escaped line breaks into real ones. Looking a text up in the
    // resulting list matches whole lines, so "Seat: 50K" can't be satisfied by part of a longer
    // line.
    return event.description.split(QLatin1Char('\n'));
}

} // namespace

// Checks what a reader of the event sees. A flight's location is its departure airport, with the
// name before the code where a name is known, and the description repeats the places and the
// passengers line by line.
TEST(Calendar, EventsNameAirportsCitiesAndPassengersAndAreFirstVersions) {
    Trip trip = Journey();
    // A seat of a passenger the booking does not list still shows.
    trip.seats << TripSeat{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("50K")};
    const QByteArray ics = WriteCalendar(trip, Context());
    const QMap<QString, ReadEvent> events = ReadBack(ics);
    struct Expected {
        const char* uid;
        const char* location;
        QStringList lines; // lines of the description, each whole
    } expected[] = {
        {"N8WD3L-CI26-20261231@wayfolio.itinerary",
         "Taiwan Taoyuan International Airport (TPE)",
         {"From: Taiwan Taoyuan International Airport (TPE), terminal 2",
          "To: Guam International Airport (GUM)", "Passenger: LIN/CHIHHAO MR, seat 34C",
          "Passenger: LIN/PEIYU MRS", "Seat: 50K"}},
        // Only the city's name known: the city stands for the airport.
        {"N8WD3L-JL783-20270110@wayfolio.itinerary",
         "Daniel K. Inouye International Airport (HNL)",
         {"To: Tokyo (NRT)", "Passenger: LIN/CHIHHAO MR", "Passenger: LIN/PEIYU MRS"}},
        // No names at all: the code alone.
        {"N8WD3L-BA117-20270313@wayfolio.itinerary",
         "LHR",
         {"From: LHR", "To: John F. Kennedy International Airport (JFK)"}},
        // A hotel lies in its city, a car is taken at its airport.
        {"N8WD3L-HTL-HNL-20270107@wayfolio.itinerary",
         "Honolulu (HNL)",
         {"Passenger: LIN/CHIHHAO MR", "Passenger: LIN/PEIYU MRS"}},
        {"N8WD3L-CAR-JFK-20270314@wayfolio.itinerary",
         "John F. Kennedy International Airport (JFK)",
         {"Passenger: LIN/CHIHHAO MR", "Passenger: LIN/PEIYU MRS"}},
    };
    for (const Expected& e : expected) {
        // The lookup in a const map returns a copy, which this reference keeps alive for the rest
        // of the loop body. A missing UID gives an empty event and fails on the location.
        const ReadEvent& event = events[QString::fromLatin1(e.uid)];
        EXPECT_EQ(event.location, QString::fromUtf8(e.location)) << e.uid;
        for (const QString& line : e.lines)
            EXPECT_TRUE(Lines(event).contains(line))
                << e.uid << ": no line " << line.toStdString() << " in\n"
                << event.description.toStdString();
    }
    EXPECT_FALSE(Lines(events[QStringLiteral("N8WD3L-JL783-20270110@wayfolio.itinerary")])
                     .contains(QStringLiteral("Seat: 50K"))); // the seat of segment 2 only

    // Every event is the first version of itself.
    ASSERT_EQ(events.size(), 8);
    for (auto e = events.cbegin(); e != events.cend(); ++e)
        EXPECT_EQ(e->sequence, 0) << e.key().toStdString();
    // Counted in the bytes as well, so that the zeros above are known to be written as lines of
    // their own.
    EXPECT_EQ(ics.count("\r\nSEQUENCE:0\r\n"), 8);

    // Without a names lookup every place is its code.
    CalendarContext codesOnly = Context();
    // An empty function must be accepted as "no names", which differs from a lookup that returns
    // empty names.
    codesOnly.placeNames = nullptr;
    const QMap<QString, ReadEvent> plain = ReadBack(WriteCalendar(trip, codesOnly));
    EXPECT_EQ(plain[QStringLiteral("N8WD3L-CI26-20261231@wayfolio.itinerary")].location,
              QStringLiteral("TPE"));
    EXPECT_EQ(plain[QStringLiteral("N8WD3L-HTL-HNL-20270107@wayfolio.itinerary")].location,
              QStringLiteral("HNL"));
}

// [Calendar] ReminderMinutes as the settings give it to the calendar: each timed flight
// reminds that long before its departure; a flight without times, hotels and cars never.
TEST(Calendar, FlightRemindersFollowTheSetting) {
    // The accepted range is 0 to 1440 minutes: 1440 passes and is written as one day, 1441 is
    // refused. 0 is valid and means no reminder, so minutes and trigger are separate columns. The
    // spaces around 1440 must not matter.
    struct Case {
        const char* settings;
        int minutes;         // -1: the settings refuse the value
        const char* trigger; // the TRIGGER line; nullptr: no reminder
    } cases[] = {
        {"", 180, "TRIGGER:-PT3H"},
        {"[Calendar]\nReminderMinutes=90\n", 90, "TRIGGER:-PT1H30M"},
        {"[Calendar]\nReminderMinutes= 1440 \n", 1440, "TRIGGER:-P1D"},
        {"[Calendar]\nReminderMinutes=0\n", 0, nullptr},
        {"[Calendar]\nReminderMinutes=soon\n", -1, nullptr},
        {"[Calendar]\nReminderMinutes=-30\n", -1, nullptr},
        {"[Calendar]\nReminderMinutes=1441\n", -1, nullptr},
        {"[Calendar]\nReminderMinutes=\n", -1, nullptr},
    };
    Trip trip = Journey();
    // The ninth event. It is a flight but has no departure time to count back from, so it must
    // stay without an alarm.
    TripFlight untimed = Flight("17", "CI 5", "TPE-LAX", "20270401", "00:00", "20270331", "00:00");
    untimed.departTimeGiven = untimed.arriveTimeGiven = false;
    trip.flights << untimed;
    // ZZ 1 belongs here although its times are floating: a trigger relative to the start needs no
    // zone.
    const QStringList timedFlights = {
        "N8WD3L-CI26-20261231@wayfolio.itinerary",  "N8WD3L-UA200-20270108@wayfolio.itinerary",
        "N8WD3L-JL783-20270110@wayfolio.itinerary", "N8WD3L-BA117-20270313@wayfolio.itinerary",
        "N8WD3L-BA115-20270314@wayfolio.itinerary", "N8WD3L-ZZ1-20270320@wayfolio.itinerary"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const Settings settings(IniFile::fromText(QString::fromLatin1(c.settings)));
        if (c.minutes < 0) {
            try {
                (void)settings.calendarReminderMinutes();
                // Reached only if the value was accepted without an exception.
                ADD_FAILURE() << "accepted";
            } catch (const Error& e) {
                // Takes what follows the equals sign and drops the line end, giving "soon" or
                // "1441". The message has to quote the refused value together with its section and
                // key.
                const QString value =
                    QString::fromLatin1(c.settings).section(QLatin1Char('='), 1).trimmed();
                EXPECT_TRUE(
                    e.message().contains(QStringLiteral("[Calendar] ReminderMinutes=") + value))
                    << e.message().toStdString();
            }
            continue;
        }
        CalendarContext context = Context();
        context.reminderMinutes = settings.calendarReminderMinutes();
        EXPECT_EQ(context.reminderMinutes, c.minutes);
        const QByteArray ics = WriteCalendar(trip, context);
        const QMap<QString, ReadEvent> events = ReadBack(ics);
        ASSERT_EQ(events.size(), 9);
        for (auto e = events.cbegin(); e != events.cend(); ++e) {
            const bool reminds = c.trigger && timedFlights.contains(e.key());
            // Has to stop the test on a mismatch, since the lines below read the first alarm.
            ASSERT_EQ(e->alarms.size(), reminds ? 1 : 0) << e.key().toStdString();
            if (!reminds)
                continue;
            EXPECT_EQ(e->alarms[0].action, QStringLiteral("DISPLAY"));
            EXPECT_TRUE(e->alarms[0].triggerRelative);
            // Minutes before the start as negative seconds: 90 gives -5400, and the day written
            // for 1440 gives -86400.
            EXPECT_EQ(e->alarms[0].triggerSeconds, -c.minutes * 60);
        }
        // The line breaks on both sides make this a match of the whole line, so -PT1H30M can't be
        // found inside a longer value. Six timed flights give six such lines.
        if (c.trigger)
            EXPECT_EQ(ics.count(QByteArray(QByteArray("\r\n") + c.trigger + "\r\n")),
                      timedFlights.size());
        else
            EXPECT_FALSE(ics.contains("VALARM"));
    }
    // The shipped settings file holds the key with the default.
    const Settings shipped(IniFile(QStringLiteral(TROV_SOURCE_DIR "/data/Trov.ini")));
    // Ties the shipped file to the constant, and the next line ties it to the literal 180. A new
    // default has to be changed in the file, the constant and this test.
    EXPECT_EQ(shipped.calendarReminderMinutes(), kDefaultCalendarReminderMinutes);
    EXPECT_EQ(shipped.value(SettingKey::CalendarReminderMinutes), QStringLiteral("180"));
}
