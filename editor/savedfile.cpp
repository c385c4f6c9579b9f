#include "savedfile.h"

#include "pdfconverter.h"
#include "reservationsblock.h"

#include "base/atomicfile.h"
#include "base/companylogo.h"
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"
#include "editor/itinerarysession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace trov {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool HasSuffix(const QString& fileName, const char* suffix) {
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Attributes whose value is an address a reader's program would fetch or follow.
bool IsAddressAttribute(const QString& name) {
    static const QStringList names{
        QStringLiteral("src"),    QStringLiteral("href"),     QStringLiteral("background"),
        QStringLiteral("lowsrc"), QStringLiteral("poster"),   QStringLiteral("data"),
        QStringLiteral("action"), QStringLiteral("longdesc"), QStringLiteral("srcset")};
    return names.contains(name, Qt::CaseInsensitive);
}

// The fonts of a Word file's fixed font line. Word processors apply only simple
// selectors such as this line's, not the template's own rules scoped to its classes, so a
// fixed monospaced family would win there and widen every line past the page margins:
// the line takes the first font family the template's style blocks declare instead.
QString WordProcessorFontFamily(const QStringList& styleBlocks) {
    static const QRegularExpression family(QStringLiteral("font-family\\s*:\\s*([^;}]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& block : styleBlocks)
        for (auto it = family.globalMatch(block); it.hasNext();) {
            const QString fonts = it.next().captured(1).trimmed();
            if (fonts.compare(QLatin1String("inherit"), Qt::CaseInsensitive) != 0 &&
                !fonts.isEmpty())
                return fonts;
        }
    return QStringLiteral("細明體,Courier New");
}

} // namespace

QString ItineraryTitle(const QString& itineraryLanguage) {
    return itineraryLanguage == QLatin1String("e") ? QStringLiteral("Your Itinerary")
                                                   : QStringLiteral("您的行程表");
}

QString HtmlLanguageTag(const QString& itineraryLanguage) {
    return itineraryLanguage == QLatin1String("e") ? QStringLiteral("en")
                                                   : QStringLiteral("zh-Hant");
}

QString EmbeddedImageAddress(const QString& imageFile) {
    QFile file(imageFile);
    if (!QFileInfo(imageFile).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(CompanyLogo::kSizeLimit + 1);
    if (data.isEmpty() || data.size() > CompanyLogo::kSizeLimit)
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForData(data);
    if (!type.name().startsWith(QLatin1String("image/")))
        return {};
    return QStringLiteral("data:") + type.name() + QStringLiteral(";base64,") +
           QString::fromLatin1(data.toBase64());
}

SelfContainedBody MakeBodySelfContained(const QString& bodyHtml, const QString& logoFile) {
    SelfContainedBody result;

    // Every band copy brings the template's style block again; the first of each stays.
    static const QRegularExpression styleBlock(QStringLiteral("<style\\b[^>]*>.*?</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QString body;
    qsizetype from = 0;
    for (auto it = styleBlock.globalMatch(bodyHtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        body += QStringView(bodyHtml).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString block = match.captured().trimmed();
        if (!result.styleBlocks.contains(block))
            result.styleBlocks.append(block);
    }
    body += QStringView(bodyHtml).mid(from);

    // Start tags with their attributes (quoted values may hold ">").
    static const QRegularExpression startTag(
        QStringLiteral("<([A-Za-z][^\\s/>]*)((?:\\s+[^\\s=/>]+(?:\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|"
                       "[^\\s>]+))?)*)\\s*(/?)>"));
    static const QRegularExpression attribute(
        QStringLiteral("\\s+([^\\s=/>]+)(?:\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"));
    const QString logoPath =
        logoFile.isEmpty() ? QString() : QFileInfo(logoFile).absoluteFilePath();
    QString logoAddress; // read once, at the first image of the logo
    QString out;
    out.reserve(body.size());
    from = 0;
    for (auto it = startTag.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        out += QStringView(body).mid(from, tag.capturedStart() - from);
        from = tag.capturedEnd();
        const QString name = tag.captured(1);
        const QString attributes = tag.captured(2);
        if (!attributes.contains(QLatin1String("contenteditable"), Qt::CaseInsensitive) &&
            !attributes.contains(QLatin1String("file:"), Qt::CaseInsensitive)) {
            out += tag.captured();
            continue;
        }
        const bool image = name.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
        bool dropTag = false;
        QString kept;
        for (auto a = attribute.globalMatch(attributes); a.hasNext();) {
            const QRegularExpressionMatch attr = a.next();
            const QString attrName = attr.captured(1);
            if (attrName.compare(QLatin1String("contenteditable"), Qt::CaseInsensitive) == 0)
                continue;
            QString value = attr.captured(2);
            if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("&amp;"), QLatin1String("&"));
            if (!IsAddressAttribute(attrName) ||
                !value.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
                kept += attr.captured();
                continue;
            }
            const bool source = attrName.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0;
            const QString local = QUrl(value.trimmed()).toLocalFile();
            if (source && !logoPath.isEmpty() && !local.isEmpty() &&
                QFileInfo(local).absoluteFilePath() == logoPath) {
                if (logoAddress.isNull())
                    logoAddress = EmbeddedImageAddress(logoPath);
                if (!logoAddress.isEmpty()) {
                    kept += QStringLiteral(" src=\"") + logoAddress + QLatin1Char('"');
                    continue;
                }
            }
            if (source && image)
                dropTag = true;
        }
        if (!dropTag)
            out += QLatin1Char('<') + name + kept + tag.captured(3) + QLatin1Char('>');
    }
    out += QStringView(body).mid(from);
    result.body = out;
    return result;
}

QString BuildItineraryFile(const QString& bodyHtml, const ItineraryFileHead& head) {
    const SelfContainedBody content = MakeBodySelfContained(bodyHtml, head.logoFile);
    QString text = QStringLiteral("<!DOCTYPE html>") + kCrLf + QStringLiteral("<html lang=\"") +
                   HtmlLanguageTag(head.itineraryLanguage) + QStringLiteral("\">") + kCrLf +
                   QStringLiteral("<head>") + kCrLf +
                   QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=") +
                   head.charset + QStringLiteral("\">") + kCrLf + QStringLiteral("<title>") +
                   head.title.toHtmlEscaped() + QStringLiteral("</title>") + kCrLf +
                   QStringLiteral("<style>") + kCrLf +
                   QStringLiteral("body,table,td,div {font-family:") +
                   (head.wordPageSection ? WordProcessorFontFamily(content.styleBlocks)
                                         : QStringLiteral("細明體,Courier New")) +
                   QStringLiteral(";}") + kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("@page Section1 {") + kCrLf +
                QStringLiteral(" margin:1.0cm 1.0cm 1.0cm 1.0cm;") + kCrLf +
                QStringLiteral("  mso-paper-source:0;}") + kCrLf +
                QStringLiteral("div.Section1 {page:Section1;}") + kCrLf;
    text += QStringLiteral("</style>") + kCrLf;
    for (const QString& block : content.styleBlocks)
        text += block + kCrLf;
    if (!head.extraHead.isEmpty())
        text += head.extraHead + kCrLf;
    text += QStringLiteral("</head>") + kCrLf + QStringLiteral("<body>") + kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("<div class=Section1>") + kCrLf;
    text += content.body + kCrLf;
    if (head.wordPageSection)
        text += QStringLiteral("</div>") + kCrLf;
    text += QStringLiteral("</body>") + kCrLf + QStringLiteral("</html>") + kCrLf;
    return text;
}

QString BuildSavedFileText(const QString& bodyHtml, const QString& itineraryLanguage,
                           const QString& fileName, const QString& title, const QString& headEnd,
                           const QString& logoFile) {
    ItineraryFileHead head;
    head.itineraryLanguage = itineraryLanguage;
    head.title = title.isNull() ? ItineraryTitle(itineraryLanguage) : title;
    head.wordPageSection = HasSuffix(fileName, ".doc");
    head.logoFile = logoFile;
    head.extraHead = headEnd;
    return BuildItineraryFile(bodyHtml, head);
}

QByteArray EncodeUtf8WithBom(const QString& text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QStringList SaveDialogState::filters() {
    return {QStringLiteral("PDF File (*.pdf)"), QStringLiteral("HTML File (*.htm)"),
            QStringLiteral("Doc File (*.doc)")};
}

void ProposeSave(SaveDialogState& dialog, const QString& savemirpath, const QString& defext,
                 const QString& recordLocator) {
    dialog.folder = savemirpath;
    const QString ext = defext.toLower();
    if (ext.isEmpty()) {
        dialog.fileName = recordLocator + QStringLiteral(".htm");
        return;
    }
    dialog.defaultSuffix = ext;
    dialog.fileName = recordLocator;
    if (ext == QLatin1String("pdf"))
        dialog.filterIndex = 0;
    else if (ext == QLatin1String("htm"))
        dialog.filterIndex = 1;
    else if (ext == QLatin1String("doc"))
        dialog.filterIndex = 2;
}

void ProposeSave(SaveDialogState& dialog, ItinerarySession& workspace) {
    const RefRow sysdb = workspace.da().sysdb();
    ProposeSave(dialog, sysdb.text(QStringLiteral("savemirpath")),
                sysdb.text(QStringLiteral("defext")), workspace.state().currentRecordLocator);
}

QString WorkFilePath(const QString& programFolder, const QString& name) {
    return QDir(programFolder).filePath(name);
}

QString PdfDocumentTitle(ItinerarySession& workspace) {
    const CompositionState& state = workspace.state();
    QString templateName;
    const Dataset& templates = workspace.da().tbTemplate;
    for (int row = 0; row < templates.rowCount(); ++row)
        if (templates.textAt(row, "sno") == state.currentTemplate)
            templateName = templates.textAt(row, "name");
    if (templateName.isEmpty())
        templateName = state.currentTemplate;
    QStringList parts;
    for (const QString& part : {state.currentRecordLocator, templateName})
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.isEmpty() ? ItineraryTitle(state.itineraryLanguage)
                           : parts.join(QStringLiteral(" - "));
}

QStringList ItineraryLocalFiles(ItinerarySession& workspace) {
    const CompanyLogo logo = ItineraryLogo(workspace);
    if (logo.file.isEmpty())
        return {};
    return {logo.file};
}

CompanyLogo ItineraryLogo(ItinerarySession& workspace) {
    return FindCompanyLogo(workspace.da().company().text("cmp_logo"), workspace.programFolder());
}

void RememberSaveFolder(ItinerarySession& workspace, const QString& savedPath) {
    Dataset& sysdb = workspace.da().tbSysdb;
    try {
        if (!sysdb.isOpen())
            throw Error(QStringLiteral("the system database %1 could not be opened")
                            .arg(QDir::toNativeSeparators(workspace.da().systemDatabasePath())));
        if (sysdb.isEmpty())
            throw Error(QStringLiteral("table Sysdb has no row"));
        sysdb.edit();
        sysdb.setFieldText(
            QStringLiteral("savemirpath"),
            QDir::toNativeSeparators(QFileInfo(savedPath).absolutePath() + QLatin1Char('/')));
        sysdb.post();
    } catch (const Error& e) {
        sysdb.cancel();
        throw Error(QStringLiteral(
                        "%1 was saved, but its folder cannot be remembered for the next save: %2")
                        .arg(QDir::toNativeSeparators(savedPath), e.message()));
    }
}

void SaveItinerary(ItinerarySession& workspace, const QString& bodyHtml, const QString& chosenPath,
                   PdfConverter& converter) {
    const QString language = workspace.state().itineraryLanguage;
    // The file goes to people without the agent's disk: the logo travels inside it.
    const QString logoFile = ItineraryLogo(workspace).file;
    if (!HasSuffix(chosenPath, ".pdf")) {
        WriteFileAtomically(chosenPath, EncodeUtf8WithBom(BuildSavedFileText(
                                            bodyHtml, language, chosenPath, QString(),
                                            ItineraryReservationsScript(workspace), logoFile)));
    } else {
        // The text to convert goes to a folder of this conversion alone (never a shared
        // work file another conversion could overwrite meanwhile), titled for the PDF's
        // document properties. A SIGTERM or SIGINT meanwhile lets the folder go first.
        const DeferredTermination deferred;
        const PrivateWorkFolder work;
        if (!work.isValid())
            throw Error(
                QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
        const QString html = work.filePath(QStringLiteral("itinerary.htm"));
        WriteFileAtomically(html, EncodeUtf8WithBom(BuildSavedFileText(
                                      bodyHtml, language, chosenPath, PdfDocumentTitle(workspace),
                                      QString(), logoFile)));
        converter.setAllowedFiles(ItineraryLocalFiles(workspace));
        try {
            ConvertHtmlToPdf(converter, html, chosenPath, ExistingPdf::Kept);
        } catch (const Error& e) {
            throw PdfSaveError(workspace.errorPrefix() + QStringLiteral("->") +
                                   workspace.language().message(QStringLiteral("SavePDFError")),
                               e.message());
        }
    }
}

} // namespace trov
