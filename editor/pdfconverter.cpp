#include "pdfconverter.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace trov {

QString PdfPrintStyleSheet() {
    // The editor's page-break rulers only mark the breaks on screen; their breaks stay.
    return QStringLiteral("tr { page-break-inside: avoid; break-inside: avoid; }\n"
                          "hr#hr_page, hr.hr_page { visibility: hidden; }\n");
}

PdfConverterKind ReadPdfConverterSetting(const Settings& settings) {
    if (settings.pdfConverter().compare(QLatin1String("wkhtmltopdf"), Qt::CaseInsensitive) == 0)
        return PdfConverterKind::Wkhtmltopdf;
    return PdfConverterKind::WebEngine;
}

QString UnknownPdfConverterWarning(const Settings& settings, PdfConverterKind used) {
    const QString value = settings.pdfConverter();
    if (value.isEmpty())
        return {};
    for (PdfConverterKind known : {PdfConverterKind::WebEngine, PdfConverterKind::Wkhtmltopdf})
        if (value.compare(PdfConverterKindName(known), Qt::CaseInsensitive) == 0)
            return {};
    return QStringLiteral("[%1] %2=%3 is not a PDF converter (webengine or wkhtmltopdf); "
                          "using %4")
        .arg(Setting(SettingKey::PdfConverter).section, Setting(SettingKey::PdfConverter).key,
             value, PdfConverterKindName(used));
}

QString PdfConverterKindName(PdfConverterKind kind) {
    return kind == PdfConverterKind::Wkhtmltopdf ? QStringLiteral("wkhtmltopdf")
                                                 : QStringLiteral("webengine");
}

bool IsCompletePdf(const QByteArray& data) {
    return data.startsWith("%PDF-") && data.right(1024).contains("%%EOF");
}

namespace {

// The text of the document's <title> in the first kilobytes of an HTML file (UTF-8).
QString HtmlTitle(const QString& htmlPath) {
    QFile file(htmlPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString head = QString::fromUtf8(file.read(16384));
    static const QRegularExpression titleTag(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    QString title = titleTag.match(head).captured(1).simplified();
    for (const auto& [entity, character] :
         {std::pair{"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&#39;", u'\''}})
        title.replace(QLatin1String(entity), QChar(character));
    return title.replace(QLatin1String("&amp;"), QStringLiteral("&"));
}

// A PDF text string: UTF-16 with a byte-order mark, in hexadecimal.
QByteArray PdfTextString(const QString& text) {
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

} // namespace

QByteArray WithPdfTitle(const QByteArray& pdf, const QString& title) {
    if (title.isEmpty())
        return pdf;
    // The last cross-reference section and its trailer.
    static const QRegularExpression tail(
        QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const qsizetype from = qMax<qsizetype>(0, pdf.size() - 4096);
    const QRegularExpressionMatch end = tail.match(QString::fromLatin1(pdf.mid(from)));
    if (!end.hasMatch())
        return pdf; // a cross-reference stream: left as it is
    const QString trailer = end.captured(1);
    const auto entry = [&trailer](const char* pattern) {
        return QRegularExpression(QString::fromLatin1(pattern)).match(trailer);
    };
    const QRegularExpressionMatch size = entry("/Size\\s+(\\d+)");
    const QRegularExpressionMatch root = entry("/Root\\s+(\\d+\\s+\\d+\\s+R)");
    if (!size.hasMatch() || !root.hasMatch())
        return pdf;

    // The document information so far (creator, producer, dates), without a title.
    QByteArray info;
    const QRegularExpressionMatch infoRef = entry("/Info\\s+(\\d+)\\s+(\\d+)\\s+R");
    if (infoRef.hasMatch()) {
        const QByteArray start =
            infoRef.captured(1).toLatin1() + ' ' + infoRef.captured(2).toLatin1() + " obj";
        qsizetype at = pdf.lastIndexOf(start);
        while (at > 0 && !QChar::isSpace(uchar(pdf[at - 1]))) // not "11 0 obj" for "1 0 obj"
            at = pdf.lastIndexOf(start, at - 1);
        const qsizetype open = at < 0 ? -1 : pdf.indexOf("<<", at);
        const qsizetype close = open < 0 ? -1 : pdf.indexOf(">>", open);
        if (close > open && open >= 0 && !pdf.mid(open + 2, close - open - 2).contains("<<"))
            info = pdf.mid(open + 2, close - open - 2);
        static const QRegularExpression oldTitle(
            QStringLiteral("/Title\\s*(\\((\\\\.|[^\\\\)])*\\)|<[0-9A-Fa-f\\s]*>)"));
        info = QString::fromLatin1(info).remove(oldTitle).toLatin1();
    }

    const int object = size.captured(1).toInt();
    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qsizetype objectOffset = pdf.size() + update.size();
    update += QByteArray::number(object) + " 0 obj\n<</Title " + PdfTextString(title) + ' ' +
              info.trimmed() + ">>\nendobj\n";
    const qsizetype xrefOffset = pdf.size() + update.size();
    update += "xref\n" + QByteArray::number(object) + " 1\n" +
              QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n" +
              "trailer\n<</Size " + QByteArray::number(object + 1) + " /Root " +
              root.captured(1).toLatin1() + " /Info " + QByteArray::number(object) + " 0 R /Prev " +
              end.captured(2).toLatin1() + ">>\nstartxref\n" + QByteArray::number(xrefOffset) +
              "\n%%EOF\n";
    return pdf + update;
}

void ConvertHtmlToPdf(PdfConverter& converter, const QString& htmlPath, const QString& pdfPath,
                      ExistingPdf existing) {
    // Only a stale file is removed: a device or a pipe at pdfPath stays and is written to.
    const QFileInfo target(pdfPath);
    if (existing == ExistingPdf::RemovedFirst && target.isFile() && !QFile::remove(pdfPath))
        throw Error(QStringLiteral("Cannot replace %1").arg(QDir::toNativeSeparators(pdfPath)));
    if (!QFileInfo(htmlPath).isFile())
        throw Error(QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(htmlPath)));

    // The converter writes into a folder of its own that only this user can read; the
    // document reaches pdfPath only when it is whole. A SIGTERM or SIGINT meanwhile stops
    // the converter and lets the folder go before the program ends.
    const DeferredTermination deferred;
    RemoveStaleWorkFolders();
    const PrivateWorkFolder work;
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
    const QString partPath = work.filePath(QStringLiteral("itinerary.pdf"));
    converter.convert(QFileInfo(htmlPath).absoluteFilePath(), partPath);
    QFile part(partPath);
    const QByteArray data = part.open(QIODevice::ReadOnly) ? part.readAll() : QByteArray();
    if (!IsCompletePdf(data))
        throw Error(QStringLiteral("%1 produced no complete PDF document").arg(converter.name()));
    // Written whole and renamed into place, with the mode of every other saved file.
    WriteFileAtomically(pdfPath, WithPdfTitle(data, HtmlTitle(htmlPath)));
}

} // namespace trov
