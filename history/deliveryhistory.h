#pragma once

#include "booking/bookingchanges.h"
#include "booking/worktables.h"
#include "itinerarycheck/calendarfile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace trov {

// How an itinerary left the program.
enum class DeliveryKind { Print, Save, Mail, Sms, Calendar };

// "print", "save", "mail", "sms", "calendar".
QString DeliveryKindName(DeliveryKind kind);
// The kind of a name DeliveryKindName gives; nothing for any other text.
std::optional<DeliveryKind> DeliveryKindFromName(const QString& name);

// One delivery of one booking.
struct Delivery {
    QDateTime time;
    QString recordLocator;
    DeliveryKind kind = DeliveryKind::Print;
    QString target; // the file's path, or the recipients or numbers joined with ","
    QString route;  // mail: "smtp" or "client"; empty otherwise
    QString templateNo;
    QString language; // "c" or "e"
    QStringList passengers;
    QStringList segments; // "CX465 12MAR", as composed
    QString sha256;       // of the bytes delivered, lower-case hex
    QJsonObject snapshot; // BookingSnapshot of the tables delivered from
};

// A booking's newest delivery as the comparison reads it: what and when, and the booking
// as delivered; no snapshot, passengers or segments.
struct LastDelivered {
    qint64 id = 0;          // the entry's own number, never given to another entry
    Delivery delivery;      // time, record locator, kind and target
    QByteArray compact;     // CompactBooking of the booking delivered
    QStringList departures; // BookingFacts::departures of the booking delivered
    // Read already where the entry has no compact form (an older program wrote it) and the
    // snapshot was read for it.
    std::optional<BookingFacts> facts;
};

// The user's own history file: Wayfolio/history.sqlite in $XDG_DATA_HOME, or in
// ~/.local/share when that is unset or not an absolute path.
QString DefaultHistoryPath();

// The deliveries of this user, kept in a SQLite file (mode 0600, in a folder of mode 0700)
// that several programs may write at once: every change is one transaction, and a writer
// waits for another one's lock rather than failing. Every method throws trov::Error naming
// the file and the reason when the file cannot be opened, read or written.
class DeliveryHistory {
public:
    // Opens the file, making it and its folder when missing.
    explicit DeliveryHistory(QString path);
    ~DeliveryHistory();
    DeliveryHistory(const DeliveryHistory&) = delete;
    DeliveryHistory& operator=(const DeliveryHistory&) = delete;

    const QString& path() const { return m_path; }

    void record(const Delivery& delivery);
    // A calendar delivery together with the state of the events it delivered, in one
    // transaction: a later file reads these back through calendarEvents().
    void record(const Delivery& delivery, const QList<CalendarEventState>& events);

    // The booking's deliveries, newest first; the snapshots only when asked for (they are
    // the bulk of the file). Times are the workstation's local time.
    QList<Delivery> deliveries(const QString& recordLocator, bool withSnapshots) const;
    // The booking's newest delivery with its snapshot; nothing when it has none.
    std::optional<Delivery> lastDelivery(const QString& recordLocator) const;
    // Every booking with a delivery, in text order.
    QStringList recordLocators() const;

    // The booking's newest delivery with the booking as delivered in its compact form
    // (made from the snapshot for an entry an older program wrote); nothing when it has
    // none.
    std::optional<LastDelivered> lastDelivered(const QString& recordLocator) const;
    // The number of the booking's newest delivery; 0 when it has none.
    qint64 lastDeliveryId(const QString& recordLocator) const;
    // The newest delivery of every booking it may hold a flight departing from now up to
    // days later for, in text order: the bookings its first and last departure rule out
    // are not read. BookingFacts::departsWithin decides for the others.
    QList<LastDelivered> lastDeliveredDepartingWithin(const QDateTime& now, int days) const;
    // The booking of a delivery read from its snapshot; empty when the entry is gone.
    BookingFacts snapshotFacts(qint64 id) const;
    // The last delivered state of each event of the booking's calendar files, in UID order.
    QList<CalendarEventState> calendarEvents(const QString& recordLocator) const;

    // Removes the deliveries (and calendar event states) older than keepDays days before
    // now; 0 removes every one. Returns how many deliveries went.
    int removeOlderThan(int keepDays, const QDateTime& now);

private:
    void exec(const QString& statement) const;
    void begin() const;
    void commit() const;
    void rollback() const;
    void insertDelivery(const Delivery& delivery) const;
    // The LastDelivered of a row of id, time_ms, record_locator, kind, target, compact,
    // departures.
    LastDelivered lastDeliveredOf(const QSqlQuery& row) const;
    QJsonObject snapshotOf(qint64 id) const;
    // The booking's newest deliveries, at most limit of them (-1: all).
    QList<Delivery> select(const QString& recordLocator, bool withSnapshots, int limit) const;
    // Throws the Error for a read ("read") or a write ("written") that failed.
    [[noreturn]] void failing(const char* doing, const QString& reason) const;

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    mutable std::unique_ptr<QSqlQuery> m_lastDeliveredQuery;
};

// The booking's working tables as WorkTables::toJson gives them, for comparing a later
// import with what was delivered: without identity-document data (the passengers' FOID,
// the document service requests) and without the row lists (Params), which are composed
// text, not booking data, and may hold the same numbers.
QJsonObject BookingSnapshot(const WorkTables& tables);

// The SHA-256 of bytes as lower-case hex.
QString Sha256Hex(const QByteArray& bytes);

} // namespace trov
