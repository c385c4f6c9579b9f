#pragma once

#include "history/deliveryhistory.h"
#include "itinerarycheck/calendarfile.h"
#include "maildelivery.h"
#include "smtpsender.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace trov {

class ItinerarySession;

// The delivery history a program records in: opened at the program's start, when the
// entries older than the days kept are removed, and again at the next delivery when that
// failed. With 0 days kept (or no path) there is no history: nothing is recorded and
// calendars are first versions; a history file kept before is emptied at the start.
class DeliveryRecorder {
public:
    DeliveryRecorder(QString path, int keepDays) : m_path(std::move(path)), m_keepDays(keepDays) {}

    const QString& path() const { return m_path; }
    bool enabled() const { return !m_path.isEmpty() && m_keepDays > 0; }

    // The history, opened once with the entries older than the days kept before now
    // removed. Nothing when there is no history (with 0 days kept, the file is emptied at
    // the first call); throws trov::Error naming the file and the reason when it cannot
    // be opened (the next call tries again).
    DeliveryHistory* history(const QDateTime& now);

private:
    QString m_path;
    int m_keepDays;
    bool m_emptied = false;
    std::unique_ptr<DeliveryHistory> m_history;
};

// The delivery of the booking at hand: its record locator, template and language, the
// ticked passengers' names, its flights ("CX465 12MAR"), the SHA-256 of bytes and its
// snapshot; the time is the program's clock.
Delivery CurrentDelivery(ItinerarySession& session, DeliveryKind kind, const QString& target,
                         const QByteArray& bytes);

// Records a delivery of the booking at hand that was made: target as Delivery::target,
// bytes what was delivered, route the mail's way ("smtp", "client"). A session without a
// history records nothing; a history that cannot be opened or written is a warning
// through the session's prompter ("HistoryNotKept" naming the file and the reason), and
// the delivery stays made. A schedule without a booking (no record locator) is no delivery
// of a booking and is not recorded.
void RecordDelivery(ItinerarySession& session, DeliveryKind kind, const QString& target,
                    const QByteArray& bytes, const QString& route = QString());

// The same for a calendar file, with the state of its events for the next file.
void RecordCalendarDelivery(ItinerarySession& session, const QString& target,
                            const CalendarFile& calendar);

// A saved itinerary file (HTML, Word or PDF) at path: its bytes as written. A target that
// is no regular file (a device, a pipe) cannot be read back; its SHA-256 stays empty.
void RecordSavedFile(ItinerarySession& session, const QString& path);

// RecordSavedFile in two halves, for a file that is written after the next booking was
// taken up (a batch): the delivery of the booking at hand, taken while it is at hand
// (nothing when no history records it), then its record once the file at its target is
// written.
std::optional<Delivery> PendingSaveDelivery(ItinerarySession& session, const QString& path);
void RecordPendingSave(ItinerarySession& session, std::optional<Delivery> delivery);

// A print to target (the printer's name, or the file it printed into) of the pages of the
// PDF at pdfPath: its bytes are what was printed.
void RecordPrintedFile(ItinerarySession& session, const QString& target, const QString& pdfPath);

// The SMS of the booking at hand (BuildSmsText) that went to its mobile numbers.
void RecordSms(ItinerarySession& session);

// A mail client that records every message it handed on as a mail of the booking at
// hand: the recipients (the copies, where the mail program adds the traveller's), route
// "client", the bytes of the itinerary file attached.
class RecordingDeliveryClient : public MailClient {
public:
    RecordingDeliveryClient(MailClient& next, ItinerarySession& session)
        : m_next(next), m_session(session) {}
    void send(const MailMessage& message) override;

private:
    MailClient& m_next;
    ItinerarySession& m_session;
};

// The same for a calendar file delivered as its text alone (beside a mail): the state of
// its events is read from the text.
void RecordCalendarDelivery(ItinerarySession& session, const QString& target,
                            const QByteArray& calendarText);

// A calendar file written at path and handed over beside a mail.
void RecordCalendarFile(ItinerarySession& session, const QString& path);

// A whole mail message that went out by route ("smtp"; "client" for a draft handed to
// the desktop's mail program): to the envelope's To and Cc, the SHA-256 of message; with
// the calendar it carried, when calendar is not empty, as a calendar delivery beside it.
void RecordMailMessage(ItinerarySession& session, const MailEnvelope& envelope,
                       const QByteArray& message, const QByteArray& calendar, const QString& route);

// The last delivered state of the events of the booking's calendar files; empty without a
// history, also one that cannot be read (recording the calendar then warns).
QList<CalendarEventState> DeliveredCalendarEvents(ItinerarySession& session);

} // namespace trov
