#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trov {

class PdfConverter;
class ItinerarySession;

// "Your Itinerary" for the itinerary language "e", "您的行程表" otherwise; the title of
// saved files and the subject of mails.
QString ItineraryTitle(const QString& itineraryLanguage);

// The text of a saved itinerary: head lines, style, the Word page-section lines when
// fileName ends in ".doc" (any case), then the editor body unchanged. Lines end in CR LF.
// The title is ItineraryTitle() unless one is given (plain text).
QString BuildSavedFileText(const QString& bodyHtml, const QString& itineraryLanguage,
                           const QString& fileName, const QString& title = QString());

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

// What a save did.
enum class SaveResult {
    Saved,     // the file was written
    PdfFailed, // the PDF could not be made ("SavePDFError" shown); a file there stays as it was
};

// Whether a save remembers its folder for the next one (the desktop does; batch runs do
// not move the agent's save folder).
enum class SaveFolder { Remembered, NotRemembered };

// Saves bodyHtml to chosenPath (the agent's choice in the dialog). An HTML or Word name
// gets the saved-file text, written whole. For a ".pdf" name the text goes to a private
// temporary folder and is converted; the PDF replaces chosenPath only when complete. A
// conversion that fails shows "Error" + "->" + "SavePDFError" through the workspace's
// prompter and leaves an older file at chosenPath untouched; pdfError receives the
// converter's reason (for logs; the agent sees the message of the language file). Throws
// trov::Error when the file cannot be written. After a complete save the folder is
// stored in Sysdb.savemirpath; when that fails the save still counts and a warning gives
// the database's error.
SaveResult SaveItinerary(ItinerarySession& workspace, const QString& bodyHtml,
                         const QString& chosenPath, PdfConverter& converter,
                         QString* pdfError = nullptr, SaveFolder folder = SaveFolder::Remembered);

// The title of a saved PDF: the record locator and the template's name.
QString PdfDocumentTitle(ItinerarySession& workspace);

// The local files an itinerary may show besides itself: the agency's logo.
QStringList ItineraryLocalFiles(ItinerarySession& workspace);

// The program folder's work file of the save and mail deliveries.
QString WorkFilePath(const QString& programFolder, const QString& name);

} // namespace trov
