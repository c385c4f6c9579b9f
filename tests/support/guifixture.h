#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include <functional>

// A program folder of the test's own: the built reference databases copied in; settings
// and language files are written by the test.
class ProgramFolder {
public:
    ProgramFolder() {
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        for (const char* name : {"sys.mdb", "TW.mdb", "EN.mdb"})
            QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/") + QLatin1String(name),
                        m_dir.filePath(QStringLiteral("Data/") + QLatin1String(name)));
    }
    // With a trailing '/'.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    void write(const QString& name, const QString& text) const {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    QString read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Runs SQL statements on a database of the folder ("TW.mdb"), before a workspace
    // opens it.
    void sql(const QString& database, const QStringList& statements) const {
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(file(QStringLiteral("Data/") + database));
            ASSERT_TRUE(db.open());
            for (const QString& statement : statements) {
                QSqlQuery query(db);
                ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }

private:
    QTemporaryDir m_dir;
};

// Lets events run until condition holds; false when it did not within a generous time.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs a script in a page and waits for its result.
inline QVariant RunScript(QWebEnginePage* page, const QString& script,
                          quint32 world = QWebEngineScript::ApplicationWorld) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    return result;
}
