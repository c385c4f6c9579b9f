#include "base/errors.h"
#include "booking/worktablemodel.h"
#include "booking/worktables.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace trov;

TEST(WorkTables, ValuesAreCutToTheFieldWidth) {
    WorkTables t;
    t.tbCarInfo.append();
    t.tbCarInfo.setField(QStringLiteral("CarType"), QStringLiteral("ECAR"));
    t.tbCarInfo.post();
    EXPECT_EQ(t.tbCarInfo.field(QStringLiteral("CarType")), QStringLiteral("EC"));

    t.tbAirInfo.append();
    const QString remark = QString(201, QLatin1Char('R'));
    t.tbAirInfo.setField(QStringLiteral("Rmk"), remark);
    t.tbAirInfo.setField(QStringLiteral("Params"), remark + remark); // memo: no limit
    EXPECT_EQ(t.tbAirInfo.field(QStringLiteral("Rmk")), remark.left(200));
    EXPECT_EQ(t.tbAirInfo.field(QStringLiteral("params")).size(), 402);
    EXPECT_THROW(t.tbAirInfo.setField(QStringLiteral("NoSuchField"), QString()), Error);
}

TEST(WorkTables, HotelsIterateInCheckInOrder) {
    WorkTables t;
    struct Hotel {
        const char *seg, *start;
    };
    for (const Hotel& h : {Hotel{"3", "20270110"}, Hotel{"1", "20270105"}, Hotel{"4", "20270110"},
                           Hotel{"2", "20261231"}}) {
        t.tbHotelInfo.append();
        t.tbHotelInfo.setField(QStringLiteral("SegNum"), QString::fromLatin1(h.seg));
        t.tbHotelInfo.setField(QStringLiteral("StartDt"), QString::fromLatin1(h.start));
        t.tbHotelInfo.post();
        EXPECT_EQ(t.tbHotelInfo.field(QStringLiteral("SegNum")), QString::fromLatin1(h.seg))
            << "the posted row stays current";
    }
    // An edit that keeps the date keeps equal-date rows in arrival order.
    ASSERT_TRUE(t.tbHotelInfo.locate(QStringLiteral("SegNum"), QStringLiteral("3")));
    t.tbHotelInfo.edit();
    t.tbHotelInfo.setField(QStringLiteral("Phone"), QStringLiteral("123"));
    t.tbHotelInfo.post();

    QStringList order;
    for (t.tbHotelInfo.first(); !t.tbHotelInfo.eof(); t.tbHotelInfo.next())
        order.append(t.tbHotelInfo.field(QStringLiteral("SegNum")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"),
                                  QStringLiteral("4")}));
}

TEST(WorkTables, TicketSortIsStableTextOrder) {
    WorkTables t;
    for (const char* idx : {"2", "10", "2", "1"}) {
        t.tbTicketInfo.append();
        t.tbTicketInfo.setField(QStringLiteral("PsgrIdx"), QString::fromLatin1(idx));
        t.tbTicketInfo.setField(QStringLiteral("TkNum"),
                                QString::number(t.tbTicketInfo.rowCount()));
        t.tbTicketInfo.post();
    }
    t.tbTicketInfo.sort(QStringLiteral("PsgrIdx;Dt;Tm"));
    QStringList order;
    for (t.tbTicketInfo.first(); !t.tbTicketInfo.eof(); t.tbTicketInfo.next())
        order.append(t.tbTicketInfo.field(QStringLiteral("PsgrIdx")) + QLatin1Char('#') +
                     t.tbTicketInfo.field(QStringLiteral("TkNum")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("1#4"), QStringLiteral("10#2"),
                                  QStringLiteral("2#1"), QStringLiteral("2#3")}));
}

TEST(WorkTables, LocateIsExactAndResetEmptiesEverything) {
    WorkTables t;
    for (const char* name : {"CHEN/MEI", "chen/mei"}) {
        t.tbPassenger.append();
        t.tbPassenger.setField(QStringLiteral("Name"), QString::fromLatin1(name));
        t.tbPassenger.post();
    }
    EXPECT_TRUE(t.tbPassenger.locate(QStringLiteral("Name"), QStringLiteral("chen/mei")));
    EXPECT_EQ(t.tbPassenger.currentRow(), 1);
    EXPECT_FALSE(t.tbPassenger.locate(QStringLiteral("Name"), QStringLiteral("CHEN")));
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
