#pragma once

#include "base/inifile.h"
#include "platform/settings.h"

#include <QString>
#include <QStringList>

namespace trov {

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

private:
    QStringList m_allowedFiles;
};

// Page setup shared by the converters: A4 portrait with these margins on every side.
inline constexpr double kPdfMarginMillimetres = 10.0;

// Style rules added to the itinerary for printing to PDF: no table row is split across
// a page break, and the editor's page-break rulers are not drawn.
QString PdfPrintStyleSheet();

// The converter chosen in the settings file: section "System", key "PdfConverter",
// "webengine" (the default; also for any unknown value) or "wkhtmltopdf".
enum class PdfConverterKind { WebEngine, Wkhtmltopdf };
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

// Makes pdfPath from htmlPath, titled with the document's <title>. The converter writes into a
// private temporary folder; the result is checked to be a complete PDF document and only then
// written to pdfPath (whole, then renamed into place, with the user's usual file mode), so a
// failed, crashed or abandoned conversion leaves no partial PDF behind. Throws Error with the
// reason when pdfPath does not hold the new PDF.
void ConvertHtmlToPdf(PdfConverter& converter, const QString& htmlPath, const QString& pdfPath,
                      ExistingPdf existing = ExistingPdf::RemovedFirst);

// pdf with its document title set to title (an incremental update: the original bytes
// stay as they are). A document whose structure is not the classic cross-reference table
// is returned unchanged.
QByteArray WithPdfTitle(const QByteArray& pdf, const QString& title);

// Whether data is a whole PDF document: the "%PDF-" header and an "%%EOF" mark in its
// last kilobyte.
bool IsCompletePdf(const QByteArray& data);

} // namespace trov
