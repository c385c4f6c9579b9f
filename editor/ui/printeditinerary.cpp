/*
 * Turns the editor's document into a temporary PDF and draws its pages as images on a printer or
 * preview. The constructor converts and loads, so a constructed object has at least one page.
 * preparePrinter() takes the paper from the first page, and paint() can run repeatedly from the
 * same loaded PDF.
 */
#include "printeditinerary.h"

#include "editor/savedfile.h"

#include "base/errors.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace trov {

PrintedItinerary::PrintedItinerary(ItinerarySession& workspace, const QString& bodyHtml,
                                   PdfConverter& converter) {
    if (!m_work.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder: %1").arg(m_work.errorString()));
    m_pdfPath = m_work.filePath(QStringLiteral("printed.pdf"));
    SaveItinerary(workspace, bodyHtml, m_pdfPath, converter);
    if (m_document.load(m_pdfPath) != QPdfDocument::Error::None || m_document.pageCount() < 1)
        throw Error(QStringLiteral("The printed itinerary %1 cannot be read").arg(m_pdfPath));
}

void PrintedItinerary::preparePrinter(QPrinter& printer) const {
    const QSizeF points = m_document.pagePointSize(0);
    // The match ignores orientation, so an 842 x 595 point page is recognised as A4 and the
    // landscape flag turns it.
    const QPageSize size(points, QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch);
    const auto orientation =
        points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Point));
}

bool PrintedItinerary::paint(QPrinter* printer, int dotsPerInch) const {
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        const QFileInfo target(printer->outputFileName());
        const QFileInfo folder(target.absolutePath());
        if (!folder.isDir() || !folder.isWritable() || (target.exists() && !target.isWritable()))
            return false;
    }
    int first = 0;
    int last = m_document.pageCount() - 1;
    // Printer pages count from 1, the indexes from 0. With 5 pages and a range of 2 to 9, first is
    // 1 and last is 4; a range end below its start gives one page.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::min(printer->fromPage(), m_document.pageCount()) - 1;
        last = std::clamp(printer->toPage(), first + 1, m_document.pageCount()) - 1;
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer->newPage())
            return false;
        const QSizeF points = m_document.pagePointSize(page);
        // Points are 1/72 inch: 595 x 842 points at 300 dots per inch give 2479 x 3508 pixels.
        const QSize pixels = (points * dotsPerInch / 72.0).toSize();
        // The PDF's pages are transparent where nothing is drawn: laid on white paper.
        QImage sheet(pixels, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter onSheet(&sheet);
            onSheet.drawImage(0, 0, m_document.render(page, pixels));
        }
        // On the PDF's own paper the page fills the sheet; on other paper (the preview's
        // page setup) it is scaled to fit, centred.
        const QSizeF paper = printer->paperRect(QPrinter::DevicePixel).size();
        // 2479 x 3508 pixels on 2550 x 3300 paper become about 2332 x 3300, with 109 pixels free
        // on the left and on the right.
        const QSizeF fitted = QSizeF(pixels).scaled(paper, Qt::KeepAspectRatio);
        const QPointF corner((paper.width() - fitted.width()) / 2,
                             (paper.height() - fitted.height()) / 2);
        painter.drawImage(QRectF(corner, fitted), sheet);
    }
    return painter.end();
}

} // namespace trov
