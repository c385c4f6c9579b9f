/*
 * Keeps a history of what leaves the session: saved files, prints, mails, calendars and SMS texts.
 * The recording functions first ask for the history through HistoryFor, which yields null without
 * a booking or a usable history, and then do nothing. CurrentDelivery describes the booking as the
 * session holds it at that moment, so it has to run before the session moves on to another
 * booking. RecordIn writes the entry and turns a failed write into a warning, since the delivery
 * itself has already happened. A save that finishes later is split in two: PendingSaveDelivery
 * captures the booking, RecordPendingSave completes and writes it.
 */
#include "deliveryrecorder.h"

#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "bookingcheck.h"
#include "editor/itinerarysession.h"
#include "itinerarycheck/tripcheck.h"
#include "platform/languagefile.h"
#include "smsdelivery.h"

#include <QFileInfo>

#include <QLocale>

namespace trov {

namespace {

// The names of the passengers ticked in the tree, in booking order.
QStringList TickedPassengerNames(const Trip& trip, const PageTree& tree) {
    QStringList names;
    for (const TripPassenger& p : trip.passengers) {
        for (const PageTree::Node& node : tree.nodes()) {
            // The part before the first dot is compared with the passenger's index: a node text
            // starting "2.1" gives "2", and a text without a dot is compared whole.
            if (node.checked && SamePassenger(p.index, node.text.section(QLatin1Char('.'), 0, 0))) {
                names.append(p.name.trimmed());
                // Several ticked nodes can match one passenger; stopping at the first keeps the
                // name from being listed twice.
                break;
            }
        }
    }
    return names;
}

// "CX465 12MAR"; an open segment without a date is the flight alone.
QStringList FlightLabels(const Trip& trip) {
    QStringList labels;
    for (const TripFlight& f : trip.flights) {
        QString label = f.carrier.trimmed() + f.flightNumber.trimmed();
        // The C locale keeps month names English whatever the user's settings: 12 March becomes
        // "12Mar", then "12MAR".
        if (f.departDate.isValid())
            label += QLatin1Char(' ') +
                     QLocale::c().toString(f.departDate, QStringLiteral("ddMMM")).toUpper();
        labels.append(label);
    }
    return labels;
}

// Shows the failure instead of throwing it on, so the caller's finished delivery is not reported
// as failed. The language file's wording wins; the built-in English is used when it has none.
void WarnNotKept(ItinerarySession& session, const Error& e) {
    QString text = session.language().message(QStringLiteral("HistoryNotKept"));
    if (text.isEmpty())
        text =
            QStringLiteral("The itinerary went out, but the delivery history did not keep it: %1");
    session.prompter().warning(FillArguments(text, {e.message()}));
}

// The session's history; nothing when there is none or it cannot be opened (a warning
// then says why).
DeliveryHistory* OpenHistory(ItinerarySession& session) {
    DeliveryRecorder* recorder = session.deliveryRecorder();
    if (!recorder || !recorder->enabled())
        return nullptr;
    try {
        return recorder->history(Clock::now());
    } catch (const Error& e) {
        WarnNotKept(session, e);
        return nullptr;
    }
}

// The history to record the booking at hand in; nothing also without a booking.
DeliveryHistory* HistoryFor(ItinerarySession& session) {
    if (session.state().currentRecordLocator.trimmed().isEmpty())
        return nullptr;
    return OpenHistory(session);
}

// The delivery is complete when it comes in here; events are passed for calendars alone. An Error
// ends here as one warning, so a caller's own catch does not warn a second time.
void RecordIn(ItinerarySession& session, DeliveryHistory& history, Delivery delivery,
              const QList<CalendarEventState>& events = {}) {
    try {
        history.record(delivery, events);
    } catch (const Error& e) {
        WarnNotKept(session, e);
    }
}

} // namespace

// The recorder owns the returned history and opens it once, on first use; callers must not delete
// it. Null means that nothing is to be recorded: no path is set, or the days to keep are zero or
// negative. Opening or pruning may throw Error, which callers handle.
DeliveryHistory* DeliveryRecorder::history(const QDateTime& now) {
    if (m_path.isEmpty())
        return nullptr;
    if (m_keepDays <= 0) {
        // Nothing is kept: what was kept before goes, once per run.
        if (!m_emptied && QFileInfo::exists(m_path))
            DeliveryHistory(m_path).removeOlderThan(0, now);
        // Set only after the removal has succeeded, so a removal that throws is tried again at the
        // next call.
        m_emptied = true;
        return nullptr;
    }
    if (!m_history) {
        auto opened = std::make_unique<DeliveryHistory>(m_path);
        // Old entries are pruned once, at opening, and before the history is stored in the member:
        // if pruning throws, the member stays null and the next call starts afresh.
        opened->removeOlderThan(m_keepDays, now);
        m_history = std::move(opened);
    }
    return m_history.get();
}

// Gathers the entry from the session without writing it. The bytes serve for the digest alone and
// are not kept in the entry. The route is left for the caller to fill in.
Delivery CurrentDelivery(ItinerarySession& session, DeliveryKind kind, const QString& target,
                         const QByteArray& bytes) {
    const CompositionState& state = session.state();
    const Trip trip = CurrentTrip(session);
    Delivery d;
    d.time = Clock::now();
    d.recordLocator = state.currentRecordLocator.trimmed();
    d.kind = kind;
    d.target = target;
    d.templateNo = state.currentTemplate;
    d.language = state.itineraryLanguage;
    d.passengers = TickedPassengerNames(trip, session.tree());
    d.segments = FlightLabels(trip);
    d.sha256 = Sha256Hex(bytes);
    d.snapshot = BookingSnapshot(session.tables());
    return d;
}

void RecordDelivery(ItinerarySession& session, DeliveryKind kind, const QString& target,
                    const QByteArray& bytes, const QString& route) {
    if (DeliveryHistory* history = HistoryFor(session)) {
        Delivery d = CurrentDelivery(session, kind, target, bytes);
        d.route = route;
        RecordIn(session, *history, d);
    }
}

// For a calendar whose events are already known: they are stored beside the entry, where
// DeliveredCalendarEvents finds them again by record locator.
void RecordCalendarDelivery(ItinerarySession& session, const QString& target,
                            const CalendarFile& calendar) {
    if (DeliveryHistory* history = HistoryFor(session))
        RecordIn(session, *history,
                 CurrentDelivery(session, DeliveryKind::Calendar, target, calendar.text),
                 calendar.events);
}

// For a calendar at hand only as text: the event states are read back out of it.
void RecordCalendarDelivery(ItinerarySession& session, const QString& target,
                            const QByteArray& calendarText) {
    if (DeliveryHistory* history = HistoryFor(session))
        RecordIn(session, *history,
                 CurrentDelivery(session, DeliveryKind::Calendar, target, calendarText),
                 CalendarEventStates(calendarText));
}

void RecordCalendarFile(ItinerarySession& session, const QString& path) {
    // Asked before reading, so that the file is left alone when there is nothing to record it in.
    if (!HistoryFor(session))
        return;
    QByteArray text;
    try {
        text = ReadWholeFile(path);
    } catch (const Error& e) {
        WarnNotKept(session, e);
        return;
    }
    RecordCalendarDelivery(session, QFileInfo(path).absoluteFilePath(), text);
}

// A mail with a calendar makes two entries with the same recipients: the message with its route,
// and the calendar with its events but no route.
void RecordMailMessage(ItinerarySession& session, const MailEnvelope& envelope,
                       const QByteArray& message, const QByteArray& calendar,
                       const QString& route) {
    const QString recipients = (envelope.to + envelope.cc).join(QLatin1Char(','));
    RecordDelivery(session, DeliveryKind::Mail, recipients, message, route);
    if (!calendar.isEmpty())
        RecordCalendarDelivery(session, recipients, calendar);
}

void RecordSavedFile(ItinerarySession& session, const QString& path) {
    DeliveryHistory* history = HistoryFor(session);
    if (!history)
        return;
    try {
        // A device or a pipe cannot be read back: what went there is not known here.
        const QFileInfo file(path);
        const QByteArray bytes = file.isFile() ? ReadWholeFile(path) : QByteArray();
        Delivery d = CurrentDelivery(session, DeliveryKind::Save, file.absoluteFilePath(), bytes);
        // Without this the entry would carry the digest of empty content, as if an empty file had
        // been saved.
        if (!file.isFile())
            d.sha256.clear();
        RecordIn(session, *history, d);
    } catch (const Error& e) {
        WarnNotKept(session, e);
    }
}

// First half of a save whose file is not complete yet: booking, passengers and snapshot are fixed
// now, while time and digest are placeholders until RecordPendingSave. The path is made absolute
// so that the file is still found if the working directory changes meanwhile. Returns nothing when
// there is no booking or no history.
std::optional<Delivery> PendingSaveDelivery(ItinerarySession& session, const QString& path) {
    if (!HistoryFor(session))
        return std::nullopt;
    try {
        return CurrentDelivery(session, DeliveryKind::Save, QFileInfo(path).absoluteFilePath(), {});
    } catch (const Error& e) {
        WarnNotKept(session, e);
        return std::nullopt;
    }
}

void RecordPendingSave(ItinerarySession& session, std::optional<Delivery> delivery) {
    if (!delivery)
        return;
    // Another booking may be at hand by now: the history is the session's all the same.
    DeliveryHistory* history = OpenHistory(session);
    if (!history)
        return;
    try {
        const QFileInfo file(delivery->target);
        // Time and digest belong to the finished file, so they replace the placeholders here; the
        // booking's details stay as captured. A target that is not a regular file gets an empty
        // digest.
        delivery->time = Clock::now();
        delivery->sha256 = file.isFile() ? Sha256Hex(ReadWholeFile(delivery->target)) : QString();
        RecordIn(session, *history, *delivery);
    } catch (const Error& e) {
        WarnNotKept(session, e);
    }
}

// The target is recorded as given; the PDF is read just for its digest, so it must still exist
// when this is called.
void RecordPrintedFile(ItinerarySession& session, const QString& target, const QString& pdfPath) {
    DeliveryHistory* history = HistoryFor(session);
    if (!history)
        return;
    try {
        RecordIn(session, *history,
                 CurrentDelivery(session, DeliveryKind::Print, target, ReadWholeFile(pdfPath)));
    } catch (const Error& e) {
        WarnNotKept(session, e);
    }
}

// The text and numbers are not handed in but worked out again from the session, so this must be
// called while the session still holds the state the SMS was made from.
void RecordSms(ItinerarySession& session) {
    if (DeliveryHistory* history = HistoryFor(session)) {
        const QString text = BuildSmsText(session.da(), session.state(), session.tables());
        RecordIn(session, *history,
                 CurrentDelivery(session, DeliveryKind::Sms,
                                 CollectMobileNumbers(session.state().lastBookingReply),
                                 text.toUtf8()));
    }
}

void RecordingDeliveryClient::send(const MailMessage& message) {
    // Sending comes first: if it throws, nothing is recorded.
    m_next.send(message);
    DeliveryHistory* history = HistoryFor(m_session);
    if (!history)
        return;
    QStringList recipients;
    for (const QString& cc : message.ccRecipients)
        recipients.append(cc.section(QLatin1Char('='), 0, 0).trimmed());
    try {
        Delivery d = CurrentDelivery(
            m_session, DeliveryKind::Mail, recipients.join(QLatin1Char(',')),
            message.attachmentPath.isEmpty() ? QByteArray()
                                             : ReadWholeFile(message.attachmentPath));
        d.route = QStringLiteral("client");
        RecordIn(m_session, *history, d);
    } catch (const Error& e) {
        WarnNotKept(m_session, e);
    }
}

// Gives the events recorded earlier for the booking at hand. The list is empty without a recorder,
// booking or history, and also on failure, so an empty result does not prove that no calendar went
// out. It asks the recorder directly because OpenHistory would show a warning.
QList<CalendarEventState> DeliveredCalendarEvents(ItinerarySession& session) {
    DeliveryRecorder* recorder = session.deliveryRecorder();
    if (!recorder || session.state().currentRecordLocator.trimmed().isEmpty())
        return {};
    try {
        if (DeliveryHistory* history = recorder->history(Clock::now()))
            return history->calendarEvents(session.state().currentRecordLocator);
    } catch (const Error&) {
        // Recording the calendar names the failure.
    }
    return {};
}

} // namespace trov
