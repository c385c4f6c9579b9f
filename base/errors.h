#pragma once

#include <QString>
#include <stdexcept>

// How failures travel through the program.
//
// A failure is thrown as a trov::Error. Its message is a whole sentence for the person who
// acts on it (the agent, an administrator reading trov-cli's output): it names what was
// wrong (the file, the setting, the host, the field) and why, in the terms that person
// knows. A subclass exists only where a caller must tell kinds of failure apart or needs
// more than the message: AutomationError (the host and its objects), HttpFailure (its
// kind: unreachable, untrusted, timed out, cancelled, malformed, too large), PdfSaveError
// (the agent's message and the converter's reason for the log), SmsNotSent (one message
// per box). Nothing else is thrown; a library's own exception is caught where it is
// called and thrown again as an Error that says what the program was doing.
//
// A step whose failure is expected and decided on by its caller at once (a kept
// connection that may have gone, a retry) returns a Result (base/result.h): the value or
// the Error that would have been thrown. std::optional means only "there is none", never
// "it failed". No function returns a bool with the reason in an out-parameter.
//
// Logic never shows or logs a failure itself. It throws, and a caller catches only to add
// what it knows (the step or the file: a new Error whose message includes the old one),
// to put a kind into the user's words (the web-service host turns each HttpFailure kind
// into its own sentence), or to decide (a mail without its PDF goes on as the missing
// attachment). The message reaches the user unchanged at the edge that speaks: a window
// through the Prompter, trov-cli on standard error and in its exit code, a service in its
// log. An exception never passes through Qt's event loop: a handler that runs inside one
// (a socket's signal, a timer) keeps the failure and its caller throws it once the loop
// has returned.

namespace trov {

// The program's one exception family. Carries a user-readable message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace trov
