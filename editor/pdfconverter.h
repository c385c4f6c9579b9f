#pragma once

#include "base/inifile.h"
#include "platform/settings.h"

#include <QString>
#include <QStringList>

namespace trov {

// The footer of every page of an itinerary's PDF: the record locator and "page x of y"
// in the itinerary's language ("K7TQ2M · 第 2/4 頁", "K7TQ2M · Page 2 of 4").
struct PageFooter {
    QString recordLocator;
    QString itineraryLanguage; // "e" English, anything else Chinese

    bool isEmpty() const { return recordLocator.isEmpty() && itineraryLanguage.isEmpty(); }
};

// The footer's text with page and total standing for the page number and the page count
// (the converter's own markers for them).
QString PageFooterText(const PageFooter& footer, const QString& page, const QString& total);

// Document properties of a PDF besides the title (the HTML's <title>) and the language
// (its <html lang>).
struct PdfDocumentInfo {
    QString author; // the agency
    QString subject;
};

// One way of turning an HTML file into a PDF file.
class PdfConverter {
public:
    virtual ~PdfConverter() = default;
    // The converter's name for messages ("webengine", "wkhtmltopdf").
    virtual QString name() const = 0;
    // Renders htmlPath into outputPath (a fresh file name that does not exist yet). Throws
    // Error with the reason when the conversion failed; a file it may have left at
    // outputPath is removed by the caller.
    virtual void convert(const QString& htmlPath, const QString& outputPath) = 0;
    // Gets ready ahead of the first conversion (starts an engine), without waiting.
    virtual void prepare() {}

    // The local files a document may show besides itself (the agency's logo). Documents
    // are converted with page scripts off and no other access to local files.
    void setAllowedFiles(const QStringList& files) { m_allowedFiles = files; }
    const QStringList& allowedFiles() const { return m_allowedFiles; }

    // The footer of every page; none while empty. Converters that cannot draw one
    // (Qt WebEngine) leave it out.
    void setPageFooter(const PageFooter& footer) { m_pageFooter = footer; }
    const PageFooter& pageFooter() const { return m_pageFooter; }

    // The properties ConvertHtmlToPdf writes into the PDF.
    void setDocumentInfo(const PdfDocumentInfo& info) { m_documentInfo = info; }
    const PdfDocumentInfo& documentInfo() const { return m_documentInfo; }

private:
    QStringList m_allowedFiles;
    PageFooter m_pageFooter;
    PdfDocumentInfo m_documentInfo;
};

// Page setup shared by the converters: A4 portrait with these margins on every side.
inline constexpr double kPdfMarginMillimetres = 10.0;

// Style rules added to the itinerary for printing to PDF: no table row is split across
// a page break, and the editor's page-break rulers are not drawn.
QString PdfPrintStyleSheet();

// The converter chosen in the settings file: section "System", key "PdfConverter",
// "chromium" (the default; also for any unknown value), "webengine" or "wkhtmltopdf".
enum class PdfConverterKind { WebEngine, Wkhtmltopdf, Chromium };
inline constexpr PdfConverterKind kDefaultPdfConverter = PdfConverterKind::Chromium;
PdfConverterKind ReadPdfConverterSetting(const Settings& settings);
QString PdfConverterKindName(PdfConverterKind kind);
// For a value of the setting that names no converter: a warning naming it and the
// converter used instead; empty otherwise.
QString UnknownPdfConverterWarning(const Settings& settings, PdfConverterKind used);

// What a failed conversion does to a file already at the target.
enum class ExistingPdf {
    RemovedFirst, // deleted before converting, so a stale PDF never passes for a new one
    Kept,         // left as it was; replaced only by a complete new document
};

// Makes pdfPath from htmlPath, titled with the document's <title>, in the language of its
// <html lang>, with the converter's document info. The converter writes into a
// private temporary folder; the result is checked to be a complete PDF document and only then
// written to pdfPath (whole, then renamed into place, with the user's usual file mode), so a
// failed, crashed or abandoned conversion leaves no partial PDF behind. Throws Error with the
// reason when pdfPath does not hold the new PDF.
void ConvertHtmlToPdf(PdfConverter& converter, const QString& htmlPath, const QString& pdfPath,
                      ExistingPdf existing = ExistingPdf::RemovedFirst);

// pdf rewritten with the document properties: title, author and subject in its document
// information (and the title shown in the viewer's title bar), language in the catalog;
// empty values leave what is there. A document that cannot be read is returned unchanged.
QByteArray WithPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& language,
                               const PdfDocumentInfo& info);

// Whether data is a whole PDF document: the "%PDF-" header and an "%%EOF" mark in its
// last kilobyte.
bool IsCompletePdf(const QByteArray& data);

} // namespace trov
