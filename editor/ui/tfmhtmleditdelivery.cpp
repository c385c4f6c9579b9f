// The itinerary editor's deliveries: print and print preview from the PDF, save, mail,
// SMS and the calendar file, each recorded in the delivery history.
#include "tfmhtmledit.h"

#include "tfmhtmledit_p.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/prompter.h"
#include "editor/bookingcheck.h"
#include "editor/deliveryrecorder.h"
#include "editor/itinerarysession.h"
#include "editor/maildelivery.h"
#include "editor/pagescripts.h"
#include "editor/printscripts.h"
#include "editor/smsdelivery.h"
#include "editor/ui/editormail.h"
#include "printeditinerary.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolButton>

#include <memory>

namespace trov {

using htmledit::RunAfterEngineCallback;

namespace {

// The resolution of the print preview's page pictures.
constexpr int kPreviewDotsPerInch = 120;

} // namespace

void TFmHtmlEdit::setMailClient(std::unique_ptr<MailClient> client) {
    m_mail->setMailClient(std::move(client));
}

void TFmHtmlEdit::setAutomationFactory(std::unique_ptr<AutomationFactory> factory) {
    m_sms.reset(); // it refers to the factory
    m_smsFactory = std::move(factory);
}

PdfConverter& TFmHtmlEdit::pdfConverter() {
    return m_pdfConverters.current(m_workspace.settings(), m_workspace.programFolder(),
                                   m_workspace.prompter());
}

void TFmHtmlEdit::setDelivering(bool delivering) {
    m_delivering = delivering;
    for (QToolButton* button : m_deliveryButtons)
        button->setEnabled(!delivering);
}

void TFmHtmlEdit::finishDelivery() {
    setDelivering(false);
    Q_EMIT deliveryFinished();
}

void TFmHtmlEdit::reportErrors(const std::function<void()>& action) {
    // Deliveries run after the document has answered, outside the click that started
    // them, so their errors are shown here as the application's handler shows them.
    try {
        action();
    } catch (const std::exception& e) {
        m_workspace.prompter().error(ErrorText(e, m_workspace.language()));
    }
}

void TFmHtmlEdit::withBodyHtml(std::function<void(const QString& bodyHtml)> action) {
    setDelivering(true);
    QPointer<TFmHtmlEdit> self(this);
    runScript(BodyHtmlScript(), [self, action = std::move(action)](const QVariant& html) {
        if (!self)
            return;
        // Conversions wait and dialogs open only after the engine's callback.
        RunAfterEngineCallback(self.data(), [self, action, body = html.toString()] {
            if (!self)
                return;
            self->reportErrors([&] { action(body); });
            self->finishDelivery();
        });
    });
}

void TFmHtmlEdit::printItinerary(bool previewButton) {
    if (m_delivering || !confirmOpenStops())
        return;
    const bool preview = previewButton || m_workspace.previewInsteadOfPrinting();
    setDelivering(true);
    QPointer<TFmHtmlEdit> self(this);
    runScript(PrintPreparationScript(), [self, preview](const QVariant&) {
        // The body as it is printed (rulers hidden); the dialog and the conversion wait
        // for the engine in event loops of their own.
        if (self)
            self->runScript(BodyHtmlScript(), [self, preview](const QVariant& html) {
                if (self)
                    RunAfterEngineCallback(self.data(), [self, preview, body = html.toString()] {
                        if (self)
                            self->printPrepared(preview, body);
                    });
            });
    });
}

void TFmHtmlEdit::printPrepared(bool preview, const QString& bodyHtml) {
    // Rulers, cell borders and editing come back whatever happens below.
    const auto restore = qScopeGuard([this] {
        QPointer<TFmHtmlEdit> self(this);
        runScript(PrintRestorationScript(), [self](const QVariant&) {
            if (self)
                self->finishDelivery();
        });
    });
    reportErrors([&] {
        const QString printFailed = m_workspace.errorPrefix() + QStringLiteral(": ") +
                                    m_workspace.language().message(QStringLiteral("PrintFailed"));
        const std::unique_ptr<PrintedItinerary> printed = convertForPrinting(bodyHtml, printFailed);
        if (!printPages(*printed, preview))
            throw Error(printFailed);
    });
}

std::unique_ptr<PrintedItinerary> TFmHtmlEdit::convertForPrinting(const QString& bodyHtml,
                                                                  const QString& printFailed) {
    // Preview and paper show the pages of the PDF the converter makes, as saved.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    try {
        return std::make_unique<PrintedItinerary>(m_workspace, bodyHtml, pdfConverter());
    } catch (const PdfSaveError& e) {
        m_workspace.host().AddLogLine(QStringLiteral("PDF conversion failed: ") + e.reason());
        throw Error(printFailed);
    } catch (const Error& e) {
        m_workspace.host().AddLogLine(e.message());
        throw Error(printFailed);
    }
}

bool TFmHtmlEdit::printPages(PrintedItinerary& printed, bool preview) {
    QPrinter printer;
    // The pages go to the printer as pictures: 300 dpi prints sharp text, where the
    // 1200 dpi of a high-resolution printer take a gigabyte and many seconds for a few
    // pages. The preview keeps a picture per page in memory: screen sharpness is enough.
    printer.setResolution(300);
    printed.preparePrinter(printer);
    bool rendered = true;
    if (preview) {
        m_dialogs.preview(printer, [&printed, &rendered](QPrinter* target) {
            const bool ok = printed.paint(target, kPreviewDotsPerInch);
            rendered = rendered && ok;
            return ok;
        });
    } else if (m_dialogs.print(printer)) {
        rendered = printed.paint(&printer, printer.resolution());
        if (rendered)
            RecordPrintedFile(m_workspace,
                              printer.outputFileName().isEmpty() ? printer.printerName()
                                                                 : printer.outputFileName(),
                              printed.pdfPath());
    }
    return rendered;
}

void TFmHtmlEdit::saveItinerary() {
    if (m_delivering || !confirmOpenStops())
        return;
    ProposeSave(m_saveDialog, m_workspace);
    const QString chosen = m_dialogs.save(m_saveDialog);
    if (chosen.isEmpty())
        return;
    if (chosen.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive)) {
        reportErrors([&] {
            const CalendarFile calendar = m_bookingCheck->calendarFile();
            WriteFileAtomically(chosen, calendar.text);
            RecordCalendarDelivery(m_workspace, chosen, calendar);
            QString note = m_workspace.language().message(QStringLiteral("SavedTo"));
            if (note.isEmpty())
                note = QStringLiteral("Saved:");
            Q_EMIT statusMessage(note + QLatin1Char(' ') + QDir::toNativeSeparators(chosen));
        });
        return;
    }
    withBodyHtml([this, chosen](const QString& body) {
        try {
            SaveItinerary(m_workspace, body, chosen, pdfConverter());
            RecordSavedFile(m_workspace, chosen);
        } catch (const PdfSaveError& e) {
            m_workspace.prompter().error(e.message());
            m_workspace.host().AddLogLine(QStringLiteral("PDF conversion failed: ") + e.reason());
            return;
        }
        try {
            RememberSaveFolder(m_workspace, chosen);
        } catch (const Error& e) {
            m_workspace.prompter().warning(e.message());
        }
        QString note = m_workspace.language().message(QStringLiteral("SavedTo"));
        if (note.isEmpty())
            note = QStringLiteral("Saved:");
        Q_EMIT statusMessage(note + QLatin1Char(' ') + QDir::toNativeSeparators(chosen));
    });
}

QString TFmHtmlEdit::askSaveFile(SaveDialogState& state) {
    // The itinerary's file types, then the traveller's calendar.
    QStringList filters = SaveDialogState::filters() << QStringLiteral("Calendar (*.ics)");
    // The same entries in the interface language, in the same order.
    const LanguageFile& language = m_workspace.language();
    const QStringList named =
        language.message(QStringLiteral("SaveDialogFilters")).split(QStringLiteral("\r\n"));
    if (named.size() == filters.size())
        filters = named;
    const QString title = language.message(QStringLiteral("SaveDialogTitle"));
    QFileDialog dialog(this, title.isEmpty() ? SaveDialogState::title() : title, state.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(state.filterIndex, filters.first()));
    dialog.setDefaultSuffix(state.defaultSuffix);
    dialog.selectFile(state.fileName);
    // A name typed without an extension takes the one of the file type the agent picks.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& f) {
        static const QStringList suffixes = {QStringLiteral("pdf"), QStringLiteral("htm"),
                                             QStringLiteral("doc"), QStringLiteral("ics")};
        const int index = filters.indexOf(f);
        if (index >= 0)
            dialog.setDefaultSuffix(suffixes[index]);
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const int picked = filters.indexOf(dialog.selectedNameFilter());
    if (picked >= 0 && picked < SaveDialogState::filters().size())
        state.filterIndex = picked; // the calendar is no itinerary type to propose next time
    return dialog.selectedFiles().value(0);
}

void TFmHtmlEdit::mailItinerary(const QString& entryName) {
    if (m_delivering || !confirmOpenStops())
        return;
    const MailVariant variant = MailVariantFromEntryName(entryName);
    const bool withCalendar = m_mailCalendar && m_mailCalendar->isChecked();
    withBodyHtml([this, variant, withCalendar](const QString& body) {
        m_mail->start(variant, body, withCalendar);
    });
}

QString TFmHtmlEdit::writeMailCalendar() {
    const QString locator = m_workspace.state().currentRecordLocator;
    const QString path = m_workspace.programFolder() + QStringLiteral("Mail/") +
                         (locator.isEmpty() ? QStringLiteral("itinerary") : locator) +
                         QStringLiteral(".ics");
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileAtomically(path, m_bookingCheck->calendar());
    return path;
}

void TFmHtmlEdit::sendSms() {
    // The check learns that an SMS is about to go, and to which numbers.
    CheckRequest sms;
    sms.smsPending = true;
    sms.mobileNumbers = CollectMobileNumbers(m_workspace.state().lastBookingReply);
    runTripCheck(sms);
    if (!confirmOpenStops())
        return;
    if (!m_sms)
        m_sms = std::make_unique<SmsDelivery>(*m_smsFactory);
    reportErrors([this] {
        try {
            m_sms->send(m_workspace);
            RecordSms(m_workspace);
        } catch (const SmsNotSent& e) {
            for (const QString& message : e.messages())
                m_workspace.prompter().error(message);
        }
    });
}

} // namespace trov
