#include "changessince.h"

#include "deliveryhistory.h"

#include "base/clock.h"

#include <QFile>

#include <sys/stat.h>

namespace trov {
namespace {

// The size and time of change of the history's write-ahead log, where every delivery any
// program records is written first (its main file where there is no log): while they stay,
// what was read stays true.
QString FileState(const QString& path) {
    struct stat info {};
    QString file = path + QStringLiteral("-wal");
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
        file = path;
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            return QString();
    }
    return file.right(4) + QString::number(qint64(info.st_size)) + QLatin1Char(':') +
           QString::number(qint64(info.st_mtim.tv_sec)) + QLatin1Char('.') +
           QString::number(qint64(info.st_mtim.tv_nsec));
}

} // namespace

DeliveredBookings::Delivered& DeliveredBookings::keep(const QString& recordLocator,
                                                      LastDelivered last,
                                                      const QString& fileState) {
    Delivered delivered;
    delivered.id = last.id;
    delivered.fileState = fileState;
    delivered.header.delivered = true;
    delivered.header.since = last.delivery.time;
    delivered.header.deliveryKind = DeliveryKindName(last.delivery.kind);
    delivered.header.target = last.delivery.target;
    delivered.compact = std::move(last.compact);
    delivered.departures = std::move(last.departures);
    delivered.facts = std::move(last.facts);
    return *m_kept.insert(recordLocator, std::move(delivered));
}

DeliveredBookings::Delivered* DeliveredBookings::newest(const DeliveryHistory& history,
                                                        const QString& recordLocator) {
    const QString fileState = FileState(history.path());
    auto kept = m_kept.find(recordLocator);
    if (kept != m_kept.end() && kept->fileState == fileState)
        return kept->id == 0 ? nullptr : &*kept;
    // A booking read before is read again only when a newer delivery took its place.
    if (kept != m_kept.end() && kept->id != 0 &&
        history.lastDeliveryId(recordLocator) == kept->id) {
        kept->fileState = fileState;
        return &*kept;
    }
    std::optional<LastDelivered> last = history.lastDelivered(recordLocator);
    if (!last) {
        Delivered none;
        none.fileState = fileState;
        m_kept.insert(recordLocator, none);
        return nullptr;
    }
    return &keep(recordLocator, std::move(*last), fileState);
}

ChangesSinceDelivery DeliveredBookings::changesSince(const DeliveryHistory& history,
                                                     const QString& recordLocator,
                                                     const WorkTables& tables) {
    Delivered* delivered = newest(history, recordLocator);
    if (!delivered)
        return {};
    ChangesSinceDelivery since = delivered->header;
    // Most bookings are as they were delivered: then nothing delivered needs reading.
    if (SameBooking(delivered->compact, tables))
        return since;
    if (!delivered->facts) {
        std::optional<BookingFacts> read = BookingFacts::fromCompact(delivered->compact);
        // A damaged compact form: the snapshot beside it says the same.
        delivered->facts = read ? std::move(*read) : history.snapshotFacts(delivered->id);
    }
    since.changes =
        CompareBookings(*delivered->facts, BookingFacts::fromTables(tables), Clock::today());
    return since;
}

QStringList DeliveredBookings::departingWithin(const DeliveryHistory& history, const QDateTime& now,
                                               int days) {
    // Taken before the history is read: a delivery recorded meanwhile makes the next
    // import ask again.
    const QString fileState = FileState(history.path());
    const DepartureWindow window(now, days);
    QStringList due;
    for (LastDelivered& last : history.lastDeliveredDepartingWithin(now, days)) {
        const QString recordLocator = last.delivery.recordLocator;
        // Kept for the import that follows, which compares with it.
        if (window.holdsAny(keep(recordLocator, std::move(last), fileState).departures))
            due.append(recordLocator);
    }
    return due;
}

} // namespace trov
