// The versions of a calendar's events against the states the last file delivered: which
// events count up, which are cancelled, and which are left alone.
#include "itinerarycheck/calendarfile.h"
#include "tests/tripcheck/tripfixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace trov;

namespace {

CalendarContext Context(const QList<CalendarEventState>& delivered = {}) {
    CalendarContext c;
    c.airports = TestAirports();
    c.stamp = QDateTime(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    c.delivered = delivered;
    return c;
}

Trip TwoFlights() {
    Trip trip;
    trip.recordLocator = QStringLiteral("Q7RT2K");
    trip.flights << Flight("1", "CI 100", "TPE-NRT", "20270301", "08:00", "20270301", "12:00")
                 << Flight("2", "CI 101", "NRT-HKG", "20270305", "13:00", "20270305", "16:00");
    return trip;
}

const CalendarEventState* Find(const QList<CalendarEventState>& events, const char* flight) {
    for (const CalendarEventState& e : events)
        if (e.uid.contains(QLatin1String(flight)))
            return &e;
    return nullptr;
}

} // namespace

TEST(CalendarVersions, OnlyWhatLeftTheBookingIsCancelled) {
    const CalendarFile first = MakeCalendar(TwoFlights(), Context());
    ASSERT_EQ(first.events.size(), 2);
    for (const CalendarEventState& e : first.events) {
        EXPECT_EQ(e.sequence, 0);
        EXPECT_FALSE(e.cancelled);
        EXPECT_TRUE(e.event.startsWith("BEGIN:VEVENT\r\n")) << e.event.toStdString();
    }

    // Read back from the text alone (a calendar beside a mail), the states are the same.
    const QList<CalendarEventState> read = CalendarEventStates(first.text);
    ASSERT_EQ(read.size(), first.events.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].uid, first.events[i].uid);
        EXPECT_EQ(read[i].sequence, first.events[i].sequence);
        EXPECT_EQ(read[i].fingerprint, first.events[i].fingerprint) << read[i].uid.toStdString();
        EXPECT_EQ(read[i].cancelled, first.events[i].cancelled);
    }
    EXPECT_TRUE(CalendarEventStates("no calendar").isEmpty());

    // The return flight's times cannot be: it is left out, still booked, not cancelled.
    Trip broken = TwoFlights();
    broken.flights[1].arriveTime = T("11:00");
    const CalendarFile leftOut = MakeCalendar(broken, Context(first.events));
    EXPECT_EQ(leftOut.leftOut.size(), 1);
    EXPECT_FALSE(leftOut.text.contains("STATUS:CANCELLED"));
    ASSERT_EQ(leftOut.events.size(), 1);
    EXPECT_EQ(leftOut.events[0].sequence, 0); // the outbound flight did not change

    // Gone from the booking: sent once more as cancelled, one version up, no reminder.
    Trip oneWay = TwoFlights();
    oneWay.flights.removeLast();
    const CalendarFile cancelled = MakeCalendar(oneWay, Context(first.events));
    const QList<CalendarEventState> readCancelled = CalendarEventStates(cancelled.text);
    ASSERT_EQ(readCancelled.size(), 2);
    EXPECT_TRUE(readCancelled[1].cancelled);
    EXPECT_EQ(readCancelled[1].sequence, 1);
    const CalendarEventState* gone = Find(cancelled.events, "CI101");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->cancelled);
    EXPECT_EQ(gone->sequence, 1);
    EXPECT_TRUE(cancelled.text.contains("STATUS:CANCELLED\r\n"));
    EXPECT_EQ(cancelled.text.count("BEGIN:VALARM"), 1); // the outbound flight's alone
    // Its arrival zone, which no other event uses, is defined.
    EXPECT_TRUE(cancelled.text.contains("TZID:Asia/Hong_Kong\r\n"));

    // Booked again after the cancellation: a new version of the event, not cancelled.
    QList<CalendarEventState> afterCancel = {*Find(cancelled.events, "CI100"), *gone};
    const CalendarFile rebooked = MakeCalendar(TwoFlights(), Context(afterCancel));
    const CalendarEventState* back = Find(rebooked.events, "CI101");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->cancelled);
    EXPECT_EQ(back->sequence, 2);
    EXPECT_FALSE(rebooked.text.contains("STATUS:CANCELLED"));

    // A kept event that is no event any more is not sent.
    CalendarEventState garbled = first.events[1];
    garbled.event = "not a calendar";
    const CalendarFile unreadable = MakeCalendar(oneWay, Context({first.events[0], garbled}));
    EXPECT_EQ(unreadable.events.size(), 1);
    EXPECT_FALSE(unreadable.text.contains("CI101"));
}

// A cancelled event before every event still booked: the file defines its zone from the
// cancelled event's day on, so that a calendar places it where it was.
TEST(CalendarVersions, ACancelledEventBeforeTheRestHasItsZoneDefined) {
    const CalendarFile first = MakeCalendar(TwoFlights(), Context());
    Trip later = TwoFlights();
    later.flights.removeFirst(); // CI 100 TPE-NRT on 1 March goes; NRT-HKG on 5 March stays
    const CalendarFile file = MakeCalendar(later, Context(first.events));
    ASSERT_TRUE(file.text.contains("DTSTART;TZID=Asia/Taipei:20270301T080000\r\n"));
    const qsizetype zone = file.text.indexOf("BEGIN:VTIMEZONE\r\nTZID:Asia/Taipei\r\n");
    ASSERT_GE(zone, 0) << file.text.toStdString();
    const QString definition =
        QString::fromUtf8(file.text.mid(zone, file.text.indexOf("END:VTIMEZONE", zone) - zone));
    // Its observances begin no later than the event.
    const QRegularExpressionMatch observance =
        QRegularExpression(QStringLiteral("\\r\\nDTSTART:(\\d{8})T")).match(definition);
    ASSERT_TRUE(observance.hasMatch()) << definition.toStdString();
    EXPECT_LE(observance.captured(1), QStringLiteral("20270301")) << definition.toStdString();
}
