// The hotel ("@A-") and car ("@B-") bands: one memo per hotel and car row.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/clock.h"
#include "booking/worktables.h"
#include "refdata/da.h"
#include "rowmemo.h"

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

// A room code without a row of its own ("A2K") in words taken from the rows that share
// its parts: the category of a row with its letter, the bed of a row with its bed letter
// and the number of beds; empty when either part is unknown.
std::pair<QString, QString> ComposedRoomType(const Da& da, const QString& code) {
    static const QString categories = QStringLiteral("ABCDS");
    static const QString beds = QStringLiteral("KQDTS");
    static const QStringList chineseCounts = {QString(), QStringLiteral("一"), QStringLiteral("兩"),
                                              QStringLiteral("三"), QStringLiteral("四")};
    const int count = code.size() == 3 ? code.mid(1, 1).toInt() : 0;
    if (count < 1 || count >= chineseCounts.size())
        return {};
    RefRow category;
    for (const QChar bed : beds)
        if ((category = da.roomType(code.left(1) + QLatin1Char('1') + bed)))
            break;
    RefRow bedRow;
    for (const QChar other : categories)
        if ((bedRow = da.roomType(other + QLatin1Char('1') + code.at(2))))
            break;
    const QString edes = category.text(QStringLiteral("edes"));
    const QString cdes = category.text(QStringLiteral("cdes"));
    const QString bedE = bedRow.text(QStringLiteral("edes")).section(QStringLiteral(" - "), 1);
    const QString bedC = bedRow.text(QStringLiteral("cdes")).section(QLatin1Char(' '), 1);
    if (!category || !bedRow || !edes.contains(QStringLiteral(" - ")) ||
        !bedE.startsWith(QStringLiteral("1 ")) || !bedC.startsWith(chineseCounts[1]))
        return {};
    const QString english = edes.section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") +
                            QString::number(count) + bedE.mid(1) +
                            (count > 1 ? QStringLiteral("s") : QString());
    const QString chinese = cdes.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') +
                            chineseCounts[count] + bedC.mid(1);
    return {english, chinese};
}

// The memo list of one hotel row.
class HotelMemo : public RowMemo<HotelField> {
public:
    HotelMemo(const Da& da, const CompositionState& state, const HotelTable& hotels, int row,
              bool withYear)
        : RowMemo(hotels, row, state.HotelCatalogue), m_da(da), m_state(state),
          m_withYear(withYear) {}

    PlaceholderList build() {
        const DateShapes in = ShapesOf(field(HotelField::StartDt), m_state);
        const DateShapes out = ShapesOf(field(HotelField::EndDt), m_state);

        set("@A-DTE", in.monthDay);
        set("@A-IN-YY", in.yy);
        set("@A-IN-MM_E", in.monthE);
        set("@A-IN-MM_C", in.monthC);
        set("@A-IN-MM", in.mm);
        set("@A-IN-DD", in.dd);
        set("@A-IN", in.monthDay);
        set("@A-W_E", in.weekdayE);
        set("@A-W_C", in.weekdayC);
        set("@A-DAY", text(HotelField::NumNights));
        set("@A-NME", text(HotelField::PropName));
        const auto status = StatusTexts(m_da.hotelStatus(field(HotelField::Status)));
        set("@A-STT_E", status.first);
        set("@A-STT_C", status.second);
        set("@A-OUT-YY", out.yy);
        set("@A-OUT-MM_E", out.monthE);
        set("@A-OUT-MM_C", out.monthC);
        set("@A-OUT-MM", out.mm);
        set("@A-OUT-DD", out.dd);
        set("@A-OUT", out.monthDay);
        set("@A-WDA", text(HotelField::Address));
        set("@A-FON", text(HotelField::Phone));
        set("@A-FAX", text(HotelField::FaxNum));
        set("@A-PRC", text(HotelField::Price));
        set("@A-CFD", text(HotelField::ConfNum));
        set("@A-ARI", text(HotelField::Rmk));
        if (const RefRow city = m_da.city(field(HotelField::Pt))) {
            set("@A-CTY_E", city.text(QStringLiteral("cityname_e")));
            set("@A-CTY_C", city.text(QStringLiteral("cityname_c")));
        }
        const QString roomType = field(HotelField::RoomType);
        if (const RefRow room = m_da.roomType(roomType)) {
            set("@A-TYPE_E", room.text(QStringLiteral("edes")));
            set("@A-TYPE_C", room.text(QStringLiteral("cdes")));
        } else if (const auto composed = ComposedRoomType(m_da, roomType);
                   !composed.first.isEmpty()) {
            set("@A-TYPE_E", composed.first);
            set("@A-TYPE_C", composed.second);
        } else {
            set("@A-TYPE_E", HtmlEscaped(roomType));
            set("@A-TYPE_C", HtmlEscaped(roomType));
        }
        SetTripDate(list(), m_da, field(HotelField::StartDt), m_withYear,
                    QStringLiteral("@A-CHECKIN_E"), QStringLiteral("@A-CHECKIN_C"));
        SetTripDate(list(), m_da, field(HotelField::EndDt), m_withYear,
                    QStringLiteral("@A-CHECKOUT_E"), QStringLiteral("@A-CHECKOUT_C"));
        return take();
    }

private:
    const Da& m_da;
    const CompositionState& m_state;
    const bool m_withYear;
};

// The memo list of one car row.
class CarMemo : public RowMemo<CarField> {
public:
    CarMemo(const Da& da, const CompositionState& state, const CarTable& cars, int row,
            bool withYear)
        : RowMemo(cars, row, state.CarCatalogue), m_da(da), m_state(state), m_withYear(withYear) {}

    PlaceholderList build() {
        const DateShapes pickUp = ShapesOf(field(CarField::StartDt), m_state);
        const DateShapes dropOff = ShapesOf(field(CarField::EndDt), m_state);

        set("@B-DTE", pickUp.monthDay);
        set("@B-DTE-MM_E", pickUp.monthE);
        set("@B-DTE-MM_C", pickUp.monthC);
        set("@B-DTE-MM", pickUp.mm);
        set("@B-W_E", pickUp.weekdayE);
        set("@B-W_C", pickUp.weekdayC);
        set("@B-DAY", text(CarField::Days));
        const auto status = StatusTexts(m_da.carStatus(field(CarField::Status)));
        set("@B-STA_E", status.first);
        set("@B-STA_C", status.second);
        set("@B-CDT", dropOff.monthDay);
        set("@B-CCT_E", CarTypeWords(m_da, field(CarField::CarType), true));
        set("@B-CCT_C", CarTypeWords(m_da, field(CarField::CarType), false));
        set("@B-PHN",
            HtmlEscaped(field(CarField::Phone) + QLatin1Char(' ') + field(CarField::Address)));
        set("@B-PRC", text(CarField::Price));
        set("@B-CFD", text(CarField::ConfNum));
        set("@B-ARI", text(CarField::Rmk));
        const QString vendor = field(CarField::CarV);
        if (const RefRow carVendor = m_da.carVendor(vendor)) {
            const QString english = carVendor.text(QStringLiteral("ename"));
            const QString chinese = carVendor.text(QStringLiteral("cname"));
            set("@B-CAR_E", english);
            set("@B-CAR_C", chinese.isEmpty() ? english : chinese);
        } else {
            set("@B-CAR_E", HtmlEscaped(vendor));
            set("@B-CAR_C", HtmlEscaped(vendor));
        }
        SetTripDate(list(), m_da, field(CarField::StartDt), m_withYear,
                    QStringLiteral("@B-PICKUP_E"), QStringLiteral("@B-PICKUP_C"));
        SetTripDate(list(), m_da, field(CarField::EndDt), m_withYear,
                    QStringLiteral("@B-DROPOFF_E"), QStringLiteral("@B-DROPOFF_C"));
        return take();
    }

private:
    const Da& m_da;
    const CompositionState& m_state;
    const bool m_withYear;
};

} // namespace

void ItineraryBuilders::BuildHotelMemos() {
    HotelTable& hotel = m_ctx.tables.tbHotelInfo;
    const bool withYear = !TripWithinYear(m_ctx.tables, Clock::today().year());
    for (int r = 0; r < hotel.rowCount(); ++r)
        WriteParams(hotel, r, HotelMemo(m_ctx.da, m_ctx.state, hotel, r, withYear).build());
}

void ItineraryBuilders::BuildCarMemos() {
    CarTable& car = m_ctx.tables.tbCarInfo;
    const bool withYear = !TripWithinYear(m_ctx.tables, Clock::today().year());
    for (int r = 0; r < car.rowCount(); ++r)
        WriteParams(car, r, CarMemo(m_ctx.da, m_ctx.state, car, r, withYear).build());
}

} // namespace trov
