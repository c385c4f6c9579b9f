#pragma once

#include <QString>

namespace trov {

// Scripts the editor runs in its document around printing and the print preview. Before:
// the page-break rulers (hr elements with id "hr_page") are hidden, the body is not
// editable and the cell-border rule (the first rule of the first style sheet) turns
// white. After (also when printing failed): rulers visible, border "1px dotted #EEEEEE",
// body editable. Each step runs on its own, so a document without rulers or without a
// style sheet still gets the other steps.
QString PrintPreparationScript();
QString PrintRestorationScript();

// A script that reports the print-relevant state of the document as a JSON text:
// {"rulers": [visibility of each "hr_page" ruler], "border": first rule's border,
//  "editable": body's contentEditable}. For checks and logs.
QString PrintStateQueryScript();

// A script that prepares a loaded itinerary for printing to PDF: marks the document as
// Traditional Chinese (so that Chinese characters get Traditional Chinese glyph shapes),
// keeps only the last of identical style elements (same text, media and type; none with
// cascade layers) and adds the print style sheet (PdfPrintStyleSheet()) at the end.
QString PdfPreparationScript();

} // namespace trov
