#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>

namespace trov {

class WorkTables;

// Where an airport or city code lies, from CityCode: ISO country, the city code it
// serves and its IANA time zone. Empty fields are unknown.
struct AirportPlace {
    QString country;
    QString city;
    QString timeZone;
};
using AirportLookup = std::function<AirportPlace(const QString& code)>;

// One air segment as the trip check and the calendar see it. Dates and times are the
// local ones of the booking; an open segment has no date.
struct TripFlight {
    QString segNum;
    QString carrier;
    QString flightNumber;
    QString bookingClass;
    QString status;
    QString from;
    QString to;
    QDate departDate;
    QTime departTime;
    QDate arriveDate;
    QTime arriveTime;
    QString departTerminal;
    QString arriveTerminal;
    bool isOpen() const { return !departDate.isValid(); }
};

// A hotel stay or a car rental. Times are known for cars only (from the booking reply).
struct TripStay {
    enum class Kind { Hotel, Car };
    Kind kind = Kind::Hotel;
    QString segNum;
    QString status;
    QString city; // hotel: its point code; car: the rental location's airport or city
    QString name; // hotel name or car company
    QString confirmation;
    QDate startDate;
    QTime startTime;
    QDate endDate;
    QTime endTime;
};

struct TripPassenger {
    QString index; // PsgrIdx as the booking gives it
    QString name;  // LAST/FIRST TITLE
};

struct TripTicket {
    QString passengerIndex;
    QString number; // TkNum
    QString name;
};

struct TripCoupon {
    QString ticketNumber;
    QString carrier;
    QString flightNumber;
    QDate date;
    QString from;
    QString to;
    QString couponStatus;
};

struct TripSeat {
    QString segNum;
    QString passengerIndex;
    QString seat;
};

// The booking in the shape the check and the calendar need.
struct Trip {
    QString recordLocator;
    QList<TripFlight> flights; // booking order
    QList<TripStay> stays;     // hotels in check-in order, then cars
    QList<TripPassenger> passengers;
    QList<TripTicket> tickets;
    QList<TripCoupon> coupons;
    QList<TripSeat> seats;
};

// Reads the working tables of an imported booking. The booking reply adds what the
// tables do not keep: the pick-up and return times and place of each car.
Trip TripFromTables(const WorkTables& tables, const QString& recordLocator,
                    const QString& bookingReply);

// "yyyymmdd" to a date; invalid for anything else.
QDate TripDate(const QString& yyyymmdd);

// Passenger numbers compared as numbers ("01" is passenger 1).
bool SamePassenger(const QString& a, const QString& b);
// Flight numbers compared without leading zeros and blanks ("0100" is "100").
bool SameFlightNumber(const QString& a, const QString& b);

} // namespace trov
