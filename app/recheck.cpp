/*
 * Finds delivered bookings that depart soon and imports a booking again to report what changed
 * since its last delivery.
 */
#include "recheck.h"

#include "history/deliveryhistory.h"
#include "workspace.h"

namespace trov {

QStringList BookingsDepartingWithin(Workspace& workspace, const QDateTime& now, int days) {
    DeliveryRecorder* recorder = workspace.deliveryRecorder();
    const DeliveryHistory* history = recorder ? recorder->history(now) : nullptr;
    // Without a history kept nothing was delivered, so there is nothing to read again.
    if (!history)
        return {};
    // The time passed as now serves both to obtain the history and to start the range of days.
    return workspace.deliveredBookings().departingWithin(*history, now, days);
}

RecheckResult RecheckBooking(Workspace& workspace, const QString& recordLocator) {
    RecheckResult result;
    // The import has to come first: the changes are read from the workspace's state afterwards,
    // and only if the booking was read.
    const ImportOutcome outcome = workspace.importBooking(recordLocator);
    result.read = outcome.bookingRead;
    if (result.read) {
        result.json = ChangesToJson(recordLocator, workspace.state().SinceDelivery);
    } else {
        result.error = outcome.failure;
        result.json = {{QStringLiteral("recordLocator"), recordLocator},
                       {QStringLiteral("error"), outcome.failure}};
    }
    return result;
}

} // namespace trov
