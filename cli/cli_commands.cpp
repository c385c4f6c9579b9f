/*
 * Turns the words of a trov-cli command line into one command run and an exit status. Run passes
 * them to RunCommand, which strips --verbose, looks the first word up in the table built by
 * Commands, and lets RunParsed parse the rest and call the command's function. Problems on the way
 * are thrown as Error and become one message and CannotRun in RunCommand. The other functions are
 * helpers for commands: shared options, the host choice, and output. Output relies on process-wide
 * state, so GuardStandardOutput belongs before the first output and StandardOutputIntact after the
 * last.
 */
#include "cli_commands.h"
#include "booking_commands.h"
#include "history_commands.h"
#include "host_commands.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "hostaccess/hostsession.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace trov::cli {
namespace {

// Written by hand, apart from the table that Commands returns: a new or renamed command has to be
// changed in both places. It is printed with fputs, so a percent sign here needs no escaping.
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
    "          --out FILE|-     compose the itinerary; - writes the document to stdout;\n"
    "                           --pnr more than once with --out DIR/{pnr}.pdf: a batch,\n"
    "                           exit 1 when any booking failed (each named)\n"
    "  command ENTRY [--pages N] [compose options]\n"
    "                           a schedule itinerary from an availability entry\n"
    "  sms [import options]     the SMS text and mobile numbers of a booking (JSON)\n"
    "  check [import options]   the trip check of a booking (JSON); exit 3 when a finding\n"
    "                           must stop the itinerary\n"
    "  ics [import options] --out FILE|-\n"
    "                           the booking as a calendar file (iCalendar)\n"
    "  mail [import options] --to ADDR[,ADDR...] [--cc ADDR] [--template N]\n"
    "       [--attach html|pdf|none] [--charset utf-8|big5] [--ics] [--eml FILE|-]\n"
    "                           mail the itinerary through the SMTP server of [Mail],\n"
    "                           or write the message (--eml)\n"
    "  history --pnr LOCATOR [--snapshots] [--folder DIR] [--now ISO-8601]\n"
    "                           the booking's deliveries in the user's history (JSON)\n"
    "  --out FILE ending in .htm, .html, .doc or .pdf saves as the editor does.\n"
    "  --verbose                the PDF engine's start-up diagnostics on standard error\n"
    "                           (and no shared PDF helper, as with TROV_PDF_HELPER=0)\n"
    "  --help                   this text\n"
    "  COMMAND --help           the options of one command\n"
    "  --version                the program version\n"
    "\n"
    "--folder defaults to the folder of trov-cli itself (the program folder).\n"
    "HOST is --host DIR (a simulated host folder) or --host-url URL (the whole endpoint of\n"
    "the host's XML Select web service: https://, or http:// for a loopback address such\n"
    "as 127.0.0.1); without either, TROV_HOST names a folder, else section [Host] of\n"
    "Trov.ini chooses. The web service's profile, user and password come from\n"
    "TROV_HOST_PROFILE, TROV_HOST_USER and TROV_HOST_PASSWORD, each else from [Host].\n"
    "A host error that stops the command ends it with status 1.\n";

// Shared by the two places in RunParsed that add the option and test for it, so the names cannot
// drift apart.
QString HelpOptionName() {
    return QStringLiteral("help");
}

} // namespace

// The value name DIR does more than show in the help: a non-empty one tells both
// QCommandLineParser and OptionsFirst that the next argument belongs to the option.
QCommandLineOption FolderOption() {
    return {QStringLiteral("folder"),
            QStringLiteral("The program folder (default: the folder of trov-cli itself)."),
            QStringLiteral("DIR")};
}

QList<QCommandLineOption> HostOptions() {
    return {
        {QStringLiteral("host"), QStringLiteral("A simulated host folder."), QStringLiteral("DIR")},
        {QStringLiteral("host-url"),
         QStringLiteral("The whole endpoint of the host's XML Select web service: "
                        "https://, or http:// for a loopback address (127.0.0.1, [::1]) "
                        "such as a local stand-in."),
         QStringLiteral("URL")}};
}

QCommandLineOption LogOption() {
    return {QStringLiteral("log"), QStringLiteral("Writes the log of the host exchanges to FILE."),
            QStringLiteral("FILE")};
}

// The order of the list is the order in which the command's help shows the options.
QList<QCommandLineOption> BookingOptions() {
    QList<QCommandLineOption> options{FolderOption()};
    options += HostOptions();
    options += {{QStringLiteral("pnr"),
                 QStringLiteral("The record locator of the booking (default: the booking open "
                                "in the terminal)."),
                 QStringLiteral("LOCATOR")},
                {QStringLiteral("now"),
                 QStringLiteral("The date and time taken as now (ISO-8601, e.g. "
                                "2026-03-01T09:00:00)."),
                 QStringLiteral("ISO-8601")},
                LogOption()};
    return options;
}

// Says the same as the end of kUsage; a change in how the host is chosen must reach both texts.
QString HostChoiceHelp() {
    return QStringLiteral(
        "Without --host or --host-url, TROV_HOST names a host folder, else section\n"
        "[Host] of Trov.ini chooses. The web service's profile, user and password come\n"
        "from TROV_HOST_PROFILE, TROV_HOST_USER and TROV_HOST_PASSWORD, each else from\n"
        "[Host]. A host error that stops the command ends it with status 1.");
}

// Never returns a choice of kind None: that case becomes an Error naming the ways to configure a
// host, so callers need not test for it.
HostChoice ChooseHost(const Invocation& invocation, const Settings& settings) {
    const HostChoice choice = HostConfig::choose(invocation.value(QStringLiteral("host")),
                                                 invocation.value(QStringLiteral("host-url")),
                                                 settings, ProtectedValue());
    if (choice.kind == HostKind::None)
        throw Error(
            QStringLiteral("No host is configured: give --host DIR or --host-url URL, "
                           "set %1, or choose one in section [Host] of %2")
                .arg(QString::fromLatin1(HostConfig::kEnvironmentVariable), Settings::kFileName));
    return choice;
}

// Returns only when the channels exist. Otherwise the last line of the session's log serves as the
// reason; an empty log leaves the reason blank, since constLast must not be called on an empty
// list.
void ConnectHost(HostSession& session, const HostChoice& choice) {
    if (HostConfig::createChannels(session, choice))
        return;
    const QStringList log = session.log().lines();
    throw Error(QStringLiteral("The host %1 cannot be used: %2")
                    .arg(choice.where(), log.isEmpty() ? QString() : log.constLast()));
}

// Keeps a long argument from flooding an error message. Up to 200 characters pass unchanged; one
// of 250 is shown as its first 200 followed by "... (250 characters)".
QString Shown(const QString& argument) {
    constexpr qsizetype kLength = 200;
    if (argument.size() <= kLength)
        return argument;
    return argument.left(kLength) + QStringLiteral("... (%1 characters)").arg(argument.size());
}

namespace {
// Where WriteStandardError collects its text while a StandardErrorHold lives; null means it writes
// to the real stream. The buffer belongs to whoever made the hold and must outlive it.
QByteArray* g_heldStandardError = nullptr;
} // namespace

// One hold at a time: the destructor resets the pointer to null and does not bring back the buffer
// of an outer hold.
StandardErrorHold::StandardErrorHold(QByteArray& buffer) {
    g_heldStandardError = &buffer;
}

StandardErrorHold::~StandardErrorHold() {
    g_heldStandardError = nullptr;
}

// Only text that comes through this function is held; a direct write to stderr is not.
void WriteStandardError(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (g_heldStandardError) {
        g_heldStandardError->append(bytes);
        return;
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void ReportError(const QString& message) {
    WriteStandardError(QStringLiteral("trov-cli: ") + message + QLatin1Char('\n'));
}

namespace {

// The first error met writing standard output (0: none). The C library keeps only a flag
// on the stream; its reason would be gone by the time the command ends.
int g_standardOutputError = 0;

// The write callback of the stream made by GuardStandardOutput. It loops because write may take
// only part of the data: of 10000 bytes, if 4096 are taken, the next round offers the remaining
// 5904 from offset 4096.
ssize_t WriteThrough(void*, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + written, size - written);
        // A signal arrived before anything was written; that is no failure, so the same bytes are
        // offered again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop would never end. It sets no errno, so EIO
        // stands in as the reason.
        if (n <= 0) {
            // Only the first error is kept, as later ones may merely follow from it.
            if (g_standardOutputError == 0)
                g_standardOutputError = n < 0 ? errno : EIO;
            return written > 0 ? ssize_t(written) : -1;
        }
        written += size_t(n);
    }
    return ssize_t(written);
}

} // namespace

// Replaces stdout by a stream that writes through WriteThrough, so that the errno of a failed
// write is remembered. If the stream cannot be made, stdout stays as it was and
// StandardOutputIntact can still see a failure, but only with the general reason EIO.
void GuardStandardOutput() {
    cookie_io_functions_t functions{};
    functions.write = WriteThrough;
    if (FILE* guarded = fopencookie(nullptr, "w", functions)) {
        // Text already buffered in the old stream has to leave first, or it would come out after
        // text written to the new one.
        std::fflush(stdout);
        stdout = guarded;
    }
}

// Takes the length from the array, so documents with zero bytes pass whole. A failure is not
// reported here; it stays recorded until StandardOutputIntact asks.
void WriteStandardOutput(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Flushes first, because an error may show only when the buffered rest is written. The stream's
// error flag also covers earlier writes. The reason is set only when the result is false.
bool StandardOutputIntact(QString& reason) {
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout) && g_standardOutputError == 0)
        return true;
    reason = QString::fromLocal8Bit(
        std::strerror(g_standardOutputError != 0 ? g_standardOutputError : EIO));
    return false;
}

namespace {

int RefdataSummary(const Invocation& invocation) {
    QString folder = invocation.value(QStringLiteral("folder"));
    if (folder.isEmpty())
        folder = ExecutableFolder();
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("The program folder %1 does not exist").arg(folder));
    folder = WithTrailingSlash(folder);
    const QString translation = Settings(folder).translationCode();
    Da da(folder, translation);
    // Opening problems are collected rather than thrown, so the summary still appears, with the
    // tables concerned marked "not open".
    const QStringList problems = da.openAll();
    QString summary;
    QTextStream out(&summary);
    out << "System database:   " << da.systemDatabasePath() << "\n";
    out << "Language database: " << da.languageDatabasePath() << " (translation " << translation
        << ")\n";
    for (Dataset* ds : da.datasets())
        out << "  " << ds->table().leftJustified(14) << " "
            << (ds->isOpen() ? QString::number(ds->rowCount()) + QStringLiteral(" rows")
                             : QStringLiteral("not open"))
            << "\n";
    if (const RefRow company = da.company())
        out << "Agency: " << company.text(QStringLiteral("cmp_ename")) << " / "
            << company.text(QStringLiteral("cmp_cname")) << "\n";
    out.flush();
    WriteStandardOutput(summary.toUtf8());
    // Problems go to standard error, which leaves standard output to the summary alone. A single
    // one is enough for the status Failed.
    for (const QString& problem : problems)
        WriteStandardError(RecordingPrompter::kindName(Prompter::Kind::Error) +
                           QStringLiteral(": ") + problem + QLatin1Char('\n'));
    return problems.isEmpty() ? Ok : Failed;
}

// RunCommand takes the first entry whose name matches, so names must be unique across the lists.
// An entry without a subject, like refdata, accepts no argument.
QList<Command> Commands() {
    QList<Command> commands{
        {.name = QStringLiteral("refdata"),
         .description = QStringLiteral("Summarises the reference databases of a program folder:\n"
                                       "the rows of each table and the agency."),
         .options = {FolderOption()},
         .run = RefdataSummary}};
    commands += HostCommands();
    commands += BookingCommands();
    commands += HistoryCommands();
    return commands;
}

// Every option of trov-cli is long (--name). An argument with a single dash is a value: a
// terminal entry such as -SMITH/J, or "-" for standard input. QCommandLineParser would
// read it as short options, so it is given the options with their values first, then
// "--", then the other arguments in their order. A "--" of the caller ends the options.
QStringList OptionsFirst(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    // For example, "-SMITH/J --log F" becomes "--log F -- -SMITH/J": the option keeps its value,
    // and the entry lands behind the "--", where the parser reads no options.
    QSet<QString> takesValue;
    for (const QCommandLineOption& option : options)
        if (!option.valueName().isEmpty())
            for (const QString& name : option.names())
                takesValue.insert(QStringLiteral("--") + name);
    QStringList optionPart;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--")) {
            rest += arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QStringLiteral("--"))) {
            rest.append(argument);
            continue;
        }
        optionPart.append(argument);
        // Flags end here, and so does the form --log=F, which carries its value in the same
        // argument. Unknown options pass as well; the parser reports them.
        if (!takesValue.contains(argument))
            continue;
        // Has to be caught here: the "--" appended below would otherwise be taken as the missing
        // value.
        if (i + 1 >= arguments.size())
            throw Error(QStringLiteral("Option %1 needs a value").arg(argument));
        // The next argument is the value whatever it looks like, even if it begins with dashes.
        optionPart.append(arguments[++i]);
    }
    return optionPart << QStringLiteral("--") << rest;
}

// The command's help: its usage line, what it does, its options and its argument.
QString CommandHelp(const QCommandLineParser& parser, const Command& command) {
    // Qt's own usage line does not know the command's name, so everything before the first line
    // break is replaced and the rest is kept, line break included.
    const QString text = parser.helpText();
    QString usage =
        QStringLiteral("Usage: trov-cli ") + command.name + QStringLiteral(" [options]");
    if (!command.subject.isEmpty())
        usage += QLatin1Char(' ') + command.subject;
    return usage + text.mid(text.indexOf(QLatin1Char('\n')));
}

// Uses parse rather than process, which would print and exit by itself; this way each mistake
// becomes an Error that RunCommand reports.
int RunParsed(const Command& command, const QStringList& arguments, bool verbose) {
    QCommandLineParser parser;
    parser.setApplicationDescription(command.description);
    parser.addOptions(command.options);
    parser.addOption({HelpOptionName(), QStringLiteral("Shows the options of this command.")});
    if (!command.subject.isEmpty())
        parser.addPositionalArgument(command.subject, command.subjectHelp);
    if (!parser.parse(QStringList{QStringLiteral("trov-cli")} +
                      OptionsFirst(arguments, command.options))) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            throw Error(QStringLiteral("Unknown option --%1 for %2")
                            .arg(Shown(unknown.constFirst()), command.name));
        throw Error(parser.errorText());
    }
    // Tested before the argument checks, so that --help works without the argument a command
    // normally requires.
    if (parser.isSet(HelpOptionName())) {
        WriteStandardOutput(CommandHelp(parser, command).toUtf8());
        return Ok;
    }
    const QStringList given = parser.positionalArguments();
    if (command.subject.isEmpty() && !given.isEmpty())
        throw Error(QStringLiteral("%1 takes no arguments; unexpected argument %2")
                        .arg(command.name, Shown(given.constFirst())));
    if (!command.subject.isEmpty() && given.isEmpty())
        throw Error(QStringLiteral("%1 needs %2").arg(command.name, command.subjectName));
    // An argument containing spaces must be quoted in the shell: A B arrives as two, and B is
    // reported as unexpected.
    if (given.size() > 1)
        throw Error(QStringLiteral("%1 takes one argument (%2); unexpected argument %3")
                        .arg(command.name, command.subjectName, Shown(given.at(1))));
    // value(0) gives an empty string when there is no argument, which here happens only for
    // commands without a subject. The parser is local and ends with this call.
    return command.run(Invocation(parser, given.value(0), verbose));
}

// Removes --verbose wherever it stands, even after "--", so a command learns of it only through
// its Invocation. With --verbose alone, the list is then empty and counts as no command.
int RunCommand(QStringList arguments) {
    const bool verbose = arguments.removeAll(QStringLiteral("--verbose")) > 0;
    // Help that was asked for goes to standard output with Ok; a missing command gets the same
    // text on standard error with CannotRun.
    if (arguments.isEmpty() || arguments.first() == QStringLiteral("--help")) {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? CannotRun : Ok;
    }
    const QString name = arguments.first();
    // A status returned by the command passes through unchanged; only a thrown Error is turned
    // into CannotRun.
    try {
        if (name == QStringLiteral("--version")) {
            WriteStandardOutput(QByteArrayLiteral("trov-cli " TROV_VERSION "\n"));
            return Ok;
        }
        for (const Command& command : Commands())
            if (command.name == name)
                return RunParsed(command, arguments.mid(1), verbose);
        ReportError(QStringLiteral("Unknown command %1").arg(Shown(name)));
        std::fputs(kUsage, stderr);
        return CannotRun;
    } catch (const Error& e) {
        ReportError(e.message());
        return CannotRun;
    }
}

} // namespace

// The flushes push out text written with fputs, such as kUsage, which may still be buffered. Their
// results are not looked at; StandardOutputIntact tells whether standard output failed.
int Run(const QStringList& arguments) {
    const int status = RunCommand(arguments);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

} // namespace trov::cli
