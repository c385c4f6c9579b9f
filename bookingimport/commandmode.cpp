#include "commandmode.h"

#include "base/clock.h"
#include "base/errors.h"
#include "booking/pagetree.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"
#include "compose/flightdisplay.h"
#include "hostaccess/hostsession.h"

namespace trov {
namespace {

// The host's answer as an error box shows it: a screen is 64 columns wide and a display
// a few pages long, so longer lines and answers are cut rather than shown whole.
QString ShownAnswer(const QString& reply) {
    constexpr qsizetype kLineLength = 200;
    constexpr qsizetype kLines = 100;
    const QStringList lines = reply.split(QStringLiteral("\r\n"));
    QString shown;
    for (qsizetype i = 0; i < lines.size() && i < kLines; ++i) {
        const QString& line = lines[i];
        shown +=
            line.size() > kLineLength
                ? line.left(kLineLength) + QStringLiteral("... (%1 characters)").arg(line.size())
                : line;
        if (i + 1 < lines.size())
            shown += QStringLiteral("\r\n");
    }
    if (lines.size() > kLines)
        shown += QStringLiteral("... (%1 lines)").arg(lines.size());
    return shown;
}

} // namespace

QString TerminalCommandMode::ReadDisplay(const QString& command, int pages, Result& result) {
    PnrImporter importer(m_ctx);
    importer.ResetBooking();
    AirTable& air = m_ctx.tables.tbAirInfo;
    FlightDisplayParser parser(Clock::today());
    try {
        for (int page = 1; page <= pages; ++page) {
            const QString entry = DisplayPageEntry(command, page);
            if (entry.isEmpty())
                break;
            result.lastReply = NormaliseTerminalText(m_ctx.host.SendTerminalEntry(entry));
            if (!m_ctx.host.lastError().isEmpty())
                return m_ctx.errorPrefix + QStringLiteral(": ") + m_ctx.host.lastError();
            const DisplayScreen screen = parser.readScreen(result.lastReply);
            if (!screen.hasFlights) // no flights, or no date to put them on
                return m_ctx.errorPrefix + QStringLiteral(": \r\n") + ShownAnswer(result.lastReply);
            for (const DisplayedFlight& flight : screen.flights) {
                const QString segNum =
                    AppendDisplayedFlight(air, flight, m_ctx.state.FlightCatalogue);
                importer.FetchSegmentDetails(segNum);
                ShowDisplayedDeparture(air, segNum, flight);
            }
        }
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

TerminalCommandMode::Result TerminalCommandMode::RunTerminalCommand(const QString& text,
                                                                    int furtherPages, bool split,
                                                                    bool debugMode) {
    Result result;
    if (!text.startsWith(QLatin1Char('A'))) {
        result.error = m_ctx.errorPrefix + QStringLiteral(": ") +
                       m_builders.context().message(QStringLiteral("ACMD"));
        return result;
    }
    result.error = ReadDisplay(text, std::clamp(furtherPages, 0, 9) + 1, result);
    if (!result.error.isEmpty())
        return result;
    m_ctx.tree.clear();
    PageTree::Node& node = m_ctx.tree.addPassenger(QStringLiteral("1.") + text);
    PageTree::setChecked(node, true);
    m_builders.BuildGlobalPlaceholders();
    m_builders.BuildPassengerMemos();
    m_builders.BuildFlightMemos();
    result.document = m_assembly.ComposeItinerary(split, debugMode);
    result.composed = true;
    return result;
}

} // namespace trov
