#include "maildelivery.h"

#include "pdfconverter.h"
#include "platform/languagefile.h"
#include "processwait.h"
#include "reservationsblock.h"
#include "savedfile.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "editor/itinerarysession.h"
#include "platform/ansicodepage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace trov {

namespace {

const QList<MailVariantDetails>& VariantTable() {
    static const QList<MailVariantDetails> table{
        {QStringLiteral("N11"), QStringLiteral("本文(Big5)"), QString(), QStringLiteral("big5"),
         true, false},
        {QStringLiteral("N12"), QStringLiteral("本文(UniCode)"), QString(), QStringLiteral("utf-8"),
         false, false},
        {QStringLiteral("N21"), QStringLiteral("附件(Big5)"), QStringLiteral(" "),
         QStringLiteral("big5"), true, false},
        {QStringLiteral("N22"), QStringLiteral("附件(UniCode)"), QStringLiteral(" "),
         QStringLiteral("utf-8"), false, false},
        {QStringLiteral("N31"), QStringLiteral("附件 PDF 檔"), QStringLiteral(" "),
         QStringLiteral("utf-8"), false, true},
    };
    return table;
}

// The folder where attachments are handed to the mail client under the booking's name.
const QString kAttachmentFolder = QStringLiteral("Mail");

// The mail client may read an attachment long after it was handed over (when the mail is
// sent); older ones than this are removed when the next mail is prepared.
constexpr qint64 kAttachmentKeepSeconds = 24 * 60 * 60;

// The attachment folder, made when missing, without the files older than the keep time.
QDir PreparedMailFolder(const QString& programFolder) {
    QDir folder(WorkFilePath(programFolder, kAttachmentFolder));
    if (!folder.mkpath(QStringLiteral(".")))
        throw KeyedError(QStringLiteral("MailFolderError"),
                         QStringLiteral("Cannot create the folder %1")
                             .arg(QDir::toNativeSeparators(folder.path())),
                         {QDir::toNativeSeparators(folder.path())});
    const QDateTime oldest = QDateTime::currentDateTime().addSecs(-kAttachmentKeepSeconds);
    for (const QFileInfo& old : folder.entryInfoList(QDir::Files))
        if (old.lastModified() < oldest)
            QFile::remove(old.filePath());
    return folder;
}

// Copies a work file into the attachment folder as name; returns the copy's path.
QString HandOverCopy(const QString& programFolder, const QString& workFile, const QString& name) {
    const QString path = PreparedMailFolder(programFolder).filePath(name);
    QFile source(workFile);
    if (!source.open(QIODevice::ReadOnly))
        throw KeyedError(
            QStringLiteral("MailAttachmentMissing"),
            QStringLiteral("Attached file %1 not found").arg(QDir::toNativeSeparators(workFile)),
            {QDir::toNativeSeparators(workFile)});
    WriteFileAtomically(path, source.readAll());
    return path;
}

// The line of xdg-email's output that gives the reason ("xdg-email: no method available
// for opening 'mailto:…'"), without the program's name and the address; the last line
// when there is no such line.
QString XdgEmailReason(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString reason = lines.isEmpty() ? QString() : lines.last().trimmed();
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("xdg-email:")))
            reason = line.mid(10).trimmed();
    const qsizetype address = reason.indexOf(QLatin1String(" 'mailto:"));
    if (address >= 0)
        reason.truncate(address);
    if (reason.endsWith(QLatin1String(" for opening")))
        reason.chop(12);
    return reason.left(200);
}

} // namespace

QString MailAttachmentBaseName(const QString& recordLocator) {
    QString name;
    for (const QChar c : recordLocator)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name += c;
    return name.isEmpty() ? QStringLiteral("itinerary") : name;
}

QString WriteMailFolderFile(const QString& programFolder, const QString& name,
                            const QByteArray& data) {
    const QString path = PreparedMailFolder(programFolder).filePath(name);
    WriteFileAtomically(path, data);
    return path;
}

const MailVariantDetails& DetailsOf(MailVariant variant) {
    return VariantTable().at(static_cast<int>(variant));
}

QList<MailVariant> AllMailVariants() {
    return {MailVariant::BodyBig5, MailVariant::BodyUtf8, MailVariant::AttachBig5,
            MailVariant::AttachUtf8, MailVariant::AttachPdf};
}

MailVariant MailVariantFromEntryName(const QString& entryName) {
    for (MailVariant v : AllMailVariants())
        if (DetailsOf(v).entryName.compare(entryName, Qt::CaseInsensitive) == 0)
            return v;
    throw Error(QStringLiteral("Unknown mail entry %1").arg(entryName));
}

QString BuildMailHtml(const QString& bodyHtml, const QString& subject, const QString& charset,
                      const QString& headEnd, const QString& itineraryLanguage,
                      const QString& logoFile) {
    ItineraryFileHead head;
    head.itineraryLanguage = itineraryLanguage;
    head.title = subject;
    head.charset = charset;
    head.logoFile = logoFile;
    head.extraHead = headEnd;
    return BuildItineraryFile(bodyHtml, head);
}

QByteArray EncodeAnsiReplacing(const QString& text) {
    QStringEncoder encoder = MakeAnsiEncoder();
    QByteArray whole = encoder(text);
    if (!encoder.hasError())
        return whole;
    // Some character is missing from the code page: encode one character (a surrogate
    // pair counts as one) at a time and put "?" for each that fails.
    QByteArray out;
    out.reserve(text.size() * 2);
    QStringEncoder single = MakeAnsiEncoder();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QByteArray bytes = single(QStringView(text).mid(i, length));
        if (single.hasError()) {
            out += '?';
            single = MakeAnsiEncoder(); // the error state stays otherwise
        } else {
            out += bytes;
        }
        i += length;
    }
    return out;
}

MailMessage PrepareMail(MailVariant variant, const MailInputs& inputs, PdfConverter& converter) {
    const MailVariantDetails& details = DetailsOf(variant);
    MailMessage message;
    if (inputs.copyToCompany)
        message.ccRecipients.append(inputs.companyEmail);
    message.subject = ItineraryTitle(inputs.itineraryLanguage);
    message.noteText = details.noteText;

    // No MIME message is built here (the mail client makes it), so the logo travels as a
    // data: address inside the file rather than as a part of its own.
    const QString html =
        BuildMailHtml(inputs.bodyHtml, message.subject, details.charset, inputs.reservations,
                      inputs.itineraryLanguage, inputs.logoFile);
    const QString htmlPath = WorkFilePath(inputs.programFolder, QStringLiteral("temp.htm"));
    WriteFileAtomically(htmlPath,
                        details.ansiFile ? EncodeAnsiReplacing(html) : EncodeUtf8WithBom(html));
    message.attachmentPath = htmlPath;
    if (details.pdf) {
        const QString pdfPath = WorkFilePath(inputs.programFolder, QStringLiteral("temp.pdf"));
        try {
            ConvertHtmlToPdf(converter, htmlPath, pdfPath);
        } catch (const Error&) {
            // A PDF that was not made is reported as the attachment that is missing
            // ("Attached file ... not found"), the error agents know for this variant;
            // the conversion removed any older temp.pdf first.
        }
        message.attachmentPath = pdfPath;
    }
    // The attachment carries the booking's name (K7TQ2M.pdf), not the work file's.
    message.attachmentName = MailAttachmentBaseName(inputs.recordLocator) + QLatin1Char('.') +
                             QFileInfo(message.attachmentPath).suffix();
    message.attachmentPath =
        HandOverCopy(inputs.programFolder, message.attachmentPath, message.attachmentName);
    return message;
}

QString XdgEmailClient::program() const {
    return FindProgram(m_programFolder, programName());
}

QStringList XdgEmailClient::arguments(const MailMessage& message) {
    // Our arguments are UTF-8 whatever the locale says.
    QStringList args{QStringLiteral("--utf8")};
    for (const QString& cc : message.ccRecipients)
        args << QStringLiteral("--cc") << cc;
    args << QStringLiteral("--subject") << message.subject;
    // xdg-email refuses an empty --body; leaving it out gives the same empty note.
    if (!message.noteText.isEmpty())
        args << QStringLiteral("--body") << message.noteText;
    if (!message.attachmentPath.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(message.attachmentPath).absoluteFilePath();
    for (const QString& path : message.extraAttachments)
        args << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    return args;
}

void XdgEmailClient::send(const MailMessage& message) {
    QStringList attachments = message.extraAttachments;
    if (!message.attachmentPath.isEmpty())
        attachments.prepend(message.attachmentPath);
    for (const QString& path : attachments)
        if (!QFileInfo(path).isFile())
            throw KeyedError(
                QStringLiteral("MailAttachmentMissing"),
                QStringLiteral("Attached file %1 not found").arg(QDir::toNativeSeparators(path)),
                {QDir::toNativeSeparators(path)});
    const QString executable = program();
    if (executable.isEmpty())
        throw KeyedError(
            QStringLiteral("MailNoProgram"),
            QStringLiteral("The itinerary could not be handed to a mail program: no mail "
                           "program is set up (%1 not found; install xdg-utils).")
                .arg(programName()),
            {programName()});
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable, arguments(message));
    if (!WaitForProcess(process, -1))
        throw KeyedError(QStringLiteral("MailProgramNotStarted"),
                         QStringLiteral("The itinerary could not be handed to a mail program: %1 "
                                        "did not start (%2).")
                             .arg(programName(), process.errorString()),
                         {programName(), process.errorString()});
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // One sentence: what went wrong and the system's reason, not the helper's output.
        // xdg-email exits with 3 when no tool opens mail addresses.
        const QString reason = XdgEmailReason(QString::fromLocal8Bit(process.readAll()));
        const bool noProgram =
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3;
        const QString what = noProgram
                                 ? QStringLiteral("no mail program is set up")
                                 : QStringLiteral("the mail program failed (%1, exit code %2)")
                                       .arg(programName())
                                       .arg(process.exitCode());
        const QString because = reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
        throw KeyedError(
            noProgram ? QStringLiteral("MailNoMailProgram") : QStringLiteral("MailProgramFailed"),
            QStringLiteral("The itinerary could not be handed to a mail program: %1%2.")
                .arg(what, because),
            {programName(), QString::number(process.exitCode()), because});
    }
}

void SendItineraryMail(ItinerarySession& workspace, MailVariant variant, const QString& bodyHtml,
                       PdfConverter& converter, MailClient& client) {
    const RefRow company = workspace.da().company();
    MailInputs inputs;
    inputs.programFolder = workspace.programFolder();
    inputs.bodyHtml = bodyHtml;
    inputs.itineraryLanguage = workspace.state().itineraryLanguage;
    inputs.recordLocator = workspace.state().currentRecordLocator;
    inputs.copyToCompany = company.yesNo(QStringLiteral("cmp_cc"));
    inputs.companyEmail = company.text(QStringLiteral("cmp_email"));
    inputs.reservations = ItineraryReservationsScript(workspace);
    inputs.logoFile = ItineraryLogo(workspace).file;
    // The converter may read the page and the company logo, nothing else.
    DescribeItineraryPdf(workspace, converter);
    client.send(PrepareMail(variant, inputs, converter));
}

} // namespace trov
