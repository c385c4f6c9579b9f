#include "commandmode.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/prompter.h"
#include "booking/pagetree.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"
#include "hostsession.h"

namespace trov {
namespace {

// A date of the display that does not exist stops the command.
class ConversionError : public Error {
public:
    using Error::Error;
};

QDate RequireDate(int year, int month, int day, const QString& source) {
    const QDate date(year, month, day);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(source));
    return date;
}

int RequireNumber(const QString& text, const QString& what) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("%1: '%2' is not a valid number").arg(what, text));
    return value;
}

// The base date of a header line, or an invalid date when the line is no header.
QDate HeaderDate(const QString& line) {
    QString day, month;
    if (line.size() >= 61 && line.at(60) == QLatin1Char('*')) {
        day = line.mid(4, 2);
        month = line.mid(6, 3);
    } else if (line.contains(QStringLiteral(" DISPLAY*"))) {
        day = line.mid(22, 2);
        month = line.mid(24, 3);
    } else {
        return {};
    }
    const QString monthNumber = MonthNumber(month);
    if (monthNumber.isEmpty())
        throw ConversionError(QStringLiteral("'%1' is not a month").arg(month));
    const QDate today = Clock::today();
    QDate date = RequireDate(today.year(), monthNumber.toInt(),
                             RequireNumber(day, QStringLiteral("Day")), day + month);
    if (date < today)
        date = RequireDate(today.year() + 1, date.month(), date.day(), day + month);
    return date;
}

QString ClockTime(const QString& hhmm) {
    return hhmm.left(2) + QLatin1Char(':') + hhmm.mid(2, 2);
}

int DayDifference(QChar indicator) {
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

TerminalCommandMode::Result TerminalCommandMode::RunTerminalCommand(const QString& text,
                                                                    int furtherPages, bool split,
                                                                    bool debugMode) {
    Result result;
    if (!text.startsWith(QLatin1Char('A'))) {
        m_ctx.prompter.error(m_ctx.errorPrefix + QStringLiteral(": ") +
                             m_builders.context().message(QStringLiteral("ACMD")));
        return result;
    }
    PnrImporter importer(m_ctx);
    importer.ResetBooking();
    WorkTable& seg = m_ctx.tables.tbAirInfo;
    const int pages = std::clamp(furtherPages, 0, 9) + 1;
    QDate baseDate;
    bool lastPageHadFlights = false;
    try {
        for (int page = 1; page <= pages; ++page) {
            QString entry = text;
            if (page > 1) {
                if (text.size() >= 3 && text.at(text.size() - 3) == QLatin1Char('*'))
                    entry = QStringLiteral("AM*") + text.right(2);
                else if (text.size() < 6)
                    break;
                else
                    entry = QStringLiteral("A*");
            }
            result.lastReply = NormaliseTerminalText(m_ctx.host.SendTerminalEntry(entry));
            if (!m_ctx.host.lastError().isEmpty()) {
                m_ctx.prompter.error(m_ctx.errorPrefix + QStringLiteral(": ") +
                                     m_ctx.host.lastError());
                return result;
            }
            QStringList lines = result.lastReply.split(QStringLiteral("\r\n"));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast(); // the break that ends the last line
            qsizetype first = -1;
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].startsWith(QStringLiteral("1 "))) {
                    first = i;
                    break;
                }
            for (qsizetype i = 0; first >= 0 && i <= first; ++i) {
                const QDate header = HeaderDate(lines[i]);
                if (header.isValid()) {
                    baseDate = header;
                    break;
                }
            }
            lastPageHadFlights = first >= 0 && baseDate.isValid();
            if (!lastPageHadFlights) {
                // No flights, or no date to put them on: show the host's answer.
                m_ctx.prompter.error(m_ctx.errorPrefix + QStringLiteral(": \r\n") +
                                     ShownAnswer(result.lastReply));
                return result;
            }
            QDate segmentDate = baseDate;
            int expected = 1;
            for (qsizetype i = first; i + 1 < lines.size(); ++i) {
                QString line = lines[i];
                // Two characters: the line number and a blank, so lines 10 and up never match.
                if (line.left(2) != QString::number(expected) + QLatin1Char(' '))
                    continue;
                ++expected;
                if (line.size() > 12 && line.at(12) == QLatin1Char('/')) {
                    const int dd = RequireNumber(line.mid(10, 2), QStringLiteral("Day"));
                    line.remove(10, 3);
                    const int d = baseDate.day();
                    if (d > dd) {
                        if (d >= 28 && dd <= 2)
                            segmentDate = baseDate.addMonths(1);
                        segmentDate = RequireDate(segmentDate.year(), segmentDate.month(), dd,
                                                  QString::number(dd));
                    } else if (d == dd) {
                        segmentDate = baseDate;
                    } else if (dd - d <= 2) {
                        segmentDate = baseDate.addDays(dd - d);
                    } else {
                        const QDate previousMonth = baseDate.addMonths(-1);
                        segmentDate = RequireDate(previousMonth.year(), previousMonth.month(), dd,
                                                  QString::number(dd));
                    }
                }
                const QString departure = line.mid(2, 3);
                const bool connecting = departure == QStringLiteral("   ");
                const QString previousArrival =
                    seg.isEmpty() ? QString()
                                  : seg.value(seg.rowCount() - 1, QStringLiteral("EndAirp"));
                const int difference = DayDifference(line.size() > 14 ? line.at(14) : QChar());
                const QString segNum = QString::number(seg.rowCount() + 1);
                seg.append();
                seg.setField(QStringLiteral("Params"), m_ctx.state.FlightCatalogue.text());
                seg.setField(QStringLiteral("SegNum"), segNum);
                seg.setField(QStringLiteral("AirV"), line.mid(21, 2));
                seg.setField(QStringLiteral("FltNum"), line.mid(23, 4));
                seg.setField(QStringLiteral("StartAirp"), connecting ? previousArrival : departure);
                seg.setField(QStringLiteral("Dt"), FormatHostDate(segmentDate));
                seg.setField(QStringLiteral("StartTm"), ClockTime(line.mid(10, 4)));
                seg.setField(QStringLiteral("DayChg"), QString::number(difference + 2));
                const QString week = QString::number(WeekdayNumber(segmentDate));
                seg.setField(QStringLiteral("StartWeek"), week);
                const QDate arrival = segmentDate.addDays(difference);
                seg.setField(QStringLiteral("Et"), FormatHostDate(arrival));
                seg.setField(QStringLiteral("EndWeek"),
                             difference == 0 ? week : QString::number(WeekdayNumber(arrival)));
                seg.setField(QStringLiteral("EndTm"), ClockTime(line.mid(15, 4)));
                seg.setField(QStringLiteral("EndAirp"), line.mid(6, 3));
                seg.post();
                importer.FetchSegmentDetails(segNum);
                if (connecting && seg.locate(QStringLiteral("SegNum"), segNum)) {
                    seg.edit();
                    seg.setField(QStringLiteral("StartAirp"), departure);
                    seg.post();
                }
            }
        }
    } catch (const Error& e) {
        m_ctx.prompter.error(e.message());
        return result;
    }
    if (!lastPageHadFlights)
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
