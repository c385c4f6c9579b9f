#pragma once

namespace trov {

// SIGTERM and SIGINT while a program works on private files (an itinerary in a temporary
// folder, a converter it started): while a DeferredTermination lives, such a signal is
// only recorded, so that the waits of the work end early, the helper is stopped and the
// private files are removed by their owners; the program then ends by the signal with
// EndByRecordedTermination(). Outside that time the signals end the program at once, as
// they always do. The handler does nothing but async-signal-safe calls.

// Installs the handlers; a program that wants this calls it once at its start.
void InstallTerminationHandlers();

// The signal recorded so far (SIGTERM or SIGINT); 0 when none.
int RecordedTermination();

// A descriptor that becomes readable once a signal has been recorded (and stays so), for
// a wait that should end at once; -1 when the handlers are not installed.
int TerminationNotifier();

// When a signal was recorded: ends the program by it, as its default action does.
void EndByRecordedTermination();

class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;
};

} // namespace trov
