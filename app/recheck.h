#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace trov {

class Workspace;

// The bookings of the workspace's history whose last delivery has a flight departing from
// now up to days later, in the history's order; none without a history. Throws
// trov::Error when the history cannot be read.
QStringList BookingsDepartingWithin(Workspace& workspace, const QDateTime& now, int days);

// One booking imported again and compared with its last delivery: the object of
// ChangesToJson, or {"recordLocator", "error"} when the booking could not be read. It
// delivers nothing.
struct RecheckResult {
    bool read = false;
    QString error; // why the booking was not read
    QJsonObject json;
};
RecheckResult RecheckBooking(Workspace& workspace, const QString& recordLocator);

} // namespace trov
