#include "credentials.h"

#include <QList>

#include <sodium.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace trov {
namespace {

std::mutex g_holdMutex;
int g_holders = 0;
int g_dumpableBefore = 1;

void Acquire() {
    const std::lock_guard lock(g_holdMutex);
    if (g_holders++ == 0) {
        g_dumpableBefore = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

} // namespace

CredentialHold::CredentialHold() {
    Acquire();
}

CredentialHold::CredentialHold(const CredentialHold&) {
    Acquire();
}

CredentialHold::~CredentialHold() {
    const std::lock_guard lock(g_holdMutex);
    if (--g_holders == 0 && g_dumpableBefore > 0)
        prctl(PR_SET_DUMPABLE, g_dumpableBefore, 0, 0, 0);
}

void WipeText(QString& text) {
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeText(QByteArray& text) {
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(text.data(), size_t(text.size()));
    text.clear();
}

QString TakeSecretFromEnvironment(const char* name) {
    const size_t nameLength = std::strlen(name);
    QString value;
    QList<char*> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, nameLength) != 0 || (*entry)[nameLength] != '=')
            continue;
        if (entries.isEmpty())
            value = QString::fromLocal8Bit(*entry + nameLength + 1);
        entries.append(*entry);
    }
    unsetenv(name);
    // The entries' own bytes, name and value: the start-up copy in particular stays in
    // memory (and in /proc/PID/environ) after the variable is removed. The C library
    // frees no entry, so they can still be written.
    for (char* entry : entries)
        sodium_memzero(entry, std::strlen(entry));
    return value;
}

} // namespace trov
