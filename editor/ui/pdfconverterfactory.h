#pragma once

#include "editor/pdfconverter.h"

#include <memory>

namespace trov {

// The converter the settings choose: the in-process WebEngine converter or the external
// wkhtmltopdf from programFolder or PATH.
std::unique_ptr<PdfConverter> CreatePdfConverter(PdfConverterKind kind,
                                                 const QString& programFolder);

} // namespace trov
