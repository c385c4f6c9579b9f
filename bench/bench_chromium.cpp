// Headless Chromium against wkhtmltopdf on the same composed itineraries, in one run:
// the first conversion of each engine (cold: Chromium starts its browser) and the mean of
// the following ones (warm: the browser kept, and, as in the desktop, a pause of 300 ms
// with the event loop running between documents, in which Chromium readies the next
// document's page). The itineraries are HTML files trov-cli
// composed before (e.g. 9 and 32 pages).
//
//   bench_chromium [--runs N] FILE.htm...

#include "base/errors.h"
#include "editor/chromiumpdfconverter.h"
#include "editor/pdfconverter.h"
#include "editor/processwait.h"
#include "editor/wkhtmltopdfconverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace trov;

namespace {

// Milliseconds of one conversion of html by converter.
double TimeOne(PdfConverter& converter, const QString& html, const QString& pdf) {
    QElapsedTimer timer;
    timer.start();
    ConvertHtmlToPdf(converter, html, pdf);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (args.size() >= 2 && args.first() == QLatin1String("--runs")) {
        runs = args.at(1).toInt();
        args = args.mid(2);
    }
    QTemporaryDir dir;
    try {
        for (const QString& html : args) {
            const QString pdf = dir.filePath(QFileInfo(html).completeBaseName() + ".pdf");
            double cold[2] = {0, 0};
            double warm[2] = {0, 0};
            for (int engine = 0; engine < 2; ++engine) {
                std::unique_ptr<PdfConverter> converter;
                if (engine == 0)
                    converter = std::make_unique<ChromiumPdfConverter>(FindProgram({}, "chromium"));
                else
                    converter = std::make_unique<WkhtmltopdfConverter>(QString());
                converter->setPageFooter(PageFooter{QStringLiteral("K7TQ2M"), QStringLiteral("c")});
                cold[engine] = TimeOne(*converter, html, pdf);
                for (int i = 0; i < runs; ++i) {
                    QEventLoop pause;
                    QTimer::singleShot(300, &pause, &QEventLoop::quit);
                    pause.exec();
                    warm[engine] += TimeOne(*converter, html, pdf) / runs;
                }
            }
            std::printf("%s: chromium cold %.0f ms, warm %.0f ms; wkhtmltopdf cold %.0f ms, "
                        "then %.0f ms; ratio cold %.2f, warm %.2f\n",
                        qPrintable(QFileInfo(html).fileName()), cold[0], warm[0], cold[1], warm[1],
                        cold[0] / cold[1], warm[0] / warm[1]);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
