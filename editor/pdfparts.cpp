/*
 * Splits a long itinerary at its page rulers, converts the pieces one after another and joins
 * their pages into a single PDF. PartedPdfConverter wraps another converter: its convert hands
 * small or undivided documents straight on, and otherwise takes the pieces from ItineraryParts,
 * has the inner converter render each and gives the finished files to JoinPdfDocuments. The
 * intermediate files lie in the folder of the output path, so that folder should belong to this
 * conversion alone.
 */
#include "pdfparts.h"

#include "base/atomicfile.h"
#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace trov {

QList<QByteArray> ItineraryParts(const QByteArray& html) {
    // Byte offsets stay those of the UTF-8 text: every pattern is ASCII.
    const QString text = QString::fromLatin1(html);
    // Matches hr_page as a word anywhere in the tag, so a ruler marked by id counts as well as one
    // marked by class.
    static const QRegularExpression ruler(QStringLiteral("<hr\\b[^>]*\\bhr_page\\b[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<qsizetype, qsizetype>> rulers; // start, end
    for (auto it = ruler.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rulers.append({m.capturedStart(), m.capturedEnd()});
    }
    if (rulers.isEmpty())
        return {html};
    static const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch body = bodyTag.match(text);
    const qsizetype bodyStart = body.hasMatch() ? body.capturedEnd() : 0;
    qsizetype bodyEnd = text.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    // Covers a missing closing tag, where lastIndexOf gives -1, and one that stands before the
    // last ruler. The last segment then runs to the end of the text and tail is empty.
    if (bodyEnd < rulers.last().second)
        bodyEnd = text.size();
    const QByteArray head = html.left(bodyStart);
    const QByteArray tail = html.mid(bodyEnd);

    QList<QByteArray> segments;
    qsizetype from = bodyStart;
    for (const auto& [start, end] : std::as_const(rulers)) {
        // The rulers themselves are left out, since each part starts on a new page as its own
        // document. Two rulers give three segments, the last one added after the loop.
        segments.append(html.mid(from, start - from));
        from = end;
    }
    segments.append(html.mid(from, bodyEnd - from));

    // The first part opens the page's wrapper before its own markup; the others begin
    // with their own markup only, the same tag the first part's own markup begins with.
    QByteArray opening;
    const QByteArray second = segments.value(1).trimmed();
    if (second.startsWith('<')) {
        const QByteArray firstTag = second.left(second.indexOf('>') + 1);
        // If the first segment is a wrapper tag of 13 bytes followed by a table tag, and the
        // second begins with exactly the same table tag, at is 13 and those 13 bytes become the
        // opening. At 0 there is no wrapper, and at -1 the tag was not found; the opening then
        // stays empty. The tags must agree byte for byte, attributes included.
        if (const qsizetype at = segments.first().indexOf(firstTag); !firstTag.isEmpty() && at > 0)
            opening = segments.first().left(at);
    }
    QList<QByteArray> parts;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // A ruler at the very start or end holds no passenger: nothing but closing tags.
        static const QRegularExpression closingTags(QStringLiteral("</[^>]*>|\\s+"));
        // A last segment with only the wrapper's closing tag and line breaks is empty after the
        // removal and would otherwise become a blank page.
        if (QString::fromLatin1(segments.at(i)).remove(closingTags).isEmpty())
            continue;
        // The first segment already contains the wrapper, so adding the opening there would open
        // it twice.
        parts.append(head + (i == 0 ? QByteArray() : opening) + segments.at(i) + tail);
    }
    // When nothing but rulers and closing tags was found, the whole document is returned, so the
    // list is never empty.
    return parts.isEmpty() ? QList<QByteArray>{html} : parts;
}

void JoinPdfDocuments(const QStringList& parts, const QString& outputPath) {
    try {
        QPDF joined;
        joined.emptyPDF();
        QPDFPageDocumentHelper pages(joined);
        // The sources must outlive the writing: their objects are copied then.
        std::vector<std::unique_ptr<QPDF>> sources;
        for (const QString& part : parts) {
            auto source = std::make_unique<QPDF>();
            source->processFile(QFile::encodeName(part).constData());
            // With false as second argument addPage appends at the end, which keeps the pages in
            // the order of parts.
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
                pages.addPage(page, false);
            sources.push_back(std::move(source));
        }
        QPDFWriter writer(joined, QFile::encodeName(outputPath).constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
    } catch (const std::exception& e) {
        // qpdf reports failures as standard exceptions; they become an Error here because callers
        // of a converter expect that type.
        throw Error(QStringLiteral("Cannot join the parts of the PDF: %1")
                        .arg(QString::fromLocal8Bit(e.what())));
    }
}

PartedPdfConverter::PartedPdfConverter(std::unique_ptr<PdfConverter> inner, qint64 partFromBytes)
    : m_inner(std::move(inner)), m_partFromBytes(partFromBytes) {}

void PartedPdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    // The setters store their values in this object only, so they are passed on before each
    // conversion and a later change still reaches the inner converter.
    m_inner->setAllowedFiles(allowedFiles());
    m_inner->setPageFooter(pageFooter());
    m_inner->setDocumentInfo(documentInfo());
    // A size equal to the limit is already tried in parts: 2097152 bytes with the default. A
    // missing file has size 0 and goes to the inner converter.
    if (QFileInfo(htmlPath).size() < m_partFromBytes) {
        m_inner->convert(htmlPath, outputPath);
        return;
    }
    QFile file(htmlPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2")
                        .arg(QDir::toNativeSeparators(htmlPath), file.errorString()));
    const QList<QByteArray> parts = ItineraryParts(file.readAll());
    file.close();
    if (parts.size() < 2) {
        m_inner->convert(htmlPath, outputPath);
        return;
    }
    // The parts lie beside the output, in the conversion's private folder, and go with it.
    const QDir folder = QFileInfo(outputPath).absoluteDir();
    QStringList pdfs;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString partHtml = folder.filePath(QStringLiteral("part-%1.htm").arg(i + 1));
        const QString partPdf = folder.filePath(QStringLiteral("part-%1.pdf").arg(i + 1));
        WriteFileAtomically(partHtml, parts.at(i));
        m_inner->convert(partHtml, partPdf);
        QFile pdf(partPdf);
        // Each part is checked before the join, so the error can say which part failed. The files
        // made so far are then left to whoever removes the folder.
        if (!pdf.open(QIODevice::ReadOnly) || !IsCompletePdf(pdf.readAll()))
            throw Error(QStringLiteral("%1 produced no complete PDF document for part %2 of %3")
                            .arg(m_inner->name())
                            .arg(i + 1)
                            .arg(parts.size()));
        QFile::remove(partHtml);
        pdfs.append(partPdf);
    }
    // Only this step writes outputPath in the divided case, and the part PDFs must exist until it
    // returns.
    JoinPdfDocuments(pdfs, outputPath);
    for (const QString& pdf : std::as_const(pdfs))
        QFile::remove(pdf);
}

} // namespace trov
