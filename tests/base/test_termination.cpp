// SIGTERM and SIGINT are only recorded while private files are being worked on, and end
// the program at once otherwise. Each case runs in a child process of its own.
#include "base/termination.h"

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process; returns its wait status.
template <typename Body> int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(Termination, SignalsAreRecordedOnlyWhileDeferredAndEndTheProgramAfterwards) {
    for (const int signal : {SIGTERM, SIGINT}) {
        // Deferred: recorded, the notifier readable, the program goes on; it then ends by
        // the signal when asked to.
        int status = InChild([signal] {
            trov::InstallTerminationHandlers();
            {
                const trov::DeferredTermination deferred;
                ::raise(signal);
                if (trov::RecordedTermination() != signal)
                    ::_exit(10);
                pollfd wait{trov::TerminationNotifier(), POLLIN, 0};
                if (::poll(&wait, 1, 0) != 1)
                    ::_exit(11);
            }
            trov::EndByRecordedTermination();
            ::_exit(12); // not reached
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;

        // Not deferred: the signal's default action at once.
        status = InChild([signal] {
            trov::InstallTerminationHandlers();
            ::raise(signal);
            ::_exit(13); // not reached
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }

    // Nothing recorded: the program ends as it would.
    const int status = InChild([] {
        trov::InstallTerminationHandlers();
        trov::EndByRecordedTermination();
        ::_exit(7);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
}

} // namespace
