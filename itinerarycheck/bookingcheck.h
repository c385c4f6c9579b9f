#pragma once

#include "calendarfile.h"
#include "tripcheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace trov {

class Da;
class PageTree;
class IniFile;
class Workspace;

// CityCode's Country, City and TimeZone of a code, each code read once. A language
// database without these columns knows no place.
AirportLookup CityCodeLookup(Da& da);

// [TripCheck] MinConnectMinutes (60) and MinConnectMinutesCrossBorder (90) of the
// settings file. Throws trov::Error naming the key for a value that is not a number of
// minutes from 0 to 1440.
TripCheckSettings ReadTripCheckSettings(const IniFile& settings);

// The booking the workspace imported last.
Trip CurrentTrip(Workspace& workspace);

// What a check is asked for besides the booking.
struct CheckRequest {
    bool scheduleOnly = false; // the tables hold a command-mode schedule, not a booking
    bool smsPending = false;   // an SMS to mobileNumbers is about to be sent
    QString mobileNumbers;
};

// The trip check of what the workspace imported last, texts in its interface language.
QList<Finding> CheckCurrentBooking(Workspace& workspace, const CheckRequest& request = {});

// Where a finding points in the editor's passenger/ticket tree: its passenger's node, or
// for a segment the first ticket with a coupon for it (-1: no such node).
struct TreePlace {
    int passenger = -1;
    int ticket = -1;
};
TreePlace PlaceInTree(const Trip& trip, const PageTree& tree, const Finding& finding);

// The calendar file of that booking, the agency as organiser.
QByteArray CurrentBookingCalendar(Workspace& workspace);

} // namespace trov
