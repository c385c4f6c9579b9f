#include "trip.h"

#include "booking/segmentdays.h"
#include "booking/worktables.h"

#include <pugixml.hpp>

#include <QHash>

#include <cstring>

#include <utility>

namespace trov {
namespace {

QString Trimmed(QString text) {
    text = text.trimmed();
    // The last character stays, so "000" becomes "0" and not an empty text.
    while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text;
}

// What the booking reply writes of its segments beyond the tables: each car's times and
// place, and each air segment's times and day change as the host gave them (the tables
// keep the last four digits of a time and take a day change that is no number as 0).
struct ReplyCar {
    QString startTime;
    QString endTime;
    QString place;
};
struct ReplyFlight {
    bool open = false;
    QString startTime;
    QString endTime;
    QString dayChange;
};
struct ReplySegments {
    QHash<QString, ReplyCar> cars;              // by segment number
    QHash<QString, QList<ReplyFlight>> flights; // by segment number and date, in reply order
};

QString FlightKey(const QString& segNum, const QString& date) {
    return Trimmed(segNum) + QLatin1Char('|') + date.trimmed();
}

ReplySegments ReadSegments(const QString& bookingReply) {
    ReplySegments segments;
    if (bookingReply.isEmpty())
        return segments;
    pugi::xml_document doc;
    const QByteArray utf8 = bookingReply.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        return segments;
    // The booking's own segments, as the import reads them: air segments are children of
    // the booking element, cars anywhere below it.
    const pugi::xml_node booking = doc.child("TicketInfoDisplay_3").child("PNRBFRetrieve");
    auto text = [](const pugi::xml_node& segment, const char* name) {
        return QString::fromUtf8(segment.child(name).text().get()).trimmed();
    };
    for (const pugi::xpath_node& n : booking.select_nodes(".//CarSeg")) {
        const pugi::xml_node car = n.node();
        segments.cars.insert(Trimmed(text(car, "SegNum")),
                             {text(car, "StartTm"), text(car, "EndTm"), text(car, "Airp")});
    }
    for (const pugi::xml_node& segment : booking.children()) {
        const bool open = std::strcmp(segment.name(), "OpenAirSeg") == 0;
        if (!open && std::strcmp(segment.name(), "AirSeg") != 0)
            continue;
        // The tables hold the first two characters of the number, ten of the date.
        segments.flights[FlightKey(text(segment, "SegNum").left(2), text(segment, "Dt").left(10))]
            .append(
                {open, text(segment, "StartTm"), text(segment, "EndTm"), text(segment, "DayChg")});
    }
    return segments;
}

// The host's day change from the tables' DayChg; the text itself when it is no number.
QString DayChangeOfTable(const QString& dayChg) {
    const std::optional<int> days = DayChangeDays(dayChg);
    return days ? QString::number(*days) : dayChg.trimmed();
}

// Reads the rows of a working table.
template <typename Field> class Rows {
public:
    explicit Rows(const Table<Field>& table) : m_table(table) {}
    int count() const { return m_table.rowCount(); }
    QString operator()(int row, Field field) const { return m_table.value(row, field); }

private:
    const Table<Field>& m_table;
};

} // namespace

QTime TimeOfDay(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    // "HH:MM" of the tables, or the host's one to four digits of HHMM.
    const bool tableForm = t.size() == 5 && t[2] == QLatin1Char(':');
    if (t.isEmpty() || (!tableForm && t.size() > 4))
        return {};
    int value = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (tableForm && i == 2)
            continue;
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return {};
        value = value * 10 + (t[i].unicode() - '0');
    }
    const int hours = value / 100;
    const int minutes = value % 100;
    return hours < 24 && minutes < 60 ? QTime(hours, minutes) : QTime();
}

QDate TripDate(const QString& yyyymmdd) {
    // The size test comes first because the loops below index eight characters without looking at
    // the length.
    if (yyyymmdd.size() != 8)
        return {};
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    qsizetype at = 0;
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < widths[p]; ++i, ++at) {
            const QChar c = yyyymmdd[at];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            // Builds year, month and day in groups of four, two and two digits: "20240305" gives
            // 2024, 3 and 5.
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid for a day that does not exist
}

bool SamePassenger(const QString& a, const QString& b) {
    const QStringView ta = QStringView(a).trimmed();
    const QStringView tb = QStringView(b).trimmed();
    bool okA = false;
    bool okB = false;
    const int na = ta.toInt(&okA);
    const int nb = tb.toInt(&okB);
    // As soon as one side is not a number the trimmed texts decide, so "1A" equals only "1A".
    return okA && okB ? na == nb : ta == tb;
}

bool SameFlightNumber(const QString& a, const QString& b) {
    return Trimmed(a) == Trimmed(b);
}

Trip TripFromTables(const WorkTables& t, const QString& recordLocator,
                    const QString& bookingReply) {
    Trip trip;
    trip.recordLocator = recordLocator;
    Rows air(t.tbAirInfo);
    Rows cars(t.tbCarInfo);
    // The reply is read again only for what the tables leave out.
    ReplySegments reply =
        air.count() > 0 || cars.count() > 0 ? ReadSegments(bookingReply) : ReplySegments();
    trip.flights.reserve(air.count());
    for (int r = 0; r < air.count(); ++r) {
        TripFlight f;
        f.segNum = air(r, AirField::SegNum);
        f.carrier = air(r, AirField::AirV).trimmed();
        f.flightNumber = air(r, AirField::FltNum).trimmed();
        f.bookingClass = air(r, AirField::BIC);
        f.status = air(r, AirField::Status).trimmed();
        f.from = air(r, AirField::StartAirp).trimmed();
        f.to = air(r, AirField::EndAirp).trimmed();
        const QString date = air(r, AirField::Dt);
        f.departDate = TripDate(date);
        f.departTimeText = air(r, AirField::StartTm).trimmed();
        f.departTime = TimeOfDay(f.departTimeText);
        f.arriveDate = TripDate(air(r, AirField::Et));
        f.arriveTimeText = air(r, AirField::EndTm).trimmed();
        f.arriveTime = TimeOfDay(f.arriveTimeText);
        f.dayChangeText = DayChangeOfTable(air(r, AirField::DayChg));
        f.departTerminal = air(r, AirField::StTerm);
        f.arriveTerminal = air(r, AirField::EndTerm);
        // A segment the reply holds twice is met twice: each row takes the next one.
        auto written = reply.flights.find(FlightKey(f.segNum, date));
        if (written != reply.flights.end() && !written->isEmpty()) {
            const ReplyFlight host = written->takeFirst();
            f.openSegment = host.open;
            f.departTimeText = host.startTime;
            f.arriveTimeText = host.endTime;
            f.dayChangeText = host.dayChange;
            f.departTimeGiven = !host.startTime.isEmpty();
            f.arriveTimeGiven = !host.endTime.isEmpty();
        } else if (bookingReply.isEmpty() && !f.departDate.isValid()) {
            // Without the reply, a segment without date or flight number is an open one.
            f.openSegment = f.flightNumber.isEmpty() || f.flightNumber == QStringLiteral("OPEN");
        }
        trip.flights.append(f);
    }
    Rows hotels(t.tbHotelInfo);
    for (int r = 0; r < hotels.count(); ++r) {
        TripStay s;
        s.kind = TripStay::Kind::Hotel;
        s.segNum = hotels(r, HotelField::SegNum);
        s.status = hotels(r, HotelField::Status).trimmed();
        s.city = hotels(r, HotelField::Pt).trimmed();
        s.name = hotels(r, HotelField::PropName);
        s.confirmation = hotels(r, HotelField::ConfNum);
        s.startDate = TripDate(hotels(r, HotelField::StartDt));
        s.endDate = TripDate(hotels(r, HotelField::EndDt));
        trip.stays.append(s);
    }
    for (int r = 0; r < cars.count(); ++r) {
        TripStay s;
        s.kind = TripStay::Kind::Car;
        s.segNum = cars(r, CarField::SegNum);
        s.status = cars(r, CarField::Status).trimmed();
        s.name = cars(r, CarField::CarV);
        s.confirmation = cars(r, CarField::ConfNum);
        s.startDate = TripDate(cars(r, CarField::StartDt));
        s.endDate = TripDate(cars(r, CarField::EndDt));
        const ReplyCar car = reply.cars.value(Trimmed(s.segNum));
        s.city = car.place;
        s.startTimeText = car.startTime;
        s.endTimeText = car.endTime;
        s.startTime = TimeOfDay(car.startTime);
        s.endTime = TimeOfDay(car.endTime);
        trip.stays.append(s);
    }
    Rows people(t.tbPassenger);
    trip.passengers.reserve(people.count());
    for (int r = 0; r < people.count(); ++r)
        trip.passengers.append(
            {people(r, PassengerField::PsgrIdx), people(r, PassengerField::Name)});
    Rows tickets(t.tbTicketInfo);
    trip.tickets.reserve(tickets.count());
    for (int r = 0; r < tickets.count(); ++r)
        trip.tickets.append({tickets(r, TicketField::PsgrIdx), tickets(r, TicketField::TkNum),
                             tickets(r, TicketField::Name)});
    Rows coupons(t.tbTicketSeg);
    trip.coupons.reserve(coupons.count());
    for (int r = 0; r < coupons.count(); ++r)
        trip.coupons.append(
            {coupons(r, CouponField::TkNum), coupons(r, CouponField::AirV).trimmed(),
             coupons(r, CouponField::FltNum).trimmed(), TripDate(coupons(r, CouponField::Dt)),
             coupons(r, CouponField::StartAirp).trimmed(),
             coupons(r, CouponField::EndAirp).trimmed(),
             coupons(r, CouponField::CouponStatus).trimmed()});
    Rows seats(t.tbSeatInfo);
    trip.seats.reserve(seats.count());
    for (int r = 0; r < seats.count(); ++r)
        trip.seats.append({seats(r, SeatField::FltSegNum), seats(r, SeatField::PsgrIdx),
                           seats(r, SeatField::Locn)});
    return trip;
}

bool TripReading::holds(const WorkTables& tables, const QString& recordLocator,
                        const QString& bookingReply) const {
    // The reply is the state's own text, shared with the copy kept here, so it is seldom
    // compared character by character.
    return m_readings > 0 && m_tables == &tables && m_textRevision == tables.textRevision() &&
           m_recordLocator == recordLocator &&
           (m_bookingReply.isSharedWith(bookingReply) || m_bookingReply == bookingReply);
}

const Trip& TripReading::trip(const WorkTables& tables, const QString& recordLocator,
                              const QString& bookingReply) {
    if (!holds(tables, recordLocator, bookingReply)) {
        m_trip = TripFromTables(tables, recordLocator, bookingReply);
        m_tables = &tables;
        m_textRevision = tables.textRevision();
        m_recordLocator = recordLocator;
        m_bookingReply = bookingReply;
        ++m_readings;
    }
    return m_trip;
}

} // namespace trov
