#include "sqlitefile.h"

#include "base/errors.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace trov {

namespace {

QString NextConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("trov_updater_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

SqliteFile::SqliteFile(const QString& path, Access access)
    : m_path(path), m_connectionName(NextConnectionName()) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        throw Error(QStringLiteral("The database %1 does not exist").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("The database %1 cannot be read: %2").arg(shown, file.errorString()));
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw Error(QStringLiteral("The database %1 is not a SQLite database file").arg(shown));
    file.close();

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (access == Access::ReadOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_db.open()) {
        const QString text = SqlErrorText(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw Error(QStringLiteral("The database %1 cannot be opened: %2").arg(shown, text));
    }
}

SqliteFile::~SqliteFile() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString SqlErrorText(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

QString QuoteName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace trov
