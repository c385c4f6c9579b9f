#pragma once

#include "pdfconverter.h"

#include <QString>

#include <functional>
#include <memory>

namespace trov {

class Prompter;

// The one rule by which every program picks its PDF converter: [System] PdfConverter of
// Trov.ini names "chromium" (the default, also for a value that names no converter),
// "webengine" or "wkhtmltopdf"; a program built without windows has no WebEngine converter
// and uses wkhtmltopdf in its place. A value that names no converter is reported as a warning
// naming the converter used instead, each time a converter is made for it.
class PdfConverterChooser {
public:
    // How this program runs the WebEngine converter: in process (the desktop) or in its
    // helper program (trov-cli). Empty where there is none (a build without windows).
    using WebEngineMaker = std::function<std::unique_ptr<PdfConverter>()>;

    explicit PdfConverterChooser(WebEngineMaker makeWebEngine);
    ~PdfConverterChooser();
    PdfConverterChooser(PdfConverterChooser&&) noexcept;
    PdfConverterChooser& operator=(PdfConverterChooser&&) noexcept;

    // The kind the settings choose for this program.
    PdfConverterKind chosenKind(const Settings& settings) const;
    // A converter of kind; chromium and wkhtmltopdf are looked for in programFolder, then
    // on PATH.
    std::unique_ptr<PdfConverter> make(PdfConverterKind kind, const QString& programFolder) const;
    // A new converter of the kind the settings choose, the warning of an unknown value to
    // prompter.
    std::unique_ptr<PdfConverter> make(const Settings& settings, const QString& programFolder,
                                       Prompter& prompter) const;
    // The converter the settings choose now, kept for the next call while they choose the
    // same kind (a warm engine stays warm); a new one when they changed.
    PdfConverter& current(const Settings& settings, const QString& programFolder,
                          Prompter& prompter);

private:
    WebEngineMaker m_makeWebEngine;
    std::unique_ptr<PdfConverter> m_current;
    PdfConverterKind m_currentKind = kDefaultPdfConverter;
};

} // namespace trov
