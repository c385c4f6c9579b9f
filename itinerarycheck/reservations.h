#pragma once

#include "trip.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trov {

class PageTree;
class WorkTables;

// What the reservations name besides the booking's tables: places and zones, names of
// codes, and which stays the itinerary shows.
struct ReservationContext {
    using Names = std::function<QString(const QString& code)>; // may be empty: no name
    AirportLookup airports;      // CityCode's zones, as the calendar file uses them
    Names airlineName;           // airline code -> name
    Names placeName;             // airport or city code -> name
    Names carCompanyName;        // car company code -> name
    Names airlineVendor;         // airline code -> the vendor its record locator is under
    QStringList vendorLocators;  // "CX=MX4P7R": the booking's record locator of a vendor
    QString recordLocator;       // the booking's own
    QDate today;                 // stays that ended before it are left out ...
    bool pastStaysShown = false; // ... unless the itinerary shows them
};

// The booking as schema.org reservations, for the traveller's apps: a FlightReservation
// per passenger and air segment with times, a LodgingReservation per passenger and hotel,
// a RentalCarReservation per passenger and car. Only passengers ticked in the tree take
// part; a segment the passenger's unticked tickets alone cover, and an open segment or
// one without a date or time, are left out. The text is a JSON array in ASCII: every
// other character, and every "<", ">" and "&", is written as \uXXXX, so that any charset
// holds it and no text of the booking can end the element it stands in.
QByteArray ReservationsJson(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                            const ReservationContext& context);
// Writes the reservations of one booking as ReservationsJson does, again and again as
// passengers are ticked: the parts the ticked passengers do not change (each flight's,
// hotel's and car's text) are written again only when the key differs from the last
// call's. The caller makes the key of all they are made from: the reading of the booking
// and its tables, the reference data the names come from, and the context's own values.
// What the names, places and zones of codes were found to be is kept across bookings
// while the reference key (the reference data and the language of the names) stays: a
// booking's first save asks only for the codes no earlier booking named.
class ReservationParts;
class ReservationReferences;
class ReservationsWriter {
public:
    QByteArray json(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                    const ReservationContext& context, const QByteArray& key,
                    const QByteArray& referenceKey);
    // The next call writes every part anew, as for a booking not saved before; what was
    // found in the reference data stays.
    void forgetParts();

private:
    QByteArray m_key;
    QByteArray m_referenceKey;
    std::shared_ptr<const ReservationParts> m_parts;
    std::shared_ptr<ReservationReferences> m_references;
};

// The same, read back.
QJsonArray BuildReservations(const WorkTables& tables, const Trip& trip, const PageTree& tree,
                             const ReservationContext& context);

// The reservations as one <script type="application/ld+json"> element; empty for none.
QString ReservationsScript(const QByteArray& reservationsJson);

// Whether a status code means confirmed, for flights and for hotels and cars.
bool IsConfirmedFlightStatus(const QString& status);
bool IsConfirmedStayStatus(const QString& status);

} // namespace trov
