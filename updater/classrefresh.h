#pragma once

#include <QString>

#include <functional>

namespace trov {

class ChannelFactory;
class StepProgress;
class UpdateLog;
struct UpdateRun;

// The terminal as the updater uses it: a terminal object of its own for every entry.
struct UpdaterTerminal {
    // Creates the reservation desktop's terminal object; null when no desktop (host) is
    // configured.
    ChannelFactory* factory = nullptr;
    // Lets pending window messages run; may be empty.
    std::function<void()> pump;
    // Tells the user to sign in ("Please sign in Galileo Desktop!"), called when an entry
    // of a manual run meets the sign-in screen and is refused; may be empty.
    std::function<void()> askToSignIn{};
    // Set once an entry was refused for that reason.
    bool signInRequired = false;
};

// Sends one terminal entry and returns the collected response lines, each followed by
// CR LF, paging with "MD" while a screen ends with ")<SOM/>". A line is kept only when
// it, followed by CR LF, does not occur anywhere in the text collected so far. In
// manual mode a sign-in screen tells the user at once (askToSignIn), sets the terminal's
// signInRequired and cancels the entry (empty result). Nothing is logged but errors ("Error> " +
// text); the result then holds the lines collected before. Throws trov::Error when the terminal
// object cannot be created.
QString UpdaterTerminalEntry(const QString& entry, const UpdateRun& run, UpdaterTerminal& terminal,
                             UpdateLog& log);

// Reads the host's booking-class table ("RPTD/GB/257") and writes the English class
// names into the class-name columns of AirLines in the installed language database
// (the Chinese columns are never written). Never sends an entry in tray mode. Errors end
// the step with one "Error->" line; the run goes on.
void RefreshClasses(const UpdateRun& run, UpdaterTerminal& terminal, UpdateLog& log,
                    StepProgress& progress);

} // namespace trov
