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
// local ones of the booking. An open segment fixes no flight; it may carry a date.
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
    // The times and the host's day change as the booking writes them (the reply's own
    // values where it has the segment, else the tables'), so that the check sees values
    // the tables cut or turn into valid-looking ones. Empty: none given.
    QString departTimeText;
    QString arriveTimeText;
    QString dayChangeText;
    // Whether the booking gives the time at all (the tables write 00:00 for none).
    bool departTimeGiven = true;
    bool arriveTimeGiven = true;
    bool openSegment = false; // booked open: no flight is fixed yet
    // No flight to place in time: an open segment, or one without a date.
    bool isOpen() const { return openSegment || !departDate.isValid(); }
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
    QString startTimeText; // cars: the pick-up and return times as the reply writes them
    QString endTimeText;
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

// The booking as the trip check, the calendar and the reservations read it, read from the
// tables and the booking reply once and kept until either changes (the next import, a
// schedule of command mode, a table edited): each save, check and calendar of the same
// booking then shares one reading. The workspace keeps one for its booking.
class TripReading {
public:
    const Trip& trip(const WorkTables& tables, const QString& recordLocator,
                     const QString& bookingReply);
    // How often the booking was read, for those who check that it is read no more often
    // than it changes.
    int readings() const { return m_readings; }

private:
    bool holds(const WorkTables& tables, const QString& recordLocator,
               const QString& bookingReply) const;

    int m_readings = 0;
    const WorkTables* m_tables = nullptr;
    quint64 m_textRevision = 0;
    QString m_recordLocator;
    QString m_bookingReply;
    Trip m_trip;
};

// "yyyymmdd" to a date; invalid for anything else.
QDate TripDate(const QString& yyyymmdd);

// A time as the host writes it ("930", "0930") or as the tables hold it ("09:30"): the
// time of day, or an invalid time for anything that is none ("2400", "25:00", "12345").
// An empty text is no time.
QTime TimeOfDay(const QString& text);

// Passenger numbers compared as numbers ("01" is passenger 1).
bool SamePassenger(const QString& a, const QString& b);
// Flight numbers compared without leading zeros and blanks ("0100" is "100").
bool SameFlightNumber(const QString& a, const QString& b);

} // namespace trov
