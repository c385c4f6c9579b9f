#pragma once

#include "editor/maildelivery.h"
#include "editor/smtpsender.h"
#include "editor/ui/tfmmailsend.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace trov {

class ItinerarySession;
class PdfConverter;

// What the editor's mail menu does once the agent has chosen an entry, by the route of
// [Mail] in the settings file:
// - smtp: the send dialog (To, Cc, Subject, the calendar), which builds the message and
//   sends it through the agency's server;
// - client: the itinerary goes to the desktop's mail program. One that takes attachments
//   on its command line gets them through xdg-email; any other gets the complete message
//   as Mail/<record locator>.eml (marked unsent), opened by the desktop, so that no
//   attachment is lost on the way.
class EditorMail : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The PDF converter of the moment (the settings choose it).
        std::function<PdfConverter&()> converter;
        // Writes the booking's calendar beside the mail copies; returns its path.
        std::function<QString()> writeCalendar;
    };
    // window: the parent of the send dialog.
    EditorMail(ItinerarySession& workspace, QWidget* window, Hooks hooks);
    ~EditorMail() override;

    // The program xdg-email stands for (tests record with their own).
    void setMailClient(std::unique_ptr<MailClient> client) { m_client = std::move(client); }

    // One entry with the editor's document body; withCalendar: the menu's calendar tick.
    // Throws trov::Error for an unusable [Mail] setting and a hand-off that failed; the
    // send dialog reports its own failures.
    void start(MailVariant variant, const QString& bodyHtml, bool withCalendar);

    // The send dialog while it is open.
    TFmMailSend* sendDialog() const { return m_dialog; }

Q_SIGNALS:
    // A note for the status bar: to whom the message went, or where its file is.
    void statusMessage(const QString& text);

private:
    void openSendDialog(MailVariant variant, const QString& bodyHtml, bool withCalendar,
                        const MailSettings& settings);
    void handToClient(MailVariant variant, const QString& bodyHtml, bool withCalendar,
                      const MailSettings& settings);

    ItinerarySession& m_workspace;
    QWidget* m_window;
    Hooks m_hooks;
    std::unique_ptr<MailClient> m_client;
    QPointer<TFmMailSend> m_dialog;
    // What the send dialog built last, recorded once it is sent.
    struct Built {
        MailEnvelope envelope;
        QByteArray message;
        QByteArray calendar;
    };
    Built m_built;
};

} // namespace trov
