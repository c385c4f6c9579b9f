/*
 * Takes one mail entry either to the send dialog or to the desktop's mail program. start() reads
 * the mail settings anew on each call and picks the route. On the SMTP route it returns once the
 * dialog is open; building, sending and recording happen later in callbacks, and m_built carries
 * the last built message from the builder to the record. On the other route the work is done
 * before start() returns, and a failure reaches the caller as an exception.
 */
#include "editormail.h"

#include "tfmmailsend.h"

#include "editor/deliveryrecorder.h"
#include "editor/itinerarysession.h"
#include "editor/mailhandoff.h"
#include "editor/mailmessage.h"
#include "editor/smtpsender.h"
#include "platform/languagefile.h"
#include "platform/ui/languageui.h"

#include <QDir>
#include <QWidget>

namespace trov {

EditorMail::EditorMail(ItinerarySession& workspace, QWidget* window, Hooks hooks)
    : QObject(window), m_workspace(workspace), m_window(window), m_hooks(std::move(hooks)),
      m_client(std::make_unique<XdgEmailClient>(workspace.programFolder())) {}

EditorMail::~EditorMail() = default;

void EditorMail::start(MailVariant variant, const QString& bodyHtml, bool withCalendar) {
    const MailSettings settings = ReadMailSettings(m_workspace.settings());
    if (settings.route == MailSettings::Route::Smtp) {
        // An unusable server is said now, before the agent fills in the dialog.
        CheckSmtpSettings(settings);
        openSendDialog(variant, bodyHtml, withCalendar, settings);
        return;
    }
    handToClient(variant, bodyHtml, withCalendar, settings);
}

void EditorMail::openSendDialog(MailVariant variant, const QString& bodyHtml, bool withCalendar,
                                const MailSettings& settings) {
    // m_dialog is a QPointer, so it falls back to null when the closed dialog deletes itself.
    // While the dialog is open, another menu choice raises it and drops the new variant, body and
    // calendar tick.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dialog =
        new TFmMailSend(ProposedEnvelope(m_workspace, variant, settings), withCalendar, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const LanguageFile& language = m_workspace.language();
    ApplyLanguage(dialog, language.open());
    dialog->setMessageSource([&language](const QString& key) { return language.message(key); });
    dialog->setErrorText(
        [&language](const std::exception& error) { return ErrorText(error, language); });
    // The builder runs after start() has returned, so it holds copies of the variant and the body:
    // later edits in the page do not reach this dialog.
    dialog->setBuilder([this, variant, bodyHtml](const MailEnvelope& envelope, bool calendar) {
        MessageOptions options;
        options.calendar = calendar;
        // Emptied before each build, so a message built without a calendar is not recorded with
        // the one from an earlier attempt.
        m_built = {envelope, {}, {}};
        options.attachedCalendar = &m_built.calendar;
        m_built.message = BuildItineraryMessage(m_workspace, variant, bodyHtml, envelope,
                                                m_hooks.converter(), options);
        return m_built.message;
    });
    // The sender runs in a thread of its own: it gets its own copy of the settings.
    dialog->setSender([settings](const MailEnvelope& envelope, const QByteArray& message) {
        SendBySmtp(settings, envelope, message);
    });
    connect(dialog, &TFmMailSend::sent, this, [this, &language](const QStringList& recipients) {
        RecordMailMessage(m_workspace, m_built.envelope, m_built.message, m_built.calendar,
                          QStringLiteral("smtp"));
        Q_EMIT statusMessage(language.message(QStringLiteral("MailSentTo"))
                                 .arg(recipients.join(QStringLiteral(", "))));
    });
    m_dialog = dialog;
    dialog->open();
}

void EditorMail::handToClient(MailVariant variant, const QString& bodyHtml, bool withCalendar,
                              const MailSettings& settings) {
    const QString folder = m_workspace.programFolder();
    if (TakesAttachmentsOnCommandLine(DefaultMailProgram(folder))) {
        RecordingDeliveryClient recorded(*m_client, m_workspace);
        if (!withCalendar) {
            SendItineraryMail(m_workspace, variant, bodyHtml, m_hooks.converter(), recorded);
            return;
        }
        const QString calendar = m_hooks.writeCalendar();
        // Wraps recorded, which wraps *m_client; both wrappers live for this one hand-off.
        AttachingMailClient client(recorded, calendar);
        SendItineraryMail(m_workspace, variant, bodyHtml, m_hooks.converter(), client);
        // Reached only when the hand-off did not throw, so a failed mail leaves no calendar
        // record.
        RecordCalendarFile(m_workspace, calendar);
        return;
    }
    // Any other program would get the attachments as mailto: parameters, which most
    // drop: it gets the whole message instead, as a draft to send from there.
    MessageOptions options;
    options.calendar = withCalendar;
    options.unsent = true;
    QByteArray calendar;
    options.attachedCalendar = &calendar;
    const MailEnvelope envelope = ProposedEnvelope(m_workspace, variant, settings);
    const QByteArray message = BuildItineraryMessage(m_workspace, variant, bodyHtml, envelope,
                                                     m_hooks.converter(), options);
    const QString path =
        WriteMessageFile(folder, m_workspace.state().currentRecordLocator, message);
    OpenWithDesktop(folder, path);
    // Comes after the desktop call, so an exception there leaves no record. The record stands for
    // the hand-over of the draft; whether the agent then sends it is not known here.
    RecordMailMessage(m_workspace, envelope, message, calendar, QStringLiteral("client"));
    Q_EMIT statusMessage(m_workspace.language()
                             .message(QStringLiteral("MailFileOpened"))
                             .arg(QDir::toNativeSeparators(path)));
}

} // namespace trov
