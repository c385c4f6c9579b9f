#include "bookingcheck.h"
#include "deliveryrecorder.h"

#include "base/clock.h"
#include "base/errors.h"
#include "booking/pagetree.h"
#include "editor/itinerarysession.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QHash>

#include <memory>

namespace trov {
namespace {

QString CompanyField(Da& da, const char* field) {
    return da.company().text(QLatin1StringView(field)).trimmed();
}

} // namespace

QHash<QString, AirportPlace> ReadAirportPlaces(Da& da) {
    QHash<QString, AirportPlace> places;
    const Dataset& table = da.tbCitycode;
    if (!table.isOpen() || !table.hasField(QStringLiteral("TimeZone")))
        return places;
    places.reserve(table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row)
        places.insert(table.textAt(row, QStringLiteral("code")).trimmed(),
                      {table.textAt(row, QStringLiteral("Country")).trimmed(),
                       table.textAt(row, QStringLiteral("City")).trimmed(),
                       table.textAt(row, QStringLiteral("TimeZone")).trimmed()});
    return places;
}

TripCheckSettings ReadTripCheckSettings(const Settings& settings) {
    TripCheckSettings s;
    s.minConnectMinutes =
        settings.minutes(SettingKey::MinConnectMinutes).value_or(s.minConnectMinutes);
    s.minConnectMinutesCrossBorder = settings.minutes(SettingKey::MinConnectMinutesCrossBorder)
                                         .value_or(s.minConnectMinutesCrossBorder);
    return s;
}

Trip CurrentTrip(ItinerarySession& workspace) {
    const WorkTables& tables = workspace.tables();
    const CompositionState& s = workspace.state();
    return workspace.tripReading().trip(tables, s.currentRecordLocator, s.lastBookingReply);
}

Trip BookingCheck::trip() {
    return CurrentTrip(m_workspace);
}

AirportLookup BookingCheck::airports() {
    const QString database = m_workspace.da().languageDatabasePath();
    if (!m_places || database != m_placesDatabase) {
        m_places = std::make_shared<const QHash<QString, AirportPlace>>(
            ReadAirportPlaces(m_workspace.da()));
        m_placesDatabase = database;
    }
    return [places = m_places](const QString& code) { return places->value(code); };
}

QList<Finding> BookingCheck::check(const CheckRequest& request) {
    TripCheckContext context;
    context.today = Clock::today();
    context.airports = airports();
    context.pastStaysShown = m_workspace.state().ShowPast;
    context.scheduleOnly = request.scheduleOnly;
    context.smsPending = request.smsPending;
    context.mobileNumbers = request.mobileNumbers;
    context.settings = ReadTripCheckSettings(m_workspace.settings());
    context.changesSinceSent = m_workspace.state().SinceDelivery.changes;
    // The itinerary's Chinese is the one a Chinese interface reads best.
    context.chineseChangeTexts =
        m_workspace.settings().languageCode().compare(u"EN", Qt::CaseInsensitive) != 0;
    const LanguageFile& language = m_workspace.language();
    return RunTripCheck(trip(), context,
                        [&language](const QString& key) { return language.message(key); });
}

QByteArray BookingCheck::calendar() {
    return calendarFile().text;
}

CalendarFile BookingCheck::calendarFile() {
    Da& da = m_workspace.da();
    CalendarContext context;
    context.airports = airports();
    context.airlineName = [&da](const QString& code) {
        return da.airline(code).text(QStringLiteral("ename")).trimmed();
    };
    context.placeNames = CityCodeNames(da);
    context.reminderMinutes = m_workspace.settings().calendarReminderMinutes();
    context.organizerName = CompanyField(da, "cmp_ename");
    context.organizerEmail = CompanyField(da, "cmp_email");
    context.vendorLocators = m_workspace.state().VendorLocators;
    context.stamp = Clock::now();
    context.delivered = DeliveredCalendarEvents(m_workspace);
    return MakeCalendar(trip(), context);
}

QList<Finding> CheckCurrentBooking(ItinerarySession& workspace, const CheckRequest& request) {
    return BookingCheck(workspace).check(request);
}

QByteArray CurrentBookingCalendar(ItinerarySession& workspace) {
    return BookingCheck(workspace).calendar();
}

CalendarFile CurrentBookingCalendarFile(ItinerarySession& workspace) {
    return BookingCheck(workspace).calendarFile();
}

TreePlace PlaceInTree(const Trip& trip, const PageTree& tree, const Finding& finding) {
    const QList<PageTree::Node>& nodes = tree.nodes();
    // The tree lists the passengers in booking order, each with its ticket numbers.
    auto passengerRow = [&](const QString& index) {
        for (int p = 0; p < trip.passengers.size() && p < nodes.size(); ++p)
            if (SamePassenger(trip.passengers[p].index, index))
                return p;
        return -1;
    };
    TreePlace place;
    if (!finding.passenger.isEmpty())
        place.passenger = passengerRow(finding.passenger);
    if (finding.segment.isEmpty())
        return place;
    const TripFlight* flight = nullptr;
    for (const TripFlight& f : trip.flights)
        if (f.segNum.trimmed() == finding.segment.trimmed())
            flight = &f;
    if (!flight)
        return place;
    for (int p = 0; p < nodes.size(); ++p) {
        if (place.passenger >= 0 && p != place.passenger)
            continue;
        for (int t = 0; t < nodes[p].children.size(); ++t) {
            for (const TripCoupon& c : trip.coupons) {
                if (c.ticketNumber == nodes[p].children[t].text && c.carrier == flight->carrier &&
                    SameFlightNumber(c.flightNumber, flight->flightNumber) &&
                    c.date == flight->departDate) {
                    return {p, t};
                }
            }
        }
    }
    return place;
}

} // namespace trov
