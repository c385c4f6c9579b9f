#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace trov {

class PdfConverter;
class ItinerarySession;

// The five entries of the editor's mail menu.
enum class MailVariant {
    BodyBig5,   // N11 "本文(Big5)"
    BodyUtf8,   // N12 "本文(UniCode)"
    AttachBig5, // N21 "附件(Big5)"
    AttachUtf8, // N22 "附件(UniCode)"
    AttachPdf,  // N31 "附件 PDF 檔"
};

struct MailVariantDetails {
    QString entryName; // "N11" ...
    QString caption;   // the menu caption
    QString noteText;  // "" for the body entries, " " for the attachment entries
    QString charset;   // "big5" or "utf-8"
    bool ansiFile;     // temp.htm in the ANSI code page (Big5) instead of UTF-8 with BOM
    bool pdf;          // attach temp.pdf made from temp.htm
};

const MailVariantDetails& DetailsOf(MailVariant variant);
// In menu order.
QList<MailVariant> AllMailVariants();
// The variant of a menu entry's name ("N11" ...); throws trov::Error for another name.
MailVariant MailVariantFromEntryName(const QString& entryName);

// The text of the mail HTML file (temp.htm): a complete document (BuildItineraryFile)
// with charset's line, titled subject, the logo file embedded; lines end in CR LF.
// headEnd goes last into the head.
QString BuildMailHtml(const QString& bodyHtml, const QString& subject, const QString& charset,
                      const QString& headEnd = QString(),
                      const QString& itineraryLanguage = QString(),
                      const QString& logoFile = QString());

// text in the ANSI code page (Big5); every character the code page lacks becomes "?".
QByteArray EncodeAnsiReplacing(const QString& text);

// The name an attachment of the booking carries before its extension: the record
// locator's letters and digits ("K7TQ2M"), "itinerary" without one.
QString MailAttachmentBaseName(const QString& recordLocator);

// Writes data whole as name into the folder "Mail" of programFolder, where the files
// handed to the mail client wait for it; files there older than a day are removed first.
// Returns the file's path; throws trov::Error when the folder cannot be made.
QString WriteMailFolderFile(const QString& programFolder, const QString& name,
                            const QByteArray& data);

// The message handed to the mail client.
struct MailMessage {
    QString subject;
    QString noteText;
    QStringList ccRecipients;          // address = display name
    QString attachmentPath;            // full path
    QString attachmentName;            // the file name it is attached under
    QStringList extraAttachments = {}; // further files attached beside it (full paths)
};

// Writes the work files of a variant into programFolder (temp.htm, and temp.pdf for the
// PDF variant) and returns the message. The file handed over is a copy of the work file
// named after the booking ("K7TQ2M.pdf", "itinerary.htm" without a record locator) in the
// folder "Mail" of programFolder, where copies older than a day are removed. A missing
// temp.pdf (a failed conversion) is the error "Attached file ... not found".
struct MailInputs {
    QString programFolder;
    QString bodyHtml;
    QString itineraryLanguage;
    QString recordLocator;
    bool copyToCompany = false; // Company.cmp_cc
    QString companyEmail;       // Company.cmp_email
    QString reservations;       // the script element of the booking's reservations
    QString logoFile;           // the usable local logo, embedded in the file
};
MailMessage PrepareMail(MailVariant variant, const MailInputs& inputs, PdfConverter& converter);

// The workstation's mail client.
class MailClient {
public:
    virtual ~MailClient() = default;
    // Opens the client's compose window with the message. Throws trov::Error (one
    // sentence with the system's reason) when there is no client, an attachment is missing
    // or the client reports a failure.
    virtual void send(const MailMessage& message) = 0;
};

// Hands every message on to another client with one file more attached (the traveller's
// calendar beside the itinerary).
class AttachingMailClient : public MailClient {
public:
    AttachingMailClient(MailClient& next, QString path) : m_next(next), m_path(std::move(path)) {}
    void send(const MailMessage& message) override {
        MailMessage withFile = message;
        withFile.extraAttachments.append(m_path);
        m_next.send(withFile);
    }

private:
    MailClient& m_next;
    QString m_path;
};

// The desktop's mail client through xdg-email (found in the program folder or on PATH).
// Every field goes as its own argument; xdg-email is waited for (its compose window is
// the mail client's business), with the program's windows taking no input meanwhile.
class XdgEmailClient : public MailClient {
public:
    explicit XdgEmailClient(QString programFolder = {})
        : m_programFolder(std::move(programFolder)) {}
    static QString programName() { return QStringLiteral("xdg-email"); }
    QString program() const;
    static QStringList arguments(const MailMessage& message);
    void send(const MailMessage& message) override;

private:
    QString m_programFolder;
};

// The mail menu's action (the editor's mailItinerary): the message from the workspace's editor
// body, itinerary language and Company row, work files in its program folder, handed to client.
void SendItineraryMail(ItinerarySession& workspace, MailVariant variant, const QString& bodyHtml,
                       PdfConverter& converter, MailClient& client);

} // namespace trov
