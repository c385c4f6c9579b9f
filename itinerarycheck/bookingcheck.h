#pragma once

#include "calendarfile.h"
#include "tripcheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace trov {

class Da;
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

// The trip check of the booking the workspace imported last, texts in its interface
// language. smsPending: an SMS to mobileNumbers is about to be sent.
QList<Finding> CheckCurrentBooking(Workspace& workspace, bool smsPending = false,
                                   const QString& mobileNumbers = {});

// The calendar file of that booking, the agency as organiser.
QByteArray CurrentBookingCalendar(Workspace& workspace);

} // namespace trov
