#pragma once

#include "platform/settings.h"
#include "trip.h"
#include "tripcheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

class Da;

// The English names of an airport or city code as the itinerary prints them (CityCode:
// the airport's own name and its city's); empty where the code has no row.
struct PlaceNames {
    QString airport;
    QString city;
};

// One event as the last calendar file of its booking delivered it, so that the next file
// can tell whether the event changed (and raise its SEQUENCE) or was cancelled since.
struct CalendarEventState {
    QString uid;
    int sequence = 0;
    QByteArray fingerprint; // SHA-256 (hex) of the event's data, stamp and sequence aside
    QByteArray event;       // the VEVENT as delivered, CR LF line ends
    bool cancelled = false; // delivered as STATUS:CANCELLED
};

// Who sends the calendar and what else it names besides the booking.
struct CalendarContext {
    AirportLookup airports;                               // CityCode
    std::function<QString(const QString&)> airlineName;   // code -> name; may be empty
    std::function<PlaceNames(const QString&)> placeNames; // code -> names; may be empty
    QString organizerName;                                // the agency
    QString organizerEmail;                               // its address; may be empty
    QStringList vendorLocators;                           // "vendor=locator" lines
    QDateTime stamp;                                      // DTSTAMP (now)
    // How long before its departure each timed flight reminds the traveller; 0: never.
    int reminderMinutes = kDefaultCalendarReminderMinutes;
    // The booking's events as its last calendar files delivered them; empty when none was
    // delivered or no history is kept (every event is then a first version).
    QList<CalendarEventState> delivered;
};

// A calendar file and the segments it leaves out, each with the finding that says why
// (its text in English).
struct CalendarFile {
    QByteArray text;
    QList<Finding> leftOut;
    // Every event of the file as it is delivered, cancelled ones included, to keep for the
    // next file of the booking.
    QList<CalendarEventState> events;
};

// The booking as an iCalendar file (RFC 5545, CR LF line ends): one event per flight
// from departure to arrival in the zones of its airports (floating times both where an
// airport's zone is unknown), hotels as all-day events, cars from pick-up to return.
// Every event names the airports or the city by name and code and the booking's
// passengers; a flight with its times carries a reminder (VALARM) before departure.
// An event's SEQUENCE is 0 when first delivered, the last delivered one while its data stay
// the same and that + 1 when they differ (so A, B, A gives 0, 1, 2). An event delivered
// before whose segment is no longer in the booking is included once more as it was, with
// STATUS:CANCELLED and a raised SEQUENCE, so that a calendar that imported it removes it;
// a segment that is still booked but left out (below) is not cancelled.
// Open segments have no event; a segment without a date or with times that cannot be
// (SegmentTimeFault) is left out, so that no event ends before it starts. UIDs are
// stable across runs, so that a re-sent file updates the events, and unique in the file
// (a segment booked twice gets a numbered second UID).
CalendarFile MakeCalendar(const Trip& trip, const CalendarContext& context);
// The state of every event of a calendar file's text as MakeCalendar gives it (a
// cancelled event by its STATUS), for a file that was delivered as text alone; nothing
// for a text libical cannot read.
QList<CalendarEventState> CalendarEventStates(const QByteArray& calendarText);

// The text of MakeCalendar.
QByteArray WriteCalendar(const Trip& trip, const CalendarContext& context);

// The names CityCode gives a code (ename, cityname_e), for CalendarContext::placeNames;
// the lookup reads da, which must outlive it.
std::function<PlaceNames(const QString&)> CityCodeNames(const Da& da);

// The UID of an air segment's event: record locator, carrier, flight number and date.
QString FlightEventUid(const QString& recordLocator, const TripFlight& flight);

} // namespace trov
