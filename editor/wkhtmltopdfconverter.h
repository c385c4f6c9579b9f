#pragma once

#include "pdfconverter.h"

#include <QString>

#include <memory>

namespace trov {

class PrivateWorkFolder;

// The external converter wkhtmltopdf, found in the program folder or on PATH. It runs
// without a window; the HTML path and the output path go to it as separate arguments
// (never through a shell), after its page options.
class WkhtmltopdfConverter : public PdfConverter {
public:
    // limitMs: how long one conversion may take before it is stopped and reported failed.
    explicit WkhtmltopdfConverter(QString programFolder, int limitMs = kDefaultLimitMs);
    ~WkhtmltopdfConverter() override;

    static constexpr int kDefaultLimitMs = 120000;
    static QString programName() { return QStringLiteral("wkhtmltopdf"); }

    QString name() const override { return programName(); }
    void convert(const QString& htmlPath, const QString& outputPath) override;

    // The executable that convert() would start; empty when there is none.
    QString program() const;
    // The arguments for one conversion (the two paths last).
    QStringList arguments(const QString& htmlPath, const QString& outputPath) const;

private:
    // Writes the style sheet and the font configuration the converter reads, once.
    void prepareSupportFiles();

    QString m_programFolder;
    int m_limitMs;
    std::unique_ptr<PrivateWorkFolder> m_support;
};

// Style rules that render the Chinese characters of the families the itineraries name
// (the templates' Noto CJK fonts, 細明體 and the like) with a font whose text wkhtmltopdf
// writes back as the characters themselves (see the .cpp); where that font is missing,
// the named fonts render as before.
QString SearchableFontFaces();

// A fontconfig file for the converters that cannot be told the document's language: it
// includes the system configuration (includePath), renders 細明體 / MingLiU, the
// fixed-pitch Ming font the itineraries are laid out for, with a fixed-pitch Traditional
// Chinese font, and lets every other font fall back to Traditional Chinese glyphs.
QString TraditionalChineseFontConfig(const QString& includePath);

} // namespace trov
