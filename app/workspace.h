#pragma once

#include "booking/compositionstate.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "bookingimport/commandmode.h"
#include "bookingimport/pnrimport.h"
#include "compose/bandbuilders.h"
#include "compose/documentassembly.h"
#include "editor/deliveryrecorder.h"
#include "editor/itinerarysession.h"
#include "history/changessince.h"
#include "hostaccess/hostsession.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QString>

#include <memory>

namespace trov {

class Prompter;

// The main program's state without windows: program folder, the settings file,
// reference data, host session, working tables, composition state and the
// passenger/ticket tree. The main window and trov-cli each hold one.
class Workspace : public ItinerarySession {
public:
    // Reads the settings file of the program folder and opens the reference databases;
    // database errors go to prompter, as do those of a later switch of the translation
    // data (Da::reopenLanguageDatabase), and the workspace stays usable.
    Workspace(const QString& programFolder, Prompter& prompter);

    // Connects the host channels to the simulated host in folder. False (with the
    // reason in the log) when the folder is unusable.
    bool connectHost(const QString& hostFolder);

    // Imports the booking with the given record locator (empty: the one open in the
    // terminal; letters are taken in capitals), as the start-up timer and the
    // record-locator dialog do. Without a usable language database nothing is asked of
    // the host and the outcome says so.
    ImportOutcome importBooking(const QString& recordLocator) override;

    // Loads a template with the print fields of the settings file; returns its name. A
    // number that does not exist keeps the template in use (the agent is told).
    QString selectTemplate(const QString& sno) override;
    // The default template of the workstation (Sysdb ctmpdef).
    QString defaultTemplate();
    ComposedDocument compose(bool split, bool debugMode) override;
    // Command mode: a schedule itinerary from an availability entry.
    TerminalCommandMode::Result runCommand(const QString& text, int furtherPages, bool split,
                                           bool debugMode) override;
    void rememberCommandPages(int pages) override;
    bool previewInsteadOfPrinting() override;

    const QString& programFolder() const override { return m_programFolder; }
    Settings& settings() override { return m_settings; }
    const Settings& settings() const { return m_settings; }
    const LanguageFile& language() const override { return m_language; }
    QString errorPrefix() const override { return m_errorPrefix; }
    Prompter& prompter() override { return m_prompter; }
    Da& da() override { return *m_da; }
    ItineraryBuilders& builders() { return *m_builders; }
    DocumentAssembly& assembly() { return *m_assembly; }
    HostSession& host() override { return m_host; }
    // The working tables complete: row memo lists the import left pending are built first.
    WorkTables& tables() override;
    CompositionState& state() override { return m_state; }
    PageTree& tree() override { return m_tree; }
    DeliveryRecorder* deliveryRecorder() override { return m_recorder.get(); }

    // Opens the user's delivery history (DefaultHistoryPath, or historyPath when given)
    // and removes the deliveries older than [History] KeepDays, as a program does at its
    // start; later deliveries are recorded there. A history that cannot be opened, and a
    // KeepDays that is no number of days (the default then holds), are warnings through
    // the prompter; the work goes on without the history until a delivery opens it.
    void startHistory(const QString& historyPath = QString());
    // The deliveries the imports compared with, kept between imports.
    DeliveredBookings& deliveredBookings() { return m_delivered; }
    TripReading& tripReading() override { return m_tripReading; }
    ReservationsWriter& reservationsWriter() override { return m_reservationsWriter; }

private:
    // Compares the booking just imported with its last delivery in the started history:
    // the state's SinceDelivery and the placeholders @CHANGES_E and @CHANGES_C. A history
    // that cannot be read is a warning naming it; the import stands.
    void noteChangesSinceDelivery();
    void showOpenProblems(const QStringList& problems);
    // A message of the interface language; fallback where the language file lacks it.
    QString message(const QString& key, const char* fallback) const;

    QString m_programFolder;
    Prompter& m_prompter;
    Settings m_settings;
    int m_commandPagesAtStart = 0;
    LanguageFile m_language;
    QString m_errorPrefix;
    std::unique_ptr<Da> m_da;
    HostSession m_host;
    WorkTables m_tables;
    CompositionState m_state;
    PageTree m_tree;
    TripReading m_tripReading; // read again when the booking in the tables changes
    ReservationsWriter m_reservationsWriter;
    PlaceholderCatalogue m_catalogue;
    std::unique_ptr<ItineraryBuilders> m_builders;
    std::unique_ptr<DocumentAssembly> m_assembly;
    std::unique_ptr<DeliveryRecorder> m_recorder;
    DeliveredBookings m_delivered;
    QString m_historyWarning; // the last warning given of the history
};

} // namespace trov
