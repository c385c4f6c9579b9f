#pragma once

#include "stepresult.h"

#include <QString>

#include <functional>
#include <optional>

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

// What one terminal entry brought back.
struct TerminalReply {
    QString text;                 // the collected response lines, each followed by CR LF
    std::optional<QString> error; // why the entry ended early; nothing when it did not
};

// Sends one terminal entry and collects the response lines, paging with "MD" while a
// screen ends with ")<SOM/>". A line is kept only when it, followed by CR LF, does not
// occur anywhere in the text collected so far. In manual mode a sign-in screen tells the
// user at once (askToSignIn), sets the terminal's signInRequired and cancels the entry
// (no text, the error says why). An error of the host ends the entry: the reply holds the
// lines collected before and the error. Logs nothing. Throws trov::Error when the
// terminal object cannot be created.
TerminalReply UpdaterTerminalEntry(const QString& entry, const UpdateRun& run,
                                   UpdaterTerminal& terminal);

// One line of the host's booking-class table, read by its fixed positions: the airline
// code at 14-15 and the class letter at 11, both trimmed, the class name from 26 on (at
// most 100 characters, as it is). column is the class's English column (letter + "E"),
// empty without a letter. Nothing for the line "<SOM/>" that ends the table.
struct BookingClassLine {
    QString airline;
    QString column;
    QString className;
};
std::optional<BookingClassLine> ParseBookingClassLine(const QString& line);

// Reads the host's booking-class table ("RPTD/GB/257") and writes the English class
// names into the class-name columns of AirLines in the installed language database
// (the Chinese columns are never written). Never sends an entry in tray mode. An error
// of the entry is logged as "Error> ..." and the step goes on with the lines it has; any
// other error ends the step and is returned as its reason (the run logs it and goes on).
StepResult RefreshClasses(const UpdateRun& run, UpdaterTerminal& terminal, UpdateLog& log,
                          StepProgress& progress);

} // namespace trov
