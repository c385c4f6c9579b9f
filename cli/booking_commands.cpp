#include "booking_commands.h"

#include "app/workspace.h"
#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "cli_commands.h"
#include "editor/bookingcheck.h"
#include "editor/savedfile.h"
#include "editor/smsdelivery.h"
#include "editor/wkhtmltopdfconverter.h"
#include "hostaccess/hostconfig.h"
#include "platform/protectedvalue.h"
#ifdef TROV_CLI_WEBENGINE
#include "editor/ui/pdfconverterfactory.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <memory>

namespace trov::cli {
namespace {

// The options every booking command takes; compose adds its own.
struct BookingArguments {
    QString folder;
    QString host;
    QString hostUrl;
    QString pnr;
    QString now;
    QString logFile;
    // compose
    QString templateSno;
    QString out;
    QStringList uncheck;
    QString pages;
    QString entry;
    bool split = false;
    bool debug = false;
};

// Import, sms and check take the import options; ics adds --out; compose and command
// add the composition options.
enum class Mode { Import, Compose, Command, Ics };

BookingArguments ParseBookingArguments(const QStringList& arguments, Mode mode) {
    BookingArguments a;
    const bool composing = mode != Mode::Import;
    QStringList args = arguments;
    if (mode == Mode::Command) {
        if (args.isEmpty() || args.first().startsWith(QStringLiteral("--")))
            throw Error(QStringLiteral("command needs the availability entry, e.g. A12MARTPELON"));
        a.entry = args.takeFirst();
    }
    QHash<QString, QString*> options = {
        {QStringLiteral("--folder"), &a.folder},    {QStringLiteral("--host"), &a.host},
        {QStringLiteral("--host-url"), &a.hostUrl}, {QStringLiteral("--pnr"), &a.pnr},
        {QStringLiteral("--now"), &a.now},          {QStringLiteral("--log"), &a.logFile}};
    const bool writesFile = composing || mode == Mode::Ics;
    if (composing)
        options.insert(QStringLiteral("--template"), &a.templateSno);
    if (writesFile)
        options.insert(QStringLiteral("--out"), &a.out);
    if (mode == Mode::Command)
        options.insert(QStringLiteral("--pages"), &a.pages);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (composing && arg == QStringLiteral("--split")) {
            a.split = true;
            continue;
        }
        if (composing && arg == QStringLiteral("--debug")) {
            a.debug = true;
            continue;
        }
        const bool isUncheck = composing && arg == QStringLiteral("--uncheck");
        QString* target = options.value(arg);
        if (!target && !isUncheck)
            throw Error(QStringLiteral("Unknown argument %1").arg(Shown(arg)));
        if (i + 1 >= args.size())
            throw Error(QStringLiteral("Option %1 needs a value").arg(arg));
        if (isUncheck)
            a.uncheck.append(args[++i]);
        else
            *target = args[++i];
    }
    if (writesFile && a.out.isEmpty())
        throw Error(QStringLiteral("this command needs --out FILE or --out -"));
    return a;
}

// Checks the program folder, fixes the clock and resolves the host; throws when the
// command cannot run.
struct Prepared {
    QString folder;
    HostChoice host;
};

Prepared Prepare(const BookingArguments& a) {
    const QString folder = a.folder.isEmpty() ? ExecutableFolder() : a.folder;
    if (!QFileInfo(folder).isDir() ||
        !QFileInfo::exists(WithTrailingSlash(folder) + QStringLiteral("Data")))
        throw Error(
            QStringLiteral("%1 is not a program folder (no Data folder in it)").arg(folder));
    if (!a.now.isEmpty()) {
        const QDateTime now = QDateTime::fromString(a.now, Qt::ISODate);
        if (!now.isValid())
            throw Error(
                QStringLiteral("--now: '%1' is not an ISO-8601 date and time").arg(Shown(a.now)));
        Clock::setFixed(now);
    }
    const HostChoice host = HostConfig::choose(
        a.host, a.hostUrl, OpenSettingsFile(folder, QStringLiteral("Trov")), ProtectedValue());
    if (host.kind == HostKind::None)
        throw Error(QStringLiteral("No host is configured: give --host DIR or --host-url URL, "
                                   "set TROV_HOST, or choose one in section [Host] of Trov.ini"));
    return {WithTrailingSlash(folder), host};
}

// The workspace of the program folder, connected to the host; throws when either
// cannot be used.
std::unique_ptr<Workspace> OpenWorkspace(const BookingArguments& a, RecordingPrompter& prompter) {
    const Prepared p = Prepare(a);
    auto workspace = std::make_unique<Workspace>(p.folder, prompter);
    if (!HostConfig::createChannels(workspace->host(), p.host)) {
        const QStringList log = workspace->host().log().lines();
        throw Error(QStringLiteral("The host %1 cannot be used: %2")
                        .arg(p.host.where(), log.isEmpty() ? QString() : log.last()));
    }
    return workspace;
}

void PrintToStderr(const RecordingPrompter& prompter);

// Writes the log of host exchanges after the host is let go, so that it also holds the
// line of an ending web-service session.
void SaveHostLog(Workspace& workspace, const QString& file) {
    workspace.host().ReleaseChannels();
    workspace.host().log().saveTo(file);
}

// Imports the booking of the arguments. Each request the import absorbed gets a warning
// line on standard error. When no booking was read the messages, the reason and the log
// are written and the result is false: the command then writes nothing else.
bool ImportBooking(Workspace& workspace, const RecordingPrompter& prompter,
                   const BookingArguments& a) {
    const ImportOutcome outcome = workspace.importBooking(a.pnr);
    for (const HostFailure& f : outcome.absorbed)
        std::fprintf(stderr, "warning: %s failed: %s\n", f.request.toUtf8().constData(),
                     f.error.toUtf8().constData());
    if (outcome.bookingRead)
        return true;
    PrintToStderr(prompter);
    std::fprintf(stderr, "trov-cli: no booking was read: %s\n",
                 outcome.failure.toUtf8().constData());
    if (!a.logFile.isEmpty())
        SaveHostLog(workspace, a.logFile);
    return false;
}

// Composing needs a template; an empty Template table has none to offer.
void RequireTemplates(Workspace& workspace) {
    const Dataset& templates = workspace.da().tbTemplate;
    if (templates.isOpen() && templates.isEmpty())
        throw Error(QStringLiteral("The Template table of %1 holds no template")
                        .arg(QDir::toNativeSeparators(workspace.da().languageDatabasePath())));
}

QJsonArray Messages(const RecordingPrompter& prompter) {
    QJsonArray messages;
    for (const auto& m : prompter.messages())
        messages.append(QJsonObject{{QStringLiteral("kind"), RecordingPrompter::kindName(m.kind)},
                                    {QStringLiteral("text"), m.text}});
    return messages;
}

// The PDF converter the settings choose; without windows only the external one exists.
// A setting that names no converter is reported with the one used instead.
std::unique_ptr<PdfConverter> MakePdfConverter(Workspace& workspace) {
    const QString& folder = workspace.programFolder();
    const IniFile settings = OpenSettingsFile(folder, QStringLiteral("Trov"));
#ifdef TROV_CLI_WEBENGINE
    const PdfConverterKind kind = ReadPdfConverterSetting(settings);
#else
    const PdfConverterKind kind = PdfConverterKind::Wkhtmltopdf;
#endif
    const QString warning = UnknownPdfConverterWarning(settings, kind);
    if (!warning.isEmpty())
        workspace.prompter().warning(warning);
#ifdef TROV_CLI_WEBENGINE
    return CreatePdfConverter(kind, folder);
#else
    return std::make_unique<WkhtmltopdfConverter>(folder);
#endif
}

// Writes the composed itinerary as the editor's save does: .htm, .html or .doc in the
// saved-file layout, .pdf converted from it. A batch run leaves the desktop's remembered
// save folder alone.
bool WriteComposedFile(Workspace& workspace, const ComposedDocument& document,
                       const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("htm") && suffix != QStringLiteral("html") &&
        suffix != QStringLiteral("doc") && suffix != QStringLiteral("pdf"))
        throw Error(
            QStringLiteral("--out: %1 does not end in .htm, .html, .doc or .pdf").arg(path));
    // An HTML save never converts; the external converter costs nothing until it runs.
    const std::unique_ptr<PdfConverter> converter =
        suffix == QStringLiteral("pdf")
            ? MakePdfConverter(workspace)
            : std::make_unique<WkhtmltopdfConverter>(workspace.programFolder());
    QString pdfError;
    const SaveResult result =
        SaveItinerary(workspace, document.bodyHtml, QFileInfo(path).absoluteFilePath(), *converter,
                      &pdfError, SaveFolder::NotRemembered);
    if (result == SaveResult::PdfFailed && !pdfError.isEmpty())
        std::fprintf(stderr, "%s\n", pdfError.toUtf8().constData());
    return result == SaveResult::Saved;
}

// Throws unless the template store holds template sno, naming the ones there are.
void RequireTemplate(Workspace& workspace, const QString& sno) {
    const Dataset& templates = workspace.da().tbTemplate;
    QStringList numbers;
    for (int row = 0; row < templates.rowCount(); ++row) {
        const QString number = templates.textAt(row, "sno");
        if (number == sno)
            return;
        numbers.append(number);
    }
    throw Error(QStringLiteral("--template: there is no template %1; the templates are: %2")
                    .arg(sno, numbers.isEmpty() ? QStringLiteral("none") : numbers.join(u", ")));
}

// Writes the composed document where --out says, after the messages and the log.
int Deliver(Workspace& workspace, const RecordingPrompter& prompter, const BookingArguments& a,
            const ComposedDocument& document) {
    int status = Ok;
    if (a.out == QStringLiteral("-")) {
        WriteStandardOutput(document.bodyHtml.toUtf8());
    } else if (!WriteComposedFile(workspace, document, a.out)) {
        status = Failed;
    }
    PrintToStderr(prompter);
    if (!a.logFile.isEmpty())
        SaveHostLog(workspace, a.logFile);
    return status;
}

void PrintToStderr(const RecordingPrompter& prompter) {
    for (const auto& m : prompter.messages())
        std::fprintf(stderr, "%s: %s\n", qPrintable(RecordingPrompter::kindName(m.kind)),
                     m.text.toUtf8().constData());
}

// Imports the booking of the arguments, then runs work on it; the messages go to
// standard error and the log where --log says. When no booking was read the command
// fails and writes nothing else.
using BookingWork =
    std::function<int(Workspace&, const RecordingPrompter&, const BookingArguments&)>;
int WithImportedBooking(const QStringList& arguments, Mode mode, const BookingWork& work) {
    const BookingArguments a = ParseBookingArguments(arguments, mode);
    RecordingPrompter prompter;
    const std::unique_ptr<Workspace> workspace = OpenWorkspace(a, prompter);
    if (!ImportBooking(*workspace, prompter, a))
        return Failed;
    const int status = work(*workspace, prompter, a);
    PrintToStderr(prompter);
    if (!a.logFile.isEmpty())
        SaveHostLog(*workspace, a.logFile);
    return status;
}

} // namespace

int RunImportCommand(const QStringList& arguments) {
    return WithImportedBooking(
        arguments, Mode::Import,
        [](Workspace& workspace, const RecordingPrompter& prompter, const BookingArguments&) {
            const CompositionState& s = workspace.state();
            const QJsonObject result{
                {QStringLiteral("recordLocator"), s.currentRecordLocator},
                {QStringLiteral("tables"), workspace.tables().toJson()},
                {QStringLiteral("globalList"), QJsonArray::fromStringList(s.GlobalList.lines())},
                {QStringLiteral("vendorLocators"), QJsonArray::fromStringList(s.VendorLocators)},
                {QStringLiteral("unassociatedRemarks"), s.UnassociatedRemarks},
                {QStringLiteral("tree"), workspace.tree().toJson()},
                {QStringLiteral("messages"), Messages(prompter)},
            };
            WriteStandardOutput(QJsonDocument(result).toJson(QJsonDocument::Indented));
            return int(Ok);
        });
}

int RunComposeCommand(const QStringList& arguments) {
    const BookingArguments a = ParseBookingArguments(arguments, Mode::Compose);
    RecordingPrompter prompter;
    const std::unique_ptr<Workspace> opened = OpenWorkspace(a, prompter);
    Workspace& workspace = *opened;
    // As the main program: the template first (its language governs the date words),
    // then the import, then the composition.
    const QString sno = a.templateSno.isEmpty() ? workspace.defaultTemplate() : a.templateSno;
    RequireTemplates(workspace);
    if (!a.templateSno.isEmpty())
        RequireTemplate(workspace, sno);
    workspace.selectTemplate(sno);
    if (!ImportBooking(workspace, prompter, a))
        return Failed;
    for (const QString& prefix : a.uncheck)
        if (workspace.tree().uncheckByPrefix(prefix) == 0)
            throw Error(QStringLiteral("--uncheck %1: no passenger or ticket of the booking "
                                       "begins with it")
                            .arg(prefix));
    return Deliver(workspace, prompter, a, workspace.compose(a.split, a.debug));
}

int RunCommandCommand(const QStringList& arguments) {
    const BookingArguments a = ParseBookingArguments(arguments, Mode::Command);
    bool ok = true;
    const int pages = a.pages.isEmpty() ? 0 : a.pages.toInt(&ok);
    if (!ok || pages < 0 || pages > 9)
        throw Error(
            QStringLiteral("--pages: '%1' is not a number from 0 to 9").arg(Shown(a.pages)));
    RecordingPrompter prompter;
    const std::unique_ptr<Workspace> opened = OpenWorkspace(a, prompter);
    Workspace& workspace = *opened;
    RequireTemplates(workspace);
    if (!a.templateSno.isEmpty())
        RequireTemplate(workspace, a.templateSno);
    workspace.selectTemplate(a.templateSno.isEmpty() ? workspace.defaultTemplate() : a.templateSno);
    const TerminalCommandMode::Result result =
        workspace.runCommand(a.entry.toUpper(), pages, a.split, a.debug);
    if (!result.composed) {
        PrintToStderr(prompter);
        return Failed;
    }
    return Deliver(workspace, prompter, a, result.document);
}

int RunSmsCommand(const QStringList& arguments) {
    return WithImportedBooking(
        arguments, Mode::Import,
        [](Workspace& workspace, const RecordingPrompter& prompter, const BookingArguments&) {
            const QString text =
                BuildSmsText(workspace.da(), workspace.state(), workspace.tables());
            const QString numbers = CollectMobileNumbers(workspace.state().lastBookingReply);
            WriteStandardOutput(
                QJsonDocument(QJsonObject{{QStringLiteral("body"), text},
                                          {QStringLiteral("sendTo"), numbers},
                                          {QStringLiteral("messages"), Messages(prompter)}})
                    .toJson(QJsonDocument::Indented));
            return int(Ok);
        });
}

int RunCheckCommand(const QStringList& arguments) {
    return WithImportedBooking(
        arguments, Mode::Import,
        [](Workspace& workspace, const RecordingPrompter&, const BookingArguments&) {
            const QList<Finding> findings = CheckCurrentBooking(workspace);
            WriteStandardOutput(
                QJsonDocument(FindingsToJson(workspace.state().currentRecordLocator, findings))
                    .toJson(QJsonDocument::Indented));
            return HasStop(findings) ? kStopFound : int(Ok);
        });
}

int RunIcsCommand(const QStringList& arguments) {
    return WithImportedBooking(
        arguments, Mode::Ics,
        [](Workspace& workspace, const RecordingPrompter&, const BookingArguments& a) {
            const QByteArray calendar = CurrentBookingCalendar(workspace);
            if (a.out == QStringLiteral("-"))
                WriteStandardOutput(calendar);
            else
                WriteFileAtomically(a.out, calendar);
            return int(Ok);
        });
}

} // namespace trov::cli
