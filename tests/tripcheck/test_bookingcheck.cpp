// What the check reads around the booking: its settings, the generated CityCode columns,
// the dismissals of the agent and where a finding points in the editor's tree.
#include "base/errors.h"
#include "base/inifile.h"
#include "booking/pagetree.h"
#include "editor/bookingcheck.h"
#include "platform/settings.h"
#include "tripfixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

using namespace trov;

TEST(TripCheckSettings, DefaultsValuesAndBadValues) {
    TripCheckSettings s = ReadTripCheckSettings(Settings(IniFile::fromText(QString())));
    EXPECT_EQ(s.minConnectMinutes, 60);
    EXPECT_EQ(s.minConnectMinutesCrossBorder, 90);
    s = ReadTripCheckSettings(Settings(IniFile::fromText(QStringLiteral(
        "[TripCheck]\r\nMinConnectMinutes=45\r\nMinConnectMinutesCrossBorder=120\r\n"))));
    EXPECT_EQ(s.minConnectMinutes, 45);
    EXPECT_EQ(s.minConnectMinutesCrossBorder, 120);
    for (const char* bad : {"abc", "-5", "1441", ""}) {
        try {
            ReadTripCheckSettings(
                Settings(IniFile::fromText(QStringLiteral("[TripCheck]\r\nMinConnectMinutes=%1\r\n")
                                               .arg(QLatin1String(bad)))));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("MinConnectMinutes"))) << bad;
        }
    }
}

TEST(FindingList, DismissalsLastForTheBooking) {
    Finding stop;
    stop.rule = QStringLiteral("no-ticket");
    stop.severity = Severity::Stop;
    stop.passenger = QStringLiteral("1");
    Finding note = stop;
    note.rule = QStringLiteral("overnight-connection");
    note.severity = Severity::Note;
    note.passenger.clear();
    note.segment = QStringLiteral("2");

    FindingList list;
    list.setFindings(QStringLiteral("B2HJ5V"), {stop, note});
    EXPECT_TRUE(list.hasOpenStop());
    list.dismiss(stop);
    EXPECT_FALSE(list.hasOpenStop());
    EXPECT_EQ(list.open(), QList<Finding>{note});
    list.setFindings(QStringLiteral("B2HJ5V"), {stop, note}); // checked again
    EXPECT_FALSE(list.hasOpenStop());
    list.setFindings(QStringLiteral("K7TQ2M"), {stop});
    EXPECT_TRUE(list.hasOpenStop());
}

TEST(FindingPlace, PassengerOrTheTicketOfTheSegment) {
    Trip trip;
    trip.flights << Flight("1", "CX 465", "TPE-HKG", "20270312", "19:10", "20270312", "21:05")
                 << Flight("4", "BA 1438", "LHR-EDI", "20270316", "08:00", "20270316", "09:25");
    trip.passengers << TripPassenger{QStringLiteral("1"), QStringLiteral("LIN/CHIHHAO MR")}
                    << TripPassenger{QStringLiteral("2"), QStringLiteral("LIN/PEIYU MRS")};
    trip.coupons << TripCoupon{QStringLiteral("1602"), QStringLiteral("CX"),  QStringLiteral("465"),
                               D("20270312"),          QStringLiteral("TPE"), QStringLiteral("HKG"),
                               QStringLiteral("O")}
                 << TripCoupon{QStringLiteral("1252"), QStringLiteral("BA"),
                               QStringLiteral("1438"), D("20270316"),
                               QStringLiteral("LHR"),  QStringLiteral("EDI"),
                               QStringLiteral("O")};
    PageTree tree;
    tree.addPassenger(QStringLiteral("1.LIN/CHIHHAO MR"));
    PageTree::Node& second = tree.addPassenger(QStringLiteral("2.LIN/PEIYU MRS"));
    tree.addTicket(second, QStringLiteral("1602"));
    tree.addTicket(second, QStringLiteral("1252"));

    auto place = [&](const char* passenger, const char* segment) {
        Finding f;
        f.passenger = QString::fromLatin1(passenger);
        f.segment = QString::fromLatin1(segment);
        const TreePlace p = PlaceInTree(trip, tree, f);
        return std::pair{p.passenger, p.ticket};
    };
    EXPECT_EQ(place("2", ""), std::pair(1, -1));
    EXPECT_EQ(place("", "4"), std::pair(1, 1));
    EXPECT_EQ(place("1", "1"), std::pair(0, -1)); // passenger 1 holds no ticket for it
    EXPECT_EQ(place("", "9"), std::pair(-1, -1));
}

// The language databases the build makes know every seeded code's country, city and zone.
TEST(CityCodeData, EveryRowHasCountryCityAndZone) {
    for (const char* database : {"TW.mdb", "EN.mdb"}) {
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral(TROV_PROGRAM_DIR "/Data/") + QLatin1String(database));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(QStringLiteral("SELECT code, Country, City, TimeZone FROM CityCode"), db);
            QHash<QString, QStringList> rows;
            while (q.next())
                rows.insert(q.value(0).toString(),
                            {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
            EXPECT_GT(rows.size(), 200) << database;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                const QStringList& v = it.value();
                EXPECT_EQ(v[0].size(), 2) << it.key().toStdString();
                EXPECT_FALSE(v[1].isEmpty()) << it.key().toStdString();
                EXPECT_TRUE(QTimeZone(v[2].toLatin1()).isValid()) << it.key().toStdString();
                // A served city is a row of its own.
                EXPECT_TRUE(rows.contains(v[1])) << it.key().toStdString();
            }
            struct Expected {
                const char* code;
                QStringList values;
            } expected[] = {
                {"NRT", {"JP", "TYO", "Asia/Tokyo"}},   {"HND", {"JP", "TYO", "Asia/Tokyo"}},
                {"TYO", {"JP", "TYO", "Asia/Tokyo"}},   {"EWR", {"US", "NYC", "America/New_York"}},
                {"TSA", {"TW", "TPE", "Asia/Taipei"}},  {"HNL", {"US", "HNL", "Pacific/Honolulu"}},
                {"GUM", {"GU", "GUM", "Pacific/Guam"}}, {"EDI", {"GB", "EDI", "Europe/London"}},
            };
            for (const Expected& e : expected)
                EXPECT_EQ(rows.value(QString::fromLatin1(e.code)), e.values) << e.code;
        }
        QSqlDatabase::removeDatabase(connection);
    }
}
