#pragma once

#include "pdfconverter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace trov {

// A long itinerary composed per passenger holds one part per passenger, each after a page
// ruler (<hr class="hr_page">, which breaks the page). Every part as a document of its
// own: the head and <body> of the whole, the markup that opens every part (the page's
// wrapper, as the first part has it), the part itself and the end of the document. An
// itinerary without rulers is one part, the whole.
QList<QByteArray> ItineraryParts(const QByteArray& html);

// Joins whole PDF documents into outputPath, their pages in order. Throws Error naming
// what could not be read or written.
void JoinPdfDocuments(const QStringList& parts, const QString& outputPath);

// A converter for long itineraries: an engine's memory grows faster than the pages of the
// one document it lays out, so a document larger than partFromBytes that holds several
// parts is converted part by part by inner, in the private folder of the conversion, and
// the parts' pages are joined into one PDF; a smaller one is converted whole. The parts'
// page footers count the pages of their own part.
class PartedPdfConverter : public PdfConverter {
public:
    static constexpr qint64 kDefaultPartFromBytes = 2 * 1024 * 1024;

    explicit PartedPdfConverter(std::unique_ptr<PdfConverter> inner,
                                qint64 partFromBytes = kDefaultPartFromBytes);

    QString name() const override { return m_inner->name(); }
    void convert(const QString& htmlPath, const QString& outputPath) override;
    void prepare() override { m_inner->prepare(); }

    PdfConverter& inner() { return *m_inner; }

private:
    std::unique_ptr<PdfConverter> m_inner;
    qint64 m_partFromBytes;
};

} // namespace trov
