/*
 * Judges a booked trip against a set of travel rules and returns what is wrong, or worth knowing,
 * as a list of findings. The functions in checkrules read the Trip, the TripCheckContext or both,
 * and build their findings with Make, which takes the severity from kRules. RunTripCheck calls
 * them in turn and only then words each finding through FindingText, so a finding taken straight
 * from a rule has no text yet. Several helpers keep pointers into the lists of the Trip, which
 * must therefore stay alive and unchanged while a check runs. FindingList holds the result for one
 * booking and leaves out what the user has dismissed.
 */
#include "tripcheck.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <utility>

namespace trov {
namespace {

// The name is the key by which Rule finds the severity and DefaultFindingText the wording. A rule
// with an empty English text has its wordings in kVariantTexts, and its findings must carry a
// message that names one of them.
struct RuleInfo {
    const char* name;
    Severity severity;
    const char* english;
};

// Every rule with its default severity and its English text.
constexpr RuleInfo kRules[] = {
    {"unconfirmed-segment", Severity::Stop, "%1: status %2 is not confirmed"},
    {"schedule-change", Severity::Warn,
     "%1: the airline changed the schedule (TK); accept the change"},
    {"past-segment", Severity::Warn, "%1 is dated before today"},
    {"hotel-dates", Severity::Warn, ""},
    {"car-dates", Severity::Warn, ""},
    {"short-connection", Severity::Stop, "%1: %2 minutes to connect at %3, at least %4 needed"},
    {"overnight-connection", Severity::Note, "%1: overnight connection at %2 (arrives %3)"},
    {"airport-change", Severity::Warn, "%1: the connection changes airport from %2 to %3"},
    {"no-ticket", Severity::Stop, "%1 has no electronic ticket"},
    {"coupon-missing", Severity::Stop, "%1: no ticket coupon for %2"},
    {"coupon-status", Severity::Stop, "%1: the coupon for %2 has status %3 and will not fly"},
    {"name-mismatch", Severity::Warn, "Ticket %1 is issued to %2, the booking names %3"},
    {"no-mobile", Severity::Note, "The booking has no mobile number for the SMS"},
    {"unknown-time-zone", Severity::Note, "%1: the time zone of %2 is unknown; times stay local"},
    {"impossible-time", Severity::Stop, ""},
    {"undated-segment", Severity::Warn, "%1 has no date"},
    {"duplicate-segment", Severity::Warn, "%1 is booked twice (also segment %2)"},
    {"changed-since-sent", Severity::Warn, "Changed since the itinerary was sent: %1"},
};

// Texts of rules that say one of two things.
constexpr std::pair<const char*, const char*> kVariantTexts[] = {
    {"hotel-dates-arrival", "%1: check-in %2 is before %3 arrives (%4)"},
    {"hotel-dates-departure", "%1: check-out %2 is after %3 departs (%4)"},
    {"car-dates-arrival", "%1: pick-up %2 is before %3 arrives (%4)"},
    {"car-dates-departure", "%1: return %2 is after %3 departs (%4)"},
    {"impossible-time-departure", "%1: the departure time %2 is no time of day"},
    {"impossible-time-arrival", "%1: the arrival time %2 is no time of day"},
    {"impossible-time-day-change", "%1: the day change %2 is not one from -1 to +2"},
    {"impossible-time-order", "%1: it arrives %3, which is not after it departs %2"},
    {"impossible-time-pick-up", "%1: the pick-up time %2 is no time of day"},
    {"impossible-time-return", "%1: the return time %2 is no time of day"},
    {"impossible-time-stay", "%1: it ends %3, which is not after it begins %2"},
};

// The name must stand in kRules: Q_UNREACHABLE makes any other a case the compiler may assume
// away, not an error that is reported. A new rule therefore needs its row before anything calls
// Make with it. The names in kVariantTexts are messages, not rules, and must not be passed here.
const RuleInfo& Rule(const char* name) {
    for (const RuleInfo& r : kRules)
        if (qstrcmp(r.name, name) == 0)
            return r;
    Q_UNREACHABLE();
}

// Leaves message and text unset. FindingText takes an empty message to mean that the rule's name
// also names its wording; rules with variants set the message afterwards. The order of the
// arguments is that of %1, %2 and so on in the rule's text.
Finding Make(const char* rule, const QString& passenger, const QString& segment,
             QStringList arguments) {
    Finding f;
    f.rule = QString::fromLatin1(rule);
    f.severity = Rule(rule).severity;
    f.passenger = passenger;
    f.segment = segment;
    f.arguments = std::move(arguments);
    return f;
}

// The status sets are matched exactly, so an empty or unlisted status counts as unconfirmed. TK
// has its own set because it asks for a warning instead of a stop, and for flights only.
const QSet<QString> kAirConfirmed = {QStringLiteral("HK"), QStringLiteral("KK"),
                                     QStringLiteral("KL"), QStringLiteral("RR")};
const QSet<QString> kAirChanged = {QStringLiteral("TK")};
const QSet<QString> kHotelConfirmed = {QStringLiteral("HK"), QStringLiteral("KK"),
                                       QStringLiteral("GK")};
const QSet<QString> kCarConfirmed = {QStringLiteral("HK"), QStringLiteral("KK"),
                                     QStringLiteral("GK")};
// Segments that will not be flown: cancelled, or the airline was unable to sell them.
const QSet<QString> kNotFlying = {QStringLiteral("HX"), QStringLiteral("XX"), QStringLiteral("UN"),
                                  QStringLiteral("UC"), QStringLiteral("NO")};
// Coupon states that fly or have flown: O open, A airport control, C checked in,
// L lifted, F flown.
bool CouponFlies(const QString& state) {
    // The length is tested first, so that state[0] is never read from an empty string and a longer
    // state such as "OA" is not taken for one that flies. Lower case is accepted.
    return state.size() == 1 && QStringLiteral("OACLF").contains(state[0].toUpper());
}

// The C locale keeps the month names English whatever the user's language: 5 March 2025 becomes
// "05MAR25".
QString ShortDate(const QDate& date) {
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("ddMMMyy")).toUpper()
                          : QString();
}

// The result goes into the arguments of a finding and so into its key(): a flight moved to another
// date yields a different key. simplified() removes the doubled blanks that an empty carrier or
// number would leave.
QString Describe(const TripFlight& f) {
    QString text = f.carrier + QLatin1Char(' ') + f.flightNumber + QLatin1Char(' ') + f.from +
                   QLatin1Char('-') + f.to;
    // An open segment may have no date; its description then ends with the route.
    if (f.departDate.isValid())
        text += QLatin1Char(' ') + ShortDate(f.departDate);
    return text.simplified();
}

QString Describe(const TripStay& s) {
    const QString kind =
        s.kind == TripStay::Kind::Hotel ? QStringLiteral("Hotel") : QStringLiteral("Car");
    const QString text = kind + QLatin1Char(' ') + s.name + QLatin1Char(' ') + s.city +
                         QLatin1Char(' ') + ShortDate(s.startDate);
    return text.simplified();
}

// QTimeZone looks its name up in the system's database: once per name is enough.
QTimeZone ZoneNamed(const QString& name) {
    // Names that give no valid zone are kept as well, the empty name among them, so they too are
    // looked up once. Callers must test isValid() on the result.
    static QHash<QString, QTimeZone> zones;
    auto it = zones.find(name);
    if (it == zones.end())
        it = zones.insert(name, name.isEmpty() ? QTimeZone() : QTimeZone(name.toLatin1()));
    return it.value();
}

// Without a lookup function or a code every field is empty, which callers read as unknown and not
// as an error.
AirportPlace Place(const TripCheckContext& c, const QString& code) {
    return c.airports && !code.isEmpty() ? c.airports(code) : AirportPlace{};
}

// The city an airport serves; the code itself when CityCode does not say.
QString CityOf(const TripCheckContext& c, const QString& code) {
    const QString city = Place(c, code).city;
    return city.isEmpty() ? code : city;
}

// A local date and time in the airport's zone; without a known zone the plain local
// value (then only values of the same place compare well).
QDateTime AtAirport(const TripCheckContext& c, const QString& airport, const QDate& date,
                    const QTime& time) {
    const QString zone = Place(c, airport).timeZone;
    // A missing time counts as midnight, the value the tables write for none.
    const QTime t = time.isValid() ? time : QTime(0, 0);
    if (const QTimeZone tz = ZoneNamed(zone); tz.isValid())
        return QDateTime(date, t, tz);
    // UTC serves here as a scale without clock changes, so that the difference of two such values
    // is the plain difference of their local clocks.
    return QDateTime(date, t, Qt::UTC);
}

// Whatever is not in kNotFlying counts as flying, even an unconfirmed or empty status: such a
// flight still takes part in the connection, stay and ticket checks.
bool Flies(const TripFlight& f) {
    return !kNotFlying.contains(f.status);
}

// The rule stays "impossible-time", which gives the severity, while the message picks the wording:
// variant "order" leads to "impossible-time-order" in kVariantTexts. A new variant needs a row
// there, or the default text is empty.
Finding Impossible(const QString& segment, const char* variant, QStringList arguments) {
    Finding f = Make("impossible-time", {}, segment, std::move(arguments));
    f.message = QStringLiteral("impossible-time-") + QLatin1StringView(variant);
    return f;
}

// A time the booking writes that is no time of day; an empty one is none given.
bool BadTime(const QString& text) {
    return !text.trimmed().isEmpty() && !TimeOfDay(text).isValid();
}

// The host's day change as it writes it ("01", "-1"): -1 to +2, empty meaning 0.
bool GoodDayChange(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // toInt alone would give 0 for text that is no number and let it pass, hence the flag. "01" is
    // 1 and passes; "3" and "X" do not.
    bool ok = false;
    const int days = t.toInt(&ok);
    return ok && days >= -1 && days <= 2;
}

// Writes a missing time as 00:00, the value the comparison in SegmentTimeFault uses for it, so
// that the message shows what was compared.
QString DateAndTime(const QDate& date, const QTime& time) {
    return ShortDate(date) + QLatin1Char(' ') +
           (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm"));
}

} // namespace

// Returns the first fault only, from the most basic to the derived: dates, then the times as
// written, then the day change, then the order of departure and arrival. The written texts come
// before the comparison because departTime and arriveTime may look valid although the booking
// wrote something else.
std::optional<Finding> SegmentTimeFault(const TripFlight& f, const AirportLookup& airports) {
    // Asks openSegment and not isOpen(), which is also true for a segment without a date; that one
    // has to reach the next test and be reported.
    if (f.openSegment)
        return std::nullopt;
    if (!f.departDate.isValid() || !f.arriveDate.isValid())
        return Make("undated-segment", {}, f.segNum, {Describe(f)});
    if (BadTime(f.departTimeText))
        return Impossible(f.segNum, "departure", {Describe(f), f.departTimeText});
    if (BadTime(f.arriveTimeText))
        return Impossible(f.segNum, "arrival", {Describe(f), f.arriveTimeText});
    if (!GoodDayChange(f.dayChangeText))
        return Impossible(f.segNum, "day-change", {Describe(f), f.dayChangeText.trimmed()});
    // Without both times the flight has its days, and nothing to compare.
    if (!f.departTimeGiven || !f.arriveTimeGiven)
        return std::nullopt;
    // Holds nothing but the lookup, in the form that Place expects.
    TripCheckContext context;
    context.airports = airports;
    const QTimeZone from = ZoneNamed(Place(context, f.from).timeZone);
    const QTimeZone to = ZoneNamed(Place(context, f.to).timeZone);
    const QTime departs = f.departTime.isValid() ? f.departTime : QTime(0, 0);
    const QTime arrives = f.arriveTime.isValid() ? f.arriveTime : QTime(0, 0);
    // Without both zones only the local clock values can be compared, as in one zone.
    const bool zoned = from.isValid() && to.isValid();
    // Both ends are placed in their zones or neither is, since mixing the two would shift the
    // difference by the offset of the one known zone. Leaving at 10:00 at UTC+9 is 01:00 UTC, and
    // landing at 08:00 the same day at UTC-7 is 15:00 UTC: a 14-hour flight, though the local
    // clock runs backwards.
    const QDateTime departure =
        zoned ? QDateTime(f.departDate, departs, from) : QDateTime(f.departDate, departs, Qt::UTC);
    const QDateTime arrival =
        zoned ? QDateTime(f.arriveDate, arrives, to) : QDateTime(f.arriveDate, arrives, Qt::UTC);
    // Equal moments are a fault too: a flight must take some time.
    if (arrival <= departure)
        return Impossible(
            f.segNum, "order",
            {Describe(f), DateAndTime(f.departDate, departs), DateAndTime(f.arriveDate, arrives)});
    return std::nullopt;
}

// The counterpart for stays. Only cars have their written times tested, as hotels carry none. All
// times are compared as local clock values, without asking for a zone.
std::optional<Finding> SegmentTimeFault(const TripStay& s) {
    if (!s.startDate.isValid() || !s.endDate.isValid())
        return Make("undated-segment", {}, s.segNum, {Describe(s)});
    const bool car = s.kind == TripStay::Kind::Car;
    if (car && BadTime(s.startTimeText))
        return Impossible(s.segNum, "pick-up", {Describe(s), s.startTimeText});
    if (car && BadTime(s.endTimeText))
        return Impossible(s.segNum, "return", {Describe(s), s.endTimeText});
    // A stay may end on the day it begins (the calendar gives it that day); a car with
    // both times must be returned after it is picked up.
    const bool timed = car && s.startTime.isValid() && s.endTime.isValid();
    // The two comparisons differ on equality. A car picked up and returned at 09:00 on the same
    // day is a fault; the same car without times, or a hotel with equal dates, is not.
    const bool ordered = timed ? QDateTime(s.startDate, s.startTime, Qt::UTC) <
                                     QDateTime(s.endDate, s.endTime, Qt::UTC)
                               : s.startDate <= s.endDate;
    if (!ordered)
        return Impossible(s.segNum, "stay",
                          {Describe(s),
                           timed ? DateAndTime(s.startDate, s.startTime) : ShortDate(s.startDate),
                           timed ? DateAndTime(s.endDate, s.endTime) : ShortDate(s.endDate)});
    return std::nullopt;
}

// These names go into the JSON of FindingsToJson. The switch has no default, so that a compiler
// can warn when a new severity is not handled; Note leaves the switch for the last return.
QString SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Stop:
        return QStringLiteral("stop");
    case Severity::Warn:
        return QStringLiteral("warn");
    case Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

// Identifies a finding by its content. The control character between the arguments keeps {"A B"}
// and {"A", "B"} apart. Severity, message and text are not part of it, so a new wording of the
// rule leaves the key as it was.
QString Finding::key() const {
    return rule + QLatin1Char('|') + passenger + QLatin1Char('|') + segment + QLatin1Char('|') +
           arguments.join(QChar(0x1f));
}

// Searches the variants first and then the rules. The result is empty for an unknown message, and
// also for a bare rule such as "hotel-dates", whose wordings exist only as variants.
QString DefaultFindingText(const QString& message) {
    for (const auto& [name, text] : kVariantTexts)
        if (message == QLatin1StringView(name))
            return QString::fromUtf8(text);
    for (const RuleInfo& r : kRules)
        if (message == QLatin1StringView(r.name))
            return QString::fromUtf8(r.english);
    return {};
}

// Knows %1 to %9 only: "%10" is the first argument followed by a 0. With the arguments "A" and
// "%1", the text "%1: status %2" becomes "A: status %1".
QString FillArguments(const QString& text, const QStringList& arguments) {
    // One pass, so that an argument holding "%2" stays as it is.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1].isDigit() &&
            text[i + 1] != QLatin1Char('0')) {
            const int n = text[i + 1].digitValue();
            // A placeholder without an argument falls through and is copied as written.
            if (n <= arguments.size()) {
                out += arguments[n - 1];
                // Steps over the digit; the loop itself steps over the percent sign.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace checkrules {

// Cancelled flights are reported as unconfirmed too, since only the confirmed and the changed
// statuses are set apart. Flights without a date are skipped here and left to SegmentTimes.
QList<Finding> SegmentStatus(const Trip& trip) {
    QList<Finding> out;
    for (const TripFlight& f : trip.flights) {
        // An open segment books no flight: its "NO" says just that.
        if (f.isOpen() || kAirConfirmed.contains(f.status))
            continue;
        if (kAirChanged.contains(f.status))
            out.append(Make("schedule-change", {}, f.segNum, {Describe(f)}));
        else
            out.append(Make("unconfirmed-segment", {}, f.segNum, {Describe(f), f.status}));
    }
    for (const TripStay& s : trip.stays) {
        // Stays have no counterpart to schedule-change: TK on a hotel or car is simply
        // unconfirmed.
        const QSet<QString>& confirmed =
            s.kind == TripStay::Kind::Hotel ? kHotelConfirmed : kCarConfirmed;
        if (!confirmed.contains(s.status))
            out.append(Make("unconfirmed-segment", {}, s.segNum, {Describe(s), s.status}));
    }
    return out;
}

// A segment dated today is not past.
QList<Finding> PastSegments(const Trip& trip, const TripCheckContext& context) {
    QList<Finding> out;
    const QDate today = context.today;
    for (const TripFlight& f : trip.flights)
        if (f.departDate.isValid() && f.departDate < today)
            out.append(Make("past-segment", {}, f.segNum, {Describe(f)}));
    for (const TripStay& s : trip.stays) {
        // An itinerary leaves out stays that have ended unless past segments are shown.
        const bool shown = context.pastStaysShown || !s.endDate.isValid() || s.endDate >= today;
        if (shown && s.startDate.isValid() && s.startDate < today)
            out.append(Make("past-segment", {}, s.segNum, {Describe(s)}));
    }
    return out;
}

namespace {

// Every time of a stay's check is local to the one city, so plain values compare.
QDateTime LocalTime(const QDate& date, const QTime& time, const QTime& fallback) {
    return QDateTime(date, time.isValid() ? time : fallback, Qt::UTC);
}
// Together with StayEnds this makes a stay without times cover its days in full: a hotel from 3 to
// 5 May runs from 3 May 00:00 to 5 May 23:59.
QDateTime StayBegins(const TripStay& s) {
    return LocalTime(s.startDate, s.startTime, QTime(0, 0));
}
QDateTime StayEnds(const TripStay& s) {
    return LocalTime(s.endDate, s.endTime, QTime(23, 59));
}
// A flight without an arrival time counts from the start of its day, so it is found early rather
// than missed.
QDateTime Lands(const TripFlight& f) {
    return LocalTime(f.arriveDate, f.arriveTime, QTime(0, 0));
}
QDateTime TakesOff(const TripFlight& f) {
    return LocalTime(f.departDate, f.departTime, QTime(0, 0));
}

// Only a car with both times is checked by the clock; everything else by the date.
bool TimedStay(const TripStay& s) {
    return s.kind == TripStay::Kind::Car && s.startTime.isValid() && s.endTime.isValid();
}

// Fills the four places that all the stay variants share: the stay, its moment, the flight, the
// flight's moment. The clock is shown only where TimedStay let it decide; otherwise the message
// would show times that played no part.
Finding StayDateFinding(const TripStay& s, const char* variant, const QDate& stayDate,
                        const QTime& stayTime, const TripFlight& flight, const QDate& flightDate,
                        const QTime& flightTime) {
    const bool timed = TimedStay(s);
    auto when = [timed](const QDate& d, const QTime& t) {
        return timed ? ShortDate(d) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm"))
                     : ShortDate(d);
    };
    Finding f = Make(
        s.kind == TripStay::Kind::Hotel ? "hotel-dates" : "car-dates", {}, s.segNum,
        {Describe(s), when(stayDate, stayTime), Describe(flight), when(flightDate, flightTime)});
    // The rule name with the variant gives the key of the wording, for example
    // "hotel-dates-arrival".
    f.message = f.rule + QLatin1Char('-') + QLatin1StringView(variant);
    return f;
}

} // namespace

namespace {

// The flight that lands last in the city before the moment; null when none does.
const TripFlight* LastArrivalBefore(const Trip& trip, const TripCheckContext& context,
                                    const QString& city, const QDateTime& before) {
    // Looks through every flight instead of relying on booking order, which need not be the order
    // in time. Of two landings at the same moment the first in the booking is kept.
    const TripFlight* last = nullptr;
    QDateTime lastAt;
    for (const TripFlight& f : trip.flights) {
        if (f.isOpen() || !f.arriveDate.isValid() || !Flies(f) || CityOf(context, f.to) != city)
            continue;
        const QDateTime at = Lands(f);
        if (at < before && (!last || at > lastAt)) {
            last = &f;
            lastAt = at;
        }
    }
    return last;
}

// The flight that leaves the city first after the moment; null when none does.
const TripFlight* FirstDepartureAfter(const Trip& trip, const TripCheckContext& context,
                                      const QString& city, const QDateTime& after) {
    const TripFlight* first = nullptr;
    QDateTime firstAt;
    for (const TripFlight& f : trip.flights) {
        // Needs no test of the departure date as the arrival search does for its own: isOpen() is
        // already true without one.
        if (f.isOpen() || !Flies(f) || CityOf(context, f.from) != city)
            continue;
        const QDateTime at = TakesOff(f);
        if (at > after && (!first || at < firstAt)) {
            first = &f;
            firstAt = at;
        }
    }
    return first;
}

} // namespace

// Finds the flights a stay has to fit between. The search for the inbound flight runs up to the
// end of the stay, not its beginning, or a landing after check-in would never be found. For a
// hotel from 3 to 6 May and a landing on 4 May, that flight is the inbound one and
// BeginsBeforeArrival is true. The pointers lead into trip.flights and may be null.
StayFlights FlightsAroundStay(const Trip& trip, const TripStay& stay,
                              const TripCheckContext& context) {
    const QString city = CityOf(context, stay.city);
    StayFlights around;
    around.inbound = LastArrivalBefore(trip, context, city, StayEnds(stay));
    // Starts from the landing, so that a departure before the stay ends is found and
    // EndsAfterDeparture can report it. Without an inbound flight the beginning of the stay takes
    // its place.
    around.outbound = FirstDepartureAfter(
        trip, context, city, around.inbound ? Lands(*around.inbound) : StayBegins(stay));
    return around;
}

// A hotel may begin on the day of arrival whatever the hour. A car with both times goes by the
// clock: pick-up at 13:30 with a landing at 14:00 is too early, at 14:00 it is not.
bool BeginsBeforeArrival(const TripStay& stay, const TripFlight& inbound) {
    return TimedStay(stay) ? Lands(inbound) > StayBegins(stay)
                           : inbound.arriveDate > stay.startDate;
}

// Mirrors BeginsBeforeArrival: leaving on the day of check-out is fine, and so is returning a
// timed car at the very minute of departure.
bool EndsAfterDeparture(const TripStay& stay, const TripFlight& outbound) {
    return TimedStay(stay) ? StayEnds(stay) > TakesOff(outbound)
                           : stay.endDate > outbound.departDate;
}

QList<Finding> StayDates(const Trip& trip, const TripCheckContext& context) {
    QList<Finding> out;
    for (const TripStay& s : trip.stays) {
        // An empty city would match flights whose own place is empty. Missing dates are reported
        // by SegmentTimes.
        if (!s.startDate.isValid() || !s.endDate.isValid() || s.city.isEmpty())
            continue;
        const StayFlights around = FlightsAroundStay(trip, s, context);
        if (const TripFlight* in = around.inbound; in && BeginsBeforeArrival(s, *in))
            out.append(StayDateFinding(s, "arrival", s.startDate, s.startTime, *in, in->arriveDate,
                                       in->arriveTime));
        if (const TripFlight* on = around.outbound; on && EndsAfterDeparture(s, *on))
            out.append(StayDateFinding(s, "departure", s.endDate, s.endTime, *on, on->departDate,
                                       on->departTime));
    }
    return out;
}

// Compares each flown flight with the flown one before it in booking order. One connection can
// bring several findings, as the tests for time, date and airport are independent.
QList<Finding> Connections(const Trip& trip, const TripCheckContext& context) {
    QList<Finding> out;
    const TripFlight* previous = nullptr;
    for (const TripFlight& f : trip.flights) {
        if (f.isOpen() || !Flies(f))
            continue;
        const TripFlight* first = previous;
        // Moves on before any of the skips below, so that a flight that continues no connection
        // can still be the start of the next one.
        previous = &f;
        if (!first || !first->arriveDate.isValid() ||
            CityOf(context, first->to) != CityOf(context, f.from))
            continue;
        // Local clock times first: zones shift them by a few hours at most, so a pair
        // that far apart is no connection without asking the zones.
        const qint64 localMinutes = QDateTime(first->arriveDate, first->arriveTime, Qt::UTC)
                                        .secsTo(QDateTime(f.departDate, f.departTime, Qt::UTC)) /
                                    60;
        if (localMinutes > 30 * 60 || localMinutes < -30 * 60)
            continue;
        const QDateTime arrival =
            AtAirport(context, first->to, first->arriveDate, first->arriveTime);
        const QDateTime departure = AtAirport(context, f.from, f.departDate, f.departTime);
        const qint64 minutes = arrival.secsTo(departure) / 60;
        // The exact window, now with the zones applied. A stop of 26 hours is a stay and no
        // connection. A small negative value passes on purpose: landing at 10:00 and leaving at
        // 09:30 gives -30 minutes and is reported as too short.
        if (minutes > 24 * 60 || minutes < -24 * 60)
            continue;
        auto crosses = [&](const TripFlight& g) {
            const QString a = Place(context, g.from).country;
            const QString b = Place(context, g.to).country;
            // An unknown country counts as abroad: the longer time is the safe one.
            return a.isEmpty() || b.isEmpty() || a != b;
        };
        // One international flight on either side is enough for the longer time. The shorter one
        // needs both flights to lie within known, equal countries.
        const int needed = crosses(*first) || crosses(f)
                               ? context.settings.minConnectMinutesCrossBorder
                               : context.settings.minConnectMinutes;
        if (minutes < needed)
            out.append(
                Make("short-connection", {}, f.segNum,
                     {Describe(f), QString::number(minutes), first->to, QString::number(needed)}));
        // Goes by the local calendar dates, so landing at 23:50 and leaving at 00:40 counts as
        // overnight.
        if (first->arriveDate != f.departDate)
            out.append(Make("overnight-connection", {}, f.segNum,
                            {Describe(f), CityOf(context, f.from), ShortDate(first->arriveDate)}));
        // The cities are equal at this point, so differing codes mean two airports of one city.
        if (first->to != f.from)
            out.append(Make("airport-change", {}, f.segNum, {Describe(f), first->to, f.from}));
    }
    return out;
}

namespace {

// A whole number read from text ("0026" is 26, passenger "01" is 1); -1 for another text.
int WholeNumber(const QString& text) {
    const QStringView digits = QStringView(text).trimmed();
    // Nine digits are at most 999999999, which fits a 32-bit int; ten could overflow it.
    if (digits.isEmpty() || digits.size() > 9)
        return -1;
    int n = 0;
    for (const QChar c : digits) {
        // Takes only the digits 0 to 9. A text like "12A" gives -1, which sends the callers to the
        // comparison of texts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// A coupon with its flight number read once.
struct CouponView {
    // Points into trip.coupons, so a view is valid only as long as the Trip is.
    const TripCoupon* coupon;
    int number;
};

// A flight with a fixed date needs the same date, number, carrier and route. An open one, which
// includes any without a date, needs only carrier and route, as it has no number or day to hold
// against the coupon.
bool Matches(const CouponView& view, const TripFlight& f, int flightNumber) {
    const TripCoupon& c = *view.coupon;
    // An open segment is matched by a coupon of the same route.
    if (!f.isOpen()) {
        if (c.date != f.departDate)
            return false;
        // Numbers are compared where both texts are numbers; otherwise SameFlightNumber decides on
        // the texts.
        const bool sameNumber = view.number >= 0 && flightNumber >= 0
                                    ? view.number == flightNumber
                                    : SameFlightNumber(c.flightNumber, f.flightNumber);
        if (!sameNumber)
            return false;
    }
    return c.carrier == f.carrier && c.from == f.from && c.to == f.to;
}

} // namespace

namespace {

// A flight that will be flown, with its flight number read once.
struct FlightToTicket {
    const TripFlight* flight;
    int number;
};

// Open segments are included unless their status is in kNotFlying; Matches has its own looser test
// for them.
QList<FlightToTicket> FlightsToTicket(const Trip& trip) {
    QList<FlightToTicket> flying;
    for (const TripFlight& f : trip.flights)
        if (Flies(f))
            flying.append({&f, WholeNumber(f.flightNumber)});
    return flying;
}

// Each ticket's coupons and each ticket's owner, read once for all passengers.
class TicketsOfTrip {
public:
    // Keeps pointers into the lists of the Trip, so the object must not outlive it. Coupons are
    // grouped by their ticket number as written, and the tickets must write it the same way to
    // find them.
    explicit TicketsOfTrip(const Trip& trip) {
        for (const TripCoupon& c : trip.coupons)
            m_coupons[c.ticketNumber].append({&c, WholeNumber(c.flightNumber)});
        for (const TripTicket& t : trip.tickets)
            m_owners.append({&t, WholeNumber(t.passengerIndex)});
    }

    // The coupons of every ticket of the passenger; none when the passenger has no ticket.
    std::optional<QList<CouponView>> couponsOf(const TripPassenger& p) const {
        const int passenger = WholeNumber(p.index);
        // No value and an empty list mean different things. A passenger whose ticket has no
        // coupons gets an empty list and then coupon-missing for each flight; one without any
        // ticket gets no value and a single no-ticket.
        std::optional<QList<CouponView>> theirs;
        for (const auto& [t, owner] : m_owners) {
            const bool same = owner >= 0 && passenger >= 0
                                  ? owner == passenger
                                  : SamePassenger(t->passengerIndex, p.index);
            if (same) {
                if (!theirs)
                    theirs.emplace();
                *theirs += m_coupons.value(t->number);
            }
        }
        return theirs;
    }

private:
    QHash<QString, QList<CouponView>> m_coupons;
    QList<std::pair<const TripTicket*, int>> m_owners;
};

// What the passenger's coupons say of one flight: nothing when a coupon for it flies;
// coupon-missing when no coupon is for it; coupon-status, naming the states, when none of
// its coupons flies and the flight is still to come (an open segment always is).
std::optional<Finding> CouponFault(const TripPassenger& p, const FlightToTicket& toTicket,
                                   const QList<CouponView>& coupons, const QDate& today) {
    const TripFlight& f = *toTicket.flight;
    bool covered = false;
    QStringList grounded; // the states of its coupons, while none of them flies
    for (const CouponView& c : coupons) {
        if (!Matches(c, f, toTicket.number))
            continue;
        covered = true;
        const QString& state = c.coupon->couponStatus;
        // One coupon that flies settles the flight, whatever the states of the others that match
        // it.
        if (CouponFlies(state))
            return std::nullopt;
        // An empty state is shown as "?", so that the joined list still has a place for it: "R"
        // and an empty state give "R/?".
        grounded.append(state.isEmpty() ? QStringLiteral("?") : state);
    }
    if (!covered)
        return Make("coupon-missing", p.index, f.segNum, {p.name, Describe(f)});
    // A flight of today still counts as to come. For an earlier one the state no longer matters,
    // while a missing coupon has already been reported above.
    if (f.isOpen() || f.departDate >= today)
        return Make("coupon-status", p.index, f.segNum,
                    {p.name, Describe(f), grounded.join(QLatin1Char('/'))});
    return std::nullopt;
}

} // namespace

QList<Finding> Tickets(const Trip& trip, const TripCheckContext& context) {
    const QList<FlightToTicket> flying = FlightsToTicket(trip);
    // A booking with nothing to fly, such as a hotel alone, needs no tickets, and no passenger is
    // reported for lacking one.
    if (flying.isEmpty())
        return {};
    const TicketsOfTrip tickets(trip);
    QList<Finding> out;
    for (const TripPassenger& p : trip.passengers) {
        const std::optional<QList<CouponView>> coupons = tickets.couponsOf(p);
        // One finding stands for the whole passenger; going on would add a coupon-missing for
        // every flight.
        if (!coupons) {
            out.append(Make("no-ticket", p.index, {}, {p.name}));
            continue;
        }
        for (const FlightToTicket& f : flying)
            if (std::optional<Finding> fault = CouponFault(p, f, *coupons, context.today))
                out.append(*fault);
    }
    return out;
}

namespace {
// A name as written on a booking or ticket, without the title the agent may add.
QString ComparableName(const QString& name) {
    static const QSet<QString> titles = {
        QStringLiteral("MR"),   QStringLiteral("MRS"),  QStringLiteral("MS"),
        QStringLiteral("MISS"), QStringLiteral("MSTR"), QStringLiteral("DR"),
        QStringLiteral("PROF"), QStringLiteral("CHD"),  QStringLiteral("INF")};
    QStringList words = name.toUpper().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Removes several titles in a row, so "LAST/FIRST MSTR CHD" becomes "LAST/FIRST". The last
    // remaining word is kept even if it is a title, so a name never becomes empty. A title joined
    // to the name without a blank stays.
    while (words.size() > 1 && titles.contains(words.last()))
        words.removeLast();
    return words.join(QLatin1Char(' '));
}
} // namespace

QList<Finding> NameMismatch(const Trip& trip) {
    QList<Finding> out;
    QList<int> passengerNumbers; // each passenger's index as a number, read once
    passengerNumbers.reserve(trip.passengers.size());
    for (const TripPassenger& p : trip.passengers)
        passengerNumbers.append(WholeNumber(p.index));
    for (const TripTicket& t : trip.tickets) {
        // A ticket without a name gives nothing to compare.
        if (t.name.trimmed().isEmpty())
            continue;
        const int owner = WholeNumber(t.passengerIndex);
        for (qsizetype i = 0; i < trip.passengers.size(); ++i) {
            const TripPassenger& p = trip.passengers[i];
            const int passenger = passengerNumbers[i];
            const bool same = owner >= 0 && passenger >= 0
                                  ? owner == passenger
                                  : SamePassenger(t.passengerIndex, p.index);
            // The plain comparison comes first and spares equal names the work of ComparableName.
            // Names that differ only in title, case or blanks are no mismatch.
            if (same && t.name != p.name && ComparableName(t.name) != ComparableName(p.name))
                out.append(Make("name-mismatch", p.index, {}, {t.number, t.name, p.name}));
        }
    }
    return out;
}

// Matters only while an SMS is waiting to be sent; a list of blanks counts as no number.
QList<Finding> NoMobile(const TripCheckContext& context) {
    if (context.smsPending && context.mobileNumbers.trimmed().isEmpty())
        return {Make("no-mobile", {}, {}, {})};
    return {};
}

QList<Finding> UnknownTimeZones(const Trip& trip, const TripCheckContext& context) {
    QList<Finding> out;
    for (const TripFlight& f : trip.flights) {
        if (f.isOpen())
            continue;
        // Each end is reported on its own, so one flight can bring two findings. A zone name that
        // QTimeZone does not know counts as unknown, just as an empty one does.
        for (const QString& airport : {f.from, f.to}) {
            const QString zone = Place(context, airport).timeZone;
            if (!ZoneNamed(zone).isValid())
                out.append(Make("unknown-time-zone", {}, f.segNum, {Describe(f), airport}));
        }
    }
    return out;
}

// Each segment yields at most one finding, the first fault that SegmentTimeFault meets.
QList<Finding> SegmentTimes(const Trip& trip, const TripCheckContext& context) {
    QList<Finding> out;
    for (const TripFlight& f : trip.flights)
        if (std::optional<Finding> fault = SegmentTimeFault(f, context.airports))
            out.append(*fault);
    for (const TripStay& s : trip.stays)
        if (std::optional<Finding> fault = SegmentTimeFault(s))
            out.append(*fault);
    return out;
}

QList<Finding> Duplicates(const Trip& trip) {
    QList<Finding> out;
    auto sameFlight = [](const TripFlight& a, const TripFlight& b) {
        // A cancelled segment beside its rebooking is no second booking.
        return !a.isOpen() && !b.isOpen() && Flies(a) && Flies(b) && a.carrier == b.carrier &&
               SameFlightNumber(a.flightNumber, b.flightNumber) && a.departDate == b.departDate &&
               a.from == b.from && a.to == b.to;
    };
    // Compares each flight with those before it and reports the later one. Of three equal flights
    // the second and the third are reported, both naming the first, because the inner loop stops
    // at its first match.
    for (qsizetype i = 1; i < trip.flights.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (sameFlight(trip.flights[i], trip.flights[j])) {
                out.append(Make("duplicate-segment", {}, trip.flights[i].segNum,
                                {Describe(trip.flights[i]), trip.flights[j].segNum.trimmed()}));
                break;
            }
    // A hotel in the same place for the same nights, a car of the same company picked up
    // in the same place on the same day.
    auto sameStay = [](const TripStay& a, const TripStay& b) {
        // The start date must be valid, or two undated stays would agree on their missing date.
        // The end date counts for hotels only: two cars picked up alike are duplicates even if
        // returned on different days.
        return a.kind == b.kind && a.startDate.isValid() && a.startDate == b.startDate &&
               a.city == b.city && a.name.trimmed() == b.name.trimmed() &&
               (a.kind == TripStay::Kind::Car || a.endDate == b.endDate);
    };
    for (qsizetype i = 1; i < trip.stays.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (sameStay(trip.stays[i], trip.stays[j])) {
                out.append(Make("duplicate-segment", {}, trip.stays[i].segNum,
                                {Describe(trip.stays[i]), trip.stays[j].segNum.trimmed()}));
                break;
            }
    return out;
}

// The change already comes worded in both languages; the chosen text becomes %1 of the rule.
QList<Finding> ChangedSinceSent(const TripCheckContext& context) {
    QList<Finding> out;
    for (const BookingChange& c : context.changesSinceSent)
        out.append(Make("changed-since-sent", c.passengerIndex, c.segNum,
                        {context.chineseChangeTexts ? c.textC : c.textE}));
    return out;
}

} // namespace checkrules

// The wording is looked up under a key such as "TripCheck_hotel-dates-arrival". Without a messages
// function, or when it returns an empty text, the English default is used. The arguments are
// filled in last, so any wording may place them in its own order.
QString FindingText(const Finding& finding, const MessageText& messages) {
    const QString message = finding.message.isEmpty() ? finding.rule : finding.message;
    QString text = messages ? messages(QStringLiteral("TripCheck_") + message) : QString();
    if (text.isEmpty())
        text = DefaultFindingText(message);
    return FillArguments(text, finding.arguments);
}

// The findings stay in the order of the calls below. NoMobile and ChangedSinceSent also run for a
// bare schedule, as they depend on the context alone.
QList<Finding> RunTripCheck(const Trip& trip, const TripCheckContext& context,
                            const MessageText& messages) {
    using namespace checkrules;
    QList<Finding> all;
    // A schedule from an availability display has no statuses, passengers or tickets to
    // check, only its times and places.
    if (!context.scheduleOnly)
        all += SegmentStatus(trip);
    all += SegmentTimes(trip, context);
    all += Duplicates(trip);
    all += PastSegments(trip, context);
    all += StayDates(trip, context);
    all += Connections(trip, context);
    if (!context.scheduleOnly) {
        all += Tickets(trip, context);
        all += NameMismatch(trip);
    }
    all += NoMobile(context);
    all += UnknownTimeZones(trip, context);
    all += ChangedSinceSent(context);
    // Worded in one place at the end, as the rules set only the message and the arguments.
    for (Finding& f : all)
        f.text = FindingText(f, messages);
    return all;
}

// Goes by the severity that Make took from kRules; an empty list has no stop.
bool HasStop(const QList<Finding>& findings) {
    for (const Finding& f : findings)
        if (f.severity == Severity::Stop)
            return true;
    return false;
}

void FindingList::setFindings(const QString& recordLocator, QList<Finding> findings) {
    // Checking the same booking again keeps its dismissals. Without a record locator two bookings
    // cannot be told apart, so the dismissals are dropped each time. The comparison has to come
    // before the new locator is stored.
    if (recordLocator != m_recordLocator || recordLocator.isEmpty())
        m_dismissed.clear();
    m_recordLocator = recordLocator;
    m_findings = std::move(findings);
}

// Builds a new list on each call, in the order of the stored findings, which stay complete.
QList<Finding> FindingList::open() const {
    QList<Finding> out;
    for (const Finding& f : m_findings)
        if (!isDismissed(f))
            out.append(f);
    return out;
}

// Writes the finished text but neither the arguments nor the message, so the findings must have
// been worded by RunTripCheck first.
QJsonObject FindingsToJson(const QString& recordLocator, const QList<Finding>& findings) {
    QJsonArray list;
    // A finding about the whole booking has no passenger or segment; null says so more plainly
    // than an empty string.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    for (const Finding& f : findings)
        list.append(QJsonObject{{QStringLiteral("rule"), f.rule},
                                {QStringLiteral("severity"), SeverityName(f.severity)},
                                {QStringLiteral("passenger"), orNull(f.passenger)},
                                {QStringLiteral("segment"), orNull(f.segment)},
                                {QStringLiteral("text"), f.text}});
    return {{QStringLiteral("recordLocator"), recordLocator}, {QStringLiteral("findings"), list}};
}

} // namespace trov
