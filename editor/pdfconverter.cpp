#include "pdfconverter.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <utility>

namespace trov {

QString PdfPrintStyleSheet() {
    // The editor's page-break rulers only mark the breaks on screen; their breaks stay.
    return QStringLiteral("tr { page-break-inside: avoid; break-inside: avoid; }\n"
                          "hr#hr_page, hr.hr_page { visibility: hidden; }\n");
}

namespace {

constexpr PdfConverterKind kAllPdfConverters[] = {
    PdfConverterKind::Chromium, PdfConverterKind::WebEngine, PdfConverterKind::Wkhtmltopdf};

} // namespace

PdfConverterKind ReadPdfConverterSetting(const Settings& settings) {
    for (PdfConverterKind kind : kAllPdfConverters)
        if (settings.pdfConverter().compare(PdfConverterKindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return kDefaultPdfConverter;
}

QString UnknownPdfConverterWarning(const Settings& settings, PdfConverterKind used) {
    const QString value = settings.pdfConverter();
    if (value.isEmpty())
        return {};
    for (PdfConverterKind known : kAllPdfConverters)
        if (value.compare(PdfConverterKindName(known), Qt::CaseInsensitive) == 0)
            return {};
    return QStringLiteral("[%1] %2=%3 is not a PDF converter (chromium, webengine or "
                          "wkhtmltopdf); using %4")
        .arg(Setting(SettingKey::PdfConverter).section, Setting(SettingKey::PdfConverter).key,
             value, PdfConverterKindName(used));
}

QString PdfConverterKindName(PdfConverterKind kind) {
    switch (kind) {
    case PdfConverterKind::Wkhtmltopdf:
        return QStringLiteral("wkhtmltopdf");
    case PdfConverterKind::Chromium:
        return QStringLiteral("chromium");
    case PdfConverterKind::WebEngine:
        break;
    }
    return QStringLiteral("webengine");
}

QString PageFooterText(const PageFooter& footer, const QString& page, const QString& total) {
    const QString pages = footer.itineraryLanguage == QLatin1String("e")
                              ? QStringLiteral("Page %1 of %2").arg(page, total)
                              : QStringLiteral("第 %1/%2 頁").arg(page, total);
    const QString locator = footer.recordLocator.trimmed();
    return locator.isEmpty() ? pages : locator + QStringLiteral(" · ") + pages;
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

// The language tag of the document's <html lang>.
QString HtmlLanguage(const QString& htmlPath) {
    QFile file(htmlPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression htmlTag(
        QStringLiteral("<html\\b[^>]*\\blang\\s*=\\s*[\"']?([A-Za-z0-9-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return htmlTag.match(QString::fromUtf8(file.read(16384))).captured(1);
}

} // namespace

QByteArray WithPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& language,
                               const PdfDocumentInfo& info) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("converted.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle trailer = document.getTrailer();
        QPDFObjectHandle properties = trailer.getKey("/Info");
        if (!properties.isDictionary()) {
            properties = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", properties);
        }
        const auto set = [](QPDFObjectHandle dictionary, const char* key, const QString& value) {
            if (!value.trimmed().isEmpty())
                dictionary.replaceKey(
                    key, QPDFObjectHandle::newUnicodeString(value.trimmed().toStdString()));
        };
        set(properties, "/Title", title);
        set(properties, "/Author", info.author);
        set(properties, "/Subject", info.subject);
        QPDFObjectHandle catalog = document.getRoot();
        set(catalog, "/Lang", language);
        if (!title.trimmed().isEmpty()) {
            // Viewers show the title, not the file name.
            QPDFObjectHandle preferences = catalog.getKey("/ViewerPreferences");
            if (!preferences.isDictionary()) {
                preferences = QPDFObjectHandle::newDictionary();
                catalog.replaceKey("/ViewerPreferences", preferences);
            }
            preferences.replaceKey("/DisplayDocTitle", QPDFObjectHandle::newBool(true));
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(written->getBuffer()),
                          qsizetype(written->getSize()));
    } catch (const std::exception&) {
        // A document qpdf cannot read whole stays as the converter wrote it.
        return pdf;
    }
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
    WriteFileAtomically(pdfPath,
                        WithPdfDocumentInfo(data, HtmlTitle(htmlPath), HtmlLanguage(htmlPath),
                                            converter.documentInfo()));
}

} // namespace trov
