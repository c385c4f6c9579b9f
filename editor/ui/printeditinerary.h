#pragma once

#include "base/privatefolder.h"

#include <QPdfDocument>
#include <QString>

class QPrinter;

namespace trov {

class ItinerarySession;
class PdfConverter;

// The itinerary as paper gets it: the PDF the chosen converter makes of the editor's
// body, exactly as a save as PDF makes it, painted page by page into the printer or the
// print preview. Preview, paper and PDF thus break the pages in the same places, and
// nothing of the editor (focus outline, selection, caret, rulers) reaches them.
class PrintedItinerary {
public:
    // Converts bodyHtml in a private folder of its own; throws PdfSaveError when the
    // converter fails, trov::Error when the PDF cannot be read.
    PrintedItinerary(ItinerarySession& workspace, const QString& bodyHtml, PdfConverter& converter);

    int pageCount() const { return m_document.pageCount(); }
    // The PDF, for as long as this object lives.
    QString pdfPath() const { return m_pdfPath; }

    // Sets the printer up for the document's paper (its first page's size, no margins
    // of the printer's own: the PDF holds the margins).
    void preparePrinter(QPrinter& printer) const;
    // Paints the pages the printer asks for (all, or its page range) at dotsPerInch.
    // False when the printer cannot take them (an output file it cannot write).
    bool paint(QPrinter* printer, int dotsPerInch) const;

private:
    PrivateWorkFolder m_work;
    QString m_pdfPath;
    mutable QPdfDocument m_document;
};

} // namespace trov
