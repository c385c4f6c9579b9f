#include "pdfconverterfactory.h"

#include "webenginepdfconverter.h"

namespace trov {

PdfConverterChooser InProcessPdfConverterChooser() {
    return PdfConverterChooser([] { return std::make_unique<WebEnginePdfConverter>(); });
}

std::unique_ptr<PdfConverter> CreatePdfConverter(PdfConverterKind kind,
                                                 const QString& programFolder) {
    return InProcessPdfConverterChooser().make(kind, programFolder);
}

} // namespace trov
