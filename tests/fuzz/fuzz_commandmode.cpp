// Arbitrary bytes as the screens of an availability display that command mode reads:
// pages separated by form feeds, lines by "\n". Each page goes through the display
// parser, and its flights are written as air segment rows.
#include "base/errors.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"
#include "compose/flightdisplay.h"

#include <QDate>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace trov;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FlightDisplayParser parser(QDate(2026, 12, 20));
    WorkTables tables;
    PlaceholderList catalogue;
    catalogue.append(QStringLiteral("@DEPT"), QString());
    try {
        for (QString screen : input.split(QLatin1Char('\f'))) {
            screen.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            const DisplayScreen read = parser.readScreen(screen);
            if (!read.hasFlights && !read.flights.isEmpty())
                __builtin_trap(); // flights without a date to put them on
            for (const DisplayedFlight& flight : read.flights) {
                const QString segNum = AppendDisplayedFlight(tables.tbAirInfo, flight, catalogue);
                ShowDisplayedDeparture(tables.tbAirInfo, segNum, flight);
            }
        }
    } catch (const Error&) {
        // A date of the display that does not exist is named and stops the display.
    }
    DisplayPageEntry(input.left(16), int(size % 3) + 1);
    return 0;
}
