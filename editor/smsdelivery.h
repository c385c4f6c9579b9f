#pragma once

#include "automationobject.h"

#include "base/errors.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace trov {

class Da;
class ItinerarySession;
class WorkTables;
struct CompositionState;

// Replaces, in this order and ignoring letter case, "&amp;", "&lt;", "&gt;", "&nbsp;",
// "&quot;" and "&#39;" by the characters they stand for; each runs over the previous one's
// result, so "&amp;lt;" becomes "<". The host's text in placeholder values is escaped
// (HtmlEscaped), so the SMS gets it back as plain text.
QString DecodeHtmlEntities(const QString& text);

// The mobile numbers in the <Phone> elements of a booking reply: per element the first
// "09" with the eight characters after it, kept when all eight are digits; joined by ","
// in order of appearance, duplicates kept.
QString CollectMobileNumbers(const QString& bookingReply);

// The terminal identifier in a "+J" reply ("The Terminal Identifier is XXXXXX..."), or
// empty when the reply does not begin that way.
QString ReadTerminalIdentifier(const QString& reply);
// The pseudo city code in a "C*" reply whose fifth character is "/": its first four
// characters, trimmed, with a leading "0" when shorter than four; empty otherwise.
QString ReadPseudoCityCode(const QString& reply);

// The template an SMS is built from for a template language and kind: "801" (c, 1),
// "802" (c, 2), "803" (e, 1), "804" (e, 2); empty for any other pair.
QString SmsTemplateNumber(const QString& lang, const QString& kind);

// The SMS text of the imported booking from the SMS template that belongs to the current
// template (or the current template itself when there is none): header and footer with
// GlobalList, the detail once per air segment with that segment's Params, entities
// decoded, filler characters as blanks, "<BR>" as CR. Leaves table Template on the row
// it was on.
QString BuildSmsText(Da& da, const CompositionState& state, const WorkTables& tables);

// An SMS that was not handed to the SMS program: the messages the agent is shown, one
// box each ("Error" + "->" + "SmsNoInstall", "NoGTID", "NoPCC" of the language file).
class SmsNotSent : public Error {
public:
    explicit SmsNotSent(QStringList messages)
        : Error(messages.join(QStringLiteral("\r\n"))), m_messages(std::move(messages)) {}
    const QStringList& messages() const noexcept { return m_messages; }

private:
    QStringList m_messages;
};

// The SMS delivery of the editor (BtnSmsClick) with the state the main window keeps for
// it: the SMS program's object, created at the first use and kept, and the terminal
// identifier and pseudo city code, read from the host once.
class SmsDelivery {
public:
    static constexpr char kProgId[] = "Textvane.Sms";

    explicit SmsDelivery(AutomationFactory& factory) : m_factory(factory) {}

    // Hands the SMS of the imported booking to the SMS program and opens its window.
    // Throws SmsNotSent when the program is not installed or the host does not give the
    // terminal identifier or the pseudo city code (both are asked again next time).
    void send(ItinerarySession& workspace);

    const QString& terminalIdentifier() const { return m_terminalIdentifier; }
    const QString& pseudoCityCode() const { return m_pseudoCityCode; }
    bool hasSender() const { return m_sender != nullptr; }

private:
    AutomationFactory& m_factory;
    std::unique_ptr<AutomationObject> m_sender;
    QString m_terminalIdentifier;
    QString m_pseudoCityCode;
};

} // namespace trov
