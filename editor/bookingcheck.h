#pragma once

#include "itinerarycheck/calendarfile.h"
#include "itinerarycheck/tripcheck.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace trov {

class Da;
class PageTree;
class Settings;
class ItinerarySession;

// CityCode's Country, City and TimeZone of every code, read in one pass over the table.
// A language database without these columns knows no place.
QHash<QString, AirportPlace> ReadAirportPlaces(Da& da);

// [TripCheck] MinConnectMinutes (60) and MinConnectMinutesCrossBorder (90) of the
// settings file. Throws trov::Error naming the key for a value that is not a number of
// minutes from 0 to 1440.
TripCheckSettings ReadTripCheckSettings(const Settings& settings);

// The booking the workspace imported last.
Trip CurrentTrip(ItinerarySession& workspace);

// What a check is asked for besides the booking.
struct CheckRequest {
    bool scheduleOnly = false; // the tables hold a command-mode schedule, not a booking
    bool smsPending = false;   // an SMS to mobileNumbers is about to be sent
    QString mobileNumbers;
};

// The trip check and the calendar of what a workspace imported last. Keeps CityCode's
// places between checks; they are read again after the language database changed.
class BookingCheck {
public:
    explicit BookingCheck(ItinerarySession& workspace) : m_workspace(workspace) {}

    // The findings, texts in the workspace's interface language.
    QList<Finding> check(const CheckRequest& request = {});
    // The calendar file, the agency as organiser.
    QByteArray calendar();
    // The same with the segments it leaves out and why.
    CalendarFile calendarFile();
    Trip trip();
    AirportLookup airports();

private:
    ItinerarySession& m_workspace;
    QString m_placesDatabase; // the language database m_places was read from
    std::shared_ptr<const QHash<QString, AirportPlace>> m_places;
};

// One-off forms of the above.
QList<Finding> CheckCurrentBooking(ItinerarySession& workspace, const CheckRequest& request = {});

// Where a finding points in the editor's passenger/ticket tree: its passenger's node, or
// for a segment the first ticket with a coupon for it (-1: no such node).
struct TreePlace {
    int passenger = -1;
    int ticket = -1;
};
TreePlace PlaceInTree(const Trip& trip, const PageTree& tree, const Finding& finding);

QByteArray CurrentBookingCalendar(ItinerarySession& workspace);
CalendarFile CurrentBookingCalendarFile(ItinerarySession& workspace);

} // namespace trov
