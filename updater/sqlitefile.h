#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace trov {

// One connection to a reference database file, removed again when it goes out of scope.
class SqliteFile {
public:
    enum class Access { ReadOnly, ReadWrite };

    // Throws trov::Error naming the file when it is missing, unreadable or not a SQLite
    // database (SQLite would otherwise create an empty database in its place).
    SqliteFile(const QString& path, Access access);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    QSqlDatabase& db() { return m_db; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
};

// The database's own text of the last error of a query or connection, without Qt's
// additions; falls back to the whole text.
QString SqlErrorText(const QSqlError& error);

// A name quoted for SQLite ("a""b").
QString QuoteName(const QString& name);

} // namespace trov
