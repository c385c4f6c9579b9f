/*
 * Turns the working tables of an imported booking into one Trip value. TripFromTables walks the
 * tables in turn, reads their cells by field name through Rows and cleans them with the date and
 * time readers. Cars need a second source: their times and place come from the XML of the booking
 * reply and are joined by segment number. Unreadable dates and times become invalid QDate and
 * QTime values, not errors, so whoever uses a Trip must test them.
 */
#include "trip.h"

#include "booking/worktables.h"

#include <pugixml.hpp>

#include <QVarLengthArray>

#include <utility>

namespace trov {
namespace {

// Splits the number that the digits form: "0930" and "09:30" both give 930, so hour 9 and minute
// 30. Fewer than three digits give an invalid time, and QTime itself turns down values out of
// range such as "2400".
QTime HourMinute(const QString& text) {
    // "HH:MM" of the tables, or the host's "HHMM".
    // Most times are plain digits and colons: read them without a copy.
    int value = 0;
    int count = 0;
    bool plain = true;
    for (const QChar c : text) {
        if (c == QLatin1Char(':'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            plain = false;
            break;
        }
        value = value * 10 + (c.unicode() - '0');
        // Stopping at the fifth digit also keeps value far from overflow on a long text.
        if (++count > 4)
            return {};
    }
    if (plain)
        return count < 3 ? QTime() : QTime(value / 100, value % 100);
    // Anything else as a number would read (blanks, a sign).
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    // Blanks count here: " 930" still reads as 9:30, but " 0930" has five characters and gives no
    // time.
    if (digits.size() < 3 || digits.size() > 4)
        return {};
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok)
        return {};
    return QTime(number / 100, number % 100);
}

QString Trimmed(QString text) {
    text = text.trimmed();
    // The last character stays, so "000" becomes "0" and not an empty text.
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
    // A reply that does not parse gives no cars, just like an empty one.
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        return cars;
    for (const pugi::xpath_node& n : doc.select_nodes("//CarSeg")) {
        const pugi::xml_node car = n.node();
        // In pugixml a missing child reads as an empty text, which ends up as an invalid time or
        // an empty place.
        auto text = [&](const char* name) {
            return QString::fromUtf8(car.child(name).text().get()).trimmed();
        };
        // The key loses its leading zeros here and again at the lookup in TripFromTables, so that
        // "01" and "1" meet. If a number comes twice, the later element replaces the earlier one.
        cars.insert(Trimmed(text("SegNum")),
                    {HourMinute(text("StartTm")), HourMinute(text("EndTm")), text("Airp")});
    }
    return cars;
}

// Reads the rows of a table by field name, each name looked up once.
class Rows {
public:
    // Keeps only a reference, so the table must outlive the reader.
    explicit Rows(const WorkTable& table) : m_table(table) {}
    int count() const { return m_table.rowCount(); }
    QString operator()(int row, const char* field) {
        // Compares pointers, not characters. A call inside a row loop passes the same literal each
        // time and finds its column from the second row on; the same name at another address would
        // merely be looked up again.
        for (const auto& [name, column] : m_columns)
            if (name == field) // the same literal at the same place of the code
                return column >= 0 ? m_table.value(row, column) : QString();
        const int column = m_table.fieldIndex(QLatin1StringView(field));
        // A field that the table lacks is remembered too, so it reads as empty in each row without
        // a new search.
        m_columns.append({field, column});
        return column >= 0 ? m_table.value(row, column) : QString();
    }

private:
    const WorkTable& m_table;
    QVarLengthArray<std::pair<const char*, int>, 16> m_columns;
};

} // namespace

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
    trip.flights.reserve(air.count());
    for (int r = 0; r < air.count(); ++r) {
        TripFlight f;
        f.segNum = air(r, "SegNum");
        f.carrier = air(r, "AirV").trimmed();
        f.flightNumber = air(r, "FltNum").trimmed();
        f.bookingClass = air(r, "BIC");
        f.status = air(r, "Status").trimmed();
        f.from = air(r, "StartAirp").trimmed();
        f.to = air(r, "EndAirp").trimmed();
        f.departDate = TripDate(air(r, "Dt"));
        f.departTime = HourMinute(air(r, "StartTm"));
        f.arriveDate = TripDate(air(r, "Et"));
        f.arriveTime = HourMinute(air(r, "EndTm"));
        f.departTerminal = air(r, "StTerm");
        f.arriveTerminal = air(r, "EndTerm");
        trip.flights.append(f);
    }
    Rows hotels(t.tbHotelInfo);
    for (int r = 0; r < hotels.count(); ++r) {
        TripStay s;
        s.kind = TripStay::Kind::Hotel;
        s.segNum = hotels(r, "SegNum");
        s.status = hotels(r, "Status").trimmed();
        s.city = hotels(r, "Pt").trimmed();
        s.name = hotels(r, "PropName");
        s.confirmation = hotels(r, "ConfNum");
        s.startDate = TripDate(hotels(r, "StartDt"));
        s.endDate = TripDate(hotels(r, "EndDt"));
        trip.stays.append(s);
    }
    Rows cars(t.tbCarInfo);
    // Only cars need the reply read again.
    const QHash<QString, CarTimes> carTimes =
        cars.count() > 0 ? CarTimesOf(bookingReply) : QHash<QString, CarTimes>();
    for (int r = 0; r < cars.count(); ++r) {
        TripStay s;
        s.kind = TripStay::Kind::Car;
        s.segNum = cars(r, "SegNum");
        s.status = cars(r, "Status").trimmed();
        s.name = cars(r, "CarV");
        s.confirmation = cars(r, "ConfNum");
        s.startDate = TripDate(cars(r, "StartDt"));
        s.endDate = TripDate(cars(r, "EndDt"));
        // A car that the reply does not list gets a default CarTimes: its city stays empty and its
        // times invalid, while the dates from the table remain.
        const CarTimes times = carTimes.value(Trimmed(s.segNum));
        s.city = times.place;
        s.startTime = times.start;
        s.endTime = times.end;
        trip.stays.append(s);
    }
    Rows people(t.tbPassenger);
    trip.passengers.reserve(people.count());
    for (int r = 0; r < people.count(); ++r)
        trip.passengers.append({people(r, "PsgrIdx"), people(r, "Name")});
    Rows tickets(t.tbTicketInfo);
    trip.tickets.reserve(tickets.count());
    for (int r = 0; r < tickets.count(); ++r)
        trip.tickets.append({tickets(r, "PsgrIdx"), tickets(r, "TkNum"), tickets(r, "Name")});
    Rows coupons(t.tbTicketSeg);
    trip.coupons.reserve(coupons.count());
    for (int r = 0; r < coupons.count(); ++r)
        trip.coupons.append({coupons(r, "TkNum"), coupons(r, "AirV").trimmed(),
                             coupons(r, "FltNum").trimmed(), TripDate(coupons(r, "Dt")),
                             coupons(r, "StartAirp").trimmed(), coupons(r, "EndAirp").trimmed(),
                             coupons(r, "CouponStatus").trimmed()});
    Rows seats(t.tbSeatInfo);
    trip.seats.reserve(seats.count());
    for (int r = 0; r < seats.count(); ++r)
        trip.seats.append({seats(r, "FltSegNum"), seats(r, "PsgrIdx"), seats(r, "Locn")});
    return trip;
}

} // namespace trov
