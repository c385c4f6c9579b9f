#pragma once

#include "booking/bookingchanges.h"
#include "deliveryhistory.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace trov {

class WorkTables;

// What the history says of each booking's newest delivery, kept between imports: the
// delivered booking is read from its snapshot once, and again only when a newer delivery
// took its place. Every method throws trov::Error when the history cannot be read.
class DeliveredBookings {
public:
    // What changed in the booking now in tables since its newest delivery; nothing
    // delivered gives no changes.
    ChangesSinceDelivery changesSince(const DeliveryHistory& history, const QString& recordLocator,
                                      const WorkTables& tables);

    // The bookings of the history whose newest delivery has a flight departing from now up
    // to days later, in the history's order.
    QStringList departingWithin(const DeliveryHistory& history, const QDateTime& now, int days);

private:
    struct Delivered {
        qint64 id = 0;                     // of the delivery it was read from; 0: none
        QString fileState;                 // of the history's files when that was last asked
        ChangesSinceDelivery header;       // delivered, since, kind and target; no changes
        QByteArray compact;                // CompactBooking of the booking delivered
        QStringList departures;            // BookingFacts::departures of it
        std::optional<BookingFacts> facts; // read from compact when the booking differs
    };
    // The booking's newest delivery, read from the history when it is not the one kept;
    // null when the booking has none.
    Delivered* newest(const DeliveryHistory& history, const QString& recordLocator);
    Delivered& keep(const QString& recordLocator, LastDelivered last, const QString& fileState);

    QHash<QString, Delivered> m_kept;
};

} // namespace trov
