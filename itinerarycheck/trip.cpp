#include "trip.h"

#include "hostaccess/worktables.h"

#include <pugixml.hpp>

namespace trov {
namespace {

QTime HourMinute(const QString& text) {
    // "HH:MM" of the tables, or the host's "HHMM".
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    if (digits.size() < 3 || digits.size() > 4)
        return {};
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok)
        return {};
    return QTime(value / 100, value % 100);
}

QString Trimmed(QString text) {
    text = text.trimmed();
    while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text;
}

struct CarTimes {
    QTime start;
    QTime end;
    QString place;
};

// The car segments of the booking reply by segment number.
QHash<QString, CarTimes> CarTimesOf(const QString& bookingReply) {
    QHash<QString, CarTimes> cars;
    if (bookingReply.isEmpty())
        return cars;
    pugi::xml_document doc;
    const QByteArray utf8 = bookingReply.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        return cars;
    for (const pugi::xpath_node& n : doc.select_nodes("//CarSeg")) {
        const pugi::xml_node car = n.node();
        auto text = [&](const char* name) {
            return QString::fromUtf8(car.child(name).text().get()).trimmed();
        };
        cars.insert(Trimmed(text("SegNum")),
                    {HourMinute(text("StartTm")), HourMinute(text("EndTm")), text("Airp")});
    }
    return cars;
}

} // namespace

QDate TripDate(const QString& yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return {};
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
}

bool SamePassenger(const QString& a, const QString& b) {
    bool okA = false;
    bool okB = false;
    const int na = a.trimmed().toInt(&okA);
    const int nb = b.trimmed().toInt(&okB);
    return okA && okB ? na == nb : a.trimmed() == b.trimmed();
}

bool SameFlightNumber(const QString& a, const QString& b) {
    return Trimmed(a) == Trimmed(b);
}

Trip TripFromTables(const WorkTables& t, const QString& recordLocator,
                    const QString& bookingReply) {
    Trip trip;
    trip.recordLocator = recordLocator;
    const WorkTable& air = t.tbAirInfo;
    for (int r = 0; r < air.rowCount(); ++r) {
        auto v = [&](const char* field) { return air.value(r, QLatin1StringView(field)); };
        TripFlight f;
        f.segNum = v("SegNum");
        f.carrier = v("AirV").trimmed();
        f.flightNumber = v("FltNum").trimmed();
        f.bookingClass = v("BIC");
        f.status = v("Status").trimmed();
        f.from = v("StartAirp").trimmed();
        f.to = v("EndAirp").trimmed();
        f.departDate = TripDate(v("Dt"));
        f.departTime = HourMinute(v("StartTm"));
        f.arriveDate = TripDate(v("Et"));
        f.arriveTime = HourMinute(v("EndTm"));
        f.departTerminal = v("StTerm");
        f.arriveTerminal = v("EndTerm");
        trip.flights.append(f);
    }
    const WorkTable& hotels = t.tbHotelInfo;
    for (int r = 0; r < hotels.rowCount(); ++r) {
        auto v = [&](const char* field) { return hotels.value(r, QLatin1StringView(field)); };
        TripStay s;
        s.kind = TripStay::Kind::Hotel;
        s.segNum = v("SegNum");
        s.status = v("Status").trimmed();
        s.city = v("Pt").trimmed();
        s.name = v("PropName");
        s.confirmation = v("ConfNum");
        s.startDate = TripDate(v("StartDt"));
        s.endDate = TripDate(v("EndDt"));
        trip.stays.append(s);
    }
    const QHash<QString, CarTimes> carTimes = CarTimesOf(bookingReply);
    const WorkTable& cars = t.tbCarInfo;
    for (int r = 0; r < cars.rowCount(); ++r) {
        auto v = [&](const char* field) { return cars.value(r, QLatin1StringView(field)); };
        TripStay s;
        s.kind = TripStay::Kind::Car;
        s.segNum = v("SegNum");
        s.status = v("Status").trimmed();
        s.name = v("CarV");
        s.confirmation = v("ConfNum");
        s.startDate = TripDate(v("StartDt"));
        s.endDate = TripDate(v("EndDt"));
        const CarTimes times = carTimes.value(Trimmed(s.segNum));
        s.city = times.place;
        s.startTime = times.start;
        s.endTime = times.end;
        trip.stays.append(s);
    }
    const WorkTable& people = t.tbPassenger;
    for (int r = 0; r < people.rowCount(); ++r)
        trip.passengers.append(
            {people.value(r, QStringLiteral("PsgrIdx")), people.value(r, QStringLiteral("Name"))});
    const WorkTable& tickets = t.tbTicketInfo;
    for (int r = 0; r < tickets.rowCount(); ++r)
        trip.tickets.append({tickets.value(r, QStringLiteral("PsgrIdx")),
                             tickets.value(r, QStringLiteral("TkNum")),
                             tickets.value(r, QStringLiteral("Name"))});
    const WorkTable& coupons = t.tbTicketSeg;
    for (int r = 0; r < coupons.rowCount(); ++r) {
        auto v = [&](const char* field) { return coupons.value(r, QLatin1StringView(field)); };
        trip.coupons.append({v("TkNum"), v("AirV").trimmed(), v("FltNum").trimmed(),
                             TripDate(v("Dt")), v("StartAirp").trimmed(), v("EndAirp").trimmed(),
                             v("CouponStatus").trimmed()});
    }
    const WorkTable& seats = t.tbSeatInfo;
    for (int r = 0; r < seats.rowCount(); ++r)
        trip.seats.append({seats.value(r, QStringLiteral("FltSegNum")),
                           seats.value(r, QStringLiteral("PsgrIdx")),
                           seats.value(r, QStringLiteral("Locn"))});
    return trip;
}

} // namespace trov
