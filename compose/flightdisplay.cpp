#include "flightdisplay.h"

#include "base/errors.h"
#include "booking/segmentdays.h"
#include "booking/worktables.h"

namespace trov {
namespace {

using Columns = FlightDisplayColumns;

QDate RequireDate(int year, int month, int day, const QString& source) {
    const QDate date(year, month, day);
    if (!date.isValid())
        throw Error(QStringLiteral("'%1' is not a valid date").arg(source));
    return date;
}

int RequireNumber(const QString& text, const QString& what) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("%1: '%2' is not a valid number").arg(what, text));
    return value;
}

QString ClockTime(const QString& hhmm) {
    return hhmm.left(2) + QLatin1Char(':') + hhmm.mid(2, 2);
}

int DayChange(QChar indicator) {
    switch (indicator.unicode()) {
    case '#':
        return 1;
    case '*':
        return 2;
    case '-':
        return -1;
    default:
        return 0;
    }
}

} // namespace

QDate FlightDisplayParser::headerDate(const QString& line) const {
    int at = -1;
    if (line.size() > Columns::kHeaderStar && line.at(Columns::kHeaderStar) == QLatin1Char('*'))
        at = Columns::kHeaderDay;
    else if (line.contains(QStringLiteral(" DISPLAY*")))
        at = Columns::kDisplayHeaderDay;
    else
        return {};
    const QString day = line.mid(at, 2);
    const QString month = line.mid(at + 2, 3);
    const QString monthNumber = MonthNumber(month);
    if (monthNumber.isEmpty())
        throw Error(QStringLiteral("'%1' is not a month").arg(month));
    QDate date = RequireDate(m_today.year(), monthNumber.toInt(),
                             RequireNumber(day, QStringLiteral("Day")), day + month);
    if (date < m_today)
        date = RequireDate(m_today.year() + 1, date.month(), date.day(), day + month);
    return date;
}

DisplayedFlight FlightDisplayParser::readFlightLine(QString line, QDate& segmentDate) const {
    // A day prefix "DD/" moves the flight to that day, within two days after the base
    // date, else in the base date's month, the next one across a month end, or the one
    // before.
    if (line.size() > Columns::kDayPrefix + 2 &&
        line.at(Columns::kDayPrefix + 2) == QLatin1Char('/')) {
        const int dd = RequireNumber(line.mid(Columns::kDayPrefix, 2), QStringLiteral("Day"));
        line.remove(Columns::kDayPrefix, 3);
        const int d = m_baseDate.day();
        if (d > dd) {
            if (d >= 28 && dd <= 2)
                segmentDate = m_baseDate.addMonths(1);
            segmentDate =
                RequireDate(segmentDate.year(), segmentDate.month(), dd, QString::number(dd));
        } else if (d == dd) {
            segmentDate = m_baseDate;
        } else if (dd - d <= 2) {
            segmentDate = m_baseDate.addDays(dd - d);
        } else {
            const QDate previousMonth = m_baseDate.addMonths(-1);
            segmentDate =
                RequireDate(previousMonth.year(), previousMonth.month(), dd, QString::number(dd));
        }
    }
    DisplayedFlight flight;
    flight.date = segmentDate;
    flight.departure = line.mid(Columns::kDeparture, 3);
    flight.arrival = line.mid(Columns::kArrival, 3);
    flight.departureTime = ClockTime(line.mid(Columns::kDepartureTime, 4));
    flight.dayChange =
        DayChange(line.size() > Columns::kDayChange ? line.at(Columns::kDayChange) : QChar());
    flight.arrivalTime = ClockTime(line.mid(Columns::kArrivalTime, 4));
    flight.airline = line.mid(Columns::kAirline, 2);
    flight.flightNumber = line.mid(Columns::kFlightNumber, 4);
    return flight;
}

DisplayScreen FlightDisplayParser::readScreen(const QString& screen) {
    QStringList lines = screen.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("1 "))) {
            first = i;
            break;
        }
    for (qsizetype i = 0; first >= 0 && i <= first; ++i) {
        const QDate header = headerDate(lines[i]);
        if (header.isValid()) {
            m_baseDate = header;
            break;
        }
    }
    DisplayScreen result;
    result.hasFlights = first >= 0 && m_baseDate.isValid();
    if (!result.hasFlights)
        return result;
    QDate segmentDate = m_baseDate;
    int expected = 1;
    // The last line of a screen is the display's own (its end or a prompt), never a flight.
    for (qsizetype i = first; i + 1 < lines.size(); ++i) {
        // Two characters: the line number and a blank, so lines 10 and up never match.
        if (lines[i].left(2) != QString::number(expected) + QLatin1Char(' '))
            continue;
        ++expected;
        result.flights.append(readFlightLine(lines[i], segmentDate));
    }
    return result;
}

QString DisplayPageEntry(const QString& command, int page) {
    if (page <= 1)
        return command;
    if (command.size() >= 3 && command.at(command.size() - 3) == QLatin1Char('*'))
        return QStringLiteral("AM*") + command.right(2);
    if (command.size() < 6)
        return {};
    return QStringLiteral("A*");
}

QString AppendDisplayedFlight(AirTable& air, const DisplayedFlight& flight,
                              const PlaceholderList& catalogue) {
    const QString previousArrival =
        air.isEmpty() ? QString() : air.value(air.rowCount() - 1, AirField::EndAirp);
    const QString segNum = QString::number(air.rowCount() + 1);
    air.append();
    air.setList(catalogue);
    air.setField(AirField::SegNum, segNum);
    air.setField(AirField::AirV, flight.airline);
    air.setField(AirField::FltNum, flight.flightNumber);
    air.setField(AirField::StartAirp, flight.connecting() ? previousArrival : flight.departure);
    air.setField(AirField::Dt, FormatHostDate(flight.date));
    air.setField(AirField::StartTm, flight.departureTime);
    SetSegmentDays(air, flight.date, flight.dayChange);
    air.setField(AirField::EndTm, flight.arrivalTime);
    air.setField(AirField::EndAirp, flight.arrival);
    air.post();
    return segNum;
}

void ShowDisplayedDeparture(AirTable& air, const QString& segNum, const DisplayedFlight& flight) {
    if (flight.connecting() && air.locate(AirField::SegNum, segNum)) {
        air.edit();
        air.setField(AirField::StartAirp, flight.departure);
        air.post();
    }
}

} // namespace trov
