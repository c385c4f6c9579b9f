#pragma once

#include "booking/bookingchanges.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace trov {

class DeliveryHistory;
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
        QString identity;            // of the delivery it was read from; empty: none
        QString fileState;           // of the history's files when that was last asked
        ChangesSinceDelivery header; // delivered, since, kind and target; no changes
        BookingFacts facts;
    };
    // The booking's newest delivery, read from the history when it is not the one kept;
    // null when the booking has none.
    const Delivered* newest(const DeliveryHistory& history, const QString& recordLocator);

    QHash<QString, Delivered> m_kept;
};

} // namespace trov
