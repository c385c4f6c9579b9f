// The hotel ("@A-") and car ("@B-") bands: one memo per hotel and car row.
#include "bandbuilders.h"

#include "bandformat.h"
#include "booking/worktables.h"
#include "refdata/da.h"

namespace trov {
namespace {

// The shapes of a hotel or car date; all empty when the date is not a valid "yyyymmdd".
struct DateShapes {
    QString yy, monthE, monthC, mm, dd, monthDay, weekdayE, weekdayC;
};

DateShapes ShapesOf(const QString& date, const CompositionState& state) {
    const QDate day = ParseHostDate(date);
    if (!day.isValid())
        return {};
    const HostDateParts p = SplitHostDate(date);
    return {p.yy,
            MonthAbbrev(p.month, true),
            MonthChinese(p.month),
            p.mm,
            p.dd,
            p.mm + state.MonthWord + p.dd + state.DayWord,
            WeekdayAbbrev(day).toUpper(),
            WeekdayChinese(day)};
}

// edes and cdes of a status table's row; empty when the status has none.
std::pair<QString, QString> StatusTexts(const RefRow& status) {
    return {status.text(QStringLiteral("edes")), status.text(QStringLiteral("cdes"))};
}

// A car type code in words: each position has its own rows in CarType, keyed by the
// position digit and the letter there; a blank position is skipped, a position past the
// end of the code is looked up by its digit alone.
QString CarTypeWords(const Da& da, const QString& type, bool english) {
    QString words;
    for (int i = 1; i <= 4; ++i) {
        QString code = QString::number(i);
        if (i <= type.size()) {
            if (type.at(i - 1) == QLatin1Char(' '))
                continue;
            code += type.at(i - 1);
        }
        words += QLatin1Char(' ');
        words += da.carType(code).text(english ? QStringLiteral("edes") : QStringLiteral("cdes"));
    }
    return words.mid(1);
}

} // namespace

void ItineraryBuilders::BuildHotelMemos() {
    const Da& da = m_ctx.da;
    const CompositionState& s = m_ctx.state;
    WorkTable& hotel = m_ctx.tables.tbHotelInfo;
    const PlaceholderList& catalogue = s.HotelCatalogue;
    for (int r = 0; r < hotel.rowCount(); ++r) {
        auto field = [&hotel, r](const char* name) {
            return hotel.value(r, QLatin1StringView(name));
        };
        auto text = [&field](const char* name) { return HtmlEscaped(field(name)); };
        PlaceholderList list = catalogue;
        auto set = [&list](const char* name, const QString& value) {
            SetPlaceholder(list, QLatin1StringView(name), value);
        };
        const DateShapes in = ShapesOf(field("StartDt"), s);
        const DateShapes out = ShapesOf(field("EndDt"), s);

        set("@A-DTE", in.monthDay);
        set("@A-IN-YY", in.yy);
        set("@A-IN-MM_E", in.monthE);
        set("@A-IN-MM_C", in.monthC);
        set("@A-IN-MM", in.mm);
        set("@A-IN-DD", in.dd);
        set("@A-IN", in.monthDay);
        set("@A-W_E", in.weekdayE);
        set("@A-W_C", in.weekdayC);
        set("@A-DAY", text("NumNights"));
        set("@A-NME", text("PropName"));
        const auto status = StatusTexts(da.hotelStatus(field("Status")));
        set("@A-STT_E", status.first);
        set("@A-STT_C", status.second);
        set("@A-OUT-YY", out.yy);
        set("@A-OUT-MM_E", out.monthE);
        set("@A-OUT-MM_C", out.monthC);
        set("@A-OUT-MM", out.mm);
        set("@A-OUT-DD", out.dd);
        set("@A-OUT", out.monthDay);
        set("@A-WDA", text("Address"));
        set("@A-FON", text("Phone"));
        set("@A-FAX", text("FaxNum"));
        set("@A-PRC", text("Price"));
        set("@A-CFD", text("ConfNum"));
        set("@A-ARI", text("Rmk"));
        if (const RefRow city = da.city(field("Pt"))) {
            set("@A-CTY_E", city.text(QStringLiteral("cityname_e")));
            set("@A-CTY_C", city.text(QStringLiteral("cityname_c")));
        }
        const QString roomType = field("RoomType");
        if (const RefRow room = da.roomType(roomType)) {
            set("@A-TYPE_E", room.text(QStringLiteral("edes")));
            set("@A-TYPE_C", room.text(QStringLiteral("cdes")));
        } else {
            set("@A-TYPE_E", HtmlEscaped(roomType));
            set("@A-TYPE_C", HtmlEscaped(roomType));
        }
        WriteParams(hotel, r, std::move(list));
    }
}

void ItineraryBuilders::BuildCarMemos() {
    const Da& da = m_ctx.da;
    const CompositionState& s = m_ctx.state;
    WorkTable& car = m_ctx.tables.tbCarInfo;
    const PlaceholderList& catalogue = s.CarCatalogue;
    for (int r = 0; r < car.rowCount(); ++r) {
        auto field = [&car, r](const char* name) { return car.value(r, QLatin1StringView(name)); };
        auto text = [&field](const char* name) { return HtmlEscaped(field(name)); };
        PlaceholderList list = catalogue;
        auto set = [&list](const char* name, const QString& value) {
            SetPlaceholder(list, QLatin1StringView(name), value);
        };
        const DateShapes pickUp = ShapesOf(field("StartDt"), s);
        const DateShapes dropOff = ShapesOf(field("EndDt"), s);

        set("@B-DTE", pickUp.monthDay);
        set("@B-DTE-MM_E", pickUp.monthE);
        set("@B-DTE-MM_C", pickUp.monthC);
        set("@B-DTE-MM", pickUp.mm);
        set("@B-W_E", pickUp.weekdayE);
        set("@B-W_C", pickUp.weekdayC);
        set("@B-DAY", text("Days"));
        const auto status = StatusTexts(da.carStatus(field("Status")));
        set("@B-STA_E", status.first);
        set("@B-STA_C", status.second);
        set("@B-CDT", dropOff.monthDay);
        set("@B-CCT_E", CarTypeWords(da, field("CarType"), true));
        set("@B-CCT_C", CarTypeWords(da, field("CarType"), false));
        set("@B-PHN", HtmlEscaped(field("Phone") + QLatin1Char(' ') + field("Address")));
        set("@B-PRC", text("Price"));
        set("@B-CFD", text("ConfNum"));
        set("@B-ARI", text("Rmk"));
        const QString vendor = field("CarV");
        if (const RefRow carVendor = da.carVendor(vendor)) {
            const QString english = carVendor.text(QStringLiteral("ename"));
            const QString chinese = carVendor.text(QStringLiteral("cname"));
            set("@B-CAR_E", english);
            set("@B-CAR_C", chinese.isEmpty() ? english : chinese);
        } else {
            set("@B-CAR_E", HtmlEscaped(vendor));
            set("@B-CAR_C", HtmlEscaped(vendor));
        }
        WriteParams(car, r, std::move(list));
    }
}

} // namespace trov
