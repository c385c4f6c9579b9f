#include "templatestore.h"

#include "base/errors.h"
#include "da.h"

#include <QSqlError>
#include <QSqlQuery>

namespace trov {

QStringList PlaceholderChoices(Da& da, const QString& itineraryLanguage) {
    QSqlQuery query = da.query();
    if (!query.exec(QStringLiteral("select * from params where kind<>'system' order by sno")))
        throw Error(QStringLiteral("The placeholder list cannot be read: ") +
                    query.lastError().text());
    const QString nameField = itineraryLanguage + QStringLiteral("name");
    QStringList choices;
    while (query.next())
        choices.append(query.value(QStringLiteral("code")).toString() + QLatin1Char('=') +
                       query.value(nameField).toString());
    return choices;
}

void MakeDefaultTemplate(Da& da, const QString& sno) {
    QSqlQuery query(da.database(Da::Connection::System));
    query.prepare(QStringLiteral("UPDATE Sysdb SET ctmpdef = ?"));
    query.addBindValue(sno);
    bool ok = query.exec();
    if (ok && query.numRowsAffected() == 0) { // the workstation row does not exist yet
        query.prepare(QStringLiteral("INSERT INTO Sysdb (Sno, ctmpdef) VALUES ('1', ?)"));
        query.addBindValue(sno);
        ok = query.exec();
    }
    if (!ok)
        throw Error(QStringLiteral("The default template could not be stored: ") +
                    query.lastError().text());
    da.reload(da.tbSysdb);
}

} // namespace trov
