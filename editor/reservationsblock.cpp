#include "reservationsblock.h"

#include "base/clock.h"
#include "bookingcheck.h"
#include "editor/itinerarysession.h"
#include "refdata/da.h"

#include <QHash>

#include <memory>

namespace trov {
namespace {

// A name of a code/ename/cname row in the language asked for, else in the other.
QString NameOf(const RefRow& row, bool english) {
    if (!row)
        return {};
    const QString first = row.text(english ? QStringLiteral("ename") : QStringLiteral("cname"));
    return first.trimmed().isEmpty()
               ? row.text(english ? QStringLiteral("cname") : QStringLiteral("ename")).trimmed()
               : first.trimmed();
}

} // namespace

ReservationContext ItineraryReservationContext(ItinerarySession& workspace) {
    Da& da = workspace.da();
    const CompositionState& state = workspace.state();
    const bool english = state.itineraryLanguage == QLatin1String("e");
    ReservationContext context;
    // An airport's place and its name come from the same row, and so do an airline's name
    // and vendor.
    auto cities = std::make_shared<QHash<QString, RefRow>>();
    auto city = [&da, cities](const QString& code) -> const RefRow& {
        auto it = cities->constFind(code);
        if (it == cities->cend())
            it = cities->insert(code, da.city(code));
        return *it;
    };
    auto airlines = std::make_shared<QHash<QString, RefRow>>();
    auto airline = [&da, airlines](const QString& code) -> const RefRow& {
        auto it = airlines->constFind(code);
        if (it == airlines->cend())
            it = airlines->insert(code, da.airline(code));
        return *it;
    };
    context.airports = [city](const QString& code) {
        const RefRow& row = city(code);
        if (!row)
            return AirportPlace{};
        return AirportPlace{row.text(QStringLiteral("Country")).trimmed(),
                            row.text(QStringLiteral("City")).trimmed(),
                            row.text(QStringLiteral("TimeZone")).trimmed()};
    };
    context.airlineName = [airline, english](const QString& code) {
        return NameOf(airline(code), english);
    };
    context.placeName = [city, english](const QString& code) {
        return NameOf(city(code), english);
    };
    context.carCompanyName = [&da, english](const QString& code) {
        return NameOf(da.carVendor(code), english);
    };
    // An airline's record locator of the booking is kept under its vendor code (airsno).
    context.airlineVendor = [airline](const QString& code) {
        const RefRow& row = airline(code);
        return row ? row.text(QStringLiteral("airsno")) : QString();
    };
    context.vendorLocators = state.VendorLocators;
    context.recordLocator = state.currentRecordLocator.trimmed();
    context.today = Clock::today();
    context.pastStaysShown = state.ShowPast;
    return context;
}

namespace {

// What the names and zones of codes are found in: the reference tables (a maintenance
// window's edit changes their revision) and the language of the names.
QByteArray ReferencesKey(ItinerarySession& workspace) {
    Da& da = workspace.da();
    // The language database is named by its translation code; reopening it changes the
    // revisions of its tables.
    QByteArray key = da.translationCode().toUtf8();
    for (const quint64 revision :
         {da.tbAirNo.revision(), da.tbCitycode.revision(), da.tbCarVendor.revision()})
        key.append('\x1f').append(QByteArray::number(revision));
    return key.append('\x1f').append(workspace.state().itineraryLanguage.toUtf8());
}

// Everything the reservations' shared parts are made from besides the ticked passengers:
// the reading of the booking and its tables, the reference data, and the context.
QByteArray PartsKey(ItinerarySession& workspace, const ReservationContext& context,
                    const QByteArray& referencesKey) {
    QByteArray key = referencesKey;
    key.append('\x1f')
        .append(QByteArray::number(workspace.tripReading().readings()))
        .append('\x1f')
        .append(QByteArray::number(workspace.tables().textRevision()));
    for (const QString& line : context.vendorLocators)
        key.append('\x1f').append(line.toUtf8());
    return key.append('\x1e')
        .append(context.recordLocator.toUtf8())
        .append('\x1f')
        .append(QByteArray::number(context.today.toJulianDay()))
        .append('\x1f')
        .append(context.pastStaysShown ? '1' : '0');
}

} // namespace

QString ItineraryReservationsScript(ItinerarySession& workspace) {
    const Trip trip = CurrentTrip(workspace);
    const ReservationContext context = ItineraryReservationContext(workspace);
    const QByteArray referencesKey = ReferencesKey(workspace);
    return ReservationsScript(workspace.reservationsWriter().json(
        workspace.tables(), trip, workspace.tree(), context,
        PartsKey(workspace, context, referencesKey), referencesKey));
}

} // namespace trov
