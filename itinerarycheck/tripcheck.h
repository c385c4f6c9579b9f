#pragma once

#include "trip.h"

#include "booking/bookingchanges.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trov {

enum class Severity { Stop, Warn, Note };
QString SeverityName(Severity severity); // "stop", "warn", "note"

// One thing the agent should know before the itinerary goes out. passenger is the
// PsgrIdx and segment the SegNum it concerns; empty when it concerns no single one.
struct Finding {
    QString rule;
    Severity severity = Severity::Note;
    QString passenger;
    QString segment;
    QStringList arguments; // the values the text names, in order (%1, %2, ...)
    QString message;       // the text's message key after "TripCheck_"; empty: rule
    QString text;          // in the interface language; filled by RunTripCheck

    // Identifies the finding within one booking (what a dismissal remembers): its rule,
    // passenger, segment and the values it names, so that two findings of one rule on one
    // segment are dismissed apart.
    QString key() const;
    bool operator==(const Finding&) const = default;
};

struct TripCheckSettings {
    int minConnectMinutes = 60;
    int minConnectMinutesCrossBorder = 90;
};

// What the check knows besides the booking.
struct TripCheckContext {
    QDate today;
    AirportLookup airports;      // CityCode; a missing lookup knows no airport
    bool pastStaysShown = false; // hotels and cars that have ended are shown (isPast)
    bool scheduleOnly = false;   // a schedule from command mode: no booking, no tickets
    bool smsPending = false;     // an SMS is about to be sent
    QString mobileNumbers;       // the booking's mobile numbers, for smsPending
    TripCheckSettings settings;
    // What changed since the booking's last delivery, named in Chinese (textC) or English.
    QList<BookingChange> changesSinceSent;
    bool chineseChangeTexts = false;
};

// The text of a message key of the interface language ("TripCheck_" + rule); empty
// when the language file has none, and then the English text of the rule is used.
using MessageText = std::function<QString(const QString& key)>;

// The rules, each a small function over the trip. They leave Finding::text empty.
namespace checkrules {
QList<Finding> SegmentStatus(const Trip& trip);
QList<Finding> PastSegments(const Trip& trip, const TripCheckContext& context);
QList<Finding> StayDates(const Trip& trip, const TripCheckContext& context);
QList<Finding> Connections(const Trip& trip, const TripCheckContext& context);
QList<Finding> Tickets(const Trip& trip, const TripCheckContext& context);
QList<Finding> NameMismatch(const Trip& trip);
QList<Finding> NoMobile(const TripCheckContext& context);
QList<Finding> UnknownTimeZones(const Trip& trip, const TripCheckContext& context);
// Each segment's own dates and times: see SegmentTimeFault.
QList<Finding> SegmentTimes(const Trip& trip, const TripCheckContext& context);
// A flight, hotel or car booked a second time; the finding names the later one.
QList<Finding> Duplicates(const Trip& trip);
// One warning per change since the itinerary was last delivered.
QList<Finding> ChangedSinceSent(const TripCheckContext& context);

// The steps of StayDates. The flights a stay sits between in its city: the one that brings
// the traveller (the last arrival before the stay ends) and the one that takes them on
// (the first departure after that arrival, or after the stay begins when no flight brings
// them). Null where there is none; cancelled and open segments count for nothing.
struct StayFlights {
    const TripFlight* inbound = nullptr;
    const TripFlight* outbound = nullptr;
};
StayFlights FlightsAroundStay(const Trip& trip, const TripStay& stay,
                              const TripCheckContext& context);
// Whether the stay begins before the flight in lands, or ends after the flight out leaves:
// by the clock for a car with both times, by the date for everything else.
bool BeginsBeforeArrival(const TripStay& stay, const TripFlight& inbound);
bool EndsAfterDeparture(const TripStay& stay, const TripFlight& outbound);
} // namespace checkrules

// What keeps a segment out of the traveller's calendar: no date, a time of day or a host
// day change that cannot be (the day change runs from -1 to +2), or an end that is not
// after its start. A flight's times are compared in UTC through its airports' zones, or
// as plain local values when a zone is unknown. Nothing for an open segment or a segment
// that can be placed in time.
std::optional<Finding> SegmentTimeFault(const TripFlight& flight, const AirportLookup& airports);
std::optional<Finding> SegmentTimeFault(const TripStay& stay);

// Runs every rule and writes the texts.
QList<Finding> RunTripCheck(const Trip& trip, const TripCheckContext& context,
                            const MessageText& messages = {});

// The English text of a message (a rule, or a rule's variant such as
// "hotel-dates-arrival") with %-arguments, used when the language file has none.
QString DefaultFindingText(const QString& message);
// Puts arguments in place of %1 ... %9 in one pass.
QString FillArguments(const QString& text, const QStringList& arguments);
// The finding's text in the language of messages, else in English.
QString FindingText(const Finding& finding, const MessageText& messages = {});

bool HasStop(const QList<Finding>& findings);

// The findings of the booking on screen and those the agent dismissed for it. A check of
// another booking forgets the dismissals; a new check of the same booking keeps them.
class FindingList {
public:
    void setFindings(const QString& recordLocator, QList<Finding> findings);
    const QList<Finding>& all() const { return m_findings; }
    // The findings not dismissed, in check order.
    QList<Finding> open() const;
    bool hasOpenStop() const { return HasStop(open()); }
    void dismiss(const Finding& finding) { m_dismissed.insert(finding.key()); }
    bool isDismissed(const Finding& finding) const { return m_dismissed.contains(finding.key()); }

private:
    QString m_recordLocator;
    QList<Finding> m_findings;
    QSet<QString> m_dismissed;
};

// {"recordLocator": ..., "findings": [{"rule", "severity", "passenger", "segment", "text"}]}
// with passenger and segment null where empty.
QJsonObject FindingsToJson(const QString& recordLocator, const QList<Finding>& findings);

} // namespace trov
