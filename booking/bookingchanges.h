#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace trov {

class WorkTables;

// One change a traveller would notice between the booking as it was last delivered and
// the booking as it is now. Texts are ready for the itinerary, in English and Chinese.
struct BookingChange {
    QString kind;      // segment-added, segment-cancelled, flight-changed, seat-changed, ...
    QString segment;   // "CX465 12MAR", "HOTEL LON 13MAR"; empty when it concerns none
    QString segNum;    // the segment's number now (as delivered for a cancelled one)
    QString passenger; // the passenger's name; empty when it concerns none
    QString passengerIndex;
    QString field; // departure, arrival, date, flightNumber, aircraft, terminal, stops,
                   // status, seat, meal, place; empty for an added or removed whole
    QString before;
    QString after;
    QString textE;
    QString textC;

    bool operator==(const BookingChange&) const = default;
};

// How a segment of the booking as delivered is found again in the booking now. The rules
// are tried in order, each over the segments no earlier rule paired; a flight, hotel or
// car is only ever paired with one of its own kind.
struct SegmentMatchRule {
    const char* name;
    bool sameCarrier; // airline; the hotel's name; the car company
    bool sameNumber;  // flight number (stays have none)
    bool sameRoute;   // from-to; the hotel's city; the car's pick-up place
    bool sameDate;    // departure; check-in; pick-up
};

// carrier + flight number + date, then route + date where the flight was renumbered,
// then carrier + flight number + route where the flight moved to another day.
extern const SegmentMatchRule kSegmentMatchRules[3];

// The part of a booking the comparison reads, from a snapshot of the working tables or
// from the tables themselves, read once and shared by copies.
class BookingFacts {
public:
    // A snapshot that holds no tables gives none.
    static BookingFacts fromSnapshot(const QJsonObject& snapshot);
    static BookingFacts fromTables(const WorkTables& tables);
    bool isEmpty() const { return !m_data; }
    // Whether a flight departs from now up to days later (the booking's local times, read
    // in the zone of now).
    bool departsWithin(const QDateTime& now, int days) const;

    // The departures of the booking's flights as "yyyy-MM-ddTHH:mm" in the booking's local
    // times, in booking order (a flight without a time departs at midnight, one without a
    // date is left out): texts that sort as the times do.
    QStringList departures() const;

    // The facts of a compact booking (CompactBooking); nothing when the bytes are not one
    // this program reads (empty, of another version, cut short or damaged).
    static std::optional<BookingFacts> fromCompact(QByteArrayView compact);

    // The same facts, read from anywhere.
    bool operator==(const BookingFacts& other) const;

private:
    struct Data;
    friend QList<BookingChange> CompareBookings(const BookingFacts&, const BookingFacts&,
                                                const QDate&);
    std::shared_ptr<const Data> m_data;
};

// From now up to days later, for the departures of many bookings (as
// BookingFacts::departures gives them), read in the zone of now.
class DepartureWindow {
public:
    DepartureWindow(const QDateTime& now, int days);
    bool holdsAny(const QStringList& departures) const;
    // Departure texts a day before and after the window: a departure outside them is
    // outside the window, whatever shift of the clock falls between.
    const QString& earliest() const { return m_earliest; }
    const QString& latest() const { return m_latest; }

private:
    QDateTime m_from, m_until;
    QTimeZone m_zone;
    QString m_earliest, m_latest;
    QString m_surelyFrom, m_surelyUntil; // a day inside either end
};

// What the comparison reads of a booking, the fields of its tables row by row, in a form
// that is quick to write and to read, and to hold against the tables now without reading
// it: a snapshot that holds no tables gives the form of no booking.
QByteArray CompactBooking(const WorkTables& tables);
QByteArray CompactBooking(const QJsonObject& snapshot);
// Whether bytes are of the compact form this program writes (their version; a damaged
// one shows when it is read).
bool IsCompactBooking(QByteArrayView bytes);
// Whether the tables hold what compact holds, which then compares with them without a
// change; false also for bytes that are no compact booking or of no booking.
bool SameBooking(QByteArrayView compact, const WorkTables& tables);

// The changes from the booking as delivered to the booking now; none when either holds no
// booking. A flight delivered and gone since that departed before today was flown, not
// cancelled (the import leaves flown segments out), and is no change; without today every
// flight gone counts as cancelled.
QList<BookingChange> CompareBookings(const BookingFacts& delivered, const BookingFacts& now,
                                     const QDate& today = QDate());

// The changes from a snapshot of the working tables (WorkTables::toJson, also with
// fields left out) to the tables now. Flights first (in departure order), then hotels
// and cars, passengers and tickets. A snapshot that holds no tables gives none.
QList<BookingChange> CompareBookings(const QJsonObject& delivered, const WorkTables& now);
QList<BookingChange> CompareBookings(const QJsonObject& delivered, const QJsonObject& now);

// The changes as an HTML list in English (chinese false) or Chinese; empty for none.
QString ChangesHtml(const QList<BookingChange>& changes, bool chinese);

// {"kind", "segment", "passenger", "field", "before", "after", "text_E", "text_C"}, the
// first four null where empty.
QJsonObject ChangeToJson(const BookingChange& change);

// What the booking's last delivery was, and what changed since; empty for a booking
// never delivered.
struct ChangesSinceDelivery {
    bool delivered = false;
    QDateTime since;      // when the last delivery left
    QString deliveryKind; // print, save, mail, sms, calendar
    QString target;       // the file, recipients or numbers
    QList<BookingChange> changes;
};

// {"recordLocator", "since" (ISO 8601 with the offset, or null), "changes": [...]}.
QJsonObject ChangesToJson(const QString& recordLocator, const ChangesSinceDelivery& changes);

} // namespace trov
