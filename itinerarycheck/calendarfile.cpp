#include "calendarfile.h"

#include "base/errors.h"
#include "refdata/da.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace trov {
namespace {

constexpr const char* kUidDomain = "@wayfolio.itinerary";

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}

icaltimetype IcalDate(const QDate& d) {
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

icaltimetype IcalDateTime(const QDate& d, const QTime& time) {
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    const QTime hm = time.isValid() ? time : QTime(0, 0);
    t.hour = hm.hour();
    t.minute = hm.minute();
    return t;
}

// The VTIMEZONE of a zone from a day on, named by its IANA name; null for a zone libical
// does not know. Kept for later calendars: making one reads the system's zone file.
const icalcomponent* Definition(const QString& name, const icaltimetype& from) {
    static std::map<QString, Component> prepared;
    const QString key = name + QLatin1Char('@') +
                        QString::number(icaltime_is_null_time(from) ? 0 : icaltime_as_timet(from));
    if (auto it = prepared.find(key); it != prepared.end())
        return it->second.get();
    if (prepared.size() > 256) // one program run sees a few zones and trips, not thousands
        prepared.clear();
    icalcomponent* definition = nullptr;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(Utf8(name).constData())) {
        definition = icalcomponent_new_clone(icaltimezone_get_component(zone));
        // The zone's rules from the trip on, not its history since the 1800s.
        if (!icaltime_is_null_time(from))
            icaltimezone_truncate_vtimezone(definition, from, icaltime_null_time(), 0);
        if (icalproperty* id = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(id, Utf8(name).constData());
    }
    return prepared.emplace(key, Component(definition)).first->second.get();
}

// The calendar's time zones: each one used gets its VTIMEZONE once.
class Zones {
public:
    // from: the first day of the calendar; the zone definitions start there.
    Zones(icalcomponent* calendar, const QDate& from) : m_calendar(calendar) {
        if (from.isValid())
            m_from = icaltime_from_timet_with_zone(
                time_t(QDateTime(from.addDays(-1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()), 0,
                icaltimezone_get_utc_timezone());
    }

    // The TZID of an IANA zone name (the name itself, as calendar programs expect it),
    // its VTIMEZONE added on first use; empty when the zone is unknown.
    QString tzid(const QString& name) {
        if (name.isEmpty())
            return {};
        if (auto it = m_known.constFind(name); it != m_known.cend())
            return it.value() ? name : QString();
        const icalcomponent* prepared = Definition(name, m_from);
        m_known.insert(name, prepared != nullptr);
        if (!prepared)
            return {};
        icalcomponent* definition = icalcomponent_new_clone(const_cast<icalcomponent*>(prepared));
        icalcomponent_add_component(m_calendar, definition);
        return name;
    }

private:
    icalcomponent* m_calendar;
    icaltimetype m_from = icaltime_null_time();
    QHash<QString, bool> m_known;
};

// DTSTART or DTEND at a local time of a zone (with its TZID), or floating.
icalproperty* TimeProperty(icalproperty_kind kind, const QDate& date, const QTime& time,
                           const QString& tzid) {
    icaltimetype t = IcalDateTime(date, time);
    icalproperty* p =
        kind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(t) : icalproperty_new_dtend(t);
    if (!tzid.isEmpty())
        icalproperty_add_parameter(p, icalparameter_new_tzid(Utf8(tzid).constData()));
    return p;
}

icalproperty* DateProperty(icalproperty_kind kind, const QDate& date) {
    const icaltimetype t = IcalDate(date);
    icalproperty* p =
        kind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(t) : icalproperty_new_dtend(t);
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    return p;
}

// The locator of each vendor of "vendor=locator" lines; the first line of a vendor counts.
QHash<QString, QString> VendorLocators(const QStringList& lines) {
    QHash<QString, QString> locators;
    for (const QString& line : lines) {
        const QString vendor = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (!locators.contains(vendor))
            locators.insert(vendor, line.section(QLatin1Char('='), 1).trimmed());
    }
    return locators;
}

// The first day of the booking's events, and of the events delivered before that this
// file may cancel (their zones are defined from there on too).
QDate FirstDay(const Trip& trip, const QList<CalendarEventState>& delivered) {
    QDate first;
    auto consider = [&first](const QDate& d) {
        if (d.isValid() && (!first.isValid() || d < first))
            first = d;
    };
    for (const TripFlight& f : trip.flights)
        consider(f.departDate);
    for (const TripStay& s : trip.stays)
        consider(s.startDate);
    for (const CalendarEventState& state : delivered) {
        if (state.cancelled)
            continue;
        Component event(icalcomponent_new_from_string(state.event.constData()));
        if (event && icalcomponent_isa(event.get()) == ICAL_VEVENT_COMPONENT) {
            const icaltimetype start = icalcomponent_get_dtstart(event.get());
            if (!icaltime_is_null_time(start))
                consider(QDate(start.year, start.month, start.day));
        }
    }
    return first;
}

QString StayUid(const QString& recordLocator, const TripStay& s) {
    const QString kind =
        s.kind == TripStay::Kind::Hotel ? QStringLiteral("HTL") : QStringLiteral("CAR");
    return recordLocator + QLatin1Char('-') + kind + QLatin1Char('-') + s.city.trimmed() +
           QLatin1Char('-') + s.startDate.toString(QStringLiteral("yyyyMMdd")) +
           QLatin1String(kUidDomain);
}

// An event's text (CR LF lines, folded as written) or an empty array when libical
// cannot write it.
QByteArray EventText(icalcomponent* event) {
    char* text = icalcomponent_as_ical_string_r(event);
    if (!text)
        return {};
    QByteArray bytes(text);
    free(text);
    return bytes;
}

// What tells one version of an event from another: its text without the stamp and the
// sequence, which every file writes anew.
QByteArray EventFingerprint(icalcomponent* event) {
    Component copy(icalcomponent_new_clone(event));
    for (icalproperty_kind kind : {ICAL_DTSTAMP_PROPERTY, ICAL_SEQUENCE_PROPERTY})
        while (icalproperty* p = icalcomponent_get_first_property(copy.get(), kind)) {
            icalcomponent_remove_property(copy.get(), p);
            icalproperty_free(p);
        }
    return QCryptographicHash::hash(EventText(copy.get()), QCryptographicHash::Sha256).toHex();
}

class CalendarWriter {
public:
    CalendarWriter(const Trip& trip, const CalendarContext& context)
        : m_trip(trip), m_ctx(context),
          m_calendar(icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                                         icalproperty_new_prodid("-//Wayfolio//Itinerary//EN"),
                                         icalproperty_new_method(ICAL_METHOD_PUBLISH), nullptr)),
          m_zones(m_calendar.get(), FirstDay(trip, context.delivered)),
          m_stamp(icaltime_from_timet_with_zone(time_t(context.stamp.toSecsSinceEpoch()), 0,
                                                icaltimezone_get_utc_timezone())) {
        if (!m_ctx.organizerName.isEmpty() || !m_ctx.organizerEmail.isEmpty()) {
            m_organizerAddress = Utf8(QStringLiteral("mailto:") + m_ctx.organizerEmail.trimmed());
            m_organizerName = Utf8(m_ctx.organizerName);
        }
        m_vendorLocators = VendorLocators(context.vendorLocators);
        // Each flight's seats, gathered in one pass over the seat rows.
        for (const TripSeat& s : trip.seats)
            if (!s.seat.trimmed().isEmpty())
                m_seats[s.segNum.trimmed()].append(s);
        for (const CalendarEventState& state : context.delivered)
            m_delivered.insert(state.uid, state);
    }

    CalendarFile write() {
        CalendarFile file;
        auto leaveOut = [&file](Finding fault) {
            fault.text = FindingText(fault);
            file.leftOut.append(std::move(fault));
        };
        // Segments still booked keep their earlier events as they were, also when this
        // file has no event for them.
        QSet<QString> booked;
        for (const TripFlight& f : m_trip.flights) {
            booked.insert(FlightEventUid(m_trip.recordLocator, f));
            if (f.openSegment)
                continue; // no flight to place
            if (std::optional<Finding> fault = SegmentTimeFault(f, m_ctx.airports))
                leaveOut(std::move(*fault));
            else
                addFlight(f);
        }
        for (const TripStay& s : m_trip.stays) {
            booked.insert(StayUid(m_trip.recordLocator, s));
            if (std::optional<Finding> fault = SegmentTimeFault(s))
                leaveOut(std::move(*fault));
            else
                addStay(s);
        }
        file.events = versionEvents();
        for (const CalendarEventState& state : std::as_const(m_ctx.delivered))
            if (!state.cancelled && !m_uids.contains(state.uid) && !booked.contains(state.uid))
                if (std::optional<CalendarEventState> cancelled = cancel(state))
                    file.events.append(*cancelled);
        char* text = icalcomponent_as_ical_string_r(m_calendar.get());
        if (!text)
            throw Error(QStringLiteral("The calendar could not be written: %1")
                            .arg(QString::fromUtf8(icalerror_strerror(icalerrno))));
        file.text = QByteArray(text);
        free(text);
        return file;
    }

private:
    // Gives each event of the booking its SEQUENCE against its last delivery; returns the
    // events' states as delivered now.
    QList<CalendarEventState> versionEvents() {
        QList<CalendarEventState> states;
        for (icalcomponent* e =
                 icalcomponent_get_first_component(m_calendar.get(), ICAL_VEVENT_COMPONENT);
             e; e = icalcomponent_get_next_component(m_calendar.get(), ICAL_VEVENT_COMPONENT)) {
            CalendarEventState state;
            state.uid = QString::fromUtf8(icalcomponent_get_uid(e));
            state.fingerprint = EventFingerprint(e);
            if (auto last = m_delivered.constFind(state.uid); last != m_delivered.cend())
                state.sequence =
                    last->sequence +
                    (last->cancelled || last->fingerprint != state.fingerprint ? 1 : 0);
            icalcomponent_set_sequence(e, state.sequence);
            state.event = EventText(e);
            states.append(state);
        }
        return states;
    }

    // The event as last delivered, once more as cancelled with a raised SEQUENCE and
    // without its reminder; nothing when the kept text is no event.
    std::optional<CalendarEventState> cancel(const CalendarEventState& last) {
        Component parsed(icalcomponent_new_from_string(last.event.constData()));
        if (!parsed || icalcomponent_isa(parsed.get()) != ICAL_VEVENT_COMPONENT ||
            QString::fromUtf8(icalcomponent_get_uid(parsed.get())) != last.uid)
            return std::nullopt;
        icalcomponent* e = parsed.release();
        while (icalcomponent* alarm = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT)) {
            icalcomponent_remove_component(e, alarm);
            icalcomponent_free(alarm);
        }
        icalcomponent_set_dtstamp(e, m_stamp);
        icalcomponent_set_sequence(e, last.sequence + 1);
        icalcomponent_set_status(e, ICAL_STATUS_CANCELLED);
        // Its times name their zones; the file defines each one it uses.
        for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY})
            if (icalproperty* p = icalcomponent_get_first_property(e, kind))
                if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
                    m_zones.tzid(QString::fromUtf8(icalparameter_get_tzid(tzid)));
        icalcomponent_add_component(m_calendar.get(), e);
        m_uids.insert(last.uid);
        CalendarEventState state = last;
        state.sequence = last.sequence + 1;
        state.cancelled = true;
        state.fingerprint = EventFingerprint(e);
        state.event = EventText(e);
        return state;
    }

    // The segment's UID, numbered from "-2" on when the file already has it: a segment
    // booked twice keeps both events, each with a UID of its own, the same at every run.
    QString uniqueUid(const QString& uid) {
        QString unique = uid;
        const qsizetype at = uid.endsWith(QLatin1String(kUidDomain))
                                 ? uid.size() - qsizetype(qstrlen(kUidDomain))
                                 : uid.size();
        for (int n = 2; m_uids.contains(unique); ++n)
            unique = uid.left(at) + QLatin1Char('-') + QString::number(n) + uid.mid(at);
        m_uids.insert(unique);
        return unique;
    }

    icalcomponent* newEvent(const QString& uid, const QString& summary) {
        icalcomponent* e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(e, icalproperty_new_uid(Utf8(uniqueUid(uid)).constData()));
        icalcomponent_add_property(e, icalproperty_new_dtstamp(m_stamp));
        // Every event is sent for the first time; a changed event sent again counts up.
        icalcomponent_add_property(e, icalproperty_new_sequence(0));
        icalcomponent_add_property(e, icalproperty_new_summary(Utf8(summary).constData()));
        if (!m_organizerAddress.isEmpty()) {
            icalproperty* organizer = icalproperty_new_organizer(m_organizerAddress.constData());
            if (!m_organizerName.isEmpty())
                icalproperty_add_parameter(organizer,
                                           icalparameter_new_cn(m_organizerName.constData()));
            icalcomponent_add_property(e, organizer);
        }
        icalcomponent_add_component(m_calendar.get(), e);
        return e;
    }

    void addFlight(const TripFlight& f) {
        const QString summary = f.carrier + QLatin1Char(' ') + f.flightNumber + QLatin1Char(' ') +
                                f.from + QLatin1Char('-') + f.to;
        icalcomponent* e = newEvent(FlightEventUid(m_trip.recordLocator, f), summary);
        if (!f.departTimeGiven || !f.arriveTimeGiven) {
            // Without its times the flight takes its days.
            icalcomponent_add_property(e, DateProperty(ICAL_DTSTART_PROPERTY, f.departDate));
            icalcomponent_add_property(
                e,
                DateProperty(ICAL_DTEND_PROPERTY, std::max(f.departDate, f.arriveDate).addDays(1)));
        } else {
            // Both ends in their zones, or both floating: a start and an end in different
            // forms would not compare (RFC 5545 asks for one form).
            QString fromZone = m_zones.tzid(place(f.from).timeZone);
            QString toZone = m_zones.tzid(place(f.to).timeZone);
            if (fromZone.isEmpty() || toZone.isEmpty()) {
                fromZone.clear();
                toZone.clear();
            }
            icalcomponent_add_property(
                e, TimeProperty(ICAL_DTSTART_PROPERTY, f.departDate, f.departTime, fromZone));
            icalcomponent_add_property(
                e, TimeProperty(ICAL_DTEND_PROPERTY, f.arriveDate, f.arriveTime, toZone));
        }
        const QString origin = airportNamed(f.from);
        icalcomponent_add_property(e, icalproperty_new_location(Utf8(origin).constData()));
        if (f.departTimeGiven && f.arriveTimeGiven)
            remind(e, QStringLiteral("%1 departs from %2 at %3")
                          .arg(summary, origin, f.departTime.toString(QStringLiteral("HH:mm"))));

        QStringList lines;
        const QString airline = airlineName(f.carrier);
        lines << QStringLiteral("Flight: %1 %2").arg(f.carrier, f.flightNumber);
        lines << QStringLiteral("Airline: %1").arg(airline.isEmpty() ? f.carrier : airline);
        lines << QStringLiteral("From: %1%2").arg(origin, Terminal(f.departTerminal));
        lines << QStringLiteral("To: %1%2").arg(airportNamed(f.to), Terminal(f.arriveTerminal));
        if (!f.bookingClass.isEmpty())
            lines << QStringLiteral("Class: %1").arg(f.bookingClass);
        lines << QStringLiteral("Status: %1").arg(f.status);
        lines << passengerLines(m_seats.value(f.segNum.trimmed()));
        const QString airlineLocator = m_vendorLocators.value(f.carrier);
        if (!airlineLocator.isEmpty())
            lines << QStringLiteral("Booking reference: %1").arg(airlineLocator);
        lines << QStringLiteral("Record locator: %1").arg(m_trip.recordLocator);
        describe(e, lines);
    }

    void addStay(const TripStay& s) {
        const bool hotel = s.kind == TripStay::Kind::Hotel;
        const QString summary =
            (hotel ? QStringLiteral("Hotel %1") : QStringLiteral("Car %1")).arg(s.name).trimmed();
        icalcomponent* e = newEvent(StayUid(m_trip.recordLocator, s), summary);
        const bool timed = !hotel && s.startTime.isValid() && s.endTime.isValid();
        if (timed) {
            const QString zone = m_zones.tzid(place(s.city).timeZone);
            icalcomponent_add_property(
                e, TimeProperty(ICAL_DTSTART_PROPERTY, s.startDate, s.startTime, zone));
            icalcomponent_add_property(
                e, TimeProperty(ICAL_DTEND_PROPERTY, s.endDate, s.endTime, zone));
        } else {
            // All-day: the end date is exclusive, so a hotel ends on its check-out day (a stay
            // of no night takes its one day) and an untimed car rental includes its return
            // day.
            const QDate end = hotel && s.endDate > s.startDate ? s.endDate : s.endDate.addDays(1);
            icalcomponent_add_property(e, DateProperty(ICAL_DTSTART_PROPERTY, s.startDate));
            icalcomponent_add_property(e, DateProperty(ICAL_DTEND_PROPERTY, end));
            icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        }
        // A hotel lies in a city; a car is taken at an airport or in a city.
        if (!s.city.isEmpty())
            icalcomponent_add_property(
                e, icalproperty_new_location(
                       Utf8(hotel ? cityNamed(s.city) : airportNamed(s.city)).constData()));
        QStringList lines;
        lines << QStringLiteral("Status: %1").arg(s.status);
        if (!s.confirmation.trimmed().isEmpty())
            lines << QStringLiteral("Confirmation: %1").arg(s.confirmation.trimmed());
        lines << passengerLines({});
        lines << QStringLiteral("Record locator: %1").arg(m_trip.recordLocator);
        describe(e, lines);
    }

    // The reminder of the settings before the event's start; none where they ask for none.
    void remind(icalcomponent* e, const QString& text) {
        if (m_ctx.reminderMinutes <= 0)
            return;
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(Utf8(text).constData()));
        icalcomponent_add_property(
            alarm, icalproperty_new_trigger(icaltriggertype_from_int(-m_ctx.reminderMinutes * 60)));
        icalcomponent_add_component(e, alarm);
    }

    // "Passenger: NAME" for each passenger of the booking, with the seat each has; a seat
    // of a passenger the booking does not list stands on a line of its own.
    QStringList passengerLines(const QList<TripSeat>& seats) const {
        QStringList lines;
        QList<bool> named(seats.size(), false);
        for (const TripPassenger& p : m_trip.passengers) {
            QStringList own;
            for (qsizetype i = 0; i < seats.size(); ++i)
                if (SamePassenger(seats[i].passengerIndex, p.index)) {
                    own << seats[i].seat.trimmed();
                    named[i] = true;
                }
            QString line = QStringLiteral("Passenger: %1").arg(p.name.simplified());
            if (!own.isEmpty())
                line += QStringLiteral(", seat %1").arg(own.join(QStringLiteral(", ")));
            lines << line;
        }
        QStringList others;
        for (qsizetype i = 0; i < seats.size(); ++i)
            if (!named[i])
                others << seats[i].seat.trimmed();
        if (!others.isEmpty())
            lines << QStringLiteral("Seat: %1").arg(others.join(QStringLiteral(", ")));
        return lines;
    }

    void describe(icalcomponent* e, const QStringList& lines) {
        icalcomponent_add_property(
            e, icalproperty_new_description(Utf8(lines.join(QLatin1Char('\n'))).constData()));
    }

    static QString Terminal(const QString& terminal) {
        return terminal.trimmed().isEmpty()
                   ? QString()
                   : QStringLiteral(", terminal %1").arg(terminal.trimmed());
    }

    // The airline's name from the reference table, looked up once per carrier.
    QString airlineName(const QString& carrier) {
        if (!m_ctx.airlineName)
            return {};
        auto it = m_airlines.constFind(carrier);
        if (it == m_airlines.cend())
            it = m_airlines.insert(carrier, m_ctx.airlineName(carrier));
        return it.value();
    }

    // "Name (CODE)" after the airport's name or, for a code naming no airport, its city's;
    // the code alone where the reference data has no name.
    QString airportNamed(const QString& code) const {
        const PlaceNames names = placeNames(code);
        return Named(names.airport.isEmpty() ? names.city : names.airport, code);
    }
    QString cityNamed(const QString& code) const {
        const PlaceNames names = placeNames(code);
        return Named(names.city.isEmpty() ? names.airport : names.city, code);
    }
    static QString Named(const QString& name, const QString& code) {
        return name.trimmed().isEmpty() || code.isEmpty()
                   ? code
                   : QStringLiteral("%1 (%2)").arg(name.trimmed(), code);
    }
    PlaceNames placeNames(const QString& code) const {
        return m_ctx.placeNames && !code.isEmpty() ? m_ctx.placeNames(code) : PlaceNames{};
    }

    AirportPlace place(const QString& code) const {
        return m_ctx.airports && !code.isEmpty() ? m_ctx.airports(code) : AirportPlace{};
    }

    const Trip& m_trip;
    const CalendarContext& m_ctx;
    Component m_calendar;
    Zones m_zones;
    icaltimetype m_stamp;
    QByteArray m_organizerAddress; // empty when the calendar names no organizer
    QByteArray m_organizerName;
    QHash<QString, QList<TripSeat>> m_seats; // by trimmed segment number
    QHash<QString, QString> m_airlines;
    QHash<QString, QString> m_vendorLocators;
    QSet<QString> m_uids;                           // every UID given so far
    QHash<QString, CalendarEventState> m_delivered; // by UID
};

} // namespace

QString FlightEventUid(const QString& recordLocator, const TripFlight& flight) {
    return recordLocator + QLatin1Char('-') + flight.carrier + flight.flightNumber.trimmed() +
           QLatin1Char('-') + flight.departDate.toString(QStringLiteral("yyyyMMdd")) +
           QLatin1String(kUidDomain);
}

std::function<PlaceNames(const QString&)> CityCodeNames(const Da& da) {
    return [&da](const QString& code) {
        const RefRow row = da.city(code);
        return PlaceNames{row.text(QStringLiteral("ename")).trimmed(),
                          row.text(QStringLiteral("cityname_e")).trimmed()};
    };
}

CalendarFile MakeCalendar(const Trip& trip, const CalendarContext& context) {
    return CalendarWriter(trip, context).write();
}

QList<CalendarEventState> CalendarEventStates(const QByteArray& calendarText) {
    QList<CalendarEventState> states;
    Component calendar(icalparser_parse_string(calendarText.constData()));
    if (!calendar)
        return states;
    for (icalcomponent* e =
             icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         e; e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        CalendarEventState state;
        state.uid = QString::fromUtf8(icalcomponent_get_uid(e));
        state.sequence = icalcomponent_get_sequence(e);
        state.cancelled = icalcomponent_get_status(e) == ICAL_STATUS_CANCELLED;
        state.fingerprint = EventFingerprint(e);
        state.event = EventText(e);
        states.append(state);
    }
    return states;
}

QByteArray WriteCalendar(const Trip& trip, const CalendarContext& context) {
    return MakeCalendar(trip, context).text;
}

} // namespace trov
