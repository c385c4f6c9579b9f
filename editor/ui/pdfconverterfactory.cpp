#include "pdfconverterfactory.h"

#include "editor/wkhtmltopdfconverter.h"
#include "webenginepdfconverter.h"

namespace trov {

std::unique_ptr<PdfConverter> CreatePdfConverter(PdfConverterKind kind,
                                                 const QString& programFolder) {
    if (kind == PdfConverterKind::Wkhtmltopdf)
        return std::make_unique<WkhtmltopdfConverter>(programFolder);
    return std::make_unique<WebEnginePdfConverter>();
}

} // namespace trov
