#include "cli_commands.h"
#include "booking_commands.h"
#include "host_commands.h"

#include "base/errors.h"
#include "base/paths.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace trov::cli {
namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

const char* const kUsage =
    "Usage: trov-cli COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  refdata [--folder DIR]   summary of the reference databases of a program folder\n"
    "  entry TEXT|- [HOST] [--log FILE]\n"
    "                           send a terminal entry (- = one line of standard input)\n"
    "                           to the host, print the response\n"
    "  query FILE|- [HOST] [--log FILE]\n"
    "                           send an XML Select request (- = standard input), print the reply\n"
    "  import [--folder DIR] [HOST] [--pnr LOCATOR] [--now ISO-8601] [--log FILE]\n"
    "                           import a booking and print the working tables as JSON\n"
    "  compose [import options] [--template SNO] [--split] [--debug] [--uncheck NODE]...\n"
    "          --out FILE|-     compose the itinerary; - writes the document to stdout\n"
    "  command ENTRY [--pages N] [compose options]\n"
    "                           a schedule itinerary from an availability entry\n"
    "  sms [import options]     the SMS text and mobile numbers of a booking (JSON)\n"
    "  check [import options]   the trip check of a booking (JSON); exit 3 when a finding\n"
    "                           must stop the itinerary\n"
    "  ics [import options] --out FILE|-\n"
    "                           the booking as a calendar file (iCalendar)\n"
    "  --out FILE ending in .htm, .html, .doc or .pdf saves as the editor does.\n"
    "  --verbose                the PDF engine's start-up diagnostics on standard error\n"
    "  --help                   this text\n"
    "  --version                the program version\n"
    "\n"
    "--folder defaults to the folder of trov-cli itself (the program folder).\n"
    "HOST is --host DIR (a simulated host folder) or --host-url URL (the whole endpoint of\n"
    "the host's XML Select web service, https:// only); without either, TROV_HOST names a\n"
    "folder, else section [Host] of Trov.ini chooses. The web service's profile, user and\n"
    "password come from TROV_HOST_PROFILE, TROV_HOST_USER and TROV_HOST_PASSWORD, each\n"
    "else from [Host]. A host error that stops the command ends it with status 1.\n";

// Options of the form --name VALUE; the rest stay positional.
struct Options {
    QStringList positional;
    QMultiHash<QString, QString> values;
    QString value(const QString& name, const QString& fallback = {}) const {
        return values.contains(name) ? values.values(name).constLast() : fallback;
    }
};

Options ParseOptions(const QStringList& args, const QStringList& valueOptions) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QStringLiteral("--"))) {
            const QString name = a.mid(2);
            if (!valueOptions.contains(name))
                throw Error(QStringLiteral("Unknown option %1").arg(Shown(a)));
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("Option %1 needs a value").arg(a));
            o.values.insert(name, args[++i]);
        } else {
            o.positional.append(a);
        }
    }
    return o;
}

QString ProgramFolder(const Options& o) {
    const QString folder = o.value(QStringLiteral("folder"), ExecutableFolder());
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("The program folder %1 does not exist").arg(folder));
    return WithTrailingSlash(folder);
}

int RefdataSummary(const QStringList& args) {
    const Options o = ParseOptions(args, {QStringLiteral("folder")});
    const QString folder = ProgramFolder(o);
    const StartupSettings settings =
        ReadStartupSettings(OpenSettingsFile(folder, QStringLiteral("Trov")));
    RecordingPrompter prompter;
    Da da(folder, settings.translationCode, prompter);
    da.openAll();
    out() << "System database:   " << da.systemDatabasePath() << "\n";
    out() << "Language database: " << da.languageDatabasePath() << " (translation "
          << settings.translationCode << ")\n";
    for (Dataset* ds : da.datasets())
        out() << "  " << ds->table().leftJustified(14) << " "
              << (ds->isOpen() ? QString::number(ds->rowCount()) + QStringLiteral(" rows")
                               : QStringLiteral("not open"))
              << "\n";
    if (da.tbComp.isOpen() && !da.tbComp.isEmpty())
        out() << "Agency: " << da.tbComp.fieldText(QStringLiteral("cmp_ename")) << " / "
              << da.tbComp.fieldText(QStringLiteral("cmp_cname")) << "\n";
    for (const auto& m : prompter.messages())
        err() << RecordingPrompter::kindName(m.kind) << ": " << m.text << "\n";
    out().flush();
    err().flush();
    return prompter.messages().isEmpty() ? Ok : Failed;
}

} // namespace

QString Shown(const QString& argument) {
    constexpr qsizetype kLength = 200;
    if (argument.size() <= kLength)
        return argument;
    return argument.left(kLength) + QStringLiteral("... (%1 characters)").arg(argument.size());
}

namespace {

// The first error met writing standard output (0: none). The C library keeps only a flag
// on the stream; its reason would be gone by the time the command ends.
int g_standardOutputError = 0;

ssize_t WriteThrough(void*, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (g_standardOutputError == 0)
                g_standardOutputError = n < 0 ? errno : EIO;
            return written > 0 ? ssize_t(written) : -1;
        }
        written += size_t(n);
    }
    return ssize_t(written);
}

} // namespace

void GuardStandardOutput() {
    cookie_io_functions_t functions{};
    functions.write = WriteThrough;
    if (FILE* guarded = fopencookie(nullptr, "w", functions)) {
        std::fflush(stdout);
        stdout = guarded;
    }
}

void WriteStandardOutput(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

bool StandardOutputIntact(QString& reason) {
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout) && g_standardOutputError == 0)
        return true;
    reason = QString::fromLocal8Bit(
        std::strerror(g_standardOutputError != 0 ? g_standardOutputError : EIO));
    return false;
}

namespace {

int RunCommand(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first() == QStringLiteral("--help")) {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? CannotRun : Ok;
    }
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    try {
        if (command == QStringLiteral("--version")) {
            out() << "trov-cli " << TROV_VERSION << "\n";
            return Ok;
        }
        if (command == QStringLiteral("refdata"))
            return RefdataSummary(rest);
        if (command == QStringLiteral("import"))
            return RunImportCommand(rest);
        if (command == QStringLiteral("compose"))
            return RunComposeCommand(rest);
        if (command == QStringLiteral("command"))
            return RunCommandCommand(rest);
        if (command == QStringLiteral("sms"))
            return RunSmsCommand(rest);
        if (command == QStringLiteral("check"))
            return RunCheckCommand(rest);
        if (command == QStringLiteral("ics"))
            return RunIcsCommand(rest);
        if (command == QStringLiteral("entry"))
            return RunEntryCommand(rest);
        if (command == QStringLiteral("query"))
            return RunQueryCommand(rest);
        err() << "Unknown command " << Shown(command) << "\n" << kUsage;
        return CannotRun;
    } catch (const Error& e) {
        out().flush();
        err() << "trov-cli: " << e.message() << "\n";
        return CannotRun;
    }
}

} // namespace

int Run(const QStringList& arguments) {
    const int status = RunCommand(arguments);
    out().flush();
    err().flush();
    return status;
}

} // namespace trov::cli
