/*
 * Turns SIGTERM and SIGINT into a stored signal number and a byte in a pipe while a
 * DeferredTermination lives, and otherwise lets them take their default action. The handler shares
 * only atomics and the pipe with normal code. Deferred work checks the number or waits on the
 * pipe, cleans up, then calls EndByRecordedTermination().
 */
#include "termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace trov {
namespace {

std::atomic<int> g_deferring{0};
std::atomic<int> g_recorded{0};
int g_notifier[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

void OnTermination(int signal) {
    if (g_deferring.load() == 0) {
        // Nothing to clean up: the default action, once this handler returns (the signal
        // is blocked until then).
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    int expected = 0;
    // The first signal wins: after SIGINT (2), a later SIGTERM finds 2 instead of 0 and changes
    // nothing.
    g_recorded.compare_exchange_strong(expected, signal);
    // write() may change errno, which the interrupted code may still have to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_notifier[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void InstallTerminationHandlers() {
    if (g_notifier[0] >= 0)
        return;
    // Non-blocking, so that a full pipe cannot hang the handler. Without a pipe no handler is
    // installed.
    if (::pipe2(g_notifier, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_notifier[0] = g_notifier[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

int RecordedTermination() {
    return g_recorded.load();
}

int TerminationNotifier() {
    return g_notifier[0];
}

void EndByRecordedTermination() {
    const int signal = g_recorded.load();
    if (signal == 0)
        return;
    // Must precede raise(), or OnTermination would run again.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

DeferredTermination::DeferredTermination() {
    // A count, so that nested objects defer until the last one goes.
    g_deferring.fetch_add(1);
}

DeferredTermination::~DeferredTermination() {
    g_deferring.fetch_sub(1);
}

} // namespace trov
