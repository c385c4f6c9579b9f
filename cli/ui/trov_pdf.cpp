// trov-pdf: converts one HTML file to PDF with Qt WebEngine, for trov-cli, which does not
// link the engine. trov-pdf [--verbose] [--allow FILE]... [--] HTML PDF. Exit 0 when PDF
// was written, 1 when the conversion failed, 2 on bad arguments; the reason of a failure
// is one line on standard output, the engine's diagnostics go to standard error.
//
// trov-pdf --serve SOCKET [--idle-seconds N] stays instead, its engine warm, and converts
// what this user's programs ask through the socket (editor/pdfservice.h) until nothing
// came for N seconds (default 120). Exit 0 also when another helper serves there already.
#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "editor/chromiumpdfconverter.h"
#include "editor/pdfservice.h"
#include "editor/ui/pdfconverterfactory.h"
#include "editor/ui/webenginepdfconverter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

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

// How long a connection may take to send its request.
constexpr int kRequestLimitMs = 10000;

// The converters of a helper that stays, one per kind, each made on first use and kept
// warm; one that failed is made anew for the next document, as its engine may be broken.
class Service {
public:
    // Converts what one connection asks and replies; closes the connection.
    void serve(int connection) {
        QByteArray line;
        bool timedOut = false;
        if (trov::pdfservice::ReadLine(connection, line, kRequestLimitMs, timedOut))
            trov::pdfservice::WriteAll(connection, trov::pdfservice::EncodeReply(convert(line)));
        ::close(connection);
    }

private:
    // A converter of a kind running a program (Chromium's browser; none for WebEngine).
    using Key = std::pair<trov::PdfConverterKind, QString>;
    trov::PdfConverter& converter(const Key& key) {
        std::unique_ptr<trov::PdfConverter>& slot = m_converters[key];
        if (!slot)
            slot = key.first == trov::PdfConverterKind::Chromium
                       ? std::make_unique<trov::ChromiumPdfConverter>(key.second)
                       : trov::CreatePdfConverter(key.first, QString());
        return *slot;
    }

    // The error of the conversion; empty when the PDF was written.
    QString convert(const QByteArray& line) {
        try {
            trov::PdfConverterKind kind{};
            const trov::pdfservice::Request request = trov::pdfservice::DecodeRequest(line);
            if (!trov::pdfservice::KindByName(request.converter, kind) ||
                !trov::pdfservice::IsServedKind(kind))
                return QStringLiteral("trov-pdf does not serve the converter %1")
                    .arg(request.converter);
            if (!QFileInfo(request.htmlPath).isFile())
                return QStringLiteral("%1 not found")
                    .arg(QDir::toNativeSeparators(request.htmlPath));
            // The PDF goes only into a private folder of the caller, as a new file.
            trov::pdfservice::RequirePrivateFolder(QFileInfo(request.pdfPath).absolutePath());
            if (QFileInfo(request.pdfPath).exists() || QFileInfo(request.pdfPath).isSymLink())
                return QStringLiteral("%1 exists already").arg(request.pdfPath);
            const Key key{kind, request.program};
            trov::PdfConverter& engine = converter(key);
            engine.setAllowedFiles(request.allowedFiles);
            engine.setPageFooter(request.footer);
            try {
                engine.convert(request.htmlPath, request.pdfPath);
            } catch (const trov::Error&) {
                m_converters.erase(key);
                throw;
            }
            return {};
        } catch (const trov::Error& e) {
            return e.message();
        }
    }

    std::map<Key, std::unique_ptr<trov::PdfConverter>> m_converters;
};

int Serve(const QString& socketPath, int idleSeconds) {
    trov::pdfservice::Listener listener;
    try {
        if (!listener.listen(socketPath))
            return Converted; // another helper serves there
    } catch (const trov::Error& e) {
        return Fail(Failed, e.message());
    }
    // A helper that was killed left its engine's private folders.
    trov::RemoveStaleWorkFolders();
    Service service;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleSeconds * 1000);
    QObject::connect(&idle, &QTimer::timeout, qApp, &QCoreApplication::quit);
    QSocketNotifier incoming(listener.descriptor(), QSocketNotifier::Read);
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
        // One conversion at a time; later connections wait in the socket's queue.
        incoming.setEnabled(false);
        if (const int connection = listener.acceptOwnUser(); connection >= 0)
            service.serve(connection);
        incoming.setEnabled(true);
        idle.start();
    });
    idle.start();
    return QCoreApplication::exec();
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
    parser.addOption({QStringLiteral("serve"),
                      QStringLiteral("Stays and converts what this user's programs ask "
                                     "through the socket SOCKET."),
                      QStringLiteral("SOCKET")});
    parser.addOption({QStringLiteral("idle-seconds"),
                      QStringLiteral("With --serve: ends after N seconds without work "
                                     "(default 120)."),
                      QStringLiteral("N")});
    parser.addPositionalArgument(QStringLiteral("HTML"), QStringLiteral("The page to convert."));
    parser.addPositionalArgument(QStringLiteral("PDF"), QStringLiteral("The file to write."));
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(BadArguments, parser.errorText());
    if (parser.isSet(QStringLiteral("serve"))) {
        bool ok = true;
        const QString idle = parser.value(QStringLiteral("idle-seconds"));
        const int idleSeconds = idle.isEmpty() ? trov::pdfservice::kIdleSeconds : idle.toInt(&ok);
        if (!ok || idleSeconds < 1 || idleSeconds > 86400)
            return Fail(BadArguments,
                        QStringLiteral("--idle-seconds: '%1' is not a number of seconds from 1 "
                                       "to 86400")
                            .arg(idle));
        return Serve(parser.value(QStringLiteral("serve")), idleSeconds);
    }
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
