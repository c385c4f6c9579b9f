/*
 * Picks, makes and keeps the PDF converter that the settings ask for. chosenKind settles the kind,
 * make builds a converter of it, and current holds on to the last one for as long as the kind
 * stays the same. The warning about an unknown value is given when a converter is made from
 * settings, so calls that reuse the kept one add no further warning.
 */
#include "pdfconverterchoice.h"

#include "chromiumpdfconverter.h"
#include "processwait.h"
#include "wkhtmltopdfconverter.h"

#include "base/prompter.h"
#include "platform/settings.h"

#include <utility>

namespace trov {

PdfConverterChooser::PdfConverterChooser(WebEngineMaker makeWebEngine)
    : m_makeWebEngine(std::move(makeWebEngine)) {}

PdfConverterChooser::~PdfConverterChooser() = default;
PdfConverterChooser::PdfConverterChooser(PdfConverterChooser&&) noexcept = default;
PdfConverterChooser& PdfConverterChooser::operator=(PdfConverterChooser&&) noexcept = default;

PdfConverterKind PdfConverterChooser::chosenKind(const Settings& settings) const {
    const PdfConverterKind kind = ReadPdfConverterSetting(settings);
    // An empty maker cannot be called, so "webengine" becomes Wkhtmltopdf here, before the kind is
    // compared, named in a warning or built.
    return kind == PdfConverterKind::WebEngine && !m_makeWebEngine ? PdfConverterKind::Wkhtmltopdf
                                                                   : kind;
}

std::unique_ptr<PdfConverter> PdfConverterChooser::make(PdfConverterKind kind,
                                                        const QString& programFolder) const {
    if (kind == PdfConverterKind::WebEngine && m_makeWebEngine)
        return m_makeWebEngine();
    if (kind == PdfConverterKind::Chromium)
        return std::make_unique<ChromiumPdfConverter>(
            FindProgram(programFolder, ChromiumPdfConverter::programName()));
    // Also reached for WebEngine without a maker, so a caller passing that kind directly gets the
    // same substitute as through chosenKind.
    return std::make_unique<WkhtmltopdfConverter>(programFolder);
}

std::unique_ptr<PdfConverter> PdfConverterChooser::make(const Settings& settings,
                                                        const QString& programFolder,
                                                        Prompter& prompter) const {
    const PdfConverterKind kind = chosenKind(settings);
    const QString warning = UnknownPdfConverterWarning(settings, kind);
    if (!warning.isEmpty())
        prompter.warning(warning);
    return make(kind, programFolder);
}

PdfConverter& PdfConverterChooser::current(const Settings& settings, const QString& programFolder,
                                           Prompter& prompter) {
    const PdfConverterKind kind = chosenKind(settings);
    // Only the kind is compared; another programFolder alone makes no new converter. A change of
    // kind destroys the old converter, so a reference returned earlier must not be used after it.
    // If make throws, the old converter and its kind both stay.
    if (!m_current || kind != m_currentKind) {
        m_current = make(settings, programFolder, prompter);
        m_currentKind = kind;
    }
    return *m_current;
}

} // namespace trov
