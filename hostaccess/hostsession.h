#pragma once

#include "automation.h"
#include "hostlog.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace trov {

// An exchange that ended in an error: what was asked (a terminal entry, or the name and
// values of a structured request) and the error.
struct HostFailure {
    QString request;
    QString error;
    bool signInRequired = false; // the terminal answered with the desktop's sign-in screen
};

// Creates the two automation objects of the reservation desktop. Either call may throw.
class ChannelFactory {
public:
    virtual ~ChannelFactory() = default;
    virtual std::shared_ptr<TerminalEmulation> createTerminal() = 0;
    virtual std::shared_ptr<StructuredQuery> createStructuredQuery() = 0;
};

// The program's access to the reservation host: the terminal channel and the
// structured-query channel (either may be absent), the three exchange operations every
// import step uses, and the log of every exchange.
//
// The exchange operations never throw: a failure is written to the log as an error line
// and the caller gets what was collected before it.
class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The error-line prefix of the log.
    static const QString kErrorPrefix;
    // What the agent is told when the terminal answers with its sign-in screen (the
    // exchange then fails with signInRequired set).
    static const QString kSignInMessage;

    // Creates the terminal channel, then the structured-query channel. When either
    // creation fails the log gets "Error:" + the message and both channels are empty.
    void CreateChannels(ChannelFactory& factory);
    // Uses the given channels as they are (either may be null).
    void SetChannels(std::shared_ptr<TerminalEmulation> terminal,
                     std::shared_ptr<StructuredQuery> structured);
    void ReleaseChannels();
    bool hasTerminal() const { return m_terminal != nullptr; }
    bool hasStructuredQuery() const { return m_structured != nullptr; }

    // Called wherever an exchange lets pending window messages run (the GUI passes
    // QCoreApplication::processEvents). Empty by default.
    void setMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Sends a terminal entry and reads its whole response, paging with "MD"; returns
    // the collected lines, each followed by CR LF (without the ")<SOM/>" paging marks).
    // When the entry carries a secret (a password), pass that part as secret: the host
    // gets the entry unchanged, but the log shows asterisks wherever the secret occurs.
    // An entry answering the password prompt ("PASSWORD? ...") is masked without being
    // told, whoever sends it.
    QString SendTerminalEntry(const QString& entry, const QString& secret = {});
    // Sends an XML Select request with the application block; returns the reply as the
    // host gave it, or an empty text when the exchange failed.
    QString SendStructuredQuery(const QString& request);
    void AddLogLine(const QString& line);

    // The error that ended the last exchange; empty when it succeeded.
    const QString& lastError() const { return m_lastError; }
    // Whether the last exchange ended at the desktop's sign-in screen.
    bool signInRequired() const { return m_signInRequired; }
    // The exchanges that failed since the last call, oldest first; the list starts again.
    QList<HostFailure> takeFailures() { return std::exchange(m_failures, {}); }

    HostLog& log() { return m_log; }
    const HostLog& log() const { return m_log; }

    // The block identifying this program to the host, sent beside every structured
    // query; built from the vendor and source identifiers of the build.
    static QString ApplicationBlock();
    // An XML text for the log: a line break between every ">" and a directly
    // following "<", nothing else changed.
    static QString LogForm(const QString& xml);

private:
    void pump();
    // Logs an XML text in log form.
    void logXml(const QString& xml);
    // The text with the secret of the running entry masked.
    QString masked(QString text) const;
    void fail(const QString& request, const QString& message, bool signInRequired = false);
    TerminalEmulation& terminal() const;
    StructuredQuery& structuredQuery() const;

    HostLog m_log;
    std::shared_ptr<TerminalEmulation> m_terminal;
    std::shared_ptr<StructuredQuery> m_structured;
    std::function<void()> m_pump;
    QString m_secret; // masked in every log line while an entry carrying it runs
    QString m_lastError;
    bool m_signInRequired = false;
    QList<HostFailure> m_failures;
};

} // namespace trov
