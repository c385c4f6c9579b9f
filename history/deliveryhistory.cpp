/*
 * Keeps a SQLite file of deliveries: what was sent for a booking, how and to where, with a
 * snapshot of the booking, plus the state of its calendar events. The constructor makes the file
 * private, opens a connection of its own and creates the tables under the write lock. Writes run
 * between begin and commit and roll back on any exception. Each delivery also gets a compact row
 * in delivered_facts, which the newest-delivery queries read first, turning to the snapshot only
 * where that row is absent or not understood. SQL failures in statements and queries end in
 * failing, which throws Error.
 */
#include "deliveryhistory.h"

#include "base/errors.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace trov {

namespace {

// Raised only for a change an older program cannot live with, since a program refuses a
// file of a newer version. Tables are added instead: an older program goes on reading and
// writing the file, and its entries lack what it does not know.
constexpr int kSchemaVersion = 1;
// How long a writer waits for another program's transaction before giving up.
constexpr int kBusyTimeoutMs = 10000;

// Pairs a kind with the text stored for it in the kind column.
struct KindName {
    DeliveryKind kind;
    const char* name;
};
// These names are data in existing files: after a rename, old rows would no longer be recognised
// and would read back as Print. A new kind needs an entry here before it can be stored.
constexpr KindName kKindNames[] = {{DeliveryKind::Print, "print"},
                                   {DeliveryKind::Save, "save"},
                                   {DeliveryKind::Mail, "mail"},
                                   {DeliveryKind::Sms, "sms"},
                                   {DeliveryKind::Calendar, "calendar"}};

// Service requests that carry identity documents (passport, visa, national id).
const QStringList kDocumentRequestCodes = {QStringLiteral("DOCS"), QStringLiteral("DOCO"),
                                           QStringLiteral("DOCA"), QStringLiteral("FOID"),
                                           QStringLiteral("PSPT")};

// Qt keeps connections in one table per process, and adding a name twice replaces the first
// connection. The counter gives each history object its own name: trov_history_0, then
// trov_history_1. It is atomic, so objects made on different threads get different names too.
QString NextConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("trov_history_%1").arg(counter.fetchAndAddRelaxed(1));
}

// Prefers SQLite's own wording and takes Qt's general text when the driver gave none.
QString SqlReason(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

// Applied both when a row is written and when one is looked up, so " ab12cd " and "AB12CD" mean
// the same booking. A query that skipped it could miss rows, as the SQL compares the text exactly.
QString NormalLocator(const QString& recordLocator) {
    return recordLocator.trimmed().toUpper();
}

// SQLite keeps a null QString as NULL; the columns hold text.
QString Text(const QString& text) {
    // The text columns are declared NOT NULL, so a null bound as it stands would make the whole
    // insert fail.
    return text.isNull() ? QStringLiteral("") : text;
}

// JSON keeps the items apart whatever characters they contain: the items A and B,C are stored as
// ["A","B,C"].
QString JoinedJson(const QStringList& list) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// The reverse of JoinedJson. Text that is not a JSON array gives an empty list, and an element
// that is not a string becomes an empty one.
QStringList SplitJson(const QString& text) {
    QStringList list;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array())
        list.append(value.toString());
    return list;
}

// Sets a path's mode; a failure names the path and the system's reason.
void SetMode(const QString& history, const QString& path, mode_t mode, const QString& what) {
    // The system lets only the owner (or root) change a mode, so a history in someone else's
    // folder is refused here with the reason from errno.
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw Error(QStringLiteral(
                        "The delivery history %1 cannot be opened: %2 cannot be made private: %3")
                        .arg(QDir::toNativeSeparators(history), what,
                             QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

// A value without an entry in the table gives a null string, which the NOT NULL kind column
// refuses.
QString DeliveryKindName(DeliveryKind kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    return {};
}

// The match is exact, including case. An unknown name gives nullopt, and the caller decides what
// to do with it; the readers below take Print.
std::optional<DeliveryKind> DeliveryKindFromName(const QString& name) {
    for (const KindName& entry : kKindNames)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}

// A relative XDG_DATA_HOME counts as unset, since it would make the file depend on the working
// directory. Without the variable, a home of /home/u gives
// /home/u/.local/share/Wayfolio/history.sqlite.
QString DefaultHistoryPath() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Wayfolio/history.sqlite"));
}

// The result is 64 lower-case hexadecimal digits, the same case insertDelivery stores.
QString Sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds one JSON object with an array of rows under each table's name, leaving out identity data
// on the way: single fields are removed from rows, and document requests are dropped as whole
// rows. What is left out here cannot be recovered from the history or compared later.
QJsonObject BookingSnapshot(const WorkTables& tables) {
    QJsonObject snapshot;
    for (const WorkTable* table : tables.all()) {
        QJsonArray rows;
        for (const QJsonValue& value : table->toJson()) {
            QJsonObject row = value.toObject();
            row.remove(QStringLiteral("Params"));
            // The table is recognised by its address within tables, so a Foid field in another
            // table would stay.
            if (table == &tables.tbPassenger)
                row.remove(QStringLiteral("Foid"));
            if (table == &tables.tbSSRInfo) {
                // Only the first four characters count, in either case: " docs1" is trimmed, cut
                // to "docs" and matches DOCS, so its row is skipped.
                const QString code = row.value(QStringLiteral("Code")).toString().trimmed();
                if (kDocumentRequestCodes.contains(code.left(4), Qt::CaseInsensitive))
                    continue;
            }
            rows.append(row);
        }
        // A table without remaining rows still gets its key, with an empty array.
        snapshot.insert(table->name(), rows);
    }
    return snapshot;
}

// The order matters: folder, then file, then connection, then tables, so that the modes are set
// before SQLite writes anything. Any failure throws, and since a destructor does not run for a
// half-built object, each path after addDatabase removes the connection itself.
DeliveryHistory::DeliveryHistory(QString path)
    : m_path(std::move(path)), m_connectionName(NextConnectionName()) {
    const QString shown = QDir::toNativeSeparators(m_path);
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("The delivery history %1 cannot be opened: the folder %2 "
                                   "cannot be made")
                        .arg(shown, QDir::toNativeSeparators(folder)));
    // Done at every opening, so a folder that already existed is narrowed to its owner as well.
    SetMode(m_path, folder, 0700, QStringLiteral("its folder"));
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("The delivery history %1 cannot be opened: it is not a file")
                        .arg(shown));
    if (!info.exists()) {
        // Made empty and private before SQLite writes into it; SQLite gives its journal
        // files the database file's mode.
        QFile file(m_path);
        // NewOnly fails if the file exists. When another program made it since the check above,
        // the open fails but the file is there, and that counts as success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(m_path))
            throw Error(QStringLiteral("The delivery history %1 cannot be opened: %2")
                            .arg(shown, file.errorString()));
    }
    // Also resets the mode of a file that was there before.
    SetMode(m_path, m_path, 0600, QStringLiteral("the file"));

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        const QString reason = SqlReason(m_db.lastError());
        // The reason is copied first, because the handle goes next. The member must let go of the
        // connection before removeDatabase, or Qt warns that it is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw Error(
            QStringLiteral("The delivery history %1 cannot be opened: %2").arg(shown, reason));
    }
    try {
        // Readers never wait for a writer, and a writer waits for another one.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Comes after the journal mode, which SQLite cannot switch to WAL inside a transaction.
        // With the write lock held before the version is read, two programs opening a new file
        // take turns: the second finds version 1 and skips the creation.
        begin();
        QSqlQuery version(m_db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            failing("read", SqlReason(version.lastError()));
        const int found = version.value(0).toInt();
        // Ends the SELECT, so that no statement is still reading while the tables are changed and
        // committed.
        version.finish();
        if (found > kSchemaVersion)
            failing("read", QStringLiteral("it was written by a newer version of the program"));
        // A new file reports version 0 and so gets its tables here.
        if (found < kSchemaVersion) {
            // AUTOINCREMENT keeps SQLite from giving a removed delivery's id to a new one. Both
            // delivered_facts and the ids DeliveredBookings holds between imports rely on an id
            // meaning one delivery for good.
            exec(QStringLiteral("CREATE TABLE IF NOT EXISTS deliveries ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " time_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL,"
                                " record_locator TEXT NOT NULL, kind TEXT NOT NULL,"
                                " target TEXT NOT NULL, route TEXT NOT NULL,"
                                " template TEXT NOT NULL, language TEXT NOT NULL,"
                                " passengers TEXT NOT NULL, segments TEXT NOT NULL,"
                                " sha256 TEXT NOT NULL, snapshot TEXT NOT NULL)"));
            // Lets the newest delivery of a booking be found from the end of its index range,
            // without sorting or reading its other rows.
            exec(QStringLiteral("CREATE INDEX IF NOT EXISTS deliveries_by_booking"
                                " ON deliveries (record_locator, time_ms)"));
            // The key allows one row per event of a booking, which is what lets record replace an
            // event's earlier state.
            exec(QStringLiteral("CREATE TABLE IF NOT EXISTS calendar_events ("
                                " record_locator TEXT NOT NULL, uid TEXT NOT NULL,"
                                " sequence INTEGER NOT NULL, fingerprint TEXT NOT NULL,"
                                " event BLOB NOT NULL, cancelled INTEGER NOT NULL,"
                                " time_ms INTEGER NOT NULL,"
                                " PRIMARY KEY (record_locator, uid))"));
            // The version is part of the same transaction as the tables, so a file never claims
            // version 1 without having them.
            exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        }
        // Each delivery's booking in its compact form (CompactBooking) and the departures
        // of its flights (BookingFacts::departures, the first and the last of them for
        // choosing in a query, "" without a flight), apart from the snapshot
        // so that reading them never pages through it. An entry an older program wrote
        // has none.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS delivered_facts ("
                            " delivery_id INTEGER PRIMARY KEY, compact BLOB NOT NULL,"
                            " departures TEXT NOT NULL, first_departure TEXT NOT NULL,"
                            " last_departure TEXT NOT NULL)"));
        commit();
    } catch (...) {
        // Closing drops the transaction if it is still open, so a failed opening leaves no
        // half-made tables.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

// The prepared query uses the connection, so it goes first; then the handle is released, and only
// then can the name be removed.
DeliveryHistory::~DeliveryHistory() {
    m_lastDeliveredQuery.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Never returns: callers go on after their check as if the statement had succeeded. The word in
// doing completes the message, as in "cannot be read".
void DeliveryHistory::failing(const char* doing, const QString& reason) const {
    throw Error(QStringLiteral("The delivery history %1 cannot be %2: %3")
                    .arg(QDir::toNativeSeparators(m_path), QLatin1String(doing), reason));
}

// For statements that return no rows of interest; any failure is reported as one of writing.
void DeliveryHistory::exec(const QString& statement) const {
    QSqlQuery query(m_db);
    if (!query.exec(statement))
        failing("written", SqlReason(query.lastError()));
}

// BEGIN IMMEDIATE takes the write lock at once, so that two writers wait for each other
// (within the busy timeout) instead of one failing when it upgrades a read.
void DeliveryHistory::begin() const {
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, so it is
// rolled back here before the error is thrown.
void DeliveryHistory::commit() const {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QString reason = SqlReason(query.lastError());
        rollback();
        failing("written", reason);
    }
}

// The result is ignored on purpose: SQLite may already have rolled back by itself, and the error
// that led here is the one to report.
void DeliveryHistory::rollback() const {
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

// Writes the delivery and its compact row, so it must run inside the caller's transaction;
// otherwise a failure of the second insert would leave the first behind.
void DeliveryHistory::insertDelivery(const Delivery& delivery) const {
    const QDateTime time = delivery.time.isValid() ? delivery.time : QDateTime::currentDateTime();
    QStringList departures = BookingFacts::fromSnapshot(delivery.snapshot).departures();
    // Sorted as text, which is also how the SQL compares them, so the first and last entries bound
    // the whole list.
    departures.sort();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "INSERT INTO deliveries (time_ms, utc_offset, record_locator, kind, target, route,"
        " template, language, passengers, segments, sha256, snapshot)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(time.toMSecsSinceEpoch());
    query.addBindValue(time.offsetFromUtc());
    query.addBindValue(NormalLocator(delivery.recordLocator));
    query.addBindValue(DeliveryKindName(delivery.kind));
    query.addBindValue(Text(delivery.target));
    query.addBindValue(Text(delivery.route));
    query.addBindValue(Text(delivery.templateNo));
    query.addBindValue(Text(delivery.language));
    query.addBindValue(JoinedJson(delivery.passengers));
    query.addBindValue(JoinedJson(delivery.segments));
    query.addBindValue(Text(delivery.sha256.toLower()));
    query.addBindValue(
        QString::fromUtf8(QJsonDocument(delivery.snapshot).toJson(QJsonDocument::Compact)));
    if (!query.exec())
        failing("written", SqlReason(query.lastError()));
    QSqlQuery compact(m_db);
    compact.prepare(QStringLiteral("INSERT INTO delivered_facts (delivery_id, compact,"
                                   " departures, first_departure, last_departure)"
                                   " VALUES (?, ?, ?, ?, ?)"));
    // The id SQLite has just given the delivery, which ties the two rows together.
    compact.addBindValue(query.lastInsertId());
    compact.addBindValue(CompactBooking(delivery.snapshot));
    // lastDeliveredOf splits this at the spaces again, so a departure's text must not contain one.
    compact.addBindValue(Text(departures.join(QLatin1Char(' '))));
    compact.addBindValue(departures.isEmpty() ? QStringLiteral("") : departures.first());
    compact.addBindValue(departures.isEmpty() ? QStringLiteral("") : departures.last());
    if (!compact.exec())
        failing("written", SqlReason(compact.lastError()));
}

void DeliveryHistory::record(const Delivery& delivery) {
    record(delivery, {});
}

// Stores the delivery and the event states together or not at all. Events not in the list keep the
// rows they had.
void DeliveryHistory::record(const Delivery& delivery, const QList<CalendarEventState>& events) {
    begin();
    try {
        insertDelivery(delivery);
        const QDateTime time =
            delivery.time.isValid() ? delivery.time : QDateTime::currentDateTime();
        for (const CalendarEventState& event : events) {
            QSqlQuery query(m_db);
            // An event with the same locator and uid is overwritten, so only its latest sequence,
            // fingerprint and content remain.
            query.prepare(QStringLiteral(
                "INSERT OR REPLACE INTO calendar_events (record_locator, uid, sequence,"
                " fingerprint, event, cancelled, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"));
            query.addBindValue(NormalLocator(delivery.recordLocator));
            query.addBindValue(Text(event.uid));
            query.addBindValue(event.sequence);
            query.addBindValue(Text(QString::fromLatin1(event.fingerprint)));
            // A null byte array would be bound as NULL, which the column refuses; QByteArray("")
            // is empty but not null.
            query.addBindValue(event.event.isNull() ? QByteArray("") : event.event);
            query.addBindValue(event.cancelled ? 1 : 0);
            query.addBindValue(time.toMSecsSinceEpoch());
            if (!query.exec())
                failing("written", SqlReason(query.lastError()));
        }
    } catch (...) {
        rollback();
        throw;
    }
    // Outside the try block, because commit rolls back by itself when it fails.
    commit();
}

QList<Delivery> DeliveryHistory::deliveries(const QString& recordLocator,
                                            bool withSnapshots) const {
    // SQLite takes a negative LIMIT as no limit.
    return select(recordLocator, withSnapshots, -1);
}

// Returns the booking's deliveries newest first; where two have the same time, the one with the
// higher id comes first.
QList<Delivery> DeliveryHistory::select(const QString& recordLocator, bool withSnapshots,
                                        int limit) const {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Without snapshots an empty literal takes the column's place, so the large text is not
    // fetched and the column numbers below stay the same.
    query.prepare(
        QStringLiteral("SELECT time_ms, record_locator, kind, target, route, template, language,"
                       " passengers, segments, sha256, %1 FROM deliveries"
                       " WHERE record_locator = ? ORDER BY time_ms DESC, id DESC LIMIT %2")
            .arg(withSnapshots ? QStringLiteral("snapshot") : QStringLiteral("''"))
            .arg(limit));
    query.addBindValue(NormalLocator(recordLocator));
    if (!query.exec())
        failing("read", SqlReason(query.lastError()));
    QList<Delivery> list;
    while (query.next()) {
        Delivery d;
        d.time = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong()).toLocalTime();
        d.recordLocator = query.value(1).toString();
        d.kind = DeliveryKindFromName(query.value(2).toString()).value_or(DeliveryKind::Print);
        d.target = query.value(3).toString();
        d.route = query.value(4).toString();
        d.templateNo = query.value(5).toString();
        d.language = query.value(6).toString();
        d.passengers = SplitJson(query.value(7).toString());
        d.segments = SplitJson(query.value(8).toString());
        d.sha256 = query.value(9).toString();
        if (withSnapshots)
            d.snapshot = QJsonDocument::fromJson(query.value(10).toString().toUtf8()).object();
        list.append(d);
    }
    return list;
}

std::optional<Delivery> DeliveryHistory::lastDelivery(const QString& recordLocator) const {
    // The newest delivery alone, so that a long history reads one snapshot.
    const QList<Delivery> newest = select(recordLocator, true, 1);
    if (newest.isEmpty())
        return std::nullopt;
    return newest.first();
}

// The locators come back in the normal form they were stored in, each once and in text order.
QStringList DeliveryHistory::recordLocators() const {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral(
            "SELECT DISTINCT record_locator FROM deliveries ORDER BY record_locator")))
        failing("read", SqlReason(query.lastError()));
    QStringList list;
    while (query.next())
        list.append(query.value(0).toString());
    return list;
}

// Expects the columns in the order id, time, locator, kind, target, compact, departures, so both
// queries that feed it must keep to that. Where the left join found no facts, the compact column
// is NULL and reads as an empty byte array.
LastDelivered DeliveryHistory::lastDeliveredOf(const QSqlQuery& row) const {
    LastDelivered last;
    last.id = row.value(0).toLongLong();
    Delivery& d = last.delivery;
    d.time = QDateTime::fromMSecsSinceEpoch(row.value(1).toLongLong()).toLocalTime();
    d.recordLocator = row.value(2).toString();
    d.kind = DeliveryKindFromName(row.value(3).toString()).value_or(DeliveryKind::Print);
    d.target = row.value(4).toString();
    last.compact = row.value(5).toByteArray();
    if (IsCompactBooking(last.compact)) {
        // Skipping empty parts turns the "" of a booking without flights into an empty list, not a
        // list with one empty entry.
        last.departures = row.value(6).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return last;
    }
    // Written by an older program (or in a newer one's form): the snapshot says the same.
    const QJsonObject snapshot = snapshotOf(last.id);
    // The facts are set only on this path: they have been worked out anyway, and passing them on
    // spares the caller from reading them out of the compact form.
    last.facts = BookingFacts::fromSnapshot(snapshot);
    last.compact = CompactBooking(snapshot);
    last.departures = last.facts->departures();
    return last;
}

// An unknown id, or text that is not a JSON object, gives an empty object; only a failing query
// throws.
QJsonObject DeliveryHistory::snapshotOf(qint64 id) const {
    QSqlQuery snapshot(m_db);
    snapshot.setForwardOnly(true);
    snapshot.prepare(QStringLiteral("SELECT snapshot FROM deliveries WHERE id = ?"));
    snapshot.addBindValue(id);
    if (!snapshot.exec())
        failing("read", SqlReason(snapshot.lastError()));
    if (!snapshot.next())
        return {};
    return QJsonDocument::fromJson(snapshot.value(0).toString().toUtf8()).object();
}

BookingFacts DeliveryHistory::snapshotFacts(qint64 id) const {
    return BookingFacts::fromSnapshot(snapshotOf(id));
}

namespace {
// Newest means the latest time, not the highest id: a delivery recorded later with an earlier time
// does not take over. At equal times id 8 wins over id 7. It must sort as select does, so that all
// lookups agree on the same delivery. It has a single placeholder, the normalised locator.
const QString kNewestOfBooking = QStringLiteral("SELECT id FROM deliveries WHERE record_locator = ?"
                                                " ORDER BY time_ms DESC, id DESC LIMIT 1");
} // namespace

// Yields at most one row. For a booking without deliveries the subquery is NULL, which equals no
// id, so the result is nullopt.
std::optional<LastDelivered> DeliveryHistory::lastDelivered(const QString& recordLocator) const {
    // Asked at every import after a delivery: prepared once.
    if (!m_lastDeliveredQuery) {
        m_lastDeliveredQuery = std::make_unique<QSqlQuery>(m_db);
        m_lastDeliveredQuery->setForwardOnly(true);
        if (!m_lastDeliveredQuery->prepare(
                QStringLiteral("SELECT d.id, d.time_ms, d.record_locator, d.kind, d.target,"
                               " f.compact, f.departures FROM deliveries d"
                               " LEFT JOIN delivered_facts f ON f.delivery_id = d.id"
                               " WHERE d.id = (%1)")
                    .arg(kNewestOfBooking))) {
            const QString reason = SqlReason(m_lastDeliveredQuery->lastError());
            // Dropped, so that the next call prepares it anew and does not run a statement that
            // was never prepared.
            m_lastDeliveredQuery.reset();
            failing("read", reason);
        }
    }
    QSqlQuery& query = *m_lastDeliveredQuery;
    query.bindValue(0, NormalLocator(recordLocator));
    if (!query.exec())
        failing("read", SqlReason(query.lastError()));
    std::optional<LastDelivered> last;
    if (query.next())
        last = lastDeliveredOf(query);
    // Done with, so that the statement holds no read of the file open.
    query.finish();
    return last;
}

// Reads just the id, a cheap way for DeliveredBookings to see whether what it keeps is still the
// newest. Ids start at 1, so 0 is free to mean none.
qint64 DeliveryHistory::lastDeliveryId(const QString& recordLocator) const {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(kNewestOfBooking);
    query.addBindValue(NormalLocator(recordLocator));
    if (!query.exec())
        failing("read", SqlReason(query.lastError()));
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Returns candidates, not a final answer. The test is whether the span from first to last
// departure overlaps the window: flights on days 1 and 30 pass for a window of days 5 to 8 though
// neither falls in it. Deliveries without a facts row are returned whatever their dates. The
// caller must check the departures themselves, as departingWithin does.
QList<LastDelivered> DeliveryHistory::lastDeliveredDepartingWithin(const QDateTime& now,
                                                                   int days) const {
    const DepartureWindow window(now, days);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT d.id, d.time_ms, d.record_locator, d.kind, d.target, f.compact, f.departures"
        " FROM (SELECT DISTINCT record_locator AS booking FROM deliveries) b"
        " JOIN deliveries d ON d.id = (SELECT id FROM deliveries WHERE record_locator = b.booking"
        " ORDER BY time_ms DESC, id DESC LIMIT 1)"
        " LEFT JOIN delivered_facts f ON f.delivery_id = d.id"
        " WHERE f.delivery_id IS NULL"
        " OR (f.first_departure <> '' AND f.first_departure <= ? AND f.last_departure >= ?)"
        " ORDER BY b.booking"));
    // Bound in the order of the placeholders: the first departure is held against the window's
    // end, the last against its start.
    query.addBindValue(window.latest());
    query.addBindValue(window.earliest());
    if (!query.exec())
        failing("read", SqlReason(query.lastError()));
    QList<LastDelivered> list;
    while (query.next())
        list.append(lastDeliveredOf(query));
    return list;
}

// Cancelled events are included, marked by their flag; the order by uid keeps the result the same
// from call to call.
QList<CalendarEventState> DeliveryHistory::calendarEvents(const QString& recordLocator) const {
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT uid, sequence, fingerprint, event, cancelled"
                                 " FROM calendar_events WHERE record_locator = ? ORDER BY uid"));
    query.addBindValue(NormalLocator(recordLocator));
    if (!query.exec())
        failing("read", SqlReason(query.lastError()));
    QList<CalendarEventState> list;
    while (query.next()) {
        CalendarEventState state;
        state.uid = query.value(0).toString();
        state.sequence = query.value(1).toInt();
        state.fingerprint = query.value(2).toString().toLatin1();
        state.event = query.value(3).toByteArray();
        state.cancelled = query.value(4).toInt() != 0;
        list.append(state);
    }
    return list;
}

// Removes what is strictly older than the limit: with keepDays 30 and now at noon on 30 June, a
// row from noon on 31 May stays and one a millisecond earlier goes. Returns the number of
// deliveries removed, without the calendar events.
int DeliveryHistory::removeOlderThan(int keepDays, const QDateTime& now) {
    // Keeping nothing removes also what a clock set ahead recorded.
    const qint64 limit = keepDays <= 0 ? std::numeric_limits<qint64>::max()
                                       : now.addDays(-keepDays).toMSecsSinceEpoch();
    begin();
    int removed = 0;
    try {
        // Each table goes by its own time, so an event's state lasts as long as the delivery that
        // last wrote it would.
        for (const QString& table :
             {QStringLiteral("deliveries"), QStringLiteral("calendar_events")}) {
            QSqlQuery query(m_db);
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE time_ms < ?").arg(table));
            query.addBindValue(limit);
            if (!query.exec())
                failing("written", SqlReason(query.lastError()));
            if (table == QLatin1String("deliveries"))
                removed = query.numRowsAffected();
        }
        // With their deliveries, also those an older program removed without knowing them.
        exec(QStringLiteral("DELETE FROM delivered_facts WHERE delivery_id NOT IN"
                            " (SELECT id FROM deliveries)"));
    } catch (...) {
        rollback();
        throw;
    }
    commit();
    return removed;
}

} // namespace trov
