#pragma once

#include "base/companylogo.h"
#include "base/errors.h"

#include "editor/pdfconverter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace trov {

class ItinerarySession;
class PrivateWorkFolder;
class DeferredTermination;

// "Your Itinerary" for the itinerary language "e", "您的行程表" otherwise; the title of
// saved files and the subject of mails.
QString ItineraryTitle(const QString& itineraryLanguage);

// The language of a written itinerary for <html lang>: "en" for the itinerary language
// "e", "zh-Hant" otherwise.
QString HtmlLanguageTag(const QString& itineraryLanguage);

// What a saved or mailed itinerary file holds around the editor body.
struct ItineraryFileHead {
    QString itineraryLanguage;                 // "e" English, anything else Chinese
    QString title;                             // plain text
    QString charset = QStringLiteral("utf-8"); // of the charset line
    bool wordPageSection = false;              // the page section a word processor reads
    QString logoFile;  // the usable local logo (CompanyLogo::file); empty: none
    QString extraHead; // further head elements, placed just before </head>
};

// The editor body made fit to leave the program: the style blocks the band copies
// repeat, gathered once each in their order; no editing switch; the logo file's
// addresses as embedded data; every other local address (file:) left out, an image of
// one with it, since the reader's machine has no such file.
struct SelfContainedBody {
    QString body;
    QStringList styleBlocks; // whole <style> elements
};
SelfContainedBody MakeBodySelfContained(const QString& bodyHtml, const QString& logoFile);

// The data: address of an image file, its type told by its content; empty when the file
// is not a readable image of at most CompanyLogo::kSizeLimit bytes.
QString EmbeddedImageAddress(const QString& imageFile);

// bodyHtml with the rules of styleBlocks written into the style attribute of every
// element they select, for readers that apply few selectors (word processors). Rules with
// pseudo-classes, attribute selectors or sibling combinators, at-rules and the keywords
// inherit, initial and unset are left to the style sheet; an element's own style wins.
QString InlineStyleRules(const QString& bodyHtml, const QStringList& styleBlocks);

// A complete document: doctype, <html lang>, a head with the charset line, the title, the
// fixed style (with the page section when asked), the body's style blocks and extraHead,
// then the self-contained body (inside the page section's div when asked). Lines end in
// CR LF.
QString BuildItineraryFile(const QString& bodyHtml, const ItineraryFileHead& head);

// The text of a saved itinerary in UTF-8: BuildItineraryFile() with the page section
// when fileName ends in ".doc" (any case). The title is ItineraryTitle() unless one is
// given (plain text). headEnd goes last into the head (the booking's reservations for the
// traveller's apps); logoFile is the usable local logo, embedded.
QString BuildSavedFileText(const QString& bodyHtml, const QString& itineraryLanguage,
                           const QString& fileName, const QString& title = QString(),
                           const QString& headEnd = QString(), const QString& logoFile = QString());

// UTF-8 with a byte-order mark.
QByteArray EncodeUtf8WithBom(const QString& text);

// The save dialog of the editor. It keeps its default extension and chosen filter from
// one save to the next, as one dialog object does; the window writes the filter the
// agent picked back into filterIndex.
struct SaveDialogState {
    static QString title() { return QStringLiteral("儲存檔案"); }
    // "PDF File (*.pdf)", "HTML File (*.htm)", "Doc File (*.doc)", in this order.
    static QStringList filters();

    QString defaultSuffix = QStringLiteral("doc"); // without the dot
    int filterIndex = 0;                           // 0-based position in filters()
    QString folder;                                // initial folder; empty: the dialog's own
    QString fileName;                              // proposed name
};

// Sets the dialog up for the next save from Sysdb's savemirpath and defext and the
// current record locator.
void ProposeSave(SaveDialogState& dialog, const QString& savemirpath, const QString& defext,
                 const QString& recordLocator);

// The same, reading Sysdb and the record locator of the workspace.
void ProposeSave(SaveDialogState& dialog, ItinerarySession& workspace);

// A PDF that could not be made. The message is what the agent is told ("Error" + "->" +
// "SavePDFError" of the language file); the reason is the converter's own, for logs.
class PdfSaveError : public Error {
public:
    PdfSaveError(const QString& message, QString reason)
        : Error(message), m_reason(std::move(reason)) {}
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// Saves bodyHtml to chosenPath (the agent's choice in the dialog). An HTML or Word name
// gets the saved-file text, written whole. For a ".pdf" name the text goes to a private
// temporary folder and is converted; the PDF replaces chosenPath only when complete.
// Throws PdfSaveError when the conversion fails (an older file at chosenPath stays
// untouched) and trov::Error when the file cannot be written.
void SaveItinerary(ItinerarySession& workspace, const QString& bodyHtml, const QString& chosenPath,
                   PdfConverter& converter);

// The PDF save of SaveItinerary in two halves, for a batch that converts one itinerary
// while it composes the next: PreparePdfSave reads the workspace (the text to convert in a
// private folder of its own, what the PDF carries, the agent's error message), and
// ConvertPreparedPdf needs nothing of the workspace any more, so it may run on another
// thread. The folder goes with the object; a SIGTERM or SIGINT meanwhile waits for it.
struct PreparedPdfSave {
    std::unique_ptr<DeferredTermination> deferred;
    std::unique_ptr<PrivateWorkFolder> work;
    QString htmlPath;
    QString chosenPath;
    QStringList allowedFiles;
    PageFooter footer;
    PdfDocumentInfo info;
    QString failureMessage; // PdfSaveError's message, in the agent's language

    PreparedPdfSave();
    PreparedPdfSave(PreparedPdfSave&&) noexcept;
    PreparedPdfSave& operator=(PreparedPdfSave&&) noexcept;
    ~PreparedPdfSave();
};
// Throws trov::Error when the text cannot be written.
PreparedPdfSave PreparePdfSave(ItinerarySession& workspace, const QString& bodyHtml,
                               const QString& chosenPath);
// Converts with converter into save.chosenPath, an older file kept until the new one is
// whole. Throws PdfSaveError when the conversion fails.
void ConvertPreparedPdf(const PreparedPdfSave& save, PdfConverter& converter);

// Stores the folder of a completely saved file in Sysdb.savemirpath, so that the next
// save opens there (the desktop does this after a save; batch runs do not move the
// agent's save folder). Throws trov::Error naming the saved file and the database's error
// when the folder cannot be stored; the saved file counts all the same.
void RememberSaveFolder(ItinerarySession& workspace, const QString& savedPath);

// The title of a saved PDF: the record locator and the template's name.
QString PdfDocumentTitle(ItinerarySession& workspace);

// Tells converter what the PDF of the itinerary at hand carries: the local files it may
// show (ItineraryLocalFiles), the page footer (record locator, page x of y in the
// itinerary's language) and the document properties (the agency as author, the
// itinerary's title as subject).
void DescribeItineraryPdf(ItinerarySession& workspace, PdfConverter& converter);

// The local files an itinerary may show besides itself: the agency's logo, when it is a
// usable file (see CompanyLogo).
QStringList ItineraryLocalFiles(ItinerarySession& workspace);

// The agency's logo of the company settings, checked.
CompanyLogo ItineraryLogo(ItinerarySession& workspace);

// The program folder's work file of the save and mail deliveries.
QString WorkFilePath(const QString& programFolder, const QString& name);

} // namespace trov
