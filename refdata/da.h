#pragma once

#include "dataset.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace trov {

// The data module: the connections to the system database (Data/sys.mdb) and the
// language database (Data/<translation code>.mdb), and one dataset per reference table.
class Da {
public:
    enum class Connection { System, Language };

    Da(QString programFolder, QString translationCode);
    ~Da();
    Da(const Da&) = delete;
    Da& operator=(const Da&) = delete;

    // Opens every dataset in creation order and returns what could not be opened, for
    // the caller to show. A database that is missing or unusable gives one problem naming
    // its file; its datasets stay closed and the other database still opens. On a
    // database that opens, the first dataset that fails gives its problem and the
    // datasets after it stay closed.
    QStringList openAll();
    void closeAll();

    // Closes the language database, switches to translationCode and reopens every
    // dataset on it; each dataset that fails gives a problem and the others still reopen.
    // Returns the problems, which openProblems() also holds when the listeners are told.
    QStringList reopenLanguageDatabase(const QString& translationCode);

    // The problems of the latest openAll() or reopenLanguageDatabase(), in the order met;
    // empty when everything opened.
    const QStringList& openProblems() const { return m_openProblems; }

    const QString& translationCode() const { return m_translationCode; }
    QString systemDatabasePath() const;
    QString languageDatabasePath() const;
    QString languageDatabasePath(const QString& translationCode) const;

    // The free query on the language database, for statements over Params.
    QSqlQuery query() const;

    // The open connection to a database, for the maintenance windows' own models.
    // Throws trov::Error naming the file when it cannot be opened.
    QSqlDatabase database(Connection which);
    // Reads a dataset again from its table, after a maintenance window changed it; the
    // current row stays on the same key where it still exists.
    void reload(Dataset& dataset);

    // Told before the language database closes (anything holding its connection lets
    // go) and after it has reopened (openProblems() then says what failed), in the order
    // they were added.
    struct LanguageDatabaseListener {
        std::function<void()> closing;
        std::function<void()> reopened;
    };
    void addLanguageDatabaseListener(LanguageDatabaseListener listener) {
        m_languageListeners.push_back(std::move(listener));
    }

    // Reference lookups by value. Each returns the first row, in the table's order, whose
    // key equals the text exactly (letter case and spaces count, as the tables hold the
    // codes), or an empty row. None of them moves a dataset's current row, so a grid
    // showing a table keeps its place. The indexes behind them are rebuilt when a table
    // is opened, reloaded or edited.
    RefRow company() const { return tbComp.rowAt(0); }
    // The system settings row: Sno "1", else the first row there is.
    RefRow sysdb() const;
    RefRow airline(const QString& code) const { return byKey(tbAirNo, "air_no", code); }
    // The airline whose ticket prefix (tktno) is the given one.
    RefRow airlineByTicketPrefix(const QString& prefix) const {
        return byKey(tbAirNo, "tktno", prefix);
    }
    // The airport telephone row of an airline in a city: found only when the airline
    // exists in AirLines (AirLinePhone is a detail of it).
    RefRow airlinePhone(const QString& airline, const QString& city) const;
    RefRow city(const QString& code) const { return byKey(tbCitycode, "code", code); }
    RefRow aircraft(const QString& code) const { return byKey(tbAricraft, "code", code); }
    RefRow hotelStatus(const QString& status) const { return byKey(tbHtlStatus, "status", status); }
    RefRow carStatus(const QString& status) const { return byKey(tbCarStatus, "status", status); }
    RefRow seatStatus(const QString& status) const { return byKey(tbSeatStatus, "status", status); }
    RefRow seatDescription(const QString& status) const {
        return byKey(tbSeatDes, "status", status);
    }
    RefRow mealStatus(const QString& status) const { return byKey(tbMealStatus, "status", status); }
    RefRow meal(const QString& code) const { return byKey(tbMeal, "code", code); }
    RefRow carType(const QString& code) const { return byKey(tbCarType, "code", code); }
    RefRow carVendor(const QString& code) const { return byKey(tbCarVendor, "code", code); }
    RefRow roomType(const QString& code) const { return byKey(tbRoomType, "code", code); }
    RefRow ssr(const QString& code) const { return byKey(tbSsr, "code", code); }
    RefRow dayChange(const QString& code) const { return byKey(tbDaydef, "code", code); }
    RefRow templateNumbered(const QString& sno) const { return byKey(tbTemplate, "sno", sno); }
    RefRow firstTemplate() const { return tbTemplate.rowAt(0); }
    RefRow param(const QString& kind, const QString& code) const;

    std::vector<Dataset*> datasets();
    Connection connectionOf(const Dataset& dataset) const;

    Dataset tbComp{QStringLiteral("tbComp"), QStringLiteral("Company")};
    Dataset tbSysdb{QStringLiteral("tbSysdb"), QStringLiteral("Sysdb")};
    Dataset tbAirLinePhone{QStringLiteral("tbAirLinePhone"), QStringLiteral("AirLinePhone"),
                           QStringLiteral("air_no")};
    Dataset tbAirNo{QStringLiteral("tbAirNo"), QStringLiteral("AirLines")};
    Dataset tbCitycode{QStringLiteral("tbCitycode"), QStringLiteral("CityCode"),
                       QStringLiteral("code")};
    Dataset tbAricraft{QStringLiteral("tbAricraft"), QStringLiteral("aircraft"),
                       QStringLiteral("code")};
    Dataset tbHtlStatus{QStringLiteral("tbHtlStatus"), QStringLiteral("HtlStatus"),
                        QStringLiteral("status")};
    Dataset tbCarStatus{QStringLiteral("tbCarStatus"), QStringLiteral("CarStatus"),
                        QStringLiteral("status")};
    Dataset tbSeatStatus{QStringLiteral("tbSeatStatus"), QStringLiteral("SeatStatus"),
                         QStringLiteral("status")};
    Dataset tbSeatDes{QStringLiteral("tbSeatDes"), QStringLiteral("SeatDes"),
                      QStringLiteral("status")};
    Dataset tbCarType{QStringLiteral("tbCarType"), QStringLiteral("CarType"),
                      QStringLiteral("code")};
    Dataset tbCarVendor{QStringLiteral("tbCarVendor"), QStringLiteral("CarVendor"),
                        QStringLiteral("code")};
    Dataset tbMeal{QStringLiteral("tbMeal"), QStringLiteral("Meal"), QStringLiteral("code")};
    Dataset tbDaydef{QStringLiteral("tbDaydef"), QStringLiteral("Daydef"), QStringLiteral("code")};
    Dataset tbMealStatus{QStringLiteral("tbMealStatus"), QStringLiteral("MealStatus"),
                         QStringLiteral("status")};
    Dataset tbRoomType{QStringLiteral("tbRoomType"), QStringLiteral("RoomType"),
                       QStringLiteral("code")};
    Dataset tbSsr{QStringLiteral("tbSsr"), QStringLiteral("Ssr"), QStringLiteral("code")};
    Dataset tbParams{QStringLiteral("tbParams"), QStringLiteral("Params"), QStringLiteral("sno")};
    Dataset tbTemplate{QStringLiteral("tbTemplate"), QStringLiteral("Template"),
                       QStringLiteral("sno")};

private:
    static RefRow byKey(const Dataset& table, const char* field, const QString& key) {
        return table.find(QLatin1StringView(field), key);
    }
    // Opens the connection to file; throws trov::Error naming the file when it is
    // missing, unreadable or not a SQLite database.
    QSqlDatabase connect(Connection which);
    void disconnect(Connection which);
    QString connectionName(Connection which) const;
    // Opens the datasets of one database, adding what fails to m_openProblems.
    void openDatasetsOn(Connection which, bool continueAfterFailure);

    QString m_programFolder;
    QString m_translationCode;
    QStringList m_openProblems;
    QString m_connectionPrefix;
    std::vector<LanguageDatabaseListener> m_languageListeners;
};

} // namespace trov
