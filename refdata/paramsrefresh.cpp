#include "paramsrefresh.h"

#include "base/errors.h"
#include "platform/ansicodepage.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace trov {
namespace {

// The longest line number a three-digit sno can hold.
constexpr int kMaxLines = 999;
// Declared widths of the key fields.
constexpr int kKindWidth = 20;
constexpr int kCodeWidth = 50;
constexpr int kTextWidth = 255;

QString DecodeListFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi = MakeAnsiDecoder();
    text = ansi.decode(bytes);
    if (ansi.hasError())
        throw Error(QStringLiteral("it is neither UTF-8 nor %1 text").arg(AnsiCodePageName()));
    return text;
}

void Exec(QSqlQuery& query, const QString& what) {
    if (!query.exec())
        throw Error(what + QStringLiteral(": ") + query.lastError().text());
}

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db) : m_db(db) {
        if (!m_db.transaction())
            throw Error(QStringLiteral("the database refused a transaction: ") +
                        m_db.lastError().text());
    }
    ~Transaction() {
        if (!m_done)
            m_db.rollback();
    }
    void commit() {
        if (!m_db.commit())
            throw Error(QStringLiteral("the changes could not be stored: ") +
                        m_db.lastError().text());
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

void CheckWidth(const QString& value, int width, const QString& field) {
    if (value.size() > width)
        throw Error(QStringLiteral("the %1 is longer than %2 characters").arg(field).arg(width));
}

} // namespace

ParamsRefreshResult RefreshParamsFromFile(QSqlDatabase db, const QString& filePath) {
    const QString shown = QDir::toNativeSeparators(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The placeholder list %1 cannot be read: %2")
                        .arg(shown, file.errorString()));
    QString text;
    try {
        text = DecodeListFile(file.readAll());
    } catch (const Error& e) {
        throw Error(
            QStringLiteral("The placeholder list %1 cannot be read: %2").arg(shown, e.message()));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    if (lines.size() > kMaxLines)
        throw Error(QStringLiteral("The placeholder list %1 has %2 lines; at most %3 can be "
                                   "numbered. Params is unchanged.")
                        .arg(shown)
                        .arg(lines.size())
                        .arg(kMaxLines));

    ParamsRefreshResult result;
    Transaction transaction(db);
    int lineNumber = 0;
    try {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE Params SET sno = '000'"));
        Exec(query, QStringLiteral("the order numbers could not be reset"));

        QSqlQuery renumber(db);
        // Kind and code match whatever their letter case, as the reference database's own
        // comparison does.
        renumber.prepare(QStringLiteral(
            "UPDATE Params SET sno = ? WHERE kind = ? COLLATE NOCASE AND code = ? COLLATE NOCASE"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO Params (sno, kind, code, cname, ename) VALUES (?, ?, ?, ?, ?)"));
        for (const QString& rawLine : std::as_const(lines)) {
            ++lineNumber;
            QString line = rawLine;
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(QLatin1Char(','));
            const QString sno = QStringLiteral("%1").arg(lineNumber, 3, 10, QLatin1Char('0'));
            const QString kind = fields.value(0);
            const QString code = fields.value(1);
            renumber.bindValue(0, sno);
            renumber.bindValue(1, kind);
            renumber.bindValue(2, code);
            Exec(renumber, QStringLiteral("the row could not be renumbered"));
            if (renumber.numRowsAffected() > 0) {
                ++result.kept;
                continue;
            }
            if (fields.size() < 3)
                continue; // nothing to describe a new row with
            if (kind.isEmpty() || code.isEmpty())
                throw Error(QStringLiteral("the kind or the code is empty"));
            CheckWidth(kind, kKindWidth, QStringLiteral("kind"));
            CheckWidth(code, kCodeWidth, QStringLiteral("code"));
            CheckWidth(fields[2], kTextWidth, QStringLiteral("Chinese description"));
            CheckWidth(fields.value(3), kTextWidth, QStringLiteral("English description"));
            insert.bindValue(0, sno);
            insert.bindValue(1, kind);
            insert.bindValue(2, code);
            insert.bindValue(3, fields[2]);
            insert.bindValue(4, fields.size() > 3 ? QVariant(fields[3]) : QVariant());
            Exec(insert, QStringLiteral("the row could not be added"));
            ++result.added;
        }
        lineNumber = 0;
        query.prepare(QStringLiteral("DELETE FROM Params WHERE sno = '000'"));
        Exec(query, QStringLiteral("the rows no longer listed could not be removed"));
        result.removed = query.numRowsAffected();
        transaction.commit();
    } catch (const Error& e) {
        const QString where =
            lineNumber > 0 ? QStringLiteral(", line %1").arg(lineNumber) : QString();
        throw Error(QStringLiteral("The placeholder list %1%2: %3. Params is unchanged.")
                        .arg(shown, where, e.message()));
    }
    return result;
}

} // namespace trov
