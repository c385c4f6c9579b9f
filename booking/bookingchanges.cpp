/*
 * Works out what changed between a booking as delivered and as it stands now, and words the
 * changes in English and Chinese. ReadFacts turns working tables, a JSON snapshot or compact bytes
 * into the same Facts, through sources that offer rows of a table by its field type. Comparison
 * then pairs segments and passengers of the two Facts and lists the differences, which ChangesHtml
 * and ChangesToJson write out. The compact writer and its readers share one order of tables and
 * fields and must be changed together. DepartureWindow works on the departure texts that
 * BookingFacts::departures makes.
 */
#include "bookingchanges.h"

#include "base/clock.h"
#include "worktables.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

namespace trov {

// The order matters: matchSegments finishes one rule before it tries the next, so an earlier rule
// claims its segments first. A flight renumbered from 601 to 603 on the same route and day fails
// the first rule on its number and pairs by the second. Hotels and cars go through the same rules
// with an empty number, so a hotel replaced by another in its city on the same day pairs by the
// second rule too.
const SegmentMatchRule kSegmentMatchRules[3] = {
    {"same flight", true, true, false, true},
    {"renumbered on its route", false, false, true, true},
    {"moved to another day", true, true, true, false},
};

namespace bookingfacts {

// One flight, hotel or car with what a traveller reads of it.
struct Segment {
    enum class Kind { Flight, Hotel, Car };
    Kind kind = Kind::Flight;
    // Finds the seats and meals within one booking. Segments of two bookings are not paired by it,
    // as no match rule looks at it.
    QString segNum;
    QString carrier; // airline, hotel name, car company
    QString number;  // flight number
    QString route;   // "TPE-HKG", the hotel's city, the car's pick-up place
    QString date;    // yyyymmdd of departure, check-in or pick-up
    // Flights.
    QString from, to, departs, arriveDate, arrives, aircraft, fromTerminal, toTerminal, stops;
    // Hotels and cars.
    QString endDate, place;
    QString status;

    // Compares segNum too, so two bookings can be unequal here while their comparison finds
    // nothing to tell a traveller.
    bool operator==(const Segment&) const = default;
};

struct Passenger {
    // Joins a passenger to seats, meals and tickets of the same booking. It means nothing across
    // two bookings, where passengers are paired by name.
    QString index;
    QString name;

    bool operator==(const Passenger&) const = default;
};

struct Ticket {
    QString passengerIndex;
    QString number;        // TkNum, "1602491830217-18" for a conjunction ticket
    // Holds first numbers, without the part after the dash, which is why ticketChanges shortens a
    // number with FirstNumber before it looks here.
    QStringList originals; // the tickets it was exchanged for
    bool voided = false;   // every coupon it has is void

    bool operator==(const Ticket&) const = default;
};

// The part of one booking the comparison reads.
struct Facts {
    QList<Segment> segments; // flights in booking order, then hotels, then cars
    QList<Passenger> passengers;
    // segNum -> passenger index -> seats or meal codes ("/" between several).
    QHash<QString, QHash<QString, QString>> seats;
    QHash<QString, QHash<QString, QString>> meals;
    QList<Ticket> tickets;

    // The lists compare in order, so the same rows in another order make unequal facts.
    bool operator==(const Facts&) const = default;
};

} // namespace bookingfacts

// Adds nothing to Facts. The readers and operator== cast it back to Facts to fill and compare it.
struct BookingFacts::Data : bookingfacts::Facts {};

namespace {

using namespace bookingfacts;

const QString kArrow = QStringLiteral(" → ");

// Joins several values of one passenger on one segment in row order: "12A" and then "14C" become
// "12A/14C".
void Add(QHash<QString, QHash<QString, QString>>& map, const QString& segNum,
         const QString& passengerIndex, const QString& value) {
    // An empty value makes no entry, so a segment without seats or meals stays out of the map and
    // compare can skip its passengers.
    if (value.isEmpty())
        return;
    QString& all = map[segNum][passengerIndex];
    if (!all.isEmpty())
        all += QLatin1Char('/');
    all += value;
}

// The rows of one table, from the working tables or from a snapshot of them.
template <typename Field> class TableRows {
public:
    // Keeps a pointer, so the table must outlive the rows.
    explicit TableRows(const Table<Field>& table) : m_table(&table) {}
    // A missing table or a value that is no array gives no rows, and a row that is no object reads
    // as empty cells.
    explicit TableRows(const QJsonValue& rows) {
        const QJsonArray array = rows.toArray();
        m_rows.reserve(array.size());
        for (const QJsonValue& row : array)
            m_rows.append(row.toObject());
    }
    // The cells of a compact booking: width of them a row, in the order of fields.
    TableRows(const QList<QString>& cells, const Field* fields, int width)
        : m_cells(&cells), m_fields(fields), m_width(width) {}
    // Compact cells lie in one flat list, so 12 cells of width 6 are 2 rows.
    int count() const {
        if (m_table)
            return m_table->rowCount();
        return m_cells ? int(m_cells->size() / m_width) : int(m_rows.size());
    }
    // A snapshot holds the tables' own texts, so both sides compare as they stand.
    QString at(int row, Field f) const {
        if (m_table)
            return m_table->value(row, f);
        // The place of the field in the list is its offset in the row: with width 3, row 2 and the
        // second field give cell 2 * 3 + 1 = 7. A field that is not in the list reads as empty.
        if (m_cells) {
            for (int i = 0; i < m_width; ++i)
                if (m_fields[i] == f)
                    return m_cells->at(qsizetype(row) * m_width + i);
            return {};
        }
        // A missing key, or a value that is not a JSON string, reads as empty text.
        return m_rows[row].value(QLatin1StringView(Table<Field>::spellingOf(f))).toString();
    }
    // Null for rows of a snapshot or of compact cells. SameBooking uses it for rows made by
    // FromTables, where it is set.
    const Table<Field>* table() const { return m_table; }

private:
    // The constructor used decides where cells come from: m_table if set, else m_cells if set,
    // else m_rows. Both count and at test them in that order.
    const Table<Field>* m_table = nullptr;
    QList<QJsonObject> m_rows;
    const QList<QString>* m_cells = nullptr;
    const Field* m_fields = nullptr;
    int m_width = 0;
};

// Text that is no number counts as 0 and gives "0", whatever cities holds. One stop at " HKG "
// gives "1 HKG".
QString Stops(const QString& legs, const QString& cities) {
    const int count = legs.toInt();
    return count <= 0 ? QStringLiteral("0")
                      : QString::number(count) + QLatin1Char(' ') + cities.simplified();
}

// Every field read here is one of CompactFields, which a stored booking keeps.
template <typename Source> Facts ReadFacts(const Source& source) {
    // Rows are taken over in table order, which later decides the order of changes and how
    // namesakes and replaced tickets pair.
    Facts facts;
    const TableRows<AirField> air = source.template rows<AirField>();
    for (int r = 0; r < air.count(); ++r) {
        Segment s;
        s.segNum = air.at(r, AirField::SegNum);
        s.carrier = air.at(r, AirField::AirV);
        s.number = air.at(r, AirField::FltNum);
        s.from = air.at(r, AirField::StartAirp);
        s.to = air.at(r, AirField::EndAirp);
        s.route = s.from + QLatin1Char('-') + s.to;
        s.date = air.at(r, AirField::Dt);
        s.departs = air.at(r, AirField::StartTm);
        // The arrival has its own date, so that Arrival can name the day when it differs from the
        // departure's.
        s.arriveDate = air.at(r, AirField::Et);
        s.arrives = air.at(r, AirField::EndTm);
        s.aircraft = air.at(r, AirField::Equip);
        s.fromTerminal = air.at(r, AirField::StTerm);
        s.toTerminal = air.at(r, AirField::EndTerm);
        s.stops = Stops(air.at(r, AirField::NumLegs), air.at(r, AirField::StopCity));
        s.status = air.at(r, AirField::Status);
        facts.segments.append(std::move(s));
    }
    const TableRows<HotelField> hotels = source.template rows<HotelField>();
    for (int r = 0; r < hotels.count(); ++r) {
        Segment s;
        s.kind = Segment::Kind::Hotel;
        s.segNum = hotels.at(r, HotelField::SegNum);
        s.carrier = hotels.at(r, HotelField::PropName);
        s.route = hotels.at(r, HotelField::Pt);
        s.date = hotels.at(r, HotelField::StartDt);
        s.endDate = hotels.at(r, HotelField::EndDt);
        // A hotel's place is its name. The city is the route, so a changed hotel in the same city
        // is told as a change of place.
        s.place = s.carrier;
        s.status = hotels.at(r, HotelField::Status);
        facts.segments.append(std::move(s));
    }
    const TableRows<CarField> cars = source.template rows<CarField>();
    for (int r = 0; r < cars.count(); ++r) {
        Segment s;
        s.kind = Segment::Kind::Car;
        s.segNum = cars.at(r, CarField::SegNum);
        s.carrier = cars.at(r, CarField::CarV);
        s.route = cars.at(r, CarField::Address);
        s.date = cars.at(r, CarField::StartDt);
        s.endDate = cars.at(r, CarField::EndDt);
        // Trimmed so that a missing company or address leaves no space at the end that would count
        // as a difference.
        s.place = QString(s.carrier + QLatin1Char(' ') + s.route).trimmed();
        s.status = cars.at(r, CarField::Status);
        facts.segments.append(std::move(s));
    }
    const TableRows<PassengerField> passengers = source.template rows<PassengerField>();
    for (int r = 0; r < passengers.count(); ++r)
        facts.passengers.append(
            {passengers.at(r, PassengerField::PsgrIdx), passengers.at(r, PassengerField::Name)});
    const TableRows<SeatField> seats = source.template rows<SeatField>();
    for (int r = 0; r < seats.count(); ++r)
        Add(facts.seats, seats.at(r, SeatField::FltSegNum), seats.at(r, SeatField::PsgrIdx),
            seats.at(r, SeatField::Locn));
    const TableRows<MealField> meals = source.template rows<MealField>();
    for (int r = 0; r < meals.count(); ++r)
        Add(facts.meals, meals.at(r, MealField::SegNum), meals.at(r, MealField::PsgrIdx),
            meals.at(r, MealField::Code));
    // A ticket is void when each of its coupons is.
    QHash<QString, std::pair<int, int>> coupons; // TkNum -> coupons, void coupons
    const TableRows<CouponField> couponRows = source.template rows<CouponField>();
    for (int r = 0; r < couponRows.count(); ++r) {
        // The first coupon of a ticket creates its pair with both counts at zero.
        auto& [all, voided] = coupons[couponRows.at(r, CouponField::TkNum)];
        ++all;
        if (couponRows.at(r, CouponField::CouponStatus).compare(u"V", Qt::CaseInsensitive) == 0)
            ++voided;
    }
    const TableRows<TicketField> tickets = source.template rows<TicketField>();
    for (int r = 0; r < tickets.count(); ++r) {
        Ticket t;
        t.passengerIndex = tickets.at(r, TicketField::PsgrIdx);
        t.number = tickets.at(r, TicketField::TkNum);
        // The cell may name several tickets between commas: "111, 222" gives "111" and "222",
        // without the space.
        for (const QString& original :
             tickets.at(r, TicketField::OriginalTkNum).split(QLatin1Char(','), Qt::SkipEmptyParts))
            t.originals.append(original.trimmed());
        // A ticket without coupon rows gets the counts 0 and 0 and is not void, hence the test for
        // more than zero. With two coupons, one void leaves it valid and two make it void.
        const auto [all, voided] = coupons.value(t.number);
        t.voided = all > 0 && voided == all;
        facts.tickets.append(std::move(t));
    }
    return facts;
}

// One of the sources ReadFacts and Compact accept. It holds a reference, so the tables must
// outlive it. Since the tables are members of different names, rows has a specialisation for each
// field type, and a new table needs one as well.
struct FromTables {
    const WorkTables& tables;
    template <typename Field> TableRows<Field> rows() const;
};
template <> TableRows<AirField> FromTables::rows() const {
    return TableRows<AirField>(tables.tbAirInfo);
}
template <> TableRows<HotelField> FromTables::rows() const {
    return TableRows<HotelField>(tables.tbHotelInfo);
}
template <> TableRows<CarField> FromTables::rows() const {
    return TableRows<CarField>(tables.tbCarInfo);
}
template <> TableRows<PassengerField> FromTables::rows() const {
    return TableRows<PassengerField>(tables.tbPassenger);
}
template <> TableRows<SeatField> FromTables::rows() const {
    return TableRows<SeatField>(tables.tbSeatInfo);
}
template <> TableRows<MealField> FromTables::rows() const {
    return TableRows<MealField>(tables.tbMealInfo);
}
template <> TableRows<TicketField> FromTables::rows() const {
    return TableRows<TicketField>(tables.tbTicketInfo);
}
template <> TableRows<CouponField> FromTables::rows() const {
    return TableRows<CouponField>(tables.tbTicketSeg);
}

// Finds a table by the name its TableSpec gives. A table missing from the snapshot reads as one
// without rows.
struct FromSnapshot {
    QJsonObject tables;
    template <typename Field> TableRows<Field> rows() const {
        return TableRows<Field>(tables.value(QLatin1StringView(TableSpec<Field>::name)));
    }
};

// A snapshot as the history keeps it: the tables themselves, or under "tables" as the
// import's JSON gives them.
QJsonObject TablesOf(const QJsonObject& snapshot) {
    // A "tables" entry that is not an object is ignored and the snapshot itself is read.
    const QJsonValue nested = snapshot.value(QLatin1StringView("tables"));
    return nested.isObject() ? nested.toObject() : snapshot;
}

// Dates as the itinerary writes them: "12MAR" and "3月12日".
QDate DateOf(const QString& yyyymmdd) {
    // Text of another form gives an invalid date, which the callers test for.
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
}
QString DayE(const QString& yyyymmdd) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QDate d = DateOf(yyyymmdd);
    // A date that can't be read is shown as it was booked, and an empty one stays empty for
    // LabelOf to trim away.
    if (!d.isValid())
        return yyyymmdd;
    // The day is padded to two digits, so "20250305" becomes "05MAR".
    return QStringLiteral("%1%2")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1StringView(months[d.month() - 1]));
}
QString DayC(const QString& yyyymmdd) {
    const QDate d = DateOf(yyyymmdd);
    if (!d.isValid())
        return yyyymmdd;
    // Not padded, unlike the English form: "20250305" becomes "3月5日".
    return QStringLiteral("%1月%2日").arg(d.month()).arg(d.day());
}

// How a segment is named in both languages.
struct Label {
    QString e, c;
};
Label LabelOf(const Segment& s) {
    switch (s.kind) {
    case Segment::Kind::Flight: {
        // Trimming drops the space left over when the flight has no date.
        const QString flight = s.carrier + s.number;
        return {QString(flight + QLatin1Char(' ') + DayE(s.date)).trimmed(),
                QString(flight + QLatin1Char(' ') + DayC(s.date)).trimmed()};
    }
    case Segment::Kind::Hotel:
        // Both values go in by one call, so a percent sign in a booked name is not taken for a
        // place to fill. An empty route leaves two spaces, which simplified makes one.
        return {QStringLiteral("HOTEL %1 %2").arg(s.route, DayE(s.date)).simplified(),
                QStringLiteral("飯店 %1 %2").arg(s.route, DayC(s.date)).simplified()};
    case Segment::Kind::Car:
        break;
    }
    return {QStringLiteral("CAR %1 %2").arg(s.carrier, DayE(s.date)).simplified(),
            QStringLiteral("租車 %1 %2").arg(s.carrier, DayC(s.date)).simplified()};
}

// What the segment is, for a whole segment added or cancelled.
Label Summary(const Segment& s) {
    // Starts from the label and adds the route and times of a flight, or the place and dates of a
    // stay.
    const Label label = LabelOf(s);
    switch (s.kind) {
    case Segment::Kind::Flight: {
        // Without a departure time the times are left out, rather than showing a lone dash.
        const QString times = s.departs.isEmpty()
                                  ? QString()
                                  : QLatin1Char(' ') + s.departs + QLatin1Char('-') + s.arrives;
        return {label.e + QLatin1Char(' ') + s.route + times,
                label.c + QLatin1Char(' ') + s.route + times};
    }
    case Segment::Kind::Hotel:
    case Segment::Kind::Car:
        break;
    }
    // A hotel GRAND in HKG gives "HOTEL HKG 12MAR GRAND 12MAR-15MAR".
    return {label.e + QLatin1Char(' ') + s.place + QLatin1Char(' ') + DayE(s.date) +
                QLatin1Char('-') + DayE(s.endDate),
            label.c + QLatin1Char(' ') + s.place + QLatin1Char(' ') + DayC(s.date) +
                QLatin1Char('-') + DayC(s.endDate)};
}

// The words of a field in both languages.
struct FieldWords {
    // Here field is the key stored in BookingChange::field and written to JSON, while e and c are
    // what a reader sees.
    const char* field;
    const char* e;
    const char* c;
};
// The keys must be spelled as compare passes them, or the key itself is shown in both languages.
constexpr FieldWords kFieldWords[] = {
    {"departure", "departure", "起飛時間"},
    {"arrival", "arrival", "抵達時間"},
    {"date", "date", "日期"},
    {"flightNumber", "flight number", "班機號碼"},
    {"aircraft", "aircraft", "機型"},
    {"terminal", "terminal", "航站"},
    {"stops", "stops", "經停"},
    {"status", "status", "狀態"},
    {"seat", "seat", "座位"},
    {"meal", "meal", "特殊餐"},
    {"place", "place", "地點"},
};
Label WordsOf(const QString& field) {
    for (const FieldWords& w : kFieldWords)
        if (field == QLatin1StringView(w.field))
            return {QString::fromUtf8(w.e), QString::fromUtf8(w.c)};
    return {field, field};
}

// Puts a word in place of an empty value for the texts. The change's own before and after keep the
// empty value.
Label Shown(const QString& value) {
    return value.isEmpty() ? Label{QStringLiteral("none"), QStringLiteral("無")}
                           : Label{value, value};
}

// Keeps references to both facts and pointers into the passengers of before, so both must outlive
// it.
class Comparison {
public:
    Comparison(const Facts& before, const Facts& now, const QDate& today)
        : m_before(before), m_now(now), m_today(today) {
        // Passengers are the same person by name: their numbers move when one leaves.
        // Namesakes pair in their order, each one with its own seats and tickets.
        m_beforeOfNow.reserve(now.passengers.size());
        // A delivered passenger is given away once. With LEE twice before and three times now, the
        // first two pair in order and the third gets null.
        QList<bool> paired(before.passengers.size(), false);
        for (const Passenger& p : now.passengers) {
            const Passenger* was = nullptr;
            for (qsizetype b = 0; b < before.passengers.size() && !was; ++b)
                if (!paired[b] && before.passengers[b].name == p.name) {
                    paired[b] = true;
                    was = &before.passengers[b];
                }
            // Appended for an unpaired passenger as well, so that this list and now.passengers
            // share their indexes.
            m_beforeOfNow.append(was);
        }
    }

    QList<BookingChange> run() {
        const QList<std::pair<int, int>> pairs = matchSegments();
        // Delivered segments left false here have no partner now and are cancelled, unless they
        // are flown flights.
        QList<bool> kept(m_before.segments.size(), false);
        // For each segment now, the index of the delivered one it came from, or -1 if it was
        // added.
        QList<int> partner(m_now.segments.size(), -1);
        for (const auto& [b, n] : pairs) {
            kept[b] = true;
            partner[n] = b;
        }
        // Flights and their passengers' seats and meals, ordered by day.
        QList<std::pair<QString, QList<BookingChange>>> flights;
        QList<BookingChange> stays;
        for (int n = 0; n < m_now.segments.size(); ++n) {
            const Segment& now = m_now.segments[n];
            QList<BookingChange> changes;
            if (partner[n] < 0)
                changes.append(whole("segment-added", now));
            else
                changes = compare(m_before.segments[partner[n]], now);
            // Filed under the date it has now, so a flight moved to another day is told among the
            // flights of its new day.
            if (now.kind == Segment::Kind::Flight)
                flights.append({now.date, changes});
            else
                stays += changes;
        }
        for (int b = 0; b < m_before.segments.size(); ++b) {
            if (kept[b])
                continue;
            const Segment& gone = m_before.segments[b];
            // A past flight missing from the booking is taken as flown, not cancelled. With today
            // the 12th, a flight of the 11th is passed over and one of the 12th is still told.
            if (gone.kind == Segment::Kind::Flight && FlownBefore(gone, m_today))
                continue;
            if (gone.kind == Segment::Kind::Flight)
                flights.append({gone.date, {whole("segment-cancelled", gone)}});
            else
                stays.append(whole("segment-cancelled", gone));
        }
        // Dates written yyyymmdd sort as text in order of time. The sort is stable, so on one day
        // flights in the booking come in its order and cancelled ones after them.
        std::stable_sort(flights.begin(), flights.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<BookingChange> out;
        for (const auto& [date, changes] : std::as_const(flights))
            out += changes;
        out += stays;
        out += passengerChanges();
        out += ticketChanges();
        return out;
    }

private:
    // The kind must agree under any rule, and compare relies on this when it looks at the kind of
    // one segment only.
    static bool Pairs(const SegmentMatchRule& rule, const Segment& a, const Segment& b) {
        return a.kind == b.kind && (!rule.sameCarrier || a.carrier == b.carrier) &&
               (!rule.sameNumber || a.number == b.number) &&
               (!rule.sameRoute || a.route == b.route) && (!rule.sameDate || a.date == b.date);
    }

    // Pairs (index before, index now), rule by rule, each segment at most once.
    QList<std::pair<int, int>> matchSegments() const {
        // The rules are the outer loop so that a loose match can't take the partner of an exact
        // one. Say XX 601 and XX 603 flew one route on one day, and XX 603 alone is left: the
        // first rule pairs XX 603 with itself and XX 601 is cancelled. Going flight by flight, XX
        // 601 would take XX 603 as a renumbering and the wrong flight would be cancelled.
        QList<std::pair<int, int>> pairs;
        QList<bool> beforeUsed(m_before.segments.size(), false);
        QList<bool> nowUsed(m_now.segments.size(), false);
        for (const SegmentMatchRule& rule : kSegmentMatchRules)
            for (int b = 0; b < m_before.segments.size(); ++b) {
                if (beforeUsed[b])
                    continue;
                for (int n = 0; n < m_now.segments.size(); ++n)
                    if (!nowUsed[n] && Pairs(rule, m_before.segments[b], m_now.segments[n])) {
                        // The first free segment that fits is taken, so equal candidates pair in
                        // booking order.
                        beforeUsed[b] = nowUsed[n] = true;
                        pairs.append({b, n});
                        break;
                    }
            }
        return pairs;
    }

    static BookingChange whole(const char* kind, const Segment& s) {
        const Label summary = Summary(s);
        // Decides both the wording and the side that is filled: after for an added segment, before
        // for a cancelled one. The other side stays empty.
        const bool added = qstrcmp(kind, "segment-added") == 0;
        BookingChange c;
        c.kind = QString::fromLatin1(kind);
        c.segment = LabelOf(s).e;
        c.segNum = s.segNum;
        (added ? c.after : c.before) = summary.e;
        c.textE = (added ? QStringLiteral("New: ") : QStringLiteral("Cancelled: ")) + summary.e;
        c.textC = (added ? QStringLiteral("新增：") : QStringLiteral("已取消：")) + summary.c;
        return c;
    }

    static BookingChange fieldChange(const QString& kind, const Segment& before, const Segment& now,
                                     const QString& field, const QString& was, const QString& is,
                                     const Passenger* passenger = nullptr) {
        // Named as delivered, since that is what the traveller holds, while segNum below is the
        // one the booking has now. A changed time reads "XX 601 12MAR: departure 08:00 → 09:15".
        const Label label = LabelOf(before);
        const Label words = WordsOf(field);
        const Label from = Shown(was);
        const Label to = Shown(is);
        BookingChange c;
        c.kind = kind;
        c.segment = label.e;
        c.segNum = now.segNum;
        c.field = field;
        c.before = was;
        c.after = is;
        QString whoE, whoC;
        // Set for seats and meals. The name follows the field in English, "seat of CHEN 12A →
        // 14C", and precedes it in Chinese.
        if (passenger) {
            c.passenger = passenger->name;
            c.passengerIndex = passenger->index;
            whoE = QStringLiteral(" of ") + passenger->name;
            whoC = passenger->name + QLatin1Char(' ');
        }
        c.textE = label.e + QStringLiteral(": ") + words.e + whoE + QLatin1Char(' ') + from.e +
                  kArrow + to.e;
        c.textC = label.c + QStringLiteral("：") + whoC + words.c + QLatin1Char(' ') + from.c +
                  kArrow + to.c;
        return c;
    }

    // A flight's time, with the airport where it changed and the day where the arrival is
    // on another day than the departure.
    static QString Departure(const Segment& s, bool withAirport) {
        return withAirport ? s.from + QLatin1Char(' ') + s.departs : s.departs;
    }
    // A flight of 12 March that lands the next day reads "06:10 13MAR", one that lands the same
    // day "10:00".
    static QString Arrival(const Segment& s, bool withAirport) {
        QString text = withAirport ? s.to + QLatin1Char(' ') + s.arrives : s.arrives;
        if (!s.arriveDate.isEmpty() && s.arriveDate != s.date)
            text += QLatin1Char(' ') + DayE(s.arriveDate);
        return text;
    }
    // Names both airports even if one terminal changed: "TPE 1 / HKG 2".
    static QString Terminals(const Segment& s) {
        return s.from + QLatin1Char(' ') + s.fromTerminal + QStringLiteral(" / ") + s.to +
               QLatin1Char(' ') + s.toTerminal;
    }
    static QString Dates(const Segment& s) {
        return DayE(s.date) + QLatin1Char('-') + DayE(s.endDate);
    }

    QList<BookingChange> compare(const Segment& b, const Segment& n) const {
        QList<BookingChange> out;
        // Hotels and cars have just dates, place and status to compare, and leave before the
        // flight fields, seats and meals.
        if (b.kind != Segment::Kind::Flight) {
            const QString kind = b.kind == Segment::Kind::Hotel ? QStringLiteral("hotel-changed")
                                                                : QStringLiteral("car-changed");
            if (b.date != n.date || b.endDate != n.endDate)
                out.append(fieldChange(kind, b, n, QStringLiteral("date"), Dates(b), Dates(n)));
            if (b.place != n.place)
                out.append(fieldChange(kind, b, n, QStringLiteral("place"), b.place, n.place));
            if (b.status != n.status)
                out.append(fieldChange(kind, b, n, QStringLiteral("status"), b.status, n.status));
            return out;
        }
        const QString kind = QStringLiteral("flight-changed");
        // Compares the finished texts again, so a caller may test broadly and still add nothing
        // when both sides read the same.
        auto field = [&](const char* name, const QString& was, const QString& is) {
            if (was != is)
                out.append(fieldChange(kind, b, n, QString::fromLatin1(name), was, is));
        };
        // The texts are made only where the booking's own values differ.
        const bool otherFrom = b.from != n.from;
        const bool otherTo = b.to != n.to;
        if (b.carrier != n.carrier || b.number != n.number)
            field("flightNumber", b.carrier + b.number, n.carrier + n.number);
        if (b.date != n.date)
            field("date", DayE(b.date), DayE(n.date));
        if (otherFrom || b.departs != n.departs)
            field("departure", Departure(b, otherFrom), Departure(n, otherFrom));
        // The departure date counts because Arrival shows the day relative to it. Moved from the
        // 12th to the 13th, a flight landing the same day still reads "10:00" on both sides and
        // adds nothing, while an overnight one goes from "06:10 13MAR" to "06:10 14MAR".
        if (otherTo || b.arrives != n.arrives || b.arriveDate != n.arriveDate || b.date != n.date)
            field("arrival", Arrival(b, otherTo), Arrival(n, otherTo));
        if (otherFrom || otherTo || b.fromTerminal != n.fromTerminal ||
            b.toTerminal != n.toTerminal)
            field("terminal", Terminals(b), Terminals(n));
        // These three need no text built, so they go straight to the lambda's own test.
        field("aircraft", b.aircraft, n.aircraft);
        field("stops", b.stops, n.stops);
        field("status", b.status, n.status);
        // The seats and meals of the passengers on both, matched by name.
        static const QHash<QString, QString> none;
        // Each side is looked up by its own segNum, as a paired segment may be numbered
        // differently in the two bookings.
        const auto seatsWere = m_before.seats.constFind(b.segNum);
        const auto seatsAre = m_now.seats.constFind(n.segNum);
        const auto mealsWere = m_before.meals.constFind(b.segNum);
        const auto mealsAre = m_now.meals.constFind(n.segNum);
        auto of = [](const auto& found, const auto& all) -> const QHash<QString, QString>& {
            return found == all.constEnd() ? none : *found;
        };
        const QHash<QString, QString>& seatWere = of(seatsWere, m_before.seats);
        const QHash<QString, QString>& seatAre = of(seatsAre, m_now.seats);
        const QHash<QString, QString>& mealWere = of(mealsWere, m_before.meals);
        const QHash<QString, QString>& mealAre = of(mealsAre, m_now.meals);
        // Spares the walk through the passengers when neither side has a seat or meal on this
        // flight.
        if (seatWere.isEmpty() && seatAre.isEmpty() && mealWere.isEmpty() && mealAre.isEmpty())
            return out;
        for (qsizetype i = 0; i < m_now.passengers.size(); ++i) {
            const Passenger& p = m_now.passengers[i];
            const Passenger* was = m_beforeOfNow[i];
            // An added passenger has no earlier seat to compare, and passengerChanges tells of the
            // person.
            if (!was)
                continue;
            // Each side uses the passenger's index in its own booking, which can differ: whoever
            // was number 3 may be number 2 now.
            const QString seatWas = seatWere.value(was->index);
            const QString seatIs = seatAre.value(p.index);
            // A seat newly given or taken away is a change as well, shown against "none". Several
            // seats compare as one joined text, so their order counts.
            if (seatWas != seatIs)
                out.append(fieldChange(QStringLiteral("seat-changed"), b, n, QStringLiteral("seat"),
                                       seatWas, seatIs, &p));
            const QString mealWas = mealWere.value(was->index);
            const QString mealIs = mealAre.value(p.index);
            if (mealWas != mealIs)
                out.append(fieldChange(QStringLiteral("meal-changed"), b, n, QStringLiteral("meal"),
                                       mealWas, mealIs, &p));
        }
        return out;
    }

    const Passenger* passengerBefore(const QString& name) const {
        for (const Passenger& p : m_before.passengers)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    const Passenger* passengerNow(const QString& name) const {
        for (const Passenger& p : m_now.passengers)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    static BookingChange passengerChange(const char* kind, const Passenger& p) {
        const bool added = qstrcmp(kind, "passenger-added") == 0;
        BookingChange c;
        c.kind = QString::fromLatin1(kind);
        c.passenger = p.name;
        c.passengerIndex = p.index;
        (added ? c.after : c.before) = p.name;
        c.textE =
            (added ? QStringLiteral("Passenger added: ") : QStringLiteral("Passenger removed: ")) +
            p.name;
        c.textC = (added ? QStringLiteral("新增旅客：") : QStringLiteral("取消旅客：")) + p.name;
        return c;
    }

    // Goes by name alone, removed passengers first. A name that was corrected is therefore told as
    // one passenger removed and one added.
    QList<BookingChange> passengerChanges() const {
        QList<BookingChange> out;
        for (const Passenger& p : m_before.passengers)
            if (!passengerNow(p.name))
                out.append(passengerChange("passenger-removed", p));
        for (const Passenger& p : m_now.passengers)
            if (!passengerBefore(p.name))
                out.append(passengerChange("passenger-added", p));
        return out;
    }

    // The index must come from the same facts, and the pointers are good for as long as those
    // facts are.
    static QList<const Ticket*> TicketsOf(const Facts& facts, const QString& index) {
        QList<const Ticket*> out;
        for (const Ticket& t : facts.tickets)
            if (t.passengerIndex == index)
                out.append(&t);
        return out;
    }

    // The ticket's first number, as an exchange names it ("1602491830217" of
    // "1602491830217-18").
    static QString FirstNumber(const QString& number) {
        // A number without a dash is returned whole.
        return number.section(QLatin1Char('-'), 0, 0);
    }

    static BookingChange ticketChange(const char* kind, const Passenger& p, const QString& was,
                                      const QString& is) {
        BookingChange c;
        c.kind = QString::fromLatin1(kind);
        c.passenger = p.name;
        c.passengerIndex = p.index;
        c.before = was;
        c.after = is;
        // A reissue shows both numbers. For a voided ticket is comes in empty and the text names
        // the old number alone.
        if (qstrcmp(kind, "ticket-reissued") == 0) {
            c.textE = QStringLiteral("Ticket of %1 reissued: %2").arg(p.name, was + kArrow + is);
            c.textC = QStringLiteral("%1 機票已重新開立：%2").arg(p.name, was + kArrow + is);
        } else {
            c.textE = QStringLiteral("Ticket of %1 voided: %2").arg(p.name, was);
            c.textC = QStringLiteral("%1 機票已作廢：%2").arg(p.name, was);
        }
        return c;
    }

    // For each passenger in both: a ticket that replaced one delivered is reissued (the
    // exchange names it, or it came in place of one gone); a ticket delivered that is gone
    // without a replacement, or whose coupons are all void now, is voided.
    QList<BookingChange> ticketChanges() const {
        QList<BookingChange> out;
        for (qsizetype i = 0; i < m_now.passengers.size(); ++i) {
            const Passenger& p = m_now.passengers[i];
            const Passenger* was = m_beforeOfNow[i];
            // Tickets of an added passenger are not told, as nothing was delivered to compare them
            // with.
            if (!was)
                continue;
            const QList<const Ticket*> before = TicketsOf(m_before, was->index);
            const QList<const Ticket*> now = TicketsOf(m_now, p.index);
            // Compares whole numbers, including the part after the dash.
            auto held = [](const QList<const Ticket*>& tickets, const QString& number) {
                return std::any_of(tickets.begin(), tickets.end(),
                                   [&](const Ticket* t) { return t->number == number; });
            };
            // Delivered tickets no longer held. The steps below take out those that were replaced,
            // and what remains is voided.
            QList<const Ticket*> gone;
            for (const Ticket* t : before)
                if (!held(now, t->number))
                    gone.append(t);
            QList<const Ticket*> fresh;
            for (const Ticket* t : now)
                if (!held(before, t->number))
                    fresh.append(t);
            // Exchanges first: they say which ticket each one replaced.
            for (qsizetype i = 0; i < fresh.size();) {
                const Ticket* t = fresh[i];
                // A gone "1602491830217-18" is found by a new ticket whose originals name
                // "1602491830217".
                const auto replaced = std::find_if(gone.begin(), gone.end(), [&](const Ticket* g) {
                    return t->originals.contains(FirstNumber(g->number));
                });
                // The index moves on only here. After a match the new ticket is removed, which
                // brings the next one to the same index.
                if (replaced == gone.end()) {
                    ++i;
                    continue;
                }
                out.append(ticketChange("ticket-reissued", p, (*replaced)->number, t->number));
                // Taken out so that the pairing in order below can't report the same ticket twice.
                gone.erase(replaced);
                fresh.removeAt(i);
            }
            // Then a new ticket in place of one gone, in order.
            while (!gone.isEmpty() && !fresh.isEmpty())
                out.append(ticketChange("ticket-reissued", p, gone.takeFirst()->number,
                                        fresh.takeFirst()->number));
            // Fewer new tickets than gone ones leave a rest here, with nothing in their place.
            for (const Ticket* t : std::as_const(gone))
                out.append(ticketChange("ticket-voided", p, t->number, QString()));
            // Covers tickets still in the booking. One that was void at delivery is not told
            // again, and a void ticket that was not delivered is not told here.
            for (const Ticket* t : now) {
                if (!t->voided)
                    continue;
                const auto delivered =
                    std::find_if(before.begin(), before.end(),
                                 [&](const Ticket* b) { return b->number == t->number; });
                if (delivered != before.end() && !(*delivered)->voided)
                    out.append(ticketChange("ticket-voided", p, t->number, QString()));
            }
        }
        return out;
    }

    static bool FlownBefore(const Segment& flight, const QDate& today) {
        const QDate departed = DateOf(flight.date);
        // Without a valid today or flight date nothing counts as flown, so the missing flight is
        // told as cancelled.
        return today.isValid() && departed.isValid() && departed < today;
    }

    const Facts& m_before;
    const Facts& m_now;
    QDate m_today;
    QList<const Passenger*> m_beforeOfNow; // each passenger now as delivered; null: added
};

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

BookingFacts BookingFacts::fromSnapshot(const QJsonObject& snapshot) {
    BookingFacts facts;
    const QJsonObject tables = TablesOf(snapshot);
    // The result then has no data, which is not the same as a booking with empty tables:
    // CompareBookings finds no changes against it.
    if (tables.isEmpty())
        return facts;
    auto data = std::make_shared<Data>();
    static_cast<Facts&>(*data) = ReadFacts(FromSnapshot{tables});
    facts.m_data = std::move(data);
    return facts;
}

// Sets data even when the tables have no rows, unlike fromSnapshot with an empty snapshot.
BookingFacts BookingFacts::fromTables(const WorkTables& tables) {
    BookingFacts facts;
    auto data = std::make_shared<Data>();
    static_cast<Facts&>(*data) = ReadFacts(FromTables{tables});
    facts.m_data = std::move(data);
    return facts;
}

QStringList BookingFacts::departures() const {
    QStringList list;
    if (!m_data)
        return list;
    for (const Segment& s : m_data->segments) {
        if (s.kind != Segment::Kind::Flight)
            continue;
        // A flight whose date can't be read is left out, since it can't be placed in a window.
        const QDate date = DateOf(s.date);
        if (!date.isValid())
            continue;
        // An unreadable time becomes 00:00, so the flight still counts on its day. The fixed
        // width, as in "2025-03-12T08:00", lets holdsAny compare the texts in order of time.
        const QTime time = QTime::fromString(s.departs, QStringLiteral("HH:mm"));
        list.append(date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                    (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm")));
    }
    return list;
}

bool BookingFacts::departsWithin(const QDateTime& now, int days) const {
    return DepartureWindow(now, days).holdsAny(departures());
}

DepartureWindow::DepartureWindow(const QDateTime& now, int days)
    : m_from(now), m_until(now.addDays(days)), m_zone(now.timeZone()) {
    auto text = [](const QDate& date, const QTime& time) -> QString {
        return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
               time.toString(QStringLiteral("HH:mm"));
    };
    // From 10 March 09:00 with 3 days, the window ends on the 13th at 09:00. The outer bounds lie
    // a day beyond it, the 9th and the 14th at 09:00, so a text outside them is out whatever the
    // clock shift.
    m_earliest = text(now.date().addDays(-1), now.time());
    m_latest = text(m_until.date().addDays(1), m_until.time());
    // The inner bounds lie a day inside, in the same example the 11th and the 12th at 09:00. With
    // 1 day they cross, no text falls between them, and departures near the window take the exact
    // comparison.
    m_surelyFrom = text(now.date().addDays(1), now.time());
    m_surelyUntil = text(m_until.date().addDays(-1), m_until.time());
}

bool DepartureWindow::holdsAny(const QStringList& departures) const {
    for (const QString& departure : departures) {
        // Plain text comparison settles most of a long list's far dates without building a date
        // and time in a zone.
        if (departure < m_earliest || departure > m_latest)
            continue;
        // Only near the ends can a shift of the clock tell.
        if (departure > m_surelyFrom && departure < m_surelyUntil)
            return true;
        // The first ten characters are the date, the eleventh is the "T", and the time starts at
        // index 11.
        const QDate date = QDate::fromString(departure.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(departure.mid(11), QStringLiteral("HH:mm"));
        if (!date.isValid() || !time.isValid())
            continue;
        const QDateTime departs(date, time, m_zone);
        // Both ends belong to the window.
        if (departs >= m_from && departs <= m_until)
            return true;
    }
    return false;
}

bool BookingFacts::operator==(const BookingFacts& other) const {
    // Two facts without data are equal, and one without data differs from one with it.
    if (!m_data || !other.m_data)
        return !m_data && !other.m_data;
    return static_cast<const Facts&>(*m_data) == static_cast<const Facts&>(*other.m_data);
}

namespace {

// The compact booking: a version byte and whether it holds a booking; then, table by table
// in the order of ForEachCompactTable, the count of rows and each row's fields of
// CompactFields as its length in bytes and its UTF-8 bytes (booking data is mostly ASCII,
// so that a booking fits a page of the history). Every number is an unsigned LEB128
// varint.
constexpr char kCompactVersion = 1;

template <typename Field> struct CompactFields;
template <> struct CompactFields<AirField> {
    // The order is the order of the stored bytes, which carry no field names. A change to a list
    // makes bookings already stored under this version unreadable or misread. A field ReadFacts
    // needs but a list lacks would read as empty from a stored booking.
    static constexpr AirField list[] = {AirField::SegNum,    AirField::AirV,     AirField::FltNum,
                                        AirField::StartAirp, AirField::EndAirp,  AirField::Dt,
                                        AirField::StartTm,   AirField::Et,       AirField::EndTm,
                                        AirField::Equip,     AirField::StTerm,   AirField::EndTerm,
                                        AirField::NumLegs,   AirField::StopCity, AirField::Status};
};
template <> struct CompactFields<HotelField> {
    static constexpr HotelField list[] = {HotelField::SegNum, HotelField::PropName,
                                          HotelField::Pt,     HotelField::StartDt,
                                          HotelField::EndDt,  HotelField::Status};
};
template <> struct CompactFields<CarField> {
    static constexpr CarField list[] = {CarField::SegNum,  CarField::CarV,  CarField::Address,
                                        CarField::StartDt, CarField::EndDt, CarField::Status};
};
template <> struct CompactFields<PassengerField> {
    static constexpr PassengerField list[] = {PassengerField::PsgrIdx, PassengerField::Name};
};
template <> struct CompactFields<SeatField> {
    static constexpr SeatField list[] = {SeatField::FltSegNum, SeatField::PsgrIdx, SeatField::Locn};
};
template <> struct CompactFields<MealField> {
    static constexpr MealField list[] = {MealField::SegNum, MealField::PsgrIdx, MealField::Code};
};
template <> struct CompactFields<CouponField> {
    static constexpr CouponField list[] = {CouponField::TkNum, CouponField::CouponStatus};
};
template <> struct CompactFields<TicketField> {
    static constexpr TicketField list[] = {TicketField::PsgrIdx, TicketField::TkNum,
                                           TicketField::OriginalTkNum};
};
template <typename Field> constexpr int kCompactWidth = int(std::size(CompactFields<Field>::list));

// Every table ReadFacts reads, in the order of the compact form.
template <typename Visit> void ForEachCompactTable(Visit&& visit) {
    // The type can't be deduced from the argument, so it is given explicitly. The number is the
    // table's slot in FromCompact::cells, so the numbers must stay distinct and below
    // kCompactTables.
    visit.template operator()<AirField>(0);
    visit.template operator()<HotelField>(1);
    visit.template operator()<CarField>(2);
    visit.template operator()<PassengerField>(3);
    visit.template operator()<SeatField>(4);
    visit.template operator()<MealField>(5);
    visit.template operator()<CouponField>(6);
    visit.template operator()<TicketField>(7);
}
constexpr int kCompactTables = 8;

// Low seven bits first, with the high bit set while more follow: 300 is 2 * 128 + 44 and becomes
// 0xAC, 0x02. The loop runs once even for zero, which takes one byte.
void PutNumber(QByteArray& out, quint64 n) {
    do {
        char byte = char(n & 0x7f);
        n >>= 7;
        if (n)
            byte = char(byte | 0x80);
        out.append(byte);
    } while (n);
}

void PutText(QByteArray& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "飯店" is written as 6 and six bytes.
    PutNumber(out, quint64(utf8.size()));
    out.append(utf8);
}

template <typename Source> QByteArray Compact(const Source& source) {
    QByteArray out;
    out.reserve(8192);
    out.append(kCompactVersion);
    // Says that a booking follows. CompactBooking writes 0 here for an empty snapshot.
    PutNumber(out, 1);
    ForEachCompactTable([&]<typename Field>(int) {
        const TableRows<Field> rows = source.template rows<Field>();
        // The count goes before the cells, as the reader needs it to know where the next table
        // starts.
        PutNumber(out, quint64(rows.count()));
        for (int r = 0; r < rows.count(); ++r)
            for (Field f : CompactFields<Field>::list)
                PutText(out, rows.at(r, f));
    });
    return out;
}

// Reads a compact booking; any fault (past the end, a count out of range) leaves it failed.
class CompactReader {
public:
    // Reads in place, so the bytes must outlive the reader and any view text returned.
    explicit CompactReader(QByteArrayView bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.data())), m_end(m_at + bytes.size()) {}
    bool failed() const { return m_failed; }
    // True after a failure too, since fail jumps to the end, so callers test failed as well.
    bool atEnd() const { return m_at == m_end; }

    // Undoes PutNumber: 0xAC gives 44, then 0x02 adds 2 << 7 = 256, together 300. Bytes that end
    // within a number, or ten bytes without a last one, are a failure.
    quint64 number() {
        quint64 n = 0;
        for (int shift = 0; shift < 64 && m_at < m_end; shift += 7) {
            const uchar byte = *m_at++;
            n |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return n;
        }
        return fail();
    }
    // A count of rows of width texts, each a byte at least, so that damaged bytes never
    // make a large allocation.
    qsizetype rows(int width) {
        const quint64 n = number();
        // Dividing the bytes left avoids the overflow that multiplying a huge count could bring.
        // With 30 bytes left and a width of 15, 2 rows pass and 3 fail.
        return n <= quint64(m_end - m_at) / quint64(width) ? qsizetype(n) : qsizetype(fail());
    }
    // The next text, left where it is: its UTF-8 bytes.
    QByteArrayView text() {
        const quint64 length = number();
        // Compared with what is left before m_at moves, so a damaged length can't carry it past
        // the end.
        if (length > quint64(m_end - m_at)) {
            fail();
            return {};
        }
        const QByteArrayView utf8(m_at, qsizetype(length));
        m_at += length;
        return utf8;
    }
    QString textCopy() { return QString::fromUtf8(text()); }

private:
    // Returns 0 so that a reader can pass it on as its value. With nothing left, later reads fail
    // as well and the callers' loops come to an end.
    quint64 fail() {
        m_failed = true;
        m_at = m_end;
        return 0;
    }
    const uchar* m_at;
    const uchar* m_end;
    bool m_failed = false;
};

// Compares a stored text with a table's without decoding it in the common case of plain ASCII.
bool SameText(QByteArrayView utf8, QStringView text) {
    // UTF-8 takes a byte at least for each UTF-16 unit.
    if (utf8.size() < text.size())
        return false;
    if (utf8.size() == text.size()) {
        // ASCII, unless a byte says otherwise.
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const uchar byte = uchar(utf8[i]);
            // Bytes and units no longer match one to one from here on, so the full comparison
            // decides.
            if (byte >= 0x80)
                break;
            if (byte != text[i].unicode())
                return false;
        }
        if (i == text.size())
            return true;
    }
    // Reached for text that is not plain ASCII, such as "é" with two bytes for one unit, and for
    // stored text longer than the table's.
    return QAnyStringView::equal(QUtf8StringView(utf8), text);
}

// The cells of a compact booking, table by table, for ReadFacts.
struct FromCompact {
    // The rows point into these lists, so this object must live until ReadFacts is done.
    QList<QString> cells[kCompactTables];
    template <typename Field> TableRows<Field> rows() const {
        // Found by walking the tables, so that the slot numbers are written down in one place. A
        // field type missing from that walk would leave -1, which is no valid index.
        int slot = -1;
        ForEachCompactTable([&]<typename Other>(int at) {
            if constexpr (std::is_same_v<Other, Field>)
                slot = at;
        });
        return TableRows<Field>(cells[slot], CompactFields<Field>::list, kCompactWidth<Field>);
    }
};

} // namespace

QByteArray CompactBooking(const WorkTables& tables) {
    return Compact(FromTables{tables});
}

QByteArray CompactBooking(const QJsonObject& snapshot) {
    const QJsonObject tables = TablesOf(snapshot);
    // Stored as two bytes, the version and 0, which fromCompact reads back as facts without data.
    if (tables.isEmpty()) {
        QByteArray none(1, kCompactVersion);
        PutNumber(none, 0);
        return none;
    }
    return Compact(FromSnapshot{tables});
}

bool IsCompactBooking(QByteArrayView bytes) {
    // Looks at the version byte alone. Damage further on is found by reading.
    return !bytes.isEmpty() && bytes.front() == kCompactVersion;
}

bool SameBooking(QByteArrayView compact, const WorkTables& tables) {
    if (!IsCompactBooking(compact))
        return false;
    CompactReader in(compact.sliced(1));
    // With 0 no booking was stored, and that equals no tables, not even empty ones.
    if (in.number() != 1)
        return false;
    const FromTables source{tables};
    bool same = true;
    ForEachCompactTable([&]<typename Field>(int) {
        // The walk over the tables can't be broken off, so after a difference the remaining visits
        // return at once.
        if (!same)
            return;
        const Table<Field>& table = *source.template rows<Field>().table();
        // A count that can't be read comes back as 0, which would pass for an empty table, so
        // failed is tested after the read.
        if (in.rows(kCompactWidth<Field>) != qsizetype(table.rowCount()) || in.failed()) {
            same = false;
            return;
        }
        for (int r = 0; r < table.rowCount() && same; ++r)
            for (Field f : CompactFields<Field>::list)
                if (!SameText(in.text(), table.text(r, f))) {
                    same = false;
                    break;
                }
    });
    // A text that can't be read compares as empty and may equal an empty cell, so failure is
    // tested once more here. Bytes left over also make the booking differ.
    return same && !in.failed() && in.atEnd();
}

std::optional<BookingFacts> BookingFacts::fromCompact(QByteArrayView compact) {
    // Another version or damaged bytes give nullopt, while a stored "no booking" gives facts
    // without data, so the caller can tell the two apart.
    if (compact.isEmpty() || compact.front() != kCompactVersion)
        return std::nullopt;
    CompactReader in(compact.sliced(1));
    const quint64 holds = in.number();
    if (in.failed() || holds > 1)
        return std::nullopt;
    BookingFacts facts;
    if (holds == 0)
        return in.atEnd() ? std::optional(facts) : std::nullopt;
    FromCompact source;
    ForEachCompactTable([&]<typename Field>(int slot) {
        const qsizetype rows = in.rows(kCompactWidth<Field>);
        QList<QString>& cells = source.cells[slot];
        // The count was checked against the bytes left, which bounds this allocation.
        cells.reserve(rows * kCompactWidth<Field>);
        for (qsizetype i = 0; i < rows * kCompactWidth<Field> && !in.failed(); ++i)
            cells.append(in.textCopy());
    });
    // Nothing is built from a partly read booking, nor from one with bytes left over.
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    auto data = std::make_shared<Data>();
    static_cast<Facts&>(*data) = ReadFacts(source);
    facts.m_data = std::move(data);
    return facts;
}

QList<BookingChange> CompareBookings(const BookingFacts& delivered, const BookingFacts& now,
                                     const QDate& today) {
    // With one side missing there is nothing to compare, and the result is no changes instead of a
    // whole booking added or cancelled. The test also has to come before m_data is dereferenced.
    if (delivered.isEmpty() || now.isEmpty())
        return {};
    return Comparison(*delivered.m_data, *now.m_data, today).run();
}

QList<BookingChange> CompareBookings(const QJsonObject& delivered, const WorkTables& now) {
    return CompareBookings(BookingFacts::fromSnapshot(delivered), BookingFacts::fromTables(now));
}

QList<BookingChange> CompareBookings(const QJsonObject& delivered, const QJsonObject& now) {
    return CompareBookings(BookingFacts::fromSnapshot(delivered), BookingFacts::fromSnapshot(now));
}

QString ChangesHtml(const QList<BookingChange>& changes, bool chinese) {
    // No changes give empty text, not an empty list element.
    if (changes.isEmpty())
        return {};
    QString html = QStringLiteral("<ul class=\"changes\">");
    // The texts carry names and places from the booking, so they are escaped before they go
    // between the tags.
    for (const BookingChange& c : changes)
        html +=
            QStringLiteral("<li>") + Escaped(chinese ? c.textC : c.textE) + QStringLiteral("</li>");
    return html + QStringLiteral("</ul>");
}

QJsonObject ChangeToJson(const BookingChange& c) {
    // Used for fields that may not apply to a change, such as the passenger of a moved flight. The
    // values before and after are written as they are, so an empty one stays an empty string and
    // not null.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    return {{QStringLiteral("kind"), c.kind},
            {QStringLiteral("segment"), orNull(c.segment)},
            {QStringLiteral("passenger"), orNull(c.passenger)},
            {QStringLiteral("field"), orNull(c.field)},
            {QStringLiteral("before"), c.before},
            {QStringLiteral("after"), c.after},
            {QStringLiteral("text_E"), c.textE},
            {QStringLiteral("text_C"), c.textC}};
}

QJsonObject ChangesToJson(const QString& recordLocator, const ChangesSinceDelivery& changes) {
    QJsonArray list;
    for (const BookingChange& c : changes.changes)
        list.append(ChangeToJson(c));
    // Null without a delivery or a valid time for it, so a reader can tell "nothing delivered yet"
    // from "no changes since", where the list is empty as well.
    return {{QStringLiteral("recordLocator"), recordLocator},
            {QStringLiteral("since"), changes.delivered && changes.since.isValid()
                                          ? QJsonValue(LocalIsoTime(changes.since))
                                          : QJsonValue()},
            {QStringLiteral("changes"), list}};
}

} // namespace trov
