#pragma once

#include "maildelivery.h"
#include "smtpsender.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trov {

class ItinerarySession;
class PdfConverter;

// The e-mail addresses a booking reply holds for its travellers (the text of elements
// whose name contains "Email", in order, each once).
QStringList BookingEmailAddresses(const QString& bookingReply);

// The envelope the program proposes for a variant: From as the settings give it (else
// the company's address), To the booking's e-mail addresses (none: empty), Cc the
// company's address when the company copies itself on mails (Company.cmp_cc), Bcc the
// agency copy of the settings, Subject the itinerary's title.
MailEnvelope ProposedEnvelope(ItinerarySession& workspace, MailVariant variant,
                              const MailSettings& settings);

struct MessageOptions {
    bool calendar = false; // attach the booking's calendar file (.ics)
    bool unsent = false;   // mark the message as a draft for the mail client (X-Unsent: 1)
    // Where to put the calendar file attached (for the delivery history); may be null.
    QByteArray* attachedCalendar = nullptr;
};

// The message of a variant as one RFC 5322 text (CR LF lines):
//   multipart/mixed
//     multipart/alternative
//       text/plain   the trip's summary, the flights as the SMS text lists them
//       multipart/related
//         text/html  the itinerary file of bodyHtml (BuildItineraryFile, with the
//                    booking's reservations), its logo referenced as cid:
//         image/...  the logo
//     the variant's attachment: the itinerary file (Big5 for the Big5 entries) or its PDF
//     text/calendar  the booking's calendar, when options.calendar
// Headers From, To, Cc, Subject (encoded where it needs to be), Date, Message-ID of the
// domain of From, MIME-Version; never Bcc. Throws trov::Error when an address is not
// one, or the PDF cannot be made.
QByteArray BuildItineraryMessage(ItinerarySession& workspace, MailVariant variant,
                                 const QString& bodyHtml, const MailEnvelope& envelope,
                                 PdfConverter& converter, const MessageOptions& options = {});

// A plain text message (the mail server dialog's test message), headers as above.
QByteArray BuildPlainMessage(const MailEnvelope& envelope, const QString& text);

} // namespace trov
