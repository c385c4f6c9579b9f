#pragma once

#include <QByteArray>
#include <QString>

namespace trov {

// Marks the process as holding host credentials for as long as one holder lives: the
// process is then not dumpable, so that no core file and no other process of the same
// user (through /proc or a debugger) reads the password from its memory. When the last
// holder ends, the process is as dumpable as it was before the first.
class CredentialHold {
public:
    CredentialHold();
    CredentialHold(const CredentialHold&);
    CredentialHold& operator=(const CredentialHold&) = default;
    ~CredentialHold();
};

// Overwrites the text with zeros before it is released, when this is its only owner (a
// shared copy is left to its other owners, the last of which wipes it); the text is
// empty afterwards.
void WipeText(QString& text);
void WipeText(QByteArray& text);

// The value of an environment variable that holds a secret, taken out of the
// environment: its bytes there are overwritten and the variable removed, so that neither
// /proc/PID/environ nor a child process sees it. Empty when the variable is not set.
QString TakeSecretFromEnvironment(const char* name);

} // namespace trov
