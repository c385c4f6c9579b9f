#pragma once

// Small trips built by hand for the trip check and the calendar tests.
#include "itinerarycheck/trip.h"

#include <QHash>

inline QDate D(const char* yyyymmdd) {
    return trov::TripDate(QString::fromLatin1(yyyymmdd));
}

inline QTime T(const char* hhmm) {
    return QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm"));
}

// A flight "CX 465 TPE-HKG" departing and arriving at local dates and times.
inline trov::TripFlight Flight(const char* segNum, const char* carrierAndNumber, const char* route,
                               const char* departDate, const char* departTime,
                               const char* arriveDate, const char* arriveTime,
                               const char* status = "HK") {
    trov::TripFlight f;
    const QStringList cn = QString::fromLatin1(carrierAndNumber).split(QLatin1Char(' '));
    const QStringList r = QString::fromLatin1(route).split(QLatin1Char('-'));
    f.segNum = QString::fromLatin1(segNum);
    f.carrier = cn.value(0);
    f.flightNumber = cn.value(1);
    f.from = r.value(0);
    f.to = r.value(1);
    f.departDate = D(departDate);
    f.departTime = T(departTime);
    f.arriveDate = D(arriveDate);
    f.arriveTime = T(arriveTime);
    f.status = QString::fromLatin1(status);
    return f;
}

// A few real places: country, served city, zone.
inline trov::AirportLookup TestAirports() {
    static const QHash<QString, trov::AirportPlace> places = {
        {QStringLiteral("TPE"), {"TW", "TPE", "Asia/Taipei"}},
        {QStringLiteral("TSA"), {"TW", "TPE", "Asia/Taipei"}},
        {QStringLiteral("KHH"), {"TW", "KHH", "Asia/Taipei"}},
        {QStringLiteral("HKG"), {"HK", "HKG", "Asia/Hong_Kong"}},
        {QStringLiteral("NRT"), {"JP", "TYO", "Asia/Tokyo"}},
        {QStringLiteral("HND"), {"JP", "TYO", "Asia/Tokyo"}},
        {QStringLiteral("CTS"), {"JP", "SPK", "Asia/Tokyo"}},
        {QStringLiteral("LHR"), {"GB", "LON", "Europe/London"}},
        {QStringLiteral("LON"), {"GB", "LON", "Europe/London"}},
        {QStringLiteral("EDI"), {"GB", "EDI", "Europe/London"}},
        {QStringLiteral("JFK"), {"US", "NYC", "America/New_York"}},
        {QStringLiteral("GUM"), {"GU", "GUM", "Pacific/Guam"}},
        {QStringLiteral("HNL"), {"US", "HNL", "Pacific/Honolulu"}},
        {QStringLiteral("XXX"), {"", "", ""}},
    };
    return [](const QString& code) { return places.value(code); };
}
