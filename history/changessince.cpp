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

// Tells one delivery of a booking from the others without its snapshot.
QString Identity(const Delivery& d) {
    return QString::number(d.time.toMSecsSinceEpoch()) + QLatin1Char('|') +
           DeliveryKindName(d.kind) + QLatin1Char('|') + d.target + QLatin1Char('|') + d.sha256;
}

} // namespace

const DeliveredBookings::Delivered* DeliveredBookings::newest(const DeliveryHistory& history,
                                                              const QString& recordLocator) {
    const QString fileState = FileState(history.path());
    auto kept = m_kept.find(recordLocator);
    if (kept != m_kept.end() && kept->fileState == fileState)
        return kept->identity.isEmpty() ? nullptr : &*kept;
    // A booking read before is read again only when a newer delivery took its place.
    if (kept != m_kept.end() && !kept->identity.isEmpty()) {
        const QList<Delivery> deliveries = history.deliveries(recordLocator, false);
        if (!deliveries.isEmpty() && Identity(deliveries.first()) == kept->identity) {
            kept->fileState = fileState;
            return &*kept;
        }
    }
    const std::optional<Delivery> last = history.lastDelivery(recordLocator);
    if (!last) {
        Delivered none;
        none.fileState = fileState;
        m_kept.insert(recordLocator, none);
        return nullptr;
    }
    Delivered delivered;
    delivered.identity = Identity(*last);
    delivered.fileState = fileState;
    delivered.header.delivered = true;
    delivered.header.since = last->time;
    delivered.header.deliveryKind = DeliveryKindName(last->kind);
    delivered.header.target = last->target;
    delivered.facts = BookingFacts::fromSnapshot(last->snapshot);
    return &*m_kept.insert(recordLocator, std::move(delivered));
}

ChangesSinceDelivery DeliveredBookings::changesSince(const DeliveryHistory& history,
                                                     const QString& recordLocator,
                                                     const WorkTables& tables) {
    const Delivered* delivered = newest(history, recordLocator);
    if (!delivered)
        return {};
    ChangesSinceDelivery since = delivered->header;
    since.changes =
        CompareBookings(delivered->facts, BookingFacts::fromTables(tables), Clock::today());
    return since;
}

QStringList DeliveredBookings::departingWithin(const DeliveryHistory& history, const QDateTime& now,
                                               int days) {
    QStringList due;
    for (const QString& recordLocator : history.recordLocators())
        if (const Delivered* delivered = newest(history, recordLocator);
            delivered && delivered->facts.departsWithin(now, days))
            due.append(recordLocator);
    return due;
}

} // namespace trov
