#pragma once

#include "trip.h"
#include "tripcheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

// Who sends the calendar and what else it names besides the booking.
struct CalendarContext {
    AirportLookup airports;                             // CityCode
    std::function<QString(const QString&)> airlineName; // code -> name; may be empty
    QString organizerName;                              // the agency
    QString organizerEmail;                             // its address; may be empty
    QStringList vendorLocators;                         // "vendor=locator" lines
    QDateTime stamp;                                    // DTSTAMP (now)
};

// A calendar file and the segments it leaves out, each with the finding that says why
// (its text in English).
struct CalendarFile {
    QByteArray text;
    QList<Finding> leftOut;
};

// The booking as an iCalendar file (RFC 5545, CR LF line ends): one event per flight
// from departure to arrival in the zones of its airports (floating times both where an
// airport's zone is unknown), hotels as all-day events, cars from pick-up to return.
// Open segments have no event; a segment without a date or with times that cannot be
// (SegmentTimeFault) is left out, so that no event ends before it starts. UIDs are
// stable across runs, so that a re-sent file updates the events, and unique in the file
// (a segment booked twice gets a numbered second UID).
CalendarFile MakeCalendar(const Trip& trip, const CalendarContext& context);
// The text of MakeCalendar.
QByteArray WriteCalendar(const Trip& trip, const CalendarContext& context);

// The UID of an air segment's event: record locator, carrier, flight number and date.
QString FlightEventUid(const QString& recordLocator, const TripFlight& flight);

} // namespace trov
