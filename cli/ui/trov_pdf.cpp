// trov-pdf: converts one HTML file to PDF with Qt WebEngine, for trov-cli, which does not
// link the engine. trov-pdf [--verbose] [--allow FILE]... [--] HTML PDF. Exit 0 when PDF
// was written, 1 when the conversion failed, 2 on bad arguments; the reason of a failure
// is one line on standard output, the engine's diagnostics go to standard error.
#include "base/errors.h"
#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "editor/ui/webenginepdfconverter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

enum ExitCode { Converted = 0, Failed = 1, BadArguments = 2 };

int Fail(int code, const QString& reason) {
    std::fputs(reason.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    return code;
}

// Read before the application exists, as the engine's switches are decided before.
bool IsVerbose(int argc, char* argv[]) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    trov::PrepareRuntimeFolder();
    trov::PrepareWebEngineStart({.headless = true, .verbose = IsVerbose(argc, argv)});
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trov-pdf"));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("verbose"),
                      QStringLiteral("The engine's start-up diagnostics on standard error.")});
    parser.addOption({QStringLiteral("allow"),
                      QStringLiteral("A local file the document may show besides itself "
                                     "(the agency's logo); may be repeated."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("HTML"), QStringLiteral("The page to convert."));
    parser.addPositionalArgument(QStringLiteral("PDF"), QStringLiteral("The file to write."));
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(BadArguments, parser.errorText());
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2)
        return Fail(BadArguments, QStringLiteral("trov-pdf needs the HTML file and the PDF "
                                                 "file, got %1 arguments")
                                      .arg(paths.size()));
    const QString html = paths.at(0);
    if (!QFileInfo(html).isFile())
        return Fail(Failed, QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(html)));

    trov::WebEnginePdfConverter converter;
    converter.setAllowedFiles(parser.values(QStringLiteral("allow")));
    try {
        converter.convert(QFileInfo(html).absoluteFilePath(), paths.at(1));
    } catch (const trov::Error& e) {
        return Fail(Failed, e.message());
    }
    return Converted;
}
