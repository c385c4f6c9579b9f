#pragma once

#include "booking/placeholders.h"
#include "booking/worktables.h"

#include <QDate>
#include <QList>
#include <QString>

namespace trov {

// Where the fields of a flight availability display stand: columns counted from 0 in a
// line of the screen.
struct FlightDisplayColumns {
    // A header line: "DDMMM" at 4 with "*" at 60, or "DDMMM" at 22 after " DISPLAY*".
    static constexpr int kHeaderStar = 60;
    static constexpr int kHeaderDay = 4;
    static constexpr int kDisplayHeaderDay = 22;
    // A flight line: "N " (line number), then the airports, times and flight.
    static constexpr int kDeparture = 2;      // three letters, blank on a connecting leg
    static constexpr int kArrival = 6;        // three letters
    static constexpr int kDayPrefix = 10;     // "DD/" when the flight leaves on another day
    static constexpr int kDepartureTime = 10; // "HHMM", after a day prefix is taken out
    static constexpr int kDayChange = 14;     // "#" +1, "*" +2, "-" -1
    static constexpr int kArrivalTime = 15;   // "HHMM"
    static constexpr int kAirline = 21;       // two letters
    static constexpr int kFlightNumber = 23;  // up to four characters
};

// One flight line of a display.
struct DisplayedFlight {
    QDate date;        // the departure date
    QString departure; // as displayed: three blanks on a connecting leg
    QString arrival;
    QString airline;
    QString flightNumber;
    QString departureTime; // "HH:MM"
    QString arrivalTime;   // "HH:MM"
    int dayChange = 0;     // days from departure to arrival: -1 to 2

    // A connecting leg leaves from where the leg before it arrived.
    bool connecting() const { return departure == QStringLiteral("   "); }
};

// What one screen of a display holds.
struct DisplayScreen {
    // False when the screen has no flight line or no date to put its flights on: the
    // host's answer is then shown to the agent instead.
    bool hasFlights = false;
    QList<DisplayedFlight> flights;
};

// Reads the screens of one flight availability display, page after page. A display
// gives day and month only: the year is today's, or the next one when that day has
// passed. The date of the first page's header carries over to further pages without one.
class FlightDisplayParser {
public:
    explicit FlightDisplayParser(QDate today) : m_today(today) {}

    // The flights of a screen, lines ending in CR LF. Throws trov::Error naming the text
    // when a date or day of the display does not exist.
    DisplayScreen readScreen(const QString& screen);

private:
    QDate headerDate(const QString& line) const;
    DisplayedFlight readFlightLine(QString line, QDate& segmentDate) const;

    QDate m_today;
    QDate m_baseDate;
};

// The entry that asks for page (1 for the first) of a display command: the command
// itself, then "AM*" + carrier for a command ending in "*XX", else "A*". Empty when
// the command has no further pages (shorter than six characters).
QString DisplayPageEntry(const QString& command, int page);

// Appends a flight as an air segment row of the display's itinerary (its memo list
// catalogue as placeholder list) and returns its segment number. A connecting leg
// departs from the previous row's arrival, so that its details can be asked for.
QString AppendDisplayedFlight(AirTable& air, const DisplayedFlight& flight,
                              const PlaceholderList& catalogue);

// Once its details are read, a connecting leg shows its departure blank, as displayed.
void ShowDisplayedDeparture(AirTable& air, const QString& segNum, const DisplayedFlight& flight);

} // namespace trov
