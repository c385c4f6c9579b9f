#include "base/errors.h"
#include "booking/segmentdays.h"
#include "booking/worktablemodel.h"
#include "booking/worktables.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace trov;

// Fields by their text, as the viewer and the JSON see them: letter case ignored.
TEST(WorkTables, ValuesAreCutToTheFieldWidth) {
    WorkTables t;
    WorkTable& car = t.tbCarInfo;
    WorkTable& air = t.tbAirInfo;
    t.tbCarInfo.append();
    car.setField(QStringLiteral("CarType"), QStringLiteral("ECAR"));
    t.tbCarInfo.post();
    EXPECT_EQ(car.field(QStringLiteral("CarType")), QStringLiteral("EC"));

    t.tbAirInfo.append();
    const QString remark = QString(201, QLatin1Char('R'));
    air.setField(QStringLiteral("Rmk"), remark);
    air.setField(QStringLiteral("SSR"), remark + remark); // memo: no limit
    EXPECT_EQ(air.field(QStringLiteral("Rmk")), remark.left(200));
    EXPECT_EQ(air.field(QStringLiteral("ssr")).size(), 402);
    EXPECT_THROW(air.setField(QStringLiteral("NoSuchField"), QString()), Error);
}

TEST(WorkTables, ReadingAFieldTheTableLacksIsAnError) {
    WorkTables t;
    WorkTable& air = t.tbAirInfo;
    t.tbAirInfo.append();
    t.tbAirInfo.setField(AirField::DayChg, QStringLiteral("3"));
    EXPECT_EQ(air.field(QStringLiteral("DayChg")), QStringLiteral("3"));
    EXPECT_EQ(t.tbAirInfo.field(AirField::DayChg), QStringLiteral("3"));
    // A misspelt name is never taken for an empty field.
    EXPECT_THROW(air.field(QStringLiteral("DayChng")), Error);
    EXPECT_THROW(air.value(0, QStringLiteral("DayChng")), Error);
    EXPECT_THROW(air.locate(QStringLiteral("DayChng"), QString()), Error);
    EXPECT_THROW(air.sort(QStringLiteral("SegNum;DayChng")), Error);
    // A field of another table is not one of this table's.
    EXPECT_THROW(air.field(QStringLiteral("PsgrIdx")), Error);
    // A row out of range is empty, not an error.
    EXPECT_EQ(t.tbAirInfo.value(5, AirField::DayChg), QString());
    EXPECT_EQ(t.tbPassenger.value(0, PassengerField::LName), QString());
}

TEST(WorkTables, HotelsIterateInCheckInOrder) {
    WorkTables t;
    struct Hotel {
        const char *seg, *start;
    };
    for (const Hotel& h : {Hotel{"3", "20270110"}, Hotel{"1", "20270105"}, Hotel{"4", "20270110"},
                           Hotel{"2", "20261231"}}) {
        t.tbHotelInfo.append();
        t.tbHotelInfo.setField(HotelField::SegNum, QString::fromLatin1(h.seg));
        t.tbHotelInfo.setField(HotelField::StartDt, QString::fromLatin1(h.start));
        t.tbHotelInfo.post();
        EXPECT_EQ(t.tbHotelInfo.field(HotelField::SegNum), QString::fromLatin1(h.seg))
            << "the posted row stays current";
    }
    // An edit that keeps the date keeps equal-date rows in arrival order.
    ASSERT_TRUE(t.tbHotelInfo.locate(HotelField::SegNum, QStringLiteral("3")));
    t.tbHotelInfo.edit();
    t.tbHotelInfo.setField(HotelField::Phone, QStringLiteral("123"));
    t.tbHotelInfo.post();

    QStringList order;
    for (t.tbHotelInfo.first(); !t.tbHotelInfo.eof(); t.tbHotelInfo.next())
        order.append(t.tbHotelInfo.field(HotelField::SegNum));
    EXPECT_EQ(order, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"),
                                  QStringLiteral("4")}));
}

TEST(WorkTables, TicketSortIsStableTextOrder) {
    WorkTables t;
    for (const char* idx : {"2", "10", "2", "1"}) {
        t.tbTicketInfo.append();
        t.tbTicketInfo.setField(TicketField::PsgrIdx, QString::fromLatin1(idx));
        t.tbTicketInfo.setField(TicketField::TkNum, QString::number(t.tbTicketInfo.rowCount()));
        t.tbTicketInfo.post();
    }
    WorkTable& byText = t.tbTicketInfo;
    byText.sort(QStringLiteral("PsgrIdx;Dt;Tm"));
    QStringList order;
    for (t.tbTicketInfo.first(); !t.tbTicketInfo.eof(); t.tbTicketInfo.next())
        order.append(t.tbTicketInfo.field(TicketField::PsgrIdx) + QLatin1Char('#') +
                     t.tbTicketInfo.field(TicketField::TkNum));
    EXPECT_EQ(order, (QStringList{QStringLiteral("1#4"), QStringLiteral("10#2"),
                                  QStringLiteral("2#1"), QStringLiteral("2#3")}));
}

TEST(WorkTables, LocateIsExactAndResetEmptiesEverything) {
    WorkTables t;
    for (const char* name : {"CHEN/MEI", "chen/mei"}) {
        t.tbPassenger.append();
        t.tbPassenger.setField(PassengerField::Name, QString::fromLatin1(name));
        t.tbPassenger.post();
    }
    EXPECT_TRUE(t.tbPassenger.locate(PassengerField::Name, QStringLiteral("chen/mei")));
    EXPECT_EQ(t.tbPassenger.currentRow(), 1);
    EXPECT_FALSE(t.tbPassenger.locate(PassengerField::Name, QStringLiteral("CHEN")));
    EXPECT_EQ(t.tbPassenger.currentRow(), 1);

    const QJsonObject json = t.toJson();
    EXPECT_EQ(json.size(), 10);
    EXPECT_EQ(json[QStringLiteral("tbPassenger")].toArray()[0].toObject()[QStringLiteral("Name")],
              QStringLiteral("CHEN/MEI"));

    WorkTableModel model(t.tbPassenger);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Name"));

    t.resetAll();
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(t.tbPassenger.eof());
    EXPECT_EQ(t.tbAirInfo.fieldNames().size(), 26); // fields stay defined
}

// The Params field of a row holds its placeholder list; wherever the row is shown as text
// (field, value, the JSON dump, the grid) the list appears in its text form, CR LF
// between "name=value" lines, and the list moves with its row.
TEST(WorkTables, ParamsHoldTheRowsListAndShowItsTextForm) {
    WorkTables t;
    PlaceholderList first;
    first.append(QStringLiteral("@A"), QStringLiteral("x=1"));
    first.append(QStringLiteral("@B"), QString());
    PlaceholderList second;
    second.append(QStringLiteral("@C"), QStringLiteral("line 1\r\nline 2"));
    HotelTable& hotels = t.tbHotelInfo; // kept in StartDt order
    hotels.append();
    hotels.setField(HotelField::StartDt, QStringLiteral("20270110"));
    hotels.setList(first);
    hotels.post();
    hotels.append();
    hotels.setField(HotelField::StartDt, QStringLiteral("20270101"));
    hotels.setList(second);
    hotels.post(); // moves before the first row, with its list

    EXPECT_EQ(hotels.list(0).entries().size(), 1) << "a line break stays inside its value";
    EXPECT_EQ(hotels.list(0).value("@c"), QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(hotels.list(1).value("@A"), QStringLiteral("x=1"));
    const QString firstText = QStringLiteral("@A=x=1\r\n@B=");
    EXPECT_EQ(hotels.value(1, HotelField::Params), firstText);
    EXPECT_EQ(hotels.toJson()[1].toObject()[QStringLiteral("Params")].toString(), firstText);
    WorkTableModel grid(hotels);
    EXPECT_EQ(grid.data(grid.index(1, hotels.fieldIndex(QStringLiteral("Params")))).toString(),
              firstText);
    hotels.setCurrentRow(1);
    EXPECT_EQ(hotels.field(HotelField::Params), firstText);

    // Text written to the field is read as a list.
    hotels.setValue(1, hotels.fieldIndex(QStringLiteral("Params")), QStringLiteral("@X=1\n@Y=2"));
    EXPECT_EQ(hotels.list(1).lines(),
              (QStringList{QStringLiteral("@X=1"), QStringLiteral("@Y=2")}));
    EXPECT_EQ(hotels.value(1, HotelField::Params), QStringLiteral("@X=1\r\n@Y=2"));

    // An empty list is an empty text; a table without the field, or a missing row, has none.
    t.tbAirInfo.append();
    EXPECT_EQ(t.tbAirInfo.value(0, AirField::Params), QString());
    EXPECT_TRUE(t.tbCardInfo.list(0).isEmpty());
    t.tbCardInfo.append();
    EXPECT_THROW(t.tbCardInfo.setList(first), Error);
    EXPECT_THROW(hotels.setList(5, first), Error);

    t.resetAll();
    hotels.append(); // a row used again starts without a list
    EXPECT_TRUE(hotels.list(0).isEmpty());
}

TEST(SegmentDays, ArrivalFollowsTheDayChange) {
    struct Case {
        int dayChange;
        const char *dayChg, *et, *endWeek;
    };
    // 2027-01-04 is a Monday ("2"); the month and year change on the way.
    const QDate departure(2027, 1, 4);
    for (const Case& c : {Case{0, "2", "20270104", "2"}, Case{1, "3", "20270105", "3"},
                          Case{2, "4", "20270106", "4"}, Case{-1, "1", "20270103", "1"}}) {
        WorkTables t;
        t.tbAirInfo.append();
        SetSegmentDays(t.tbAirInfo, departure, c.dayChange);
        EXPECT_EQ(t.tbAirInfo.field(AirField::StartWeek), QStringLiteral("2"));
        const SegmentArrival arrival = ArrivalOf(t.tbAirInfo, 0);
        EXPECT_EQ(arrival.dayChangeCode, QString::fromLatin1(c.dayChg)) << c.dayChange;
        EXPECT_EQ(arrival.date, QString::fromLatin1(c.et)) << c.dayChange;
        EXPECT_EQ(arrival.weekday, QString::fromLatin1(c.endWeek)) << c.dayChange;
        EXPECT_EQ(DayChangeDays(arrival.dayChangeCode), c.dayChange);
    }
    // Across a year end, and a segment without a departure date (an open one).
    WorkTables t;
    t.tbAirInfo.append();
    SetSegmentDays(t.tbAirInfo, QDate(2026, 12, 31), 1);
    EXPECT_EQ(t.tbAirInfo.field(AirField::Et), QStringLiteral("20270101"));
    t.tbAirInfo.append();
    SetSegmentDays(t.tbAirInfo, QDate(), 1);
    const SegmentArrival open = ArrivalOf(t.tbAirInfo, 1);
    EXPECT_EQ(open.dayChangeCode, QStringLiteral("3"));
    EXPECT_TRUE(open.date.isEmpty());
    EXPECT_TRUE(open.weekday.isEmpty());
    EXPECT_TRUE(t.tbAirInfo.field(AirField::StartWeek).isEmpty());
}

TEST(SegmentDays, StoredDayChangeIsDecodedOrRefused) {
    EXPECT_EQ(DayChangeDays(QStringLiteral(" 3 ")), 1);
    EXPECT_EQ(DayChangeDays(QStringLiteral("0")), -2);
    EXPECT_EQ(DayChangeDays(QString()), std::nullopt);
    EXPECT_EQ(DayChangeDays(QStringLiteral("+1X")), std::nullopt);
}
