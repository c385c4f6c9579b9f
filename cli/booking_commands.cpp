#include "booking_commands.h"
#include "jsonstream.h"

#include "app/recheck.h"
#include "app/workspace.h"
#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "editor/bookingcheck.h"
#include "editor/chromiumpdfconverter.h"
#include "editor/deliveryrecorder.h"
#include "editor/mailmessage.h"
#include "editor/pdfconverterchoice.h"
#include "editor/pdfconverterhelper.h"
#include "editor/pdfparts.h"
#include "editor/pdfpool.h"
#include "editor/pdfservice.h"
#include "editor/processwait.h"
#include "editor/reservationsblock.h"
#include "editor/savedfile.h"
#include "editor/smsdelivery.h"
#include "editor/smtpsender.h"
#include "editor/wkhtmltopdfconverter.h"
#include "history/deliveryhistory.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <numeric>
#include <optional>

namespace trov::cli {
namespace {

const QString kOut = QStringLiteral("out");
const QString kLog = QStringLiteral("log");
const QString kTemplate = QStringLiteral("template");
// In --out, the record locator of the booking written there.
const QString kPnrField = QStringLiteral("{pnr}");

// Compose, command and ics write where --out says, to a file or standard output. A name
// that can be no file (a folder, or in a folder that does not exist) is refused before
// the work; the file itself is written at the end.
void RequireOut(const Invocation& arguments) {
    const QString out = arguments.value(kOut);
    if (out.isEmpty())
        throw Error(QStringLiteral("this command needs --out FILE or --out -"));
    if (out == QStringLiteral("-"))
        return;
    const QFileInfo target(out);
    if (target.isDir())
        throw Error(QStringLiteral("--out: %1 is a folder").arg(QDir::toNativeSeparators(out)));
    if (!QFileInfo(target.absolutePath()).isDir())
        throw Error(QStringLiteral("--out: the folder of %1 does not exist")
                        .arg(QDir::toNativeSeparators(out)));
}

// One run of a command on a booking: the program folder checked, the clock fixed when
// --now says, the log file of --log opened, the workspace of the folder opened and
// connected to the host. The run's messages go to standard error and the log of host
// exchanges into the log file when the run ends, or at once when no booking was read.
class BookingRun {
public:
    explicit BookingRun(const Invocation& arguments) : m_arguments(arguments) {
        const QString folder = programFolder();
        const QString now = arguments.value(QStringLiteral("now"));
        if (!now.isEmpty()) {
            const QDateTime time = QDateTime::fromString(now, Qt::ISODate);
            if (!time.isValid())
                throw Error(
                    QStringLiteral("--now: '%1' is not an ISO-8601 date and time").arg(Shown(now)));
            Clock::setFixed(time);
        }
        // A log that cannot be written is known before the work, not after it.
        if (const QString log = arguments.value(kLog); !log.isEmpty()) {
            try {
                m_log = std::make_unique<OutputFile>(log);
            } catch (const Error& e) {
                throw Error(QStringLiteral("--log: ") + e.message());
            }
        }
        // The host is chosen from the workspace's settings, the folder's one reading of
        // them. A bad host choice ends the run before any message of the opening is written.
        m_workspace = std::make_unique<Workspace>(WithTrailingSlash(folder), m_prompter);
        ConnectHost(m_workspace->host(), ChooseHost(arguments, m_workspace->settings()));
    }

    Workspace& workspace() { return *m_workspace; }
    const RecordingPrompter& prompter() const { return m_prompter; }
    const Invocation& arguments() const { return m_arguments; }

    // Imports the booking of --pnr. Each request the import absorbed gets a warning line
    // on standard error. When no booking was read, the messages, the reason and the log
    // are written and the result is false: the command then writes nothing else.
    bool importBooking() {
        if (importBookingOf(m_arguments.value(QStringLiteral("pnr"))))
            return true;
        saveHostLog();
        return false;
    }

    // Imports the booking recordLocator as one of several: its warnings and messages are
    // written at once, each line led by the label ("K7TQ2M: ") set for the booking. False
    // when no booking was read, said on standard error.
    bool importBookingOf(const QString& recordLocator) {
        const ImportOutcome outcome = m_workspace->importBooking(recordLocator);
        for (const HostFailure& f : outcome.absorbed)
            WriteStandardError(m_label +
                               QStringLiteral("warning: %1 failed: %2\n").arg(f.request, f.error));
        if (outcome.bookingRead)
            return true;
        writeMessages();
        ReportError(m_label + QStringLiteral("no booking was read: ") + outcome.failure);
        return false;
    }

    // The text that leads every message of the booking at hand in a batch; empty otherwise.
    void setLabel(const QString& label) { m_label = label; }
    const QString& label() const { return m_label; }

    // The converter of every PDF of this run, made on first use and kept, so that the
    // documents of a batch share one warm engine.
    PdfConverter& pdfConverter(bool batch);

    // The threads that convert a batch's PDFs while the next booking is composed, for a
    // batch of that many documents: made on first use when the converter is Chromium and
    // found; null otherwise (each PDF is then made in turn with pdfConverter()).
    PdfConversionPool* batchPool(qsizetype documents);

    // Writes the messages not yet written.
    void writeMessages() {
        const QList<RecordingPrompter::Message>& messages = m_prompter.messages();
        for (; m_messagesWritten < messages.size(); ++m_messagesWritten) {
            const auto& m = messages.at(m_messagesWritten);
            WriteStandardError(m_label + RecordingPrompter::kindName(m.kind) +
                               QStringLiteral(": ") + m.text + QLatin1Char('\n'));
        }
    }

    // Selects the template of --template, else the workstation's, as the main program
    // does before an import (its language governs the date words). Throws when the
    // template store is empty or lacks the one asked for.
    void selectTemplate() {
        const QString asked = m_arguments.value(kTemplate);
        requireTemplates();
        if (!asked.isEmpty())
            requireTemplate(asked);
        m_workspace->selectTemplate(asked.isEmpty() ? m_workspace->defaultTemplate() : asked);
    }

    // Writes the messages and the log; returns status, or Failed when the log could not
    // be written.
    int finish(int status) {
        writeMessages();
        return saveHostLog() ? status : int(Failed);
    }

private:
    // The folder of --folder, else that of trov-cli; throws unless it is a program folder.
    QString programFolder() const {
        QString folder = m_arguments.value(QStringLiteral("folder"));
        if (folder.isEmpty())
            folder = ExecutableFolder();
        if (!QFileInfo(folder).isDir() ||
            !QFileInfo::exists(WithTrailingSlash(folder) + QStringLiteral("Data")))
            throw Error(
                QStringLiteral("%1 is not a program folder (no Data folder in it)").arg(folder));
        return folder;
    }

    // Writes the log after the host is let go, so that it also holds the line of an
    // ending web-service session. A write that fails is reported; the result is false.
    bool saveHostLog() {
        if (!m_log)
            return true;
        const std::unique_ptr<OutputFile> log = std::move(m_log);
        m_workspace->host().ReleaseChannels();
        try {
            log->write(m_workspace->host().log().text().toUtf8());
            log->commit();
        } catch (const Error& e) {
            ReportError(QStringLiteral("--log: ") + e.message());
            return false;
        }
        return true;
    }

    // Composing needs a template; an empty Template table has none to offer.
    void requireTemplates() const {
        const Dataset& templates = m_workspace->da().tbTemplate;
        if (templates.isOpen() && templates.isEmpty())
            throw Error(
                QStringLiteral("The Template table of %1 holds no template")
                    .arg(QDir::toNativeSeparators(m_workspace->da().languageDatabasePath())));
    }

    // Throws unless the template store holds template sno, naming the ones there are.
    void requireTemplate(const QString& sno) const {
        const Dataset& templates = m_workspace->da().tbTemplate;
        QStringList numbers;
        for (int row = 0; row < templates.rowCount(); ++row) {
            const QString number = templates.textAt(row, "sno");
            if (number == sno)
                return;
            numbers.append(number);
        }
        throw Error(
            QStringLiteral("--template: there is no template %1; the templates are: %2")
                .arg(sno, numbers.isEmpty() ? QStringLiteral("none") : numbers.join(u", ")));
    }

    const Invocation& m_arguments;
    RecordingPrompter m_prompter;
    qsizetype m_messagesWritten = 0;
    QString m_label;
    std::unique_ptr<OutputFile> m_log;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<PdfConverter> m_pdfConverter;
    bool m_poolChosen = false;
    std::unique_ptr<PdfConversionPool> m_pool;
};

QJsonArray Messages(const RecordingPrompter& prompter) {
    QJsonArray messages;
    for (const auto& m : prompter.messages())
        messages.append(QJsonObject{{QStringLiteral("kind"), RecordingPrompter::kindName(m.kind)},
                                    {QStringLiteral("text"), m.text}});
    return messages;
}

// The PDF converter the settings choose, the WebEngine converter in its helper program
// beside trov-cli; a build without windows has no helper. A converter with an engine to
// keep warm converts in the user's helper that stays (editor/pdfservice.h), warm from an
// earlier run, and falls back to converting here; not so with TROV_PDF_HELPER=0 or
// --verbose (which wants the engine's start-up on standard error). A batch then keeps its
// converter warm itself, the WebEngine one through a helper of its own.
std::unique_ptr<PdfConverter> ConverterHereOrServed(Workspace& workspace, bool verbose,
                                                    bool batch) {
    PdfConverterChooser::WebEngineMaker oneRunHelper;
#ifdef TROV_PDF_HELPER
    const QString helperProgram = ExecutableFolder() + HelperPdfConverter::programName();
    oneRunHelper = [helperProgram, verbose] {
        return std::make_unique<HelperPdfConverter>(helperProgram, verbose);
    };
#endif
    const PdfConverterChooser chooser(std::move(oneRunHelper));
    const PdfConverterKind kind = chooser.chosenKind(workspace.settings());
    std::unique_ptr<PdfConverter> here =
        chooser.make(workspace.settings(), workspace.programFolder(), workspace.prompter());
#ifdef TROV_PDF_HELPER
    const bool shared = SharedPdfHelperEnabled() && !verbose;
    // The helper runs the browser found here; without one, the converter here says so.
    const QString browser =
        kind == PdfConverterKind::Chromium
            ? FindProgram(workspace.programFolder(), ChromiumPdfConverter::programName())
            : QString();
    if (!pdfservice::IsServedKind(kind) ||
        (kind == PdfConverterKind::Chromium && browser.isEmpty()) ||
        (!shared && !(batch && kind == PdfConverterKind::WebEngine)))
        return here;
    ServedPdfConverter::Options options;
    options.helperPath = helperProgram;
    options.kind = kind;
    options.program = browser;
    options.reach = shared ? ServedPdfConverter::Reach::Shared : ServedPdfConverter::Reach::Private;
    options.verbose = verbose;
    return std::make_unique<ServedPdfConverter>(options, std::move(here));
#else
    Q_UNUSED(verbose);
    Q_UNUSED(batch);
    Q_UNUSED(kind);
    return here;
#endif
}

// The converter for trov-cli's PDFs: a browser engine converts a long document composed
// per passenger part by part, so that its memory stays that of one part.
std::unique_ptr<PdfConverter> MakePdfConverter(Workspace& workspace, bool verbose, bool batch) {
    std::unique_ptr<PdfConverter> converter = ConverterHereOrServed(workspace, verbose, batch);
    if (converter->name() == WkhtmltopdfConverter::programName())
        return converter;
    return std::make_unique<PartedPdfConverter>(std::move(converter));
}

PdfConverter& BookingRun::pdfConverter(bool batch) {
    if (!m_pdfConverter)
        m_pdfConverter = MakePdfConverter(*m_workspace, m_arguments.verbose(), batch);
    return *m_pdfConverter;
}

PdfConversionPool* BookingRun::batchPool(qsizetype documents) {
    if (m_poolChosen)
        return m_pool.get();
    m_poolChosen = true;
    const Settings& settings = m_workspace->settings();
    if (PdfConverterChooser({}).chosenKind(settings) != PdfConverterKind::Chromium)
        return nullptr;
    const QString browser =
        FindProgram(m_workspace->programFolder(), ChromiumPdfConverter::programName());
    if (browser.isEmpty())
        return nullptr; // the converter of the run says what is missing
    if (const QString warning = UnknownPdfConverterWarning(settings, PdfConverterKind::Chromium);
        !warning.isEmpty())
        m_workspace->prompter().warning(warning);
    // A browser per thread, started at once: each document's engine is its own, and the
    // long ones are converted per passenger as a single run converts them.
    m_pool = std::make_unique<PdfConversionPool>(
        [browser] {
            return std::make_unique<PartedPdfConverter>(
                std::make_unique<ChromiumPdfConverter>(browser));
        },
        PdfConversionPool::threadsFor(documents));
    return m_pool.get();
}

// Writes the composed itinerary as the editor's save does: .htm, .html or .doc in the
// saved-file layout, .pdf converted from it. A batch run leaves the desktop's remembered
// save folder alone.
bool WriteComposedFile(BookingRun& run, const ComposedDocument& document, const QString& path,
                       bool batch) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("htm") && suffix != QStringLiteral("html") &&
        suffix != QStringLiteral("doc") && suffix != QStringLiteral("pdf"))
        throw Error(
            QStringLiteral("--out: %1 does not end in .htm, .html, .doc or .pdf").arg(path));
    Workspace& workspace = run.workspace();
    // An HTML save never converts; the external converter costs nothing until it runs.
    WkhtmltopdfConverter unused(workspace.programFolder());
    PdfConverter& converter = suffix == QStringLiteral("pdf") ? run.pdfConverter(batch) : unused;
    try {
        SaveItinerary(workspace, document.bodyHtml, QFileInfo(path).absoluteFilePath(), converter);
        RecordSavedFile(workspace, path);
    } catch (const PdfSaveError& e) {
        workspace.prompter().error(e.message());
        run.writeMessages();
        if (!e.reason().isEmpty())
            ReportError(run.label() + e.reason());
        return false;
    } catch (const Error& e) {
        // The work ran; the file could not be written (a full device, no permission).
        ReportError(run.label() + e.message());
        return false;
    }
    return true;
}

// The composed body as standard output gets it: the booking's reservations first.
QString WithReservations(Workspace& workspace, const QString& bodyHtml) {
    const QString script = ItineraryReservationsScript(workspace);
    return script.isEmpty() ? bodyHtml : script + QStringLiteral("\r\n") + bodyHtml;
}

// Writes the composed document to out (a file or "-"); false when that failed.
bool WriteDocument(BookingRun& run, const ComposedDocument& document, const QString& out,
                   bool batch) {
    // The composition left out a logo it must not read; the agent hears why.
    if (const QString warning = ItineraryLogo(run.workspace()).warning(); !warning.isEmpty())
        run.workspace().prompter().warning(warning);
    if (out == QStringLiteral("-")) {
        const QByteArray bytes = WithReservations(run.workspace(), document.bodyHtml).toUtf8();
        WriteStandardOutput(bytes);
        RecordDelivery(run.workspace(), DeliveryKind::Save, out, bytes);
        return true;
    }
    return WriteComposedFile(run, document, out, batch);
}

// Writes the composed document where --out says, then the messages and the log.
int Deliver(BookingRun& run, const ComposedDocument& document) {
    const QString out = run.arguments().value(kOut).replace(
        kPnrField, run.workspace().state().currentRecordLocator);
    const bool written = WriteDocument(run, document, out, false);
    return run.finish(written ? int(Ok) : int(Failed));
}

// Imports the booking, then runs work on it; without a booking the command fails and
// writes nothing else. A command that delivers records in the user's delivery history.
enum class Delivers { No, Yes };
template <typename Work>
int OnImportedBooking(const Invocation& arguments, Work work, Delivers delivers = Delivers::No) {
    BookingRun run(arguments);
    if (delivers == Delivers::Yes)
        run.workspace().startHistory();
    if (!run.importBooking())
        return Failed;
    return run.finish(work(run));
}

void WriteStrings(JsonStream& json, const QStringList& texts) {
    json.beginArray();
    for (const QString& text : texts)
        json.string(text);
    json.endArray();
}

// Rows as objects with the field names, as WorkTable::toJson gives them.
void WriteTable(JsonStream& json, const WorkTable& table) {
    const QList<WorkField>& fields = table.fields();
    QList<int> columns(fields.size());
    std::iota(columns.begin(), columns.end(), 0);
    std::sort(columns.begin(), columns.end(),
              [&fields](int a, int b) { return fields[a].name < fields[b].name; });
    json.beginArray();
    for (int row = 0; row < table.rowCount(); ++row) {
        json.beginObject();
        for (const int column : std::as_const(columns)) {
            json.key(fields[column].name);
            json.string(table.value(row, column));
        }
        json.endObject();
    }
    json.endArray();
}

// The imported booking as JSON on standard output, written while the tables are walked:
// the bytes QJsonDocument would give for WorkTables::toJson and the lists beside it.
void WriteImportJson(BookingRun& run) {
    Workspace& workspace = run.workspace();
    const CompositionState& s = workspace.state();
    QList<const WorkTable*> tables = std::as_const(workspace.tables()).all();
    std::sort(tables.begin(), tables.end(),
              [](const WorkTable* a, const WorkTable* b) { return a->name() < b->name(); });
    JsonStream json(stdout);
    json.beginObject();
    json.key(u"globalList");
    WriteStrings(json, s.GlobalList.lines());
    json.key(u"messages");
    json.value(Messages(run.prompter()));
    json.key(u"recordLocator");
    json.string(s.currentRecordLocator);
    json.key(u"tables");
    json.beginObject();
    for (const WorkTable* table : std::as_const(tables)) {
        json.key(table->name());
        WriteTable(json, *table);
    }
    json.endObject();
    json.key(u"tree");
    json.value(workspace.tree().toJson());
    json.key(u"unassociatedRemarks");
    json.string(s.UnassociatedRemarks);
    json.key(u"vendorLocators");
    WriteStrings(json, s.VendorLocators);
    json.endObject();
    json.flush();
    std::fflush(stdout);
}

int Import(const Invocation& arguments) {
    return OnImportedBooking(arguments, [](BookingRun& run) {
        WriteImportJson(run);
        return int(Ok);
    });
}

// A booking of a batch on its way: its lines on standard error, held until the bookings
// before it are done, and its PDF while it converts.
struct BatchDocument {
    QString label;
    QByteArray heldError;
    bool made = false;
    std::shared_ptr<PreparedPdfSave> save;
    std::optional<Delivery> delivery;
    std::future<PdfSaveOutcome> conversion; // valid while the PDF is being made
};

// Starts the PDF of the booking at hand in the batch's pool, as WriteDocument would write
// it; false when it could not be started (said on standard error).
bool StartBatchPdf(BookingRun& run, PdfConversionPool& pool, const ComposedDocument& document,
                   const QString& out, BatchDocument& pending) {
    Workspace& workspace = run.workspace();
    if (const QString warning = ItineraryLogo(workspace).warning(); !warning.isEmpty())
        workspace.prompter().warning(warning);
    try {
        pending.save = std::make_shared<PreparedPdfSave>(
            PreparePdfSave(workspace, document.bodyHtml, QFileInfo(out).absoluteFilePath()));
    } catch (const Error& e) {
        ReportError(run.label() + e.message());
        return false;
    }
    pending.delivery = PendingSaveDelivery(workspace, out);
    pending.conversion = pool.convert(pending.save);
    return true;
}

// The end of a batch booking whose PDF was converting: its outcome said and recorded.
bool FinishBatchPdf(BookingRun& run, BatchDocument& pending) {
    const PdfSaveOutcome outcome = pending.conversion.get();
    pending.save.reset(); // its private folder goes
    if (outcome.made) {
        RecordPendingSave(run.workspace(), std::move(pending.delivery));
        return true;
    }
    run.workspace().prompter().error(outcome.message);
    run.writeMessages();
    if (!outcome.reason.isEmpty())
        ReportError(run.label() + outcome.reason);
    return false;
}

// Every booking of --pnr in turn, on one workspace, each written to --out with its record
// locator for {pnr}. With Chromium, a few PDFs convert at once while the next bookings are
// composed; every booking's lines on standard error still come in the order of --pnr. A
// booking that fails is named on standard error with its record locator and the others
// are still made; the run then fails.
int ComposeBatch(BookingRun& run, const QStringList& recordLocators) {
    const Invocation& arguments = run.arguments();
    const QStringList unchecked = arguments.values(QStringLiteral("uncheck"));
    Workspace& workspace = run.workspace();
    const bool toPdf = QFileInfo(arguments.value(kOut)).suffix().toLower() == QLatin1String("pdf");
    PdfConversionPool* pool = toPdf ? run.batchPool(recordLocators.size()) : nullptr;
    const qsizetype inFlight = pool ? PdfConversionPool::threadsFor(recordLocators.size()) : 0;
    int failures = 0;
    std::deque<BatchDocument> pending;
    const auto finishOldest = [&] {
        BatchDocument& oldest = pending.front();
        if (oldest.conversion.valid()) {
            const StandardErrorHold hold(oldest.heldError);
            run.setLabel(oldest.label);
            oldest.made = FinishBatchPdf(run, oldest);
            run.writeMessages();
        }
        run.setLabel({});
        WriteStandardError(QString::fromUtf8(oldest.heldError));
        if (!oldest.made)
            ++failures;
        pending.pop_front();
    };
    // What went wrong unexpectedly still leaves every booking before it said in turn.
    auto finishAll = qScopeGuard([&] {
        while (!pending.empty())
            finishOldest();
    });
    for (const QString& recordLocator : recordLocators) {
        // The PDFs in flight, and this booking composed meanwhile.
        while (qsizetype(pending.size()) > inFlight)
            finishOldest();
        BatchDocument& document = pending.emplace_back();
        document.label = recordLocator + QStringLiteral(": ");
        const StandardErrorHold hold(document.heldError);
        run.setLabel(document.label);
        bool made = run.importBookingOf(recordLocator);
        for (const QString& prefix : unchecked) {
            if (made && workspace.tree().uncheckByPrefix(prefix) == 0) {
                ReportError(run.label() + QStringLiteral("--uncheck %1: no passenger or ticket "
                                                         "of the booking begins with it")
                                              .arg(prefix));
                made = false;
            }
        }
        if (made) {
            const ComposedDocument composed = workspace.compose(
                arguments.isSet(QStringLiteral("split")), arguments.isSet(QStringLiteral("debug")));
            const QString out = QString(arguments.value(kOut)).replace(kPnrField, recordLocator);
            made = pool ? StartBatchPdf(run, *pool, composed, out, document)
                        : WriteDocument(run, composed, out, true);
        }
        run.writeMessages();
        document.made = made;
    }
    finishAll.dismiss();
    while (!pending.empty())
        finishOldest();
    if (failures > 0)
        ReportError(QStringLiteral("%1 of %2 itineraries were not made")
                        .arg(failures)
                        .arg(recordLocators.size()));
    return run.finish(failures > 0 ? int(Failed) : int(Ok));
}

int Compose(const Invocation& arguments) {
    const QStringList recordLocators = arguments.values(QStringLiteral("pnr"));
    if (recordLocators.size() > 1 && !arguments.value(kOut).contains(kPnrField))
        throw Error(QStringLiteral("--out: with several --pnr the file name needs {pnr}, "
                                   "which each record locator replaces (e.g. out/{pnr}.pdf)"));
    RequireOut(arguments);
    BookingRun run(arguments);
    run.workspace().startHistory();
    if (recordLocators.size() > 1) {
        run.selectTemplate();
        return ComposeBatch(run, recordLocators);
    }
    // As the main program: the template first, then the import, then the composition.
    run.selectTemplate();
    if (!run.importBooking())
        return Failed;
    Workspace& workspace = run.workspace();
    for (const QString& prefix : arguments.values(QStringLiteral("uncheck")))
        if (workspace.tree().uncheckByPrefix(prefix) == 0)
            throw Error(QStringLiteral("--uncheck %1: no passenger or ticket of the booking "
                                       "begins with it")
                            .arg(prefix));
    return Deliver(run, workspace.compose(arguments.isSet(QStringLiteral("split")),
                                          arguments.isSet(QStringLiteral("debug"))));
}

int ScheduleCommand(const Invocation& arguments) {
    RequireOut(arguments);
    const QString pagesText = arguments.value(QStringLiteral("pages"));
    bool ok = true;
    const int pages = pagesText.isEmpty() ? 0 : pagesText.toInt(&ok);
    if (!ok || pages < 0 || pages > 9)
        throw Error(
            QStringLiteral("--pages: '%1' is not a number from 0 to 9").arg(Shown(pagesText)));
    BookingRun run(arguments);
    run.selectTemplate();
    const TerminalCommandMode::Result result = run.workspace().runCommand(
        arguments.subject().toUpper(), pages, arguments.isSet(QStringLiteral("split")),
        arguments.isSet(QStringLiteral("debug")));
    if (!result.composed)
        return run.finish(Failed);
    return Deliver(run, result.document);
}

int Sms(const Invocation& arguments) {
    return OnImportedBooking(
        arguments,
        [](BookingRun& run) {
            Workspace& workspace = run.workspace();
            const QString text =
                BuildSmsText(workspace.da(), workspace.state(), workspace.tables());
            const QString numbers = CollectMobileNumbers(workspace.state().lastBookingReply);
            WriteStandardOutput(
                QJsonDocument(QJsonObject{{QStringLiteral("body"), text},
                                          {QStringLiteral("sendTo"), numbers},
                                          {QStringLiteral("messages"), Messages(run.prompter())}})
                    .toJson(QJsonDocument::Indented));
            RecordSms(workspace);
            return int(Ok);
        },
        Delivers::Yes);
}

// The same for a command that reads the user's delivery history: the import compares the
// booking with its last delivery.
template <typename Work>
int OnImportedBookingSinceDelivery(const Invocation& arguments, Work work) {
    BookingRun run(arguments);
    run.workspace().startHistory();
    if (!run.importBooking())
        return Failed;
    return run.finish(work(run));
}

int Check(const Invocation& arguments) {
    return OnImportedBookingSinceDelivery(arguments, [](BookingRun& run) {
        const QList<Finding> findings = CheckCurrentBooking(run.workspace());
        WriteStandardOutput(
            QJsonDocument(FindingsToJson(run.workspace().state().currentRecordLocator, findings))
                .toJson(QJsonDocument::Indented));
        return HasStop(findings) ? kStopFound : int(Ok);
    });
}

int Ics(const Invocation& arguments) {
    RequireOut(arguments);
    return OnImportedBooking(
        arguments,
        [&arguments](BookingRun& run) {
            const CalendarFile calendar = CurrentBookingCalendarFile(run.workspace());
            // Each segment without an event is named, with the reason, before the file.
            for (const Finding& f : calendar.leftOut)
                WriteStandardError(
                    QStringLiteral("warning: left out of the calendar: %1\n").arg(f.text));
            const QString out = arguments.value(kOut);
            if (out == QStringLiteral("-")) {
                WriteStandardOutput(calendar.text);
            } else {
                try {
                    WriteFileAtomically(out, calendar.text);
                } catch (const Error& e) {
                    ReportError(e.message());
                    return int(Failed);
                }
            }
            RecordCalendarDelivery(
                run.workspace(),
                out == QStringLiteral("-") ? out : QFileInfo(out).absoluteFilePath(), calendar);
            return int(Ok);
        },
        Delivers::Yes);
}

// The mail entry that --attach and --charset name.
MailVariant MailVariantOf(const Invocation& arguments) {
    const QString attach = arguments.value(QStringLiteral("attach")).toLower();
    const QString charset = arguments.value(QStringLiteral("charset")).toLower();
    bool big5 = false;
    if (charset == QStringLiteral("big5"))
        big5 = true;
    else if (!charset.isEmpty() && charset != QStringLiteral("utf-8"))
        throw Error(QStringLiteral("--charset: '%1' is not utf-8 or big5").arg(Shown(charset)));
    if (attach.isEmpty() || attach == QStringLiteral("none"))
        return big5 ? MailVariant::BodyBig5 : MailVariant::BodyUtf8;
    if (attach == QStringLiteral("html"))
        return big5 ? MailVariant::AttachBig5 : MailVariant::AttachUtf8;
    if (attach == QStringLiteral("pdf")) {
        if (big5)
            throw Error(QStringLiteral("--attach pdf has no Big5 entry: leave out --charset big5"));
        return MailVariant::AttachPdf;
    }
    throw Error(QStringLiteral("--attach: '%1' is not html, pdf or none").arg(Shown(attach)));
}

int Mail(const Invocation& arguments) {
    const QStringList to = SplitAddressList(arguments.values(QStringLiteral("to")).join(u','));
    if (to.isEmpty())
        throw Error(QStringLiteral("mail needs --to ADDR[,ADDR...]"));
    const MailVariant variant = MailVariantOf(arguments);
    const QString eml = arguments.value(QStringLiteral("eml"));
    if (!eml.isEmpty() && eml != QStringLiteral("-") && QFileInfo(eml).isDir())
        throw Error(QStringLiteral("--eml: %1 is a folder").arg(QDir::toNativeSeparators(eml)));
    BookingRun run(arguments);
    Workspace& workspace = run.workspace();
    workspace.startHistory();
    // The server's settings are known usable before the booking is read.
    MailSettings mail = ReadMailSettings(workspace.settings());
    if (eml.isEmpty()) {
        CheckSmtpSettings(mail);
        if (const QByteArray password = qgetenv("TROV_SMTP_PASSWORD"); !password.isEmpty())
            mail.password = QString::fromUtf8(password);
    }
    run.selectTemplate();
    if (!run.importBooking())
        return Failed;
    MailEnvelope envelope = ProposedEnvelope(workspace, variant, mail);
    if (envelope.from.isEmpty())
        throw Error(QStringLiteral("The mail has no sender: set [Mail] From or the company's "
                                   "e-mail address"));
    envelope.to = to;
    for (const QString& cc : SplitAddressList(arguments.values(QStringLiteral("cc")).join(u',')))
        if (!envelope.cc.contains(cc, Qt::CaseInsensitive))
            envelope.cc.append(cc);
    const ComposedDocument document = workspace.compose(false, false);
    const std::unique_ptr<PdfConverter> converter =
        variant == MailVariant::AttachPdf
            ? MakePdfConverter(workspace, arguments.verbose(), false)
            : std::make_unique<WkhtmltopdfConverter>(workspace.programFolder());
    MessageOptions options;
    options.calendar = arguments.isSet(QStringLiteral("ics"));
    QByteArray calendar;
    options.attachedCalendar = &calendar;
    QByteArray message;
    try {
        message = BuildItineraryMessage(workspace, variant, document.bodyHtml, envelope, *converter,
                                        options);
    } catch (const Error& e) {
        ReportError(e.message());
        return run.finish(Failed);
    }
    try {
        if (eml == QStringLiteral("-"))
            WriteStandardOutput(message);
        else if (!eml.isEmpty())
            WriteFileAtomically(eml, message);
        else
            SendBySmtp(mail, envelope, message);
    } catch (const MailSettingError&) {
        throw;
    } catch (const Error& e) {
        ReportError(e.message());
        return run.finish(Failed);
    }
    if (eml.isEmpty()) {
        WriteStandardError(
            QStringLiteral("sent to %1\n").arg(envelope.recipients().join(QStringLiteral(", "))));
        // A message written for another program (--eml) has not gone out yet.
        RecordMailMessage(workspace, envelope, message, calendar, QStringLiteral("smtp"));
    }
    return run.finish(Ok);
}

QList<QCommandLineOption> MailOptions() {
    QList<QCommandLineOption> options = BookingOptions();
    options += {
        {QStringLiteral("to"),
         QStringLiteral("The recipients, separated by commas; may be repeated. Needed."),
         QStringLiteral("ADDR[,ADDR...]")},
        {QStringLiteral("cc"),
         QStringLiteral("Further copy recipients, beside the company's own copy "
                        "(Company.cmp_cc); may be repeated."),
         QStringLiteral("ADDR")},
        {kTemplate, QStringLiteral("The template number (default: the workstation's template)."),
         QStringLiteral("SNO")},
        {QStringLiteral("attach"),
         QStringLiteral("none (default): the itinerary in the body, as N12/N11; html: also "
                        "attached as an HTML file, as N22/N21; pdf: attached as a PDF, as N31."),
         QStringLiteral("html|pdf|none")},
        {QStringLiteral("charset"),
         QStringLiteral("utf-8 (default) or big5: the UTF-8 or the Big5 entry."),
         QStringLiteral("utf-8|big5")},
        {QStringLiteral("ics"), QStringLiteral("Attaches the booking's calendar file.")},
        {QStringLiteral("eml"),
         QStringLiteral("Writes the message to FILE (- for standard output) instead of "
                        "sending it."),
         QStringLiteral("FILE|-")},
        {QStringLiteral("verbose"),
         QStringLiteral("The PDF engine's start-up diagnostics on standard error.")},
    };
    return options;
}

int Changes(const Invocation& arguments) {
    return OnImportedBookingSinceDelivery(arguments, [](BookingRun& run) {
        const CompositionState& s = run.workspace().state();
        WriteStandardOutput(QJsonDocument(ChangesToJson(s.currentRecordLocator, s.SinceDelivery))
                                .toJson(QJsonDocument::Indented));
        return int(Ok);
    });
}

const QString kDepartingWithin = QStringLiteral("departing-within");

// Imports again every booking of the history with a flight departing within the days
// asked, and prints what changed in each since it was delivered, one line per booking.
int Recheck(const Invocation& arguments) {
    bool ok = false;
    const QString daysText = arguments.value(kDepartingWithin);
    const int days = daysText.toInt(&ok);
    if (daysText.isEmpty())
        throw Error(QStringLiteral("this command needs --departing-within DAYS"));
    if (!ok || days < 0 || days > 3660)
        throw Error(QStringLiteral("--departing-within: '%1' is not a number of days from 0 to "
                                   "3660")
                        .arg(Shown(daysText)));
    if (!arguments.value(QStringLiteral("pnr")).isEmpty())
        throw Error(QStringLiteral("--pnr: recheck reads every booking of the history"));
    BookingRun run(arguments);
    Workspace& workspace = run.workspace();
    workspace.startHistory();
    QStringList due;
    try {
        due = BookingsDepartingWithin(workspace, Clock::now(), days);
    } catch (const Error& e) {
        ReportError(e.message());
        return run.finish(Failed);
    }
    int status = Ok;
    for (const QString& recordLocator : std::as_const(due)) {
        const RecheckResult result = RecheckBooking(workspace, recordLocator);
        if (!result.read) {
            status = Failed;
            ReportError(
                QStringLiteral("%1: no booking was read: %2").arg(recordLocator, result.error));
        }
        WriteStandardOutput(QJsonDocument(result.json).toJson(QJsonDocument::Compact) + '\n');
    }
    return run.finish(status);
}

QCommandLineOption OutOption(const QString& description) {
    return {kOut, description, QStringLiteral("FILE|-")};
}

QList<QCommandLineOption> ComposeOptions() {
    QList<QCommandLineOption> options = BookingOptions();
    for (QCommandLineOption& option : options)
        if (option.names().contains(QStringLiteral("pnr")))
            option.setDescription(
                QStringLiteral("The record locator of the booking (default: the booking open "
                               "in the terminal); may be repeated for a batch: each booking is "
                               "composed in turn, written where --out says with its record "
                               "locator for {pnr}. Exit 1 when any of them failed, each named "
                               "on standard error; the others are still made."));
    options += {
        {kTemplate, QStringLiteral("The template number (default: the workstation's template)."),
         QStringLiteral("SNO")},
        {QStringLiteral("split"),
         QStringLiteral("One page per passenger instead of one merged itinerary.")},
        {QStringLiteral("debug"),
         QStringLiteral("Appends the raw placeholder lists after every band.")},
        {QStringLiteral("uncheck"),
         QStringLiteral("Leaves out the passengers and tickets whose tree entry begins with "
                        "NODE; may be repeated."),
         QStringLiteral("NODE")},
        OutOption(QStringLiteral("Where the itinerary goes: a file ending in .htm, .html, .doc "
                                 "or .pdf, saved as the editor does; - writes the document to "
                                 "standard output. Needed. {pnr} in the name stands for the "
                                 "record locator, needed with several --pnr "
                                 "(out/{pnr}.pdf).")),
        {QStringLiteral("verbose"),
         QStringLiteral("The PDF engine's start-up diagnostics on standard error.")},
    };
    return options;
}

} // namespace

QList<Command> BookingCommands() {
    const QString hostHelp = QStringLiteral("\n\n") + HostChoiceHelp();
    return {
        {.name = QStringLiteral("import"),
         .description =
             QStringLiteral("Imports a booking and prints the working tables as JSON.") + hostHelp,
         .options = BookingOptions(),
         .run = Import},
        {.name = QStringLiteral("compose"),
         .description =
             QStringLiteral("Imports a booking and composes its itinerary; with --pnr given "
                            "more than once, each booking in turn (a batch).") +
             hostHelp,
         .options = ComposeOptions(),
         .run = Compose},
        {.name = QStringLiteral("command"),
         .subject = QStringLiteral("ENTRY"),
         .subjectName = QStringLiteral("an availability entry, e.g. A12MARTPELON"),
         .subjectHelp = QStringLiteral("The availability entry, e.g. A12MARTPELON."),
         .description = QStringLiteral("Composes a schedule itinerary from an availability "
                                       "entry.") +
                        hostHelp,
         .options = ComposeOptions() << QCommandLineOption(
                        QStringLiteral("pages"),
                        QStringLiteral("How many further pages of the display to read, 0 to 9 "
                                       "(default 0)."),
                        QStringLiteral("N")),
         .run = ScheduleCommand},
        {.name = QStringLiteral("sms"),
         .description = QStringLiteral("Prints the SMS text and the mobile numbers of a booking "
                                       "as JSON.") +
                        hostHelp,
         .options = BookingOptions(),
         .run = Sms},
        {.name = QStringLiteral("check"),
         .description =
             QStringLiteral("Prints the trip check of a booking as JSON; ends with status 3\n"
                            "when a finding must stop the itinerary.") +
             hostHelp,
         .options = BookingOptions(),
         .run = Check},
        {.name = QStringLiteral("ics"),
         .description =
             QStringLiteral("Writes the booking as a calendar file (iCalendar).") + hostHelp,
         .options = BookingOptions() << OutOption(QStringLiteral(
                        "The calendar file; - writes it to standard output. Needed.")),
         .run = Ics},
        {.name = QStringLiteral("mail"),
         .description =
             QStringLiteral(
                 "Mails the itinerary of a booking through the SMTP server of section [Mail]\n"
                 "of Trov.ini (the password from TROV_SMTP_PASSWORD when set, else the stored\n"
                 "one), or writes the message with --eml. Exit status 0 when the server\n"
                 "accepted the message, 1 when the booking could not be read or sending failed\n"
                 "(the server's reason on standard error), 2 when it could not run.") +
             hostHelp,
         .options = MailOptions(),
         .run = Mail},
        {.name = QStringLiteral("changes"),
         .description =
             QStringLiteral("Imports a booking and prints as JSON what changed since its last\n"
                            "delivery in the history.") +
             hostHelp,
         .options = BookingOptions(),
         .run = Changes},
        {.name = QStringLiteral("recheck"),
         .description =
             QStringLiteral("Imports again every booking of the history with a flight departing\n"
                            "within DAYS and prints what changed in each, one JSON line per\n"
                            "booking; ends with status 1 when a booking could not be read. It\n"
                            "delivers nothing.") +
             hostHelp,
         .options = BookingOptions() << QCommandLineOption(
                        kDepartingWithin,
                        QStringLiteral("Bookings with a flight departing from now up to DAYS "
                                       "days later. Needed."),
                        QStringLiteral("DAYS")),
         .run = Recheck},
    };
}

} // namespace trov::cli
