#include "reservations.h"

#include "tripcheck.h"

#include "booking/pagetree.h"
#include "booking/worktables.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdlib>

namespace trov {
namespace {

const QString kType = QStringLiteral("@type");

QString Name(const ReservationContext::Names& names, const QString& code) {
    return names && !code.isEmpty() ? names(code).trimmed() : QString();
}

// Sets key to value unless the value is empty.
void SetText(QJsonObject& object, const QString& key, const QString& value) {
    if (!value.trimmed().isEmpty())
        object.insert(key, value.trimmed());
}

QString Status(bool confirmed) {
    return confirmed ? QStringLiteral("http://schema.org/ReservationConfirmed")
                     : QStringLiteral("http://schema.org/ReservationPending");
}

QJsonObject Person(const QString& name) {
    return {{kType, QStringLiteral("Person")}, {QStringLiteral("name"), name}};
}

// "ASIA/TAIPEI" is looked up in the system's zone database once per build.
class Zones {
public:
    explicit Zones(const AirportLookup& airports) : m_airports(airports) {}

    // A local date and time as ISO 8601 with the place's UTC offset on that day; without
    // a known zone the local time alone, without a time the date alone.
    QString localTime(const QDate& date, const QTime& time, const QString& place) {
        if (!time.isValid())
            return date.toString(Qt::ISODate);
        const QString local = date.toString(Qt::ISODate) + QLatin1Char('T') +
                              time.toString(QStringLiteral("HH:mm:ss"));
        const QTimeZone zone = zoneOf(place);
        if (!zone.isValid())
            return local;
        const int offset = zone.offsetFromUtc(QDateTime(date, time, zone));
        const int minutes = std::abs(offset) / 60;
        return local + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QStringLiteral("%1:%2")
                   .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                   .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }

    AirportPlace place(const QString& code) const {
        return m_airports && !code.isEmpty() ? m_airports(code) : AirportPlace{};
    }

private:
    QTimeZone zoneOf(const QString& code) {
        auto it = m_zones.find(code);
        if (it == m_zones.end()) {
            const QString name = place(code).timeZone;
            it = m_zones.insert(code, name.isEmpty() ? QTimeZone() : QTimeZone(name.toLatin1()));
        }
        return *it;
    }

    const AirportLookup& m_airports;
    QHash<QString, QTimeZone> m_zones;
};

// A ticked passenger of the tree with the ticket nodes under it.
struct TreePassenger {
    QString name;
    QString index;
    const PageTree::Node* node;
};

QList<TreePassenger> TickedPassengers(const Trip& trip, const PageTree& tree) {
    QList<TreePassenger> passengers;
    for (const PageTree::Node& node : tree.nodes()) {
        if (!node.checked)
            continue;
        const QString index = node.text.section(QLatin1Char('.'), 0, 0);
        // Only passengers of the booking in the tables: the tree may still show an
        // earlier booking's while the tables hold a schedule.
        for (const TripPassenger& p : trip.passengers)
            if (SamePassenger(p.index, index)) {
                passengers.append({p.name.trimmed(), p.index, &node});
                break;
            }
    }
    return passengers;
}

// The ticket of the passenger that holds a coupon for the flight. Empty with covered
// false: no ticket of the passenger has one; empty with covered true: only unticked ones.
struct FlightTicket {
    QString number;
    bool covered = false;
};

FlightTicket TicketFor(const Trip& trip, const TreePassenger& passenger, const TripFlight& f) {
    FlightTicket found;
    for (const PageTree::Node& ticket : passenger.node->children) {
        for (const TripCoupon& c : trip.coupons) {
            if (c.ticketNumber != ticket.text || c.carrier != f.carrier ||
                !SameFlightNumber(c.flightNumber, f.flightNumber) || c.date != f.departDate)
                continue;
            found.covered = true;
            if (ticket.checked) {
                // A conjunction ticket is known by its first number.
                found.number = ticket.text.section(QLatin1Char('-'), 0, 0).trimmed();
                return found;
            }
        }
    }
    return found;
}

QString SeatOf(const Trip& trip, const TreePassenger& passenger, const TripFlight& f) {
    for (const TripSeat& s : trip.seats)
        if (s.segNum.trimmed() == f.segNum.trimmed() &&
            SamePassenger(s.passengerIndex, passenger.index))
            return s.seat.trimmed();
    return {};
}

// Whether the flight can be placed in time as the calendar places it.
bool HasTimes(const TripFlight& f, const AirportLookup& airports) {
    return !f.isOpen() && f.arriveDate.isValid() && f.departTimeGiven && f.arriveTimeGiven &&
           f.departTime.isValid() && f.arriveTime.isValid() && !SegmentTimeFault(f, airports);
}

QJsonObject Airport(const QString& code, const ReservationContext& context) {
    QJsonObject airport{{kType, QStringLiteral("Airport")}, {QStringLiteral("iataCode"), code}};
    SetText(airport, QStringLiteral("name"), Name(context.placeName, code));
    return airport;
}

QJsonObject FlightOf(const TripFlight& f, const ReservationContext& context, Zones& zones) {
    QJsonObject airline{{kType, QStringLiteral("Airline")},
                        {QStringLiteral("iataCode"), f.carrier}};
    SetText(airline, QStringLiteral("name"), Name(context.airlineName, f.carrier));
    QJsonObject flight{
        {kType, QStringLiteral("Flight")},
        {QStringLiteral("flightNumber"), f.flightNumber},
        {QStringLiteral("airline"), airline},
        {QStringLiteral("departureAirport"), Airport(f.from, context)},
        {QStringLiteral("arrivalAirport"), Airport(f.to, context)},
        {QStringLiteral("departureTime"), zones.localTime(f.departDate, f.departTime, f.from)},
        {QStringLiteral("arrivalTime"), zones.localTime(f.arriveDate, f.arriveTime, f.to)},
    };
    SetText(flight, QStringLiteral("departureTerminal"), f.departTerminal);
    SetText(flight, QStringLiteral("arrivalTerminal"), f.arriveTerminal);
    return flight;
}

QJsonObject Reservation(const char* type, const QString& number, bool confirmed,
                        const QString& passenger) {
    return {{QStringLiteral("@context"), QStringLiteral("http://schema.org")},
            {kType, QLatin1String(type)},
            {QStringLiteral("reservationNumber"), number},
            {QStringLiteral("reservationStatus"), Status(confirmed)},
            {QStringLiteral("underName"), Person(passenger)}};
}

bool StayShown(const QDate& end, const ReservationContext& context) {
    return context.pastStaysShown || !end.isValid() || !context.today.isValid() ||
           end >= context.today;
}

QJsonObject Address(const QString& street, const QString& place, const ReservationContext& context,
                    Zones& zones) {
    QJsonObject address{{kType, QStringLiteral("PostalAddress")}};
    SetText(address, QStringLiteral("streetAddress"), street);
    SetText(address, QStringLiteral("addressLocality"), Name(context.placeName, place));
    SetText(address, QStringLiteral("addressCountry"), zones.place(place).country);
    return address;
}

} // namespace

bool IsConfirmedFlightStatus(const QString& status) {
    static const QStringList confirmed{QStringLiteral("HK"), QStringLiteral("KK"),
                                       QStringLiteral("TK"), QStringLiteral("RR")};
    return confirmed.contains(status.trimmed());
}

bool IsConfirmedStayStatus(const QString& status) {
    // A passive segment (GK) is one the hotel or rental company confirmed outside the host.
    static const QStringList confirmed{QStringLiteral("HK"), QStringLiteral("KK"),
                                       QStringLiteral("RR"), QStringLiteral("GK")};
    return confirmed.contains(status.trimmed());
}

QJsonArray BuildReservations(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                             const ReservationContext& context) {
    QJsonArray reservations;
    const QList<TreePassenger> passengers = TickedPassengers(trip, tree);
    if (passengers.isEmpty())
        return reservations;
    Zones zones(context.airports);

    for (const TripFlight& f : trip.flights) {
        if (!HasTimes(f, context.airports))
            continue;
        QString number = Name(context.airlineLocator, f.carrier);
        if (number.isEmpty())
            number = context.recordLocator;
        const QJsonObject flight = FlightOf(f, context, zones);
        for (const TreePassenger& p : passengers) {
            const FlightTicket ticket = TicketFor(trip, p, f);
            if (ticket.covered && ticket.number.isEmpty())
                continue; // the agent left this passenger's ticket for it out
            QJsonObject r =
                Reservation("FlightReservation", number, IsConfirmedFlightStatus(f.status), p.name);
            r.insert(QStringLiteral("reservationFor"), flight);
            SetText(r, QStringLiteral("airplaneSeat"), SeatOf(trip, p, f));
            if (!ticket.number.isEmpty())
                r.insert(QStringLiteral("reservedTicket"),
                         QJsonObject{{kType, QStringLiteral("Ticket")},
                                     {QStringLiteral("ticketNumber"), ticket.number}});
            reservations.append(r);
        }
    }

    const HotelTable& hotels = tables.tbHotelInfo;
    for (int row = 0; row < hotels.rowCount(); ++row) {
        const QDate checkin = TripDate(hotels.value(row, HotelField::StartDt));
        const QDate checkout = TripDate(hotels.value(row, HotelField::EndDt));
        if (!checkin.isValid() || !StayShown(checkout, context))
            continue;
        QJsonObject hotel{
            {kType, QStringLiteral("LodgingBusiness")},
            {QStringLiteral("name"), hotels.value(row, HotelField::PropName).trimmed()}};
        const QString point = hotels.value(row, HotelField::Pt).trimmed();
        hotel.insert(QStringLiteral("address"),
                     Address(hotels.value(row, HotelField::Address), point, context, zones));
        SetText(hotel, QStringLiteral("telephone"), hotels.value(row, HotelField::Phone));
        QString number = hotels.value(row, HotelField::ConfNum).trimmed();
        if (number.isEmpty())
            number = context.recordLocator;
        for (const TreePassenger& p : passengers) {
            QJsonObject r =
                Reservation("LodgingReservation", number,
                            IsConfirmedStayStatus(hotels.value(row, HotelField::Status)), p.name);
            r.insert(QStringLiteral("reservationFor"), hotel);
            r.insert(QStringLiteral("checkinTime"), checkin.toString(Qt::ISODate));
            if (checkout.isValid())
                r.insert(QStringLiteral("checkoutTime"), checkout.toString(Qt::ISODate));
            reservations.append(r);
        }
    }

    // The trip's cars follow the car table's order, with the reply's times and place.
    const CarTable& cars = tables.tbCarInfo;
    int carRow = 0;
    for (const TripStay& s : trip.stays) {
        if (s.kind != TripStay::Kind::Car)
            continue;
        const int row = carRow++;
        if (!s.startDate.isValid() || !StayShown(s.endDate, context) || SegmentTimeFault(s))
            continue;
        const QString company = s.name.trimmed();
        QString brand = Name(context.carCompanyName, company);
        if (brand.isEmpty())
            brand = company;
        QJsonObject car{{kType, QStringLiteral("RentalCar")},
                        {QStringLiteral("name"), brand},
                        {QStringLiteral("brand"), QJsonObject{{kType, QStringLiteral("Brand")},
                                                              {QStringLiteral("name"), brand}}}};
        // The booking names one rental location: the car is returned where it was taken.
        QString placeName = Name(context.placeName, s.city);
        if (placeName.isEmpty())
            placeName = s.city.isEmpty() ? brand : s.city;
        QJsonObject place{{kType, QStringLiteral("Place")}, {QStringLiteral("name"), placeName}};
        place.insert(QStringLiteral("address"),
                     Address(cars.value(row, CarField::Address), s.city, context, zones));
        SetText(place, QStringLiteral("telephone"), cars.value(row, CarField::Phone));
        QString number = s.confirmation.trimmed();
        if (number.isEmpty())
            number = context.recordLocator;
        for (const TreePassenger& p : passengers) {
            QJsonObject r = Reservation("RentalCarReservation", number,
                                        IsConfirmedStayStatus(s.status), p.name);
            r.insert(QStringLiteral("reservationFor"), car);
            r.insert(QStringLiteral("pickupLocation"), place);
            r.insert(QStringLiteral("pickupTime"),
                     zones.localTime(s.startDate, s.startTime, s.city));
            r.insert(QStringLiteral("dropoffLocation"), place);
            if (s.endDate.isValid())
                r.insert(QStringLiteral("dropoffTime"),
                         zones.localTime(s.endDate, s.endTime, s.city));
            reservations.append(r);
        }
    }
    return reservations;
}

QString ReservationsScript(const QJsonArray& reservations) {
    if (reservations.isEmpty())
        return {};
    const QString json =
        QString::fromUtf8(QJsonDocument(reservations).toJson(QJsonDocument::Compact));
    QString out = QStringLiteral("<script type=\"application/ld+json\">");
    out.reserve(out.size() + json.size() + 16);
    // Outside its strings JSON is plain ASCII, so every character escaped here is inside
    // a string, where \uXXXX means the same character.
    for (const QChar c : json) {
        const char16_t u = c.unicode();
        if (u < 0x80 && u != u'<' && u != u'>' && u != u'&')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    out += QStringLiteral("</script>");
    return out;
}

} // namespace trov
