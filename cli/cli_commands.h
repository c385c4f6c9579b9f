#pragma once

#include "hostaccess/hostconfig.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov::cli {

// Exit codes: 0 the work ran, 1 it failed, 2 it could not run (usage, setup). A usage
// fault or a trov::Error thrown by a command is written as "trov-cli: MESSAGE" on
// standard error and ends the run with CannotRun.
enum ExitCode { Ok = 0, Failed = 1, CannotRun = 2 };

// What one run of a command was given, read by the command's options.
class Invocation {
public:
    Invocation(const QCommandLineParser& parser, QString subject, bool verbose)
        : m_parser(parser), m_subject(std::move(subject)), m_verbose(verbose) {}

    // The last value given to the option; empty when it was not given.
    QString value(const QString& option) const { return m_parser.value(option); }
    // Every value given to a repeatable option, in order.
    QStringList values(const QString& option) const { return m_parser.values(option); }
    bool isSet(const QString& option) const { return m_parser.isSet(option); }
    // The command's argument (the entry, the request file); empty for a command without.
    const QString& subject() const { return m_subject; }
    // --verbose, which any command takes anywhere: the PDF engine's start-up diagnostics
    // on standard error.
    bool verbose() const { return m_verbose; }

private:
    const QCommandLineParser& m_parser;
    QString m_subject;
    bool m_verbose;
};

// One trov-cli command: its options, its argument and the work it does. Every option is
// long (--name); --help is added to each.
struct Command {
    QString name = {};
    // The command's one argument as its help shows it ("TEXT|-"); empty when it takes none.
    QString subject = {};
    // The argument with its article, for the messages on a missing or a second one
    // ("a terminal entry").
    QString subjectName = {};
    // What the argument is, for the help.
    QString subjectHelp = {};
    // What the command does, for its --help.
    QString description = {};
    QList<QCommandLineOption> options = {};
    std::function<int(const Invocation&)> run = {};
};

// The options shared by several commands.
QCommandLineOption FolderOption();
QList<QCommandLineOption> HostOptions();    // --host, --host-url
QCommandLineOption LogOption();             // --log FILE
QList<QCommandLineOption> BookingOptions(); // --folder, host, --pnr, --now, --log
// Help text of the host choice and the web service's credentials.
QString HostChoiceHelp();

// The host that --host or --host-url, else TROV_HOST, else the program's settings
// choose; throws when none is configured.
HostChoice ChooseHost(const Invocation& invocation, const Settings& settings);
// Connects session to the chosen host; throws with the reason when it cannot be used.
void ConnectHost(HostSession& session, const HostChoice& choice);

int Run(const QStringList& arguments);

// An argument as a message quotes it: a long one is cut, so that a runaway argument does
// not flood the terminal.
QString Shown(const QString& argument);

// Writes text to standard error as UTF-8 (or to the hold that lives, see below).
void WriteStandardError(const QString& text);

// While it lives, what the main thread writes to standard error is kept in buffer
// instead, to be written later in its turn (a batch holds back the lines of the booking
// it composes while an earlier one is still converting). Holds do not nest.
class StandardErrorHold {
public:
    explicit StandardErrorHold(QByteArray& buffer);
    ~StandardErrorHold();
    StandardErrorHold(const StandardErrorHold&) = delete;
    StandardErrorHold& operator=(const StandardErrorHold&) = delete;
};
// The one form of a trov-cli error: "trov-cli: MESSAGE" on standard error.
void ReportError(const QString& message);

// Routes standard output through a stream that remembers the first write error with its
// reason; call at the start, before anything is written.
void GuardStandardOutput();

// Writes bytes to standard output and flushes them. A failure is reported at the end by
// StandardOutputIntact().
void WriteStandardOutput(const QByteArray& bytes);

// Whether everything written to standard output reached it; on false, reason holds the
// system's message (a full disk).
bool StandardOutputIntact(QString& reason);

} // namespace trov::cli
