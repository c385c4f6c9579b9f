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
#include <QFileInfo>

namespace trov {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool HasSuffix(const QString& fileName, const char* suffix) {
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

QString ItineraryTitle(const QString& itineraryLanguage) {
    return itineraryLanguage == QLatin1String("e") ? QStringLiteral("Your Itinerary")
                                                   : QStringLiteral("您的行程表");
}

QString BuildSavedFileText(const QString& bodyHtml, const QString& itineraryLanguage,
                           const QString& fileName, const QString& title, const QString& headEnd) {
    const bool doc = HasSuffix(fileName, ".doc");
    QString text = QStringLiteral("<head>") + kCrLf +
                   QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=utf-8\">") +
                   kCrLf + QStringLiteral("<title>") +
                   (title.isNull() ? ItineraryTitle(itineraryLanguage) : title.toHtmlEscaped()) +
                   QStringLiteral("</title>") + kCrLf + QStringLiteral("<style>") + kCrLf +
                   QStringLiteral("body,table,td,div {font-family:細明體,Courier New;}") + kCrLf;
    if (doc)
        text += QStringLiteral("@page Section1 {") + kCrLf +
                QStringLiteral(" margin:1.0cm 1.0cm 1.0cm 1.0cm;") + kCrLf +
                QStringLiteral("  mso-paper-source:0;}") + kCrLf +
                QStringLiteral("div.Section1 {page:Section1;}") + kCrLf;
    text += QStringLiteral("</style>") + kCrLf;
    if (!headEnd.isEmpty())
        text += headEnd + kCrLf;
    if (doc)
        text += QStringLiteral("<div class=Section1>") + kCrLf;
    text += bodyHtml + kCrLf;
    return text;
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
    if (!HasSuffix(chosenPath, ".pdf")) {
        WriteFileAtomically(chosenPath, EncodeUtf8WithBom(BuildSavedFileText(
                                            bodyHtml, language, chosenPath, QString(),
                                            ItineraryReservationsScript(workspace))));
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
        WriteFileAtomically(html,
                            EncodeUtf8WithBom(BuildSavedFileText(bodyHtml, language, chosenPath,
                                                                 PdfDocumentTitle(workspace))));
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
