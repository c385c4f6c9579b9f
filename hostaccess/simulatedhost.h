#pragma once

#include "automation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace trov {

// The simulated reservation host: a folder of recorded replies and screens with one
// rules file, host.json. It serves both automation interfaces from one shared state
// (the booking open in the terminal and the paging position of the last entry), so a
// structured request that opens a booking changes what the terminal answers next.
//
// host.json is read and checked when the host is loaded; reply and screen files are
// read only when a rule uses them, so a file that vanished after loading surfaces as an
// automation error naming the file. Each of them must be a regular file inside the folder
// (links followed) of at most kFileLimit bytes.
class SimulatedHost : public TerminalEmulation, public StructuredQuery {
public:
    // The largest host.json, reply or screen file read; only regular files are read.
    static constexpr qsizetype kFileLimit = qsizetype(16) * 1024 * 1024;

    // Loads folder/host.json. Throws trov::Error naming the folder or file and the fault
    // (for malformed JSON with line and column).
    static std::shared_ptr<SimulatedHost> load(const QString& folder);

    // TerminalEmulation
    void MakeEntry(const QString& entry) override;
    int NumResponseLines() override;
    QString ResponseLine(int index) override;

    // StructuredQuery
    QString ExecuteXMLQuery(const QString& request, const QString& application) override;

    QString folder() const { return m_folder; }
    // Record locator of the booking open in the terminal; empty when none.
    QString currentBooking() const { return m_current; }
    // The application block passed with the last structured request.
    QString lastApplication() const { return m_lastApplication; }

    struct StructuredRule {
        QStringList when;
        std::optional<QString> current;
        QString reply;
        std::optional<QString> error;
        std::optional<QString> setCurrent;
    };
    struct TerminalRule {
        QString entry;
        bool isPrefix = false;
        std::optional<QString> current;
        QStringList screens;
        std::optional<QString> error;
        std::optional<QString> setCurrent;
    };

private:
    SimulatedHost() = default;
    void delay() const;
    bool currentMatches(const std::optional<QString>& current) const;
    const TerminalRule* findTerminalRule(const QString& entry) const;
    QString readTextFile(const QString& relativePath) const;
    // Makes screen number index of the last entry's rule the current screen.
    void showScreen(qsizetype index);

    QString m_folder;
    bool m_signedIn = true;
    QString m_current;
    int m_latencyMs = 0;
    QList<StructuredRule> m_structured;
    QList<TerminalRule> m_terminal;

    // Screens of the last entry and the one shown; the shown screen's lines.
    QStringList m_pendingScreens;
    qsizetype m_shownScreen = -1;
    QStringList m_screen;
    QString m_lastApplication;
};

// The text of an entry as the terminal receives it: what is inside <FORMAT>...</FORMAT>,
// or the whole text when it is not wrapped that way.
QString UnwrapTerminalEntry(const QString& entry);

// Splits the text of a screen file into response lines: at LF, with a CR before the LF
// removed; a final line break does not start another line.
QStringList SplitScreenLines(const QString& text);

} // namespace trov
