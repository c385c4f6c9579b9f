#pragma once

#include "base/prompter.h"
#include "booking/compositionstate.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "bookingimport/commandmode.h"
#include "bookingimport/pnrimport.h"
#include "compose/documentassembly.h"
#include "hostaccess/hostsession.h"
#include "itinerarycheck/reservations.h"
#include "itinerarycheck/trip.h"
#include "platform/languagefile.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QString>

namespace trov {

class DeliveryRecorder;

// What the editor and delivery need of the program that holds the booking: its folder,
// reference data, host, working tables, composition state and tree, and the import and
// composition of a booking. The application's workspace provides it; the editor never
// reaches up to the application itself.
class ItinerarySession {
public:
    virtual ~ItinerarySession() = default;

    virtual ImportOutcome importBooking(const QString& recordLocator) = 0;
    virtual QString selectTemplate(const QString& sno) = 0;
    virtual ComposedDocument compose(bool split, bool debugMode) = 0;
    virtual TerminalCommandMode::Result runCommand(const QString& text, int furtherPages,
                                                   bool split, bool debugMode) = 0;
    // Stores the further pages of command mode when they differ from those read at start.
    // Throws trov::Error when the settings cannot be saved.
    virtual void rememberCommandPages(int pages) = 0;
    // Whether printing shows the preview instead (the workstation's Sysdb isViewL).
    virtual bool previewInsteadOfPrinting() = 0;

    virtual const QString& programFolder() const = 0;
    // The program's settings file, read once.
    virtual Settings& settings() = 0;
    virtual const LanguageFile& language() const = 0;
    virtual QString errorPrefix() const = 0;
    virtual Prompter& prompter() = 0;
    virtual Da& da() = 0;
    virtual HostSession& host() = 0;
    virtual WorkTables& tables() = 0;
    virtual CompositionState& state() = 0;
    virtual PageTree& tree() = 0;
    // Where the session's deliveries are recorded; nothing: they are not.
    virtual DeliveryRecorder* deliveryRecorder() { return nullptr; }
    // The booking as the trip check, the calendar and the reservations read it, shared
    // by every reader until the booking changes.
    virtual TripReading& tripReading() = 0;
    // Keeps what the booking's reservations share from one save to the next.
    virtual ReservationsWriter& reservationsWriter() = 0;
};

} // namespace trov
