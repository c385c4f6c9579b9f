/*
 * Turns the itinerary in the editor into a complete MIME message, and proposes the envelope it
 * goes out with. ProposedEnvelope collects sender, recipients and subject; BuildItineraryMessage
 * writes them as headers, then adds the text and HTML alternatives, the variant's attachment and
 * the calendar, and has vmime write the whole as bytes. The part builders work on one
 * ItineraryParts, so the body and the attached file come from the same document, title and logo.
 * BuildPlainMessage uses the same headers for a single text part. Problems with addresses, the
 * logo or the work folder are thrown as errors, so no partial message is returned.
 */
#include "mailmessage.h"

#include "bookingcheck.h"
#include "pdfconverter.h"
#include "reservationsblock.h"
#include "savedfile.h"
#include "smsdelivery.h"

#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"
#include "editor/itinerarysession.h"
#include "refdata/da.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <vmime/contentDispositionField.hpp>
#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

namespace trov {
namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The length is passed explicitly, so zero bytes in a PDF or an image do not cut the data short.
std::string Bytes(const QByteArray& data) {
    return std::string(data.constData(), size_t(data.size()));
}

// A mailbox as the agent writes it: "a@b.tw" or "Name <a@b.tw>". Throws trov::Error when
// the address part is not one.
vmime::mailbox ParseMailbox(const QString& text) {
    // The name may be empty and is matched without the blanks around it; text without angle
    // brackets does not match and is taken as a bare address.
    static const QRegularExpression named(QStringLiteral("^\\s*(.*?)\\s*<([^<>]*)>\\s*$"));
    // A check of form only: one @ with something on both sides, and no blanks, brackets, commas,
    // semicolons or quotes. A domain without a dot passes.
    static const QRegularExpression address(QStringLiteral("^[^\\s@<>,;\"]+@[^\\s@<>,;\"]+$"));
    QString name;
    QString addr = text.trimmed();
    const QRegularExpressionMatch m = named.match(text);
    if (m.hasMatch()) {
        name = m.captured(1);
        // Quotes around the whole name are dropped, so "Sales, Desk" in quotes becomes Sales,
        // Desk. The size check keeps a lone quote from counting as both the opening and the
        // closing one.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) &&
            name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        addr = m.captured(2).trimmed();
    }
    if (!address.match(addr).hasMatch())
        throw KeyedError(QStringLiteral("MailBadAddress"),
                         QStringLiteral("\"%1\" is not an e-mail address").arg(text.trimmed()),
                         {text.trimmed()});
    const vmime::emailAddress email(Utf8(addr));
    if (name.isEmpty())
        return vmime::mailbox(email);
    return vmime::mailbox(vmime::text(Utf8(name), vmime::charsets::UTF_8), email);
}

// One bad address throws and so refuses the whole list; an empty list gives an empty result.
vmime::addressList AddressList(const QStringList& addresses) {
    vmime::addressList list;
    for (const QString& a : addresses)
        list.appendAddress(vmime::make_shared<vmime::mailbox>(ParseMailbox(a)));
    return list;
}

// The domain of an address ("x.tw" of "Name <a@x.tw>").
QString DomainOf(const QString& mailbox) {
    // The mailbox is parsed again, so a malformed one throws here as it does in ParseMailbox.
    return QString::fromStdString(ParseMailbox(mailbox).getEmail().getDomainName().getBuffer());
}

// A fresh message identifier of the agency's domain ("<random@domain>").
vmime::messageId NewMessageId(const QString& domain) {
    // The random UUID makes each identifier distinct, even for messages built within the same
    // second; the logo's Content-ID relies on this as well as Message-ID.
    const QString left = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return vmime::messageId(Utf8(left),
                            Utf8(domain.isEmpty() ? QStringLiteral("localhost") : domain));
}

void SetHeaders(vmime::header& header, const MailEnvelope& envelope, bool unsent) {
    // The sender is checked before ParseMailbox sees it, so that a missing one is reported as a
    // missing setting and not as a bad address.
    if (envelope.from.trimmed().isEmpty())
        throw KeyedError(QStringLiteral("MailNoSender"),
                         QStringLiteral("The mail has no sender address: set [Mail] From or the "
                                        "company's e-mail address"),
                         {QStringLiteral("[Mail] From")});
    header.From()->setValue(ParseMailbox(envelope.from));
    // Asking vmime's header for a field creates it, so To and Cc are touched only when they have
    // addresses; otherwise the message would carry empty fields.
    if (!envelope.to.isEmpty())
        header.To()->setValue(AddressList(envelope.to));
    if (!envelope.cc.isEmpty())
        header.Cc()->setValue(AddressList(envelope.cc));
    // Bcc is checked here too, so that a bad one fails before anything is sent, but it
    // never enters the message.
    AddressList(envelope.bcc);
    header.Subject()->setValue(vmime::text(Utf8(envelope.subject), vmime::charsets::UTF_8));
    const QDateTime now = Clock::now();
    // vmime wants the zone in minutes while Qt gives seconds: at UTC+8, 28800 / 60 = 480.
    header.Date()->setValue(
        vmime::datetime(time_t(now.toSecsSinceEpoch()), now.offsetFromUtc() / 60));
    header.MessageId()->setValue(NewMessageId(DomainOf(envelope.from)));
    header.MimeVersion()->setValue(std::string("1.0"));
    if (unsent)
        header.getField("X-Unsent")->setValue(std::string("1"));
}

// Sets the media type first and then the charset as its parameter. An empty charset adds none,
// which is what multiparts, images and PDFs need.
void SetContentType(vmime::bodyPart& part, const std::string& type, const QString& charset = {}) {
    const auto field = vmime::dynamicCast<vmime::contentTypeField>(part.getHeader()->ContentType());
    field->setValue(vmime::mediaType(type));
    if (!charset.isEmpty())
        field->setCharset(vmime::charset(Utf8(charset)));
}

// A leaf part holding data, written in encoding by the library.
vmime::shared_ptr<vmime::bodyPart> LeafPart(const std::string& type, const QByteArray& data,
                                            const char* encoding, const QString& charset = {}) {
    auto part = vmime::make_shared<vmime::bodyPart>();
    // The charset only labels the part and converts nothing: data must already be in it. The
    // transfer encoding is different, as vmime applies it to the raw bytes when the message is
    // generated.
    SetContentType(*part, type, charset);
    part->getHeader()->ContentTransferEncoding()->setValue(vmime::encoding(encoding));
    part->getBody()->setContents(vmime::make_shared<vmime::stringContentHandler>(Bytes(data)),
                                 vmime::mediaType(type));
    return part;
}

// Builds on LeafPart and always uses Base64, so the file's bytes and line ends arrive unchanged.
// The file name is written twice, in Content-Disposition and as the name parameter of
// Content-Type, because some mail programs read only the latter. Both are encoded words in UTF-8,
// so names outside ASCII survive.
vmime::shared_ptr<vmime::bodyPart> Attachment(const std::string& type, const QByteArray& data,
                                              const QString& fileName,
                                              const QString& charset = {}) {
    auto part = LeafPart(type, data, vmime::encodingTypes::BASE64, charset);
    const auto disposition =
        vmime::dynamicCast<vmime::contentDispositionField>(part->getHeader()->ContentDisposition());
    disposition->setValue(vmime::contentDisposition(vmime::contentDispositionTypes::ATTACHMENT));
    disposition->setFilename(vmime::word(Utf8(fileName), vmime::charsets::UTF_8));
    const auto contentType =
        vmime::dynamicCast<vmime::contentTypeField>(part->getHeader()->ContentType());
    contentType->getParameter("name")->setValue(
        vmime::word(Utf8(fileName), vmime::charsets::UTF_8));
    return part;
}

vmime::shared_ptr<vmime::bodyPart> Multipart(const std::string& type) {
    auto part = vmime::make_shared<vmime::bodyPart>();
    SetContentType(*part, type);
    return part;
}

// The adapter writes straight into out, so the bytes are complete once generate returns, and are
// then copied into the result.
QByteArray Generate(vmime::message& message) {
    std::string out;
    vmime::utility::outputStreamStringAdapter stream(out);
    message.generate(stream);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// The plain-text alternative: the title, the record locator and the flights as the SMS
// text lists them, lines ending in CR LF.
QString TripSummary(ItinerarySession& workspace, const QString& title) {
    QString text = title;
    const QString locator = workspace.state().currentRecordLocator.trimmed();
    if (!locator.isEmpty())
        text += QStringLiteral(" ") + locator;
    text += QStringLiteral("\r\n\r\n");
    QString sms = BuildSmsText(workspace.da(), workspace.state(), workspace.tables());
    // CR LF is replaced before the lone CR; the other way round each CR LF would become two line
    // breaks. "A\r\nB\rC" thus gives the three lines A, B and C.
    sms.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    sms.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = sms.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    // Only blank lines at the end are dropped, those between the flights stay; the text then ends
    // in exactly one CR LF after the last flight line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    text += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return text;
}

// The flag must agree with the charset label on the part, since neither form carries a mark of its
// encoding.
QByteArray EncodeIn(const QString& text, bool big5) {
    return big5 ? EncodeAnsiReplacing(text) : text.toUtf8();
}

// The logo's type from its data: address ("image/png").
std::string ImageTypeOf(const QString& dataAddress) {
    // The 5 skips "data:". In "data:image/png;base64,..." the semicolon is at 14, so the 9
    // characters from 5 on are taken: "image/png".
    const qsizetype end = dataAddress.indexOf(QLatin1Char(';'));
    return Utf8(dataAddress.mid(5, end - 5));
}

// What every part of an itinerary message is made from.
struct ItineraryParts {
    // A reference, not a copy: the caller's string must outlive this struct, as it does within
    // BuildItineraryMessage.
    const QString& bodyHtml; // the editor's document
    QString title;           // the subject, also the documents' title
    QString language;        // the itinerary's language
    QString reservations;    // the reservations block for the traveller's apps
    QString logoFile;        // the company's logo; empty for none
    QString baseName;        // the attachments' names before their extension
};

// The itinerary as the message's HTML (big5: in Big5, else UTF-8) with the parts it
// refers to: the logo, when the document shows it, as an inline image part named by a
// Content-ID of domain.
vmime::shared_ptr<vmime::bodyPart> RelatedHtmlPart(const ItineraryParts& parts, bool big5,
                                                   const QString& domain) {
    const QString charset = big5 ? QStringLiteral("big5") : QStringLiteral("utf-8");
    QString html = BuildMailHtml(parts.bodyHtml, parts.title, charset, parts.reservations,
                                 parts.language, parts.logoFile);
    auto related = Multipart("multipart/related");
    // The root of the related parts is the HTML, as its readers expect it named.
    vmime::dynamicCast<vmime::contentTypeField>(related->getHeader()->ContentType())
        ->getParameter("type")
        ->setValue(vmime::word("text/html"));
    const QString logoAddress = EmbeddedImageAddress(parts.logoFile);
    vmime::shared_ptr<vmime::bodyPart> logoPart;
    // The logo becomes a part only when its address really occurs in the HTML, so a document that
    // does not show it carries no stray image.
    if (!logoAddress.isEmpty() && html.contains(logoAddress)) {
        const vmime::messageId logoId = NewMessageId(domain);
        // Every occurrence is replaced, so one image part serves them all. The cid: address holds
        // the identifier without the angle brackets that the Content-ID header puts around it.
        // This must happen before the HTML is encoded below.
        html.replace(logoAddress, QStringLiteral("cid:") + QString::fromStdString(logoId.getId()));
        QFile logo(parts.logoFile);
        if (!logo.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read the logo %1: %2")
                            .arg(parts.logoFile, logo.errorString()));
        logoPart = LeafPart(ImageTypeOf(logoAddress), logo.readAll(), vmime::encodingTypes::BASE64);
        logoPart->getHeader()->ContentId()->setValue(logoId);
        const auto disposition = vmime::dynamicCast<vmime::contentDispositionField>(
            logoPart->getHeader()->ContentDisposition());
        disposition->setValue(vmime::contentDisposition(vmime::contentDispositionTypes::INLINE));
    }
    // The HTML goes in first, because readers take the first related part as the root when no
    // start parameter names another.
    related->getBody()->appendPart(LeafPart("text/html", EncodeIn(html, big5),
                                            vmime::encodingTypes::QUOTED_PRINTABLE, charset));
    if (logoPart)
        related->getBody()->appendPart(logoPart);
    return related;
}

// The PDF converter's document of the itinerary file html, read whole.
QByteArray ItineraryPdf(ItinerarySession& workspace, const QString& html, const QString& baseName,
                        PdfConverter& converter) {
    // Declared before the work folder and so destroyed after it, which keeps it in force through
    // the folder's own destructor.
    const DeferredTermination deferred;
    const PrivateWorkFolder work;
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
    const QString htmlPath = work.filePath(QStringLiteral("itinerary.htm"));
    const QString pdfPath = work.filePath(baseName + QStringLiteral(".pdf"));
    WriteFileAtomically(htmlPath, EncodeUtf8WithBom(html));
    DescribeItineraryPdf(workspace, converter);
    ConvertHtmlToPdf(converter, htmlPath, pdfPath);
    return ReadWholeFile(pdfPath);
}

// The itinerary file an attachment entry attaches: the file the agent would save, the
// logo inside it, in the entry's charset (HTML) or made a PDF.
vmime::shared_ptr<vmime::bodyPart> ItineraryAttachment(ItinerarySession& workspace,
                                                       const MailVariantDetails& details,
                                                       const ItineraryParts& parts,
                                                       PdfConverter& converter) {
    // Built anew from the document and not taken from RelatedHtmlPart, whose logo address may
    // point to a part of the message; a file saved on its own could not resolve that.
    const QString file = BuildMailHtml(parts.bodyHtml, parts.title, details.charset,
                                       parts.reservations, parts.language, parts.logoFile);
    if (details.pdf)
        return Attachment("application/pdf",
                          ItineraryPdf(workspace, file, parts.baseName, converter),
                          parts.baseName + QStringLiteral(".pdf"));
    return Attachment("text/html",
                      details.ansiFile ? EncodeAnsiReplacing(file) : EncodeUtf8WithBom(file),
                      parts.baseName + QStringLiteral(".htm"), details.charset);
}

} // namespace

QStringList BookingEmailAddresses(const QString& bookingReply) {
    // The closing tag must repeat the opening name, and the text may hold no further element.
    // Letters around "Email" are allowed, so ContactEmailText matches too; an opening tag with
    // attributes does not.
    static const QRegularExpression element(QStringLiteral("<(\\w*Email\\w*)>([^<]*)</\\1>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Picks addresses out of surrounding text, so one element may give several. Unlike
    // ParseMailbox it demands a dot in the domain.
    static const QRegularExpression address(
        QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+"));
    QStringList found;
    for (auto m = element.globalMatch(bookingReply); m.hasNext();) {
        const QString text = m.next().captured(2);
        for (auto a = address.globalMatch(text); a.hasNext();) {
            const QString one = a.next().captured(0);
            // Addresses that differ only in letter case count as the same, and the first spelling
            // is kept.
            if (!found.contains(one, Qt::CaseInsensitive))
                found.append(one);
        }
    }
    return found;
}

MailEnvelope ProposedEnvelope(ItinerarySession& workspace, MailVariant variant,
                              const MailSettings& settings) {
    Q_UNUSED(variant) // every entry proposes the same people and subject
    const RefRow company = workspace.da().company();
    const QString companyEmail = company.text(QStringLiteral("cmp_email")).trimmed();
    MailEnvelope envelope;
    // When both the setting and the company's address are blank, From stays empty; SetHeaders
    // refuses such an envelope later.
    envelope.from = settings.from.trimmed().isEmpty() ? companyEmail : settings.from.trimmed();
    envelope.to = BookingEmailAddresses(workspace.state().lastBookingReply);
    if (company.yesNo(QStringLiteral("cmp_cc")) && !companyEmail.isEmpty())
        envelope.cc.append(companyEmail);
    envelope.bcc = SplitAddressList(settings.bcc);
    envelope.subject = ItineraryTitle(workspace.state().itineraryLanguage);
    return envelope;
}

QByteArray BuildItineraryMessage(ItinerarySession& workspace, MailVariant variant,
                                 const QString& bodyHtml, const MailEnvelope& envelope,
                                 PdfConverter& converter, const MessageOptions& options) {
    const MailVariantDetails& details = DetailsOf(variant);
    const ItineraryParts parts{bodyHtml,
                               envelope.subject,
                               workspace.state().itineraryLanguage,
                               ItineraryReservationsScript(workspace),
                               ItineraryLogo(workspace).file,
                               MailAttachmentBaseName(workspace.state().currentRecordLocator)};

    vmime::message message;
    // Headers come first, so a bad address, Bcc included, fails before a PDF is converted.
    SetHeaders(*message.getHeader(), envelope, options.unsent);
    SetContentType(message, "multipart/mixed");

    auto alternative = Multipart("multipart/alternative");
    // The part is shared, not copied, so what is appended to alternative afterwards still ends up
    // in the message.
    message.getBody()->appendPart(alternative);
    // The alternatives stand in rising order of preference, as MIME asks: a reader shows the last
    // one it can, so plain text must precede the HTML.
    alternative->getBody()->appendPart(
        LeafPart("text/plain", TripSummary(workspace, parts.title).toUtf8(),
                 vmime::encodingTypes::QUOTED_PRINTABLE, QStringLiteral("utf-8")));
    // The HTML body: the body entries write it in their charset, the attachment entries
    // in UTF-8 beside the file they attach.
    const bool bodyBig5 = details.ansiFile && details.noteText.isEmpty();
    // An entry with ansiFile set and no note text gets a Big5 body. With a note text the body is
    // UTF-8, and only the attached file is Big5.
    alternative->getBody()->appendPart(RelatedHtmlPart(parts, bodyBig5, DomainOf(envelope.from)));

    // A note text is what marks an attachment entry; the body entries have none and get no
    // itinerary file.
    if (!details.noteText.isEmpty())
        message.getBody()->appendPart(ItineraryAttachment(workspace, details, parts, converter));
    if (options.calendar) {
        // The calendar is built once, so the caller's copy holds the same bytes as the attachment.
        const QByteArray calendar = CurrentBookingCalendar(workspace);
        if (options.attachedCalendar)
            *options.attachedCalendar = calendar;
        message.getBody()->appendPart(Attachment("text/calendar", calendar,
                                                 parts.baseName + QStringLiteral(".ics"),
                                                 QStringLiteral("utf-8")));
    }
    return Generate(message);
}

// The message itself is the one text part, so type, encoding and contents are set on it directly
// and not through LeafPart. It is never marked as unsent.
QByteArray BuildPlainMessage(const MailEnvelope& envelope, const QString& text) {
    vmime::message message;
    SetHeaders(*message.getHeader(), envelope, false);
    SetContentType(message, "text/plain", QStringLiteral("utf-8"));
    message.getHeader()->ContentTransferEncoding()->setValue(
        vmime::encoding(vmime::encodingTypes::QUOTED_PRINTABLE));
    message.getBody()->setContents(vmime::make_shared<vmime::stringContentHandler>(Utf8(text)),
                                   vmime::mediaType("text/plain"));
    return Generate(message);
}

} // namespace trov
