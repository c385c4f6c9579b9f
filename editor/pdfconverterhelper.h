#pragma once

#include "pdfconverter.h"

#include <QString>
#include <QStringList>

namespace trov {

// The WebEngine converter run in a helper program of its own, trov-pdf, so that a
// program that converts only now and then (trov-cli) need not link Qt WebEngine. Every
// conversion starts the helper once; it loads the page with the same settings and
// request filter as the in-process converter (page scripts off, no local file but the
// page and the allowed ones) and writes the PDF where it is told, which ConvertHtmlToPdf
// makes a private temporary folder. The helper's diagnostics go to standard error as they
// come.
//
// The helper's contract: trov-pdf [--verbose] [--allow FILE]... -- HTML PDF; exit 0 when
// PDF was written, 1 when the conversion failed, 2 on bad arguments, the reason of a
// failure as one line on standard output.
class HelperPdfConverter : public PdfConverter {
public:
    // The helper's own stages have two minutes each; this bounds the whole run.
    static constexpr int kDefaultLimitMs = 400000;
    static QString programName() { return QStringLiteral("trov-pdf"); }

    // helperPath: the helper's executable. verbose: the engine's start-up diagnostics on
    // standard error. limitMs: how long one run may take before it is stopped and
    // reported failed.
    explicit HelperPdfConverter(QString helperPath, bool verbose = false,
                                int limitMs = kDefaultLimitMs);

    QString name() const override { return QStringLiteral("webengine"); }
    void convert(const QString& htmlPath, const QString& outputPath) override;

    // The arguments for one conversion (the two paths last, after "--").
    QStringList arguments(const QString& htmlPath, const QString& outputPath) const;

private:
    QString m_helperPath;
    bool m_verbose;
    int m_limitMs;
};

} // namespace trov
