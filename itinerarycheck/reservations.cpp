#include "reservations.h"

#include "tripcheck.h"

#include "booking/pagetree.h"
#include "booking/worktables.h"

#include <QHash>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace trov {
namespace {

// The reservations are written as text, not built as JSON objects: every save writes
// them, and most of their text (a flight, a passenger, a hotel) is shared by many
// reservations, so each shared part is written once and copied.
class Json {
public:
    explicit Json(std::string& out) : m_out(out) {}

    // A text literal, its length known when it is compiled.
    template <size_t N> Json& raw(const char (&literal)[N]) {
        m_out.append(literal, N - 1);
        return *this;
    }
    Json& rawText(const char* text) {
        m_out += text;
        return *this;
    }
    Json& raw(const std::string& text) {
        m_out += text;
        return *this;
    }
    // A string value, escaped: ASCII stays but for quotes, backslashes and the markup
    // characters; everything else is \uXXXX.
    Json& string(QStringView text) {
        static const char hex[] = "0123456789abcdef";
        const size_t start = m_out.size();
        m_out.resize(start + size_t(text.size()) * 6 + 2);
        char* to = m_out.data() + start;
        *to++ = '"';
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\' && u != u'<' && u != u'>' &&
                u != u'&') {
                *to++ = char(u);
            } else if (u == u'"' || u == u'\\') {
                *to++ = '\\';
                *to++ = char(u);
            } else {
                *to++ = '\\';
                *to++ = 'u';
                *to++ = hex[(u >> 12) & 0xF];
                *to++ = hex[(u >> 8) & 0xF];
                *to++ = hex[(u >> 4) & 0xF];
                *to++ = hex[u & 0xF];
            }
        }
        *to++ = '"';
        m_out.resize(size_t(to - m_out.data()));
        return *this;
    }
    // ,"key":"value", nothing for an empty value.
    Json& field(const char* key, QStringView value) {
        value = value.trimmed();
        if (value.isEmpty())
            return *this;
        m_out += ",\"";
        m_out += key;
        m_out += "\":";
        return string(value);
    }
    // ,"key":"value" of a text that needs no escaping.
    Json& plainField(const char* key, const char* value) {
        m_out += ",\"";
        m_out += key;
        m_out += "\":\"";
        m_out += value;
        m_out += '"';
        return *this;
    }

private:
    std::string& m_out;
};

QString Name(const ReservationContext::Names& names, const QString& code) {
    return names && !code.isEmpty() ? names(code).trimmed() : QString();
}

// The name of each code and its ,"name":"..." field, asked for and written once per code.
class KnownNames {
public:
    struct Known {
        QString name;
        std::string field; // empty for no name
    };

    const Known& of(const QString& code, const ReservationContext::Names& names) {
        auto it = m_known.find(code);
        if (it == m_known.end()) {
            Known known{Name(names, code), {}};
            Json(known.field).field("name", known.name);
            it = m_known.insert(code, std::move(known));
        }
        return *it;
    }

private:
    QHash<QString, Known> m_known;
};

// A zone by name, from the system's database, and the offsets asked of it: the zone rules
// do not change while the program runs, and finding an offset in them costs more than
// writing a whole reservation. Each zone is looked up once per program run.
class Zone {
public:
    explicit Zone(const QString& name)
        : m_zone(name.isEmpty() ? QTimeZone() : QTimeZone(name.toLatin1())) {}

    bool isValid() const { return m_zone.isValid(); }
    // The offset from UTC at an instant, given in milliseconds since the epoch.
    int offsetAt(qint64 utcMSecs) {
        auto it = m_offsets.constFind(utcMSecs);
        if (it != m_offsets.cend())
            return *it;
        if (m_offsets.size() >= kMaxOffsets)
            m_offsets.clear();
        const int offset = m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC));
        m_offsets.insert(utcMSecs, offset);
        return offset;
    }

private:
    static constexpr qsizetype kMaxOffsets = 4096;
    QTimeZone m_zone;
    QHash<qint64, int> m_offsets;
};

Zone& ZoneNamed(const QString& name) {
    static QHash<QString, std::shared_ptr<Zone>> zones;
    auto it = zones.find(name);
    if (it == zones.end())
        it = zones.insert(name, std::make_shared<Zone>(name));
    return **it;
}

void Digits(char*& to, int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        to[i] = char('0' + value % 10);
    to += count;
}

// "2027-03-12", or "2027-03-12T19:10:00" with a time.
struct IsoText {
    char text[32];
    IsoText(const QDate& date, const QTime& time = QTime()) {
        char* to = text;
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        Digits(to, year, 4);
        *to++ = '-';
        Digits(to, month, 2);
        *to++ = '-';
        Digits(to, day, 2);
        if (time.isValid()) {
            *to++ = 'T';
            Digits(to, time.hour(), 2);
            *to++ = ':';
            Digits(to, time.minute(), 2);
            *to++ = ':';
            Digits(to, time.second(), 2);
        }
        *to = '\0';
    }
    // Adds "+08:00".
    void addOffset(int seconds) {
        char* to = text + std::strlen(text);
        *to++ = seconds < 0 ? '-' : '+';
        const int minutes = std::abs(seconds) / 60;
        Digits(to, minutes / 60, 2);
        *to++ = ':';
        Digits(to, minutes % 60, 2);
        *to = '\0';
    }
};

// A local time of a place as the time it is in UTC, through the place's zone: the offset
// that holds at the instant the local time names (the earlier one where a clock change
// makes a local time repeat).
// A date and time read as UTC, in milliseconds since the epoch (what QDateTime gives for
// them, without building one).
qint64 MSecsAsUtc(const QDate& date, const QTime& time) {
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    return (date.toJulianDay() - kEpochJulianDay) * 86400000 + time.msecsSinceStartOfDay();
}

std::optional<int> OffsetAt(Zone& zone, const QDate& date, const QTime& time) {
    if (!zone.isValid())
        return std::nullopt;
    const qint64 local = MSecsAsUtc(date, time);
    const int first = zone.offsetAt(local);
    const int second = zone.offsetAt(local - qint64(first) * 1000);
    return first == second ? first : zone.offsetAt(local - qint64(second) * 1000);
}

// The place and zone of each code, asked for once.
class KnownPlaces {
public:
    struct Known {
        AirportPlace place;
        Zone* zone;
    };

    const Known& of(const QString& code, const AirportLookup& airports) {
        auto it = m_known.find(code);
        if (it == m_known.end()) {
            const AirportPlace place =
                airports && !code.isEmpty() ? airports(code) : AirportPlace{};
            it = m_known.insert(code, {place, &ZoneNamed(place.timeZone)});
        }
        return *it;
    }

private:
    QHash<QString, Known> m_known;
};

} // namespace

// What the reservations found in the reference data, by code.
class ReservationReferences {
public:
    KnownNames airlines;
    KnownNames places;
    KnownNames carCompanies;
    KnownNames airlineVendors;
    KnownPlaces airports;
};

namespace {

// The places of the booking's codes.
class Places {
public:
    Places(const AirportLookup& airports, KnownPlaces& known)
        : m_airports(airports), m_known(known) {}

    const AirportPlace& place(const QString& code) { return m_known.of(code, m_airports).place; }
    Zone& zone(const QString& code) { return *m_known.of(code, m_airports).zone; }

private:
    const AirportLookup& m_airports;
    KnownPlaces& m_known;
};

// A flight number without blanks and leading zeros ("0100" is "100"), as
// SameFlightNumber compares them.
QStringView BareFlightNumber(QStringView number) {
    number = number.trimmed();
    while (number.size() > 1 && number.front() == u'0')
        number = number.mid(1);
    return number;
}

// A passenger number of the tree or the booking, read once to be compared as
// SamePassenger compares them.
// It views the text it is read from.
struct PassengerNumber {
    QStringView text; // trimmed
    int number = 0;
    bool isNumber = false;

    explicit PassengerNumber(QStringView index) : text(index.trimmed()) {
        number = text.toInt(&isNumber);
    }
    bool operator==(const PassengerNumber& other) const {
        return isNumber && other.isNumber ? number == other.number : text == other.text;
    }
};

// A ticket node under a ticked passenger of the tree.
struct TreeTicket {
    int id;            // of its TkNum among the tickets with coupons; -1: none
    bool hasNumber;    // the first number of a conjunction ticket, which names it
    std::string field; // its ,"reservedTicket":{...}
    bool checked;
};
// A ticked passenger of the tree: which of the booking's passengers, and the tickets.
struct TreePassenger {
    qsizetype booked;
    QList<TreeTicket> tickets;
};

// The ticket of the passenger that holds a coupon for the flight, given the tickets that
// hold one. None with covered false: no ticket of the passenger has one; none or one
// without a number with covered true: only unticked ones.
struct FlightTicket {
    const TreeTicket* ticket = nullptr;
    bool covered = false;
};

FlightTicket TicketFor(const std::vector<int>& couponTickets, const TreePassenger& passenger) {
    FlightTicket found;
    if (couponTickets.empty())
        return found;
    for (const TreeTicket& ticket : passenger.tickets) {
        if (ticket.id < 0 ||
            std::find(couponTickets.begin(), couponTickets.end(), ticket.id) == couponTickets.end())
            continue;
        found.covered = true;
        if (ticket.checked) {
            found.ticket = &ticket;
            return found;
        }
    }
    return found;
}

// The departure and arrival of a flight that can be placed in time as the calendar places
// it: dated, with both times as the host gives them valid, a day change from -1 to +2 and
// an arrival after the departure (in UTC where both zones are known). Nothing otherwise:
// an open segment, or one the trip check finds impossible.
struct FlightTimes {
    IsoText departs;
    IsoText arrives;
};

std::optional<FlightTimes> TimesOf(const TripFlight& f, Places& places) {
    if (f.isOpen() || !f.arriveDate.isValid() || !f.departTimeGiven || !f.arriveTimeGiven ||
        !TimeOfDay(f.departTimeText).isValid() || !TimeOfDay(f.arriveTimeText).isValid() ||
        !f.departTime.isValid() || !f.arriveTime.isValid())
        return std::nullopt;
    if (!f.dayChangeText.trimmed().isEmpty()) {
        bool number = false;
        const int days = f.dayChangeText.trimmed().toInt(&number);
        if (!number || days < -1 || days > 2)
            return std::nullopt;
    }
    const std::optional<int> from = OffsetAt(places.zone(f.from), f.departDate, f.departTime);
    const std::optional<int> to = OffsetAt(places.zone(f.to), f.arriveDate, f.arriveTime);
    const bool zoned = from && to;
    const qint64 departs = MSecsAsUtc(f.departDate, f.departTime) / 1000 - (zoned ? *from : 0);
    const qint64 arrives = MSecsAsUtc(f.arriveDate, f.arriveTime) / 1000 - (zoned ? *to : 0);
    if (arrives <= departs)
        return std::nullopt;
    FlightTimes times{IsoText(f.departDate, f.departTime), IsoText(f.arriveDate, f.arriveTime)};
    // With no known zone, the local time alone.
    if (from)
        times.departs.addOffset(*from);
    if (to)
        times.arrives.addOffset(*to);
    return times;
}

// A car's date and time at its place: with the offset where the zone is known, the date
// alone without a time.
IsoText StayTime(const QDate& date, const QTime& time, const QString& place, Places& places) {
    IsoText text(date, time);
    if (time.isValid())
        if (const std::optional<int> offset = OffsetAt(places.zone(place), date, time))
            text.addOffset(*offset);
    return text;
}

bool StayShown(const QDate& end, const ReservationContext& context) {
    return context.pastStaysShown || !end.isValid() || !context.today.isValid() ||
           end >= context.today;
}

// The start of a reservation up to its passenger: type, number and status.
std::string Head(const char* type, const QString& number, bool confirmed) {
    std::string head;
    head.reserve(192);
    Json(head)
        .raw("{\"@context\":\"http://schema.org\",\"@type\":\"")
        .rawText(type)
        .raw("\"")
        .field("reservationNumber", number)
        .plainField("reservationStatus", confirmed ? "http://schema.org/ReservationConfirmed"
                                                   : "http://schema.org/ReservationPending");
    return head;
}

// "CX=MX4P7R" lines: the locator of a vendor.
QString LocatorOf(const QStringList& vendorLocators, const QString& vendor) {
    if (vendor.trimmed().isEmpty())
        return {};
    const QString prefix = vendor.trimmed() + QLatin1Char('=');
    for (const QString& line : vendorLocators)
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

// The names a build of the parts asks for, from the reference data as far as they are
// known already.
struct BuildNames {
    BuildNames(const ReservationContext& context, ReservationReferences& known)
        : context(context), known(known) {}

    const KnownNames::Known& airline(const QString& code) {
        return known.airlines.of(code, context.airlineName);
    }
    const KnownNames::Known& place(const QString& code) {
        return known.places.of(code, context.placeName);
    }
    const QString& carCompany(const QString& code) {
        return known.carCompanies.of(code, context.carCompanyName).name;
    }
    // The airline's record locator of the booking: under its vendor, else under its code.
    QString airlineLocator(const QString& code) {
        if (code.isEmpty() || context.vendorLocators.isEmpty())
            return {};
        const QString byVendor = LocatorOf(
            context.vendorLocators, known.airlineVendors.of(code, context.airlineVendor).name);
        return byVendor.isEmpty() ? LocatorOf(context.vendorLocators, code) : byVendor;
    }

    const ReservationContext& context;
    ReservationReferences& known;
};

void Airport(Json& j, const char* key, const QString& code, BuildNames& names) {
    j.raw(",\"").rawText(key).raw("\":{\"@type\":\"Airport\"").field("iataCode", code);
    j.raw(names.place(code).field).raw("}");
}

std::string FlightOf(const TripFlight& f, const FlightTimes& times, BuildNames& names) {
    std::string flight;
    flight.reserve(640);
    Json j(flight);
    j.raw(",\"reservationFor\":{\"@type\":\"Flight\"").field("flightNumber", f.flightNumber);
    j.raw(",\"airline\":{\"@type\":\"Airline\"").field("iataCode", f.carrier);
    j.raw(names.airline(f.carrier).field).raw("}");
    Airport(j, "departureAirport", f.from, names);
    Airport(j, "arrivalAirport", f.to, names);
    j.plainField("departureTime", times.departs.text);
    j.plainField("arrivalTime", times.arrives.text);
    j.field("departureTerminal", f.departTerminal).field("arrivalTerminal", f.arriveTerminal);
    j.raw("}");
    return flight;
}

void Address(Json& j, const QString& street, const QString& code, BuildNames& names,
             Places& places) {
    j.raw(",\"address\":{\"@type\":\"PostalAddress\"").field("streetAddress", street);
    j.field("addressLocality", names.place(code).name);
    j.field("addressCountry", places.place(code).country).raw("}");
}

QString NumberOr(const QString& number, const ReservationContext& context) {
    return number.trimmed().isEmpty() ? context.recordLocator : number.trimmed();
}

} // namespace

bool IsConfirmedFlightStatus(const QString& status) {
    const QString s = status.trimmed();
    return s == u"HK" || s == u"KK" || s == u"TK" || s == u"RR";
}

bool IsConfirmedStayStatus(const QString& status) {
    // A passive segment (GK) is one the hotel or rental company confirmed outside the host.
    const QString s = status.trimmed();
    return s == u"HK" || s == u"KK" || s == u"RR" || s == u"GK";
}

// What the reservations of a booking hold whoever is ticked: each flight's, hotel's and
// car's own text, and what tells which passengers take part in them.
class ReservationParts {
public:
    struct Passenger {
        QString index;          // PsgrIdx as the booking gives it
        PassengerNumber number; // and as a number
        qsizetype seatSlot;     // the first passenger of the booking with the same number
        std::string person;     // its ,"underName":{...}
    };
    struct Flight {
        std::string head; // up to the passenger
        std::string body; // after the passenger, up to the seat
        // The ,"airplaneSeat":"..." fields of the passengers, one after the other, and where
        // each seat slot's is in them (empty: no seat).
        std::string seatFields;
        std::vector<std::pair<size_t, size_t>> seats;
        std::string_view seat(qsizetype slot) const {
            const auto [at, size] = seats[size_t(slot)];
            return std::string_view(seatFields).substr(at, size);
        }
        std::vector<int> couponTickets; // the tickets with a coupon for it
    };
    struct Stay {
        std::string head;
        std::string body;
    };

    ReservationParts(const WorkTables& tables, const Trip& trip, const ReservationContext& context,
                     ReservationReferences& known) {
        addPassengers(trip);
        BuildNames names(context, known);
        Places places(context.airports, known.airports);
        addFlights(trip, context, names, places);
        addHotels(tables, context, names, places);
        addCars(tables, trip, context, names, places);
    }

    QByteArray json(const PageTree& tree) const {
        const QList<TreePassenger> passengers = tickedPassengers(tree);
        if (passengers.isEmpty())
            return QByteArrayLiteral("[]");
        // Measured first, then copied into place: one allocation for the whole text.
        qsizetype size = 0;
        write(passengers, [&size](std::string_view piece) { size += qsizetype(piece.size()); });
        QByteArray out(size, Qt::Uninitialized);
        char* to = out.data();
        write(passengers, [&to](std::string_view piece) {
            std::memcpy(to, piece.data(), piece.size());
            to += piece.size();
        });
        return out;
    }

private:
    // The JSON array of the ticked passengers' reservations, piece by piece.
    template <typename Write>
    void write(const QList<TreePassenger>& passengers, Write&& write) const {
        bool first = true;
        // Each reservation: its head, its passenger, then what is its own.
        auto begin = [&](const std::string& head, const TreePassenger& p) {
            write(first ? "[" : ",");
            first = false;
            write(head);
            write(m_passengers[p.booked].person);
        };
        for (const Flight& f : m_flights) {
            for (const TreePassenger& p : passengers) {
                const FlightTicket ticket = TicketFor(f.couponTickets, p);
                const bool ticketed = ticket.ticket && ticket.ticket->hasNumber;
                if (ticket.covered && !ticketed)
                    continue; // the agent left this passenger's ticket for it out
                begin(f.head, p);
                write(f.body);
                write(f.seat(m_passengers[p.booked].seatSlot));
                if (ticketed)
                    write(ticket.ticket->field);
                write("}");
            }
        }
        for (const Stay& stay : m_stays) {
            for (const TreePassenger& p : passengers) {
                begin(stay.head, p);
                write(stay.body);
                write("}");
            }
        }
        write(first ? "[]" : "]");
    }

    void addPassengers(const Trip& trip) {
        for (const TripPassenger& p : trip.passengers) {
            const PassengerNumber number(p.index);
            qsizetype slot = m_passengers.size();
            for (qsizetype i = 0; i < m_passengers.size(); ++i)
                if (m_passengers[i].number == number) {
                    slot = m_passengers[i].seatSlot;
                    break;
                }
            std::string person;
            Json(person)
                .raw(",\"underName\":{\"@type\":\"Person\",\"name\":")
                .string(p.name.trimmed())
                .raw("}");
            m_passengers.append({p.index, number, slot, std::move(person)});
            // The number views the passenger's own copy of the text.
            m_passengers.last().number = PassengerNumber(m_passengers.last().index);
        }
    }

    // The ticked passengers of the tree that the booking in the tables holds, in the
    // tree's order: the tree may still show an earlier booking's while the tables hold a
    // schedule.
    QList<TreePassenger> tickedPassengers(const PageTree& tree) const {
        QList<TreePassenger> ticked;
        for (const PageTree::Node& node : tree.nodes()) {
            if (!node.checked)
                continue;
            const QStringView text(node.text);
            const PassengerNumber number(text.left(text.indexOf(QLatin1Char('.'))));
            for (qsizetype i = 0; i < m_passengers.size(); ++i) {
                if (!(m_passengers[i].number == number))
                    continue;
                TreePassenger passenger{i, {}};
                passenger.tickets.reserve(node.children.size());
                for (const PageTree::Node& t : node.children) {
                    const QStringView ticketText(t.text);
                    const QStringView first =
                        ticketText.left(ticketText.indexOf(QLatin1Char('-'))).trimmed();
                    TreeTicket ticket{
                        m_ticketIds.value(t.text, -1), !first.isEmpty(), {}, t.checked};
                    if (ticket.hasNumber)
                        Json(ticket.field)
                            .raw(",\"reservedTicket\":{\"@type\":\"Ticket\"")
                            .field("ticketNumber", first)
                            .raw("}");
                    passenger.tickets.append(std::move(ticket));
                }
                ticked.append(std::move(passenger));
                break;
            }
        }
        return ticked;
    }

    void addFlights(const Trip& trip, const ReservationContext& context, BuildNames& names,
                    Places& places) {
        std::vector<const TripFlight*> flights;
        for (const TripFlight& f : trip.flights) {
            const std::optional<FlightTimes> times = TimesOf(f, places);
            if (!times)
                continue;
            if (m_flights.empty())
                m_flights.reserve(size_t(trip.flights.size()));
            Flight part{Head("FlightReservation",
                             NumberOr(names.airlineLocator(f.carrier), context),
                             IsConfirmedFlightStatus(f.status)),
                        FlightOf(f, *times, names),
                        {},
                        std::vector<std::pair<size_t, size_t>>(size_t(m_passengers.size())),
                        {}};
            m_flights.push_back(std::move(part));
            flights.push_back(&f);
        }
        addCouponTickets(trip, flights);
        addSeats(trip, flights);
    }

    // Which tickets hold a coupon of each flight: one of its date, carrier and number.
    void addCouponTickets(const Trip& trip, const std::vector<const TripFlight*>& flights) {
        struct Key {
            qint64 day;
            const QString* carrier;
            QStringView number;
        };
        std::vector<Key> keys;
        keys.reserve(flights.size());
        for (const TripFlight* f : flights)
            keys.push_back(
                {f->departDate.toJulianDay(), &f->carrier, BareFlightNumber(f->flightNumber)});
        const QString* lastTicket = nullptr; // a ticket's coupons follow one another
        int lastId = -1;
        for (const TripCoupon& c : trip.coupons) {
            const qint64 day = c.date.toJulianDay();
            int ticket = lastTicket && *lastTicket == c.ticketNumber ? lastId : -1;
            for (size_t i = 0; i < keys.size(); ++i) {
                if (keys[i].day != day || *keys[i].carrier != c.carrier ||
                    BareFlightNumber(c.flightNumber) != keys[i].number)
                    continue;
                if (ticket < 0) {
                    auto known = m_ticketIds.constFind(c.ticketNumber);
                    if (known == m_ticketIds.cend())
                        known = m_ticketIds.insert(c.ticketNumber, int(m_ticketIds.size()));
                    ticket = *known;
                    lastTicket = &c.ticketNumber;
                    lastId = ticket;
                }
                m_flights[i].couponTickets.push_back(ticket);
            }
        }
    }

    void addSeats(const Trip& trip, const std::vector<const TripFlight*>& flights) {
        std::vector<std::vector<bool>> seated(flights.size(),
                                              std::vector<bool>(size_t(m_passengers.size())));
        // The seats of a segment follow one another: its flights are found once for them.
        QStringView segment;
        std::vector<size_t> ofSegment;
        bool first = true;
        for (const TripSeat& s : trip.seats) {
            qsizetype slot = -1;
            for (const Passenger& p : m_passengers) // mostly written as the booking writes it
                if (p.index == s.passengerIndex) {
                    slot = p.seatSlot;
                    break;
                }
            if (slot < 0) {
                const PassengerNumber number(s.passengerIndex);
                for (const Passenger& p : m_passengers)
                    if (p.number == number) {
                        slot = p.seatSlot;
                        break;
                    }
            }
            if (slot < 0)
                continue; // not a passenger of the booking
            if (first || QStringView(s.segNum).trimmed() != segment) {
                first = false;
                segment = QStringView(s.segNum).trimmed();
                ofSegment.clear();
                for (size_t i = 0; i < flights.size(); ++i)
                    if (QStringView(flights[i]->segNum).trimmed() == segment)
                        ofSegment.push_back(i);
            }
            for (const size_t i : ofSegment) {
                if (seated[i][size_t(slot)])
                    continue;
                seated[i][size_t(slot)] = true;
                Flight& flight = m_flights[i];
                const size_t at = flight.seatFields.size();
                Json(flight.seatFields).field("airplaneSeat", s.seat);
                flight.seats[size_t(slot)] = {at, flight.seatFields.size() - at};
            }
        }
    }

    void addHotels(const WorkTables& tables, const ReservationContext& context, BuildNames& names,
                   Places& places) {
        const HotelTable& hotels = tables.tbHotelInfo;
        for (int row = 0; row < hotels.rowCount(); ++row) {
            const QDate checkin = TripDate(hotels.value(row, HotelField::StartDt));
            const QDate checkout = TripDate(hotels.value(row, HotelField::EndDt));
            if (!checkin.isValid() || !StayShown(checkout, context))
                continue;
            Stay stay;
            stay.head = Head("LodgingReservation",
                             NumberOr(hotels.value(row, HotelField::ConfNum), context),
                             IsConfirmedStayStatus(hotels.value(row, HotelField::Status)));
            Json j(stay.body);
            j.raw(",\"reservationFor\":{\"@type\":\"LodgingBusiness\"")
                .field("name", hotels.value(row, HotelField::PropName));
            Address(j, hotels.value(row, HotelField::Address),
                    hotels.value(row, HotelField::Pt).trimmed(), names, places);
            j.field("telephone", hotels.value(row, HotelField::Phone)).raw("}");
            j.plainField("checkinTime", IsoText(checkin).text);
            if (checkout.isValid())
                j.plainField("checkoutTime", IsoText(checkout).text);
            m_stays.push_back(std::move(stay));
        }
    }

    // The trip's cars follow the car table's order, with the reply's times and place.
    void addCars(const WorkTables& tables, const Trip& trip, const ReservationContext& context,
                 BuildNames& names, Places& places) {
        const CarTable& cars = tables.tbCarInfo;
        int carRow = 0;
        for (const TripStay& s : trip.stays) {
            if (s.kind != TripStay::Kind::Car)
                continue;
            const int row = carRow++;
            if (!s.startDate.isValid() || !StayShown(s.endDate, context) || SegmentTimeFault(s))
                continue;
            const QString company = s.name.trimmed();
            QString brand = names.carCompany(company);
            if (brand.isEmpty())
                brand = company;
            // The booking names one rental location: the car is returned where it was taken.
            QString placeName = names.place(s.city).name;
            if (placeName.isEmpty())
                placeName = s.city.isEmpty() ? brand : s.city;
            std::string location;
            Json l(location);
            l.raw("{\"@type\":\"Place\"").field("name", placeName);
            Address(l, cars.value(row, CarField::Address), s.city, names, places);
            l.field("telephone", cars.value(row, CarField::Phone)).raw("}");
            Stay stay;
            Json c(stay.body);
            c.raw(",\"reservationFor\":{\"@type\":\"RentalCar\"").field("name", brand);
            c.raw(",\"brand\":{\"@type\":\"Brand\"").field("name", brand).raw("}}");
            c.raw(",\"pickupLocation\":").raw(location);
            c.plainField("pickupTime", StayTime(s.startDate, s.startTime, s.city, places).text);
            c.raw(",\"dropoffLocation\":").raw(location);
            c.plainField("dropoffTime", StayTime(s.endDate, s.endTime, s.city, places).text);
            stay.head = Head("RentalCarReservation", NumberOr(s.confirmation, context),
                             IsConfirmedStayStatus(s.status));
            m_stays.push_back(std::move(stay));
        }
    }

    QList<Passenger> m_passengers;
    QHash<QString, int> m_ticketIds; // TkNum of the tickets with coupons of the flights
    std::vector<Flight> m_flights;
    std::vector<Stay> m_stays; // hotels, then cars
};

QByteArray ReservationsJson(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                            const ReservationContext& context) {
    ReservationReferences known;
    return ReservationParts(tables, trip, context, known).json(tree);
}

QByteArray ReservationsWriter::json(const WorkTables& tables, const Trip& trip,
                                    const PageTree& tree, const ReservationContext& context,
                                    const QByteArray& key, const QByteArray& referenceKey) {
    if (!m_references || referenceKey != m_referenceKey) {
        m_references = std::make_shared<ReservationReferences>();
        m_referenceKey = referenceKey;
        m_parts.reset();
    }
    if (!m_parts || key != m_key) {
        m_parts = std::make_shared<const ReservationParts>(tables, trip, context, *m_references);
        m_key = key;
    }
    return m_parts->json(tree);
}

void ReservationsWriter::forgetParts() {
    m_parts.reset();
}

QJsonArray BuildReservations(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                             const ReservationContext& context) {
    return QJsonDocument::fromJson(ReservationsJson(tables, trip, tree, context)).array();
}

QString ReservationsScript(const QByteArray& reservationsJson) {
    if (reservationsJson.size() <= 2)
        return {}; // "[]"
    return QLatin1String("<script type=\"application/ld+json\">") +
           QLatin1String(reservationsJson) + QLatin1String("</script>");
}

} // namespace trov
