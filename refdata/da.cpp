#include "da.h"

#include "base/errors.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace trov {

Da::Da(QString programFolder, QString translationCode)
    : m_programFolder(WithTrailingSlash(programFolder)),
      m_translationCode(std::move(translationCode)),
      m_connectionPrefix(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // AirLinePhone shows only the rows of the airline that is current in AirLines.
    tbAirNo.setCurrentChangedHandler([this] {
        tbAirLinePhone.setDetailFilter(QStringLiteral("air_no"),
                                       tbAirNo.fieldText(QStringLiteral("air_no")));
    });
    tbAirLinePhone.setDetailFilter(QStringLiteral("air_no"), QString());
}

Da::~Da() {
    closeAll();
}

std::vector<Dataset*> Da::datasets() {
    return {&tbComp,     &tbSysdb,     &tbAirLinePhone, &tbAirNo,      &tbCitycode,
            &tbAricraft, &tbHtlStatus, &tbCarStatus,    &tbSeatStatus, &tbSeatDes,
            &tbCarType,  &tbCarVendor, &tbMeal,         &tbDaydef,     &tbMealStatus,
            &tbRoomType, &tbSsr,       &tbParams,       &tbTemplate};
}

Da::Connection Da::connectionOf(const Dataset& dataset) const {
    return (&dataset == &tbComp || &dataset == &tbSysdb || &dataset == &tbAirLinePhone)
               ? Connection::System
               : Connection::Language;
}

QString Da::systemDatabasePath() const {
    return m_programFolder + QStringLiteral("Data/sys.mdb");
}

QString Da::languageDatabasePath() const {
    return languageDatabasePath(m_translationCode);
}

QString Da::languageDatabasePath(const QString& translationCode) const {
    return FindFileIgnoringCase(m_programFolder + QStringLiteral("Data"),
                                translationCode + QStringLiteral(".mdb"));
}

QString Da::connectionName(Connection which) const {
    return m_connectionPrefix +
           (which == Connection::System ? QStringLiteral("-sys") : QStringLiteral("-lang"));
}

QSqlDatabase Da::connect(Connection which) {
    const QString name = connectionName(which);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    const QString path =
        which == Connection::System ? systemDatabasePath() : languageDatabasePath();
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        throw Error(QStringLiteral("The database %1 does not exist").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("The database %1 cannot be read: %2").arg(shown, file.errorString()));
    const QByteArray header = file.read(16);
    if (header != QByteArray("SQLite format 3\0", 16))
        throw Error(QStringLiteral("The database %1 is not a SQLite database file").arg(shown));
    file.close();
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        throw Error(QStringLiteral("The database %1 cannot be opened: %2")
                        .arg(shown, db.lastError().text()));
    return db;
}

void Da::disconnect(Connection which) {
    const QString name = connectionName(which);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void Da::openDatasetsOn(Connection which, bool continueAfterFailure) {
    QSqlDatabase db;
    try {
        db = connect(which);
    } catch (const Error& e) {
        m_openProblems.append(e.message());
        return;
    }
    for (Dataset* ds : datasets()) {
        if (connectionOf(*ds) != which)
            continue;
        try {
            ds->open(db);
        } catch (const Error& e) {
            m_openProblems.append(e.message());
            if (!continueAfterFailure)
                return; // at start-up the datasets after the failing one stay closed
        }
    }
}

QStringList Da::openAll() {
    closeAll();
    m_openProblems.clear();
    openDatasetsOn(Connection::System, false);
    openDatasetsOn(Connection::Language, false);
    // Re-apply the detail link now that both sides are loaded.
    tbAirLinePhone.setDetailFilter(QStringLiteral("air_no"),
                                   tbAirNo.fieldText(QStringLiteral("air_no")));
    return m_openProblems;
}

void Da::closeAll() {
    for (Dataset* ds : datasets())
        ds->close();
    disconnect(Connection::System);
    disconnect(Connection::Language);
}

QStringList Da::reopenLanguageDatabase(const QString& translationCode) {
    for (const LanguageDatabaseListener& listener : m_languageListeners)
        if (listener.closing)
            listener.closing();
    for (Dataset* ds : datasets())
        if (connectionOf(*ds) == Connection::Language)
            ds->close();
    disconnect(Connection::Language);
    m_translationCode = translationCode;
    m_openProblems.clear();
    openDatasetsOn(Connection::Language, true);
    tbAirLinePhone.setDetailFilter(QStringLiteral("air_no"),
                                   tbAirNo.fieldText(QStringLiteral("air_no")));
    for (const LanguageDatabaseListener& listener : m_languageListeners)
        if (listener.reopened)
            listener.reopened();
    return m_openProblems;
}

QSqlDatabase Da::database(Connection which) {
    return connect(which);
}

void Da::reload(Dataset& dataset) {
    const QSqlDatabase db = connect(connectionOf(dataset));
    // The key of the current row, to come back to it.
    const QStringList keyFields = dataset.fieldNames().mid(0, 1);
    const QString key = keyFields.isEmpty() ? QString() : dataset.fieldText(keyFields.first());
    dataset.close();
    dataset.open(db);
    if (!keyFields.isEmpty() && !key.isEmpty())
        dataset.locate(keyFields.first(), key);
    if (&dataset == &tbAirNo || &dataset == &tbAirLinePhone)
        tbAirLinePhone.setDetailFilter(QStringLiteral("air_no"),
                                       tbAirNo.fieldText(QStringLiteral("air_no")));
}

QSqlQuery Da::query() const {
    const QString name = connectionName(Connection::Language);
    if (!QSqlDatabase::contains(name))
        throw Error(QStringLiteral("The language database %1 is not open")
                        .arg(QDir::toNativeSeparators(languageDatabasePath())));
    return QSqlQuery(QSqlDatabase::database(name, false));
}

RefRow Da::airlinePhone(const QString& airline, const QString& city) const {
    if (!this->airline(airline))
        return {};
    return tbAirLinePhone.find({QStringLiteral("air_no"), QStringLiteral("citycode")},
                               {airline, city});
}

RefRow Da::sysdb() const {
    const RefRow numbered = tbSysdb.find(QStringLiteral("Sno"), QStringLiteral("1"));
    return numbered ? numbered : tbSysdb.rowAt(0);
}

RefRow Da::param(const QString& kind, const QString& code) const {
    return tbParams.find({QStringLiteral("kind"), QStringLiteral("code")}, {kind, code});
}

} // namespace trov
