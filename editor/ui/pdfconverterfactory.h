#pragma once

#include "editor/pdfconverter.h"
#include "editor/pdfconverterchoice.h"

#include <memory>

namespace trov {

// The desktop's choice of PDF converter, its WebEngine converter in process.
PdfConverterChooser InProcessPdfConverterChooser();

// A converter of kind as the desktop makes it: the in-process WebEngine converter or the
// external wkhtmltopdf from programFolder or PATH.
std::unique_ptr<PdfConverter> CreatePdfConverter(PdfConverterKind kind,
                                                 const QString& programFolder);

} // namespace trov
