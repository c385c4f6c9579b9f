// The ticket bands: one memo per electronic ticket and one per flight coupon. Each
// coupon borrows arrival, terminal, stop, seat and meal values from its air segment.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/clock.h"
#include "booking/segmentdays.h"
#include "booking/worktables.h"
#include "refdata/da.h"
#include "rowmemo.h"

#include <QHash>

#include <array>
#include <cstdlib>

namespace trov {
namespace {

const QString kBr = QStringLiteral("<br>");

// The row of a coupon's air segment, or -1 when no segment matches.
int CouponSegment(const WorkTables& t, int coupon) {
    const CouponTable& c = t.tbTicketSeg;
    return FindRow(t.tbAirInfo,
                   {AirField::AirV, AirField::FltNum, AirField::BIC, AirField::Dt,
                    AirField::StartAirp, AirField::EndAirp},
                   {c.value(coupon, CouponField::AirV), c.value(coupon, CouponField::FltNum),
                    c.value(coupon, CouponField::BIC), c.value(coupon, CouponField::Dt),
                    c.value(coupon, CouponField::StartAirp),
                    c.value(coupon, CouponField::EndAirp)});
}

// The coupon as the agent is told it has no segment.
QString ShownCoupon(const CouponTable& c, int coupon) {
    return c.value(coupon, CouponField::AirV) + c.value(coupon, CouponField::FltNum) +
           QLatin1Char(' ') + c.value(coupon, CouponField::Dt) + QLatin1Char(' ') +
           c.value(coupon, CouponField::StartAirp) + QLatin1Char(' ') +
           c.value(coupon, CouponField::EndAirp);
}

// The fee on a ticket: the amount of the base placeholder (0 unless it is a whole
// number) times the rate in percent, rounded half away from zero, plus the fixed fee.
QString ServiceFee(const PlaceholderList& ticket, const CompositionState& s) {
    bool whole = false;
    qint64 base = ticket.value(s.ServiceFeeBase).trimmed().toLongLong(&whole);
    if (!whole)
        base = 0;
    const qint64 hundredths = base * s.ServiceFeeRate;
    const qint64 rounded = (std::llabs(hundredths) + 50) / 100;
    return QString::number((hundredths < 0 ? -rounded : rounded) + s.ServiceFeeFixed);
}

// "06MAY24" for a date; empty for an empty date.
QString DayMonthYear(const QString& date) {
    if (date.isEmpty())
        return {};
    const HostDateParts d = SplitHostDate(date);
    return d.dd + MonthAbbrev(d.month, true) + d.yy;
}

// The date words of the coupons. The coupons of one flight share their dates, so each
// date is worked out once.
using DateNames = std::array<const char*, 9>;
class CouponDates {
public:
    explicit CouponDates(const Da& da) : m_da(da) {}
    // The nine shapes of a coupon date or arrival date, into the names given in this
    // order: "05月06日", "06 May", "06MAY", "MAY", "五", "05", "06", weekday English and
    // Chinese.
    void set(PlaceholderList& list, const QString& date, const DateNames& names) {
        auto known = m_shapes.constFind(date);
        if (known == m_shapes.cend())
            known = m_shapes.insert(date, shapesOf(date));
        for (std::size_t i = 0; i < names.size(); ++i)
            SetPlaceholder(list, QLatin1StringView(names[i]), (*known)[i]);
    }

    // "06MAY24" for a date; empty for an empty date.
    QString dayMonthYear(const QString& date) {
        if (date.isEmpty())
            return {};
        auto known = m_dayMonthYear.constFind(date);
        if (known == m_dayMonthYear.cend())
            known = m_dayMonthYear.insert(date, DayMonthYear(date));
        return *known;
    }

private:
    using Shapes = std::array<QString, 9>;
    Shapes shapesOf(const QString& date) const {
        const HostDateParts d = SplitHostDate(date);
        const QDate day = ParseHostDate(date);
        return {ChineseMonthDay(m_da, d),
                d.dd + QLatin1Char(' ') + MonthAbbrev(d.month, false),
                d.dd + MonthAbbrev(d.month, true),
                MonthAbbrev(d.month, true),
                MonthChinese(d.month),
                d.mm,
                d.dd,
                WeekdayAbbrev(day),
                WeekdayChinese(day)};
    }
    const Da& m_da;
    QHash<QString, Shapes> m_shapes;
    QHash<QString, QString> m_dayMonthYear;
};

// The baggage allowance with "P" (pieces) written as "PC": 2P gives 2PC, 20K stays.
QString Allowance(const QString& count, const QString& unit) {
    QString allowance = count + unit;
    const qsizetype p = allowance.indexOf(QLatin1Char('P'));
    if (p >= 0)
        allowance.replace(p, 1, QStringLiteral("PC"));
    return allowance;
}

// The agency's service fee terms, from its company row.
void LoadServiceFee(const Da& da, CompositionState& s) {
    const RefRow company = da.company();
    s.ServiceFeeBase = company.text(QStringLiteral("service_fee_amt"));
    s.ServiceFeeRate = company.text(QStringLiteral("service_fee_rate")).toInt();
    s.ServiceFeeFixed = company.text(QStringLiteral("service_fee_std")).toInt();
}

// The memo list of one ticket: its numbers, fare, taxes, endorsements, payment, fee, and
// the passenger's identity and frequent-flyer cards.
class TicketMemo : public RowMemo<TicketField> {
public:
    TicketMemo(const Da& da, const WorkTables& t, const CompositionState& s, int row)
        : RowMemo(t.tbTicketInfo, row), m_da(da), m_t(t), m_s(s) {}

    PlaceholderList build() {
        setTicket();
        setPassenger();
        return take();
    }

private:
    void setTicket() {
        const Da& da = m_da;
        const CompositionState& s = m_s;
        set("@TKPName", text(TicketField::Name));
        set("@TKNum", text(TicketField::TkNum));
        set("@TKIssueDt", text(TicketField::VndIssueDt));
        set("@ORTKNum", text(TicketField::OriginalTkNum));
        if (const RefRow vendor = da.airlineByTicketPrefix(field(TicketField::AirV))) {
            set("@TKVnd_E", vendor.text(QStringLiteral("ename")));
            set("@TKVnd_C", vendor.text(QStringLiteral("cname")));
        }
        const QString issued = field(TicketField::VndIssueDt);
        const HostDateParts issue = SplitHostDate(issued);
        set("@TKIssueDate", issued.isEmpty()
                                ? QString()
                                : issue.dd + QLatin1Char(' ') + MonthAbbrev(issue.month, true) +
                                      QLatin1Char(' ') + issue.yyyy);
        SetTripDate(list(), da, issued, true, QStringLiteral("@TKISSUED_E"),
                    QStringLiteral("@TKISSUED_C"));
        set("@TBFCAL", HtmlEscaped(field(TicketField::FareText).trimmed()));
        set("@TBFC", text(TicketField::BaseFareCurrency));
        set("@TBF", text(TicketField::BaseFareAmt));
        set("@EQVC", text(TicketField::EquivCurrency));
        set("@EQV", text(TicketField::EquivAmt));
        set("@TTAC", text(TicketField::TotCurrency));
        set("@TTA", text(TicketField::TotAmt));
        set("@TaxDataL1", HtmlEscapedKeepingBreaks(field(TicketField::TaxDataL1)));
        set("@TaxDataL3", HtmlEscapedKeepingBreaks(field(TicketField::TaxDataL3)));
        set("@TaxData", text(TicketField::TaxData));
        set("@ENDO1", text(TicketField::Endors1));
        set("@ENDO2", text(TicketField::Endors2));
        set("@ENDO3", text(TicketField::Endors3));
        set("@FOPC1", text(TicketField::FOPC1));
        set("@FOP1", text(TicketField::FOP1));
        set("@FOPC2", text(TicketField::FOPC2));
        set("@FOP2", text(TicketField::FOP2));
        set("@FOPC3", text(TicketField::FOPC3));
        set("@FOP3", text(TicketField::FOP3));
        set("@ITC", text(TicketField::TourCode));
        set("@ServiceFee", ServiceFee(list(), s));
    }

    void setPassenger() {
        const WorkTables& t = m_t;
        const QString idx = field(TicketField::PsgrIdx);
        set("@FOID", QString());
        const int passenger = FindRow(t.tbPassenger, PassengerField::PsgrIdx, idx);
        if (passenger >= 0)
            set("@FOID", HtmlEscaped(t.tbPassenger.value(passenger, PassengerField::Foid)));
        set("@CARD", QString());
        QString cards;
        const CardTable& card = t.tbCardInfo;
        for (int c = 0; c < card.rowCount(); ++c)
            if (card.value(c, CardField::PsgrIdx) == idx)
                cards += kBr + HtmlEscaped(card.value(c, CardField::CustV) + QLatin1Char('-') +
                                           card.value(c, CardField::CustNum));
        set("@CARD", DropLeading(cards, kBr));
    }

    const Da& m_da;
    const WorkTables& m_t;
    const CompositionState& m_s;
};

// The memo list of one flight coupon, built step by step: the coupon's own values, then
// what it borrows from its air segment and from the passenger's seat and meal on it.
class CouponMemo : public RowMemo<CouponField> {
public:
    CouponMemo(const Da& da, const WorkTables& t, const CompositionState& s, CouponDates& dates,
               const PlaceholderList& seed, int row, int owner)
        : RowMemo(t.tbTicketSeg, row, seed), m_da(da), m_t(t), m_s(s), m_dates(dates),
          m_owner(owner), m_airV(field(CouponField::AirV)), m_bic(field(CouponField::BIC)),
          m_dt(field(CouponField::Dt)) {}

    void setCoupon() {
        set("@TKPName", m_owner < 0
                            ? QString()
                            : HtmlEscaped(m_t.tbTicketInfo.value(m_owner, TicketField::Name)));
        set("@TCStatus", text(CouponField::CouponStatus));
        set("@TCAirV", HtmlEscaped(m_airV));
        set("@TCFltNum", text(CouponField::FltNum));
        set("@TCStC", text(CouponField::StartAirp));
        set("@TCEdC", text(CouponField::EndAirp));
        set("@TCTime", SegmentTime(field(CouponField::StartTm), !m_dt.isEmpty()));
        set("@TCNum", text(CouponField::CouponNum));
        set("@TCFBC", text(CouponField::FIC));
        set("@TCCLS", HtmlEscaped(m_bic));
        set("@TCAIRPNR", HtmlEscaped(VendorLocator(m_s.VendorLocators, m_airV)));
        if (const RefRow airline = m_da.airline(m_airV)) {
            const QString classE =
                m_bic.isEmpty() ? QString() : airline.text(m_bic + QLatin1Char('E'));
            const QString classC =
                m_bic.isEmpty() ? QString() : airline.text(m_bic + QLatin1Char('C'));
            set("@TCClass_E", classE);
            set("@TCClass_C", classC);
            set("@TCClass", classE);
            set("@TCAIRLINE_E", airline.text(QStringLiteral("ename")));
            set("@TCAIRLINE_C", airline.text(QStringLiteral("cname")));
        }
        if (!m_dt.isEmpty())
            m_dates.set(list(), m_dt,
                        {"@TCDate_C", "@TCDate_E", "@TCDate", "@TCD-MM_E", "@TCD-MM_C", "@TCD-MM",
                         "@TCD-DD", "@W_E", "@W_C"});
        SetTripDate(list(), m_da, m_dt, !TripWithinYear(m_t, Clock::today().year()),
                    QStringLiteral("@TRIPDATE_E"), QStringLiteral("@TRIPDATE_C"));
        set("@TCAlwn",
            HtmlEscaped(Allowance(field(CouponField::AllowCnt), field(CouponField::AllowInd))));
        set("@TCNVB", m_dates.dayMonthYear(field(CouponField::NotValidBeforeDt)));
        set("@TCNVA", m_dates.dayMonthYear(field(CouponField::NotValidAfterDt)));
        SetTripDate(list(), m_da, field(CouponField::NotValidBeforeDt), true,
                    QStringLiteral("@TCNOTBEFORE_E"), QStringLiteral("@TCNOTBEFORE_C"));
        SetTripDate(list(), m_da, field(CouponField::NotValidAfterDt), true,
                    QStringLiteral("@TCNOTAFTER_E"), QStringLiteral("@TCNOTAFTER_C"));
        if (const RefRow origin = m_da.city(field(CouponField::StartAirp))) {
            set("@OCN_E", origin.text(QStringLiteral("ename")));
            set("@OCN_C", origin.text(QStringLiteral("cname")));
        }
        if (const RefRow destination = m_da.city(field(CouponField::EndAirp))) {
            set("@DCN_E", destination.text(QStringLiteral("ename")));
            set("@DCN_C", destination.text(QStringLiteral("cname")));
        }
    }

    // Arrival, meals, flying time, terminals, stops and seat status of the segment.
    void setSegment(int seg) {
        const Da& da = m_da;
        const AirTable& air = m_t.tbAirInfo;
        auto segment = [&air, seg](AirField f) { return air.value(seg, f); };
        const SegmentArrival arrival = ArrivalOf(air, seg);
        if (!arrival.date.isEmpty())
            m_dates.set(list(), arrival.date,
                        {"@DCDate_C", "@DCDate_E", "@DCDate", "@DCD-MM_E", "@DCD-MM_C", "@DCD-MM",
                         "@DCD-DD", "@AW_E", "@AW_C"});
        SetTripDate(list(), m_da, arrival.date, !TripWithinYear(m_t, Clock::today().year()),
                    QStringLiteral("@TRIPARR_E"), QStringLiteral("@TRIPARR_C"));
        set("@DCTime", SegmentTime(segment(AirField::EndTm), !segment(AirField::Dt).isEmpty()));
        const PlaceholderList& flightMemo = air.list(seg);
        set("@FLTMEAL_E", flightMemo.value(QStringLiteral("@FLTMEAL_E")));
        set("@FLTMEAL_C", flightMemo.value(QStringLiteral("@FLTMEAL_C")));
        // An open segment has no flight to time.
        const QString flown =
            segment(AirField::Dt).isEmpty() ? QString() : segment(AirField::JrnyTm);
        set("@FLYTIME_E", FlyingTime(flown, m_s.words.hourE, m_s.words.minuteE));
        set("@FLYTIME_C", FlyingTime(flown, m_s.words.hourC, m_s.words.minuteC));
        set("@TCAIRST_C", ChineseTerminal(segment(AirField::StTerm)));
        set("@TCAIRDT_C", ChineseTerminal(segment(AirField::EndTerm)));
        set("@TCAIRDT", HtmlEscaped(segment(AirField::EndTerm)));
        set("@AIRST", HtmlEscaped(segment(AirField::StTerm)));
        set("@AIRDT", HtmlEscaped(segment(AirField::EndTerm)));
        const QString legs = segment(AirField::NumLegs);
        if (legs.toInt() != 0) {
            set("@STOPS", HtmlEscaped(legs));
            set("@STOPCITY_E", HtmlEscaped(segment(AirField::StopCity)));
            set("@STOPCITY_C", ChineseStopCities(da, segment(AirField::StopCity)));
        } else {
            set("@STOPS", QString());
            set("@STOPCITY_E", QStringLiteral("NON STOP"));
            set("@STOPCITY_C", QString());
        }
        if (const RefRow status = da.seatStatus(segment(AirField::Status))) {
            set("@TSStatus_E", status.text(QStringLiteral("edes")));
            set("@TSStatus_C", status.text(QStringLiteral("cdes")));
        }
        setPassengerOnSegment(segment(AirField::SegNum));
        setAircraftAndOperator(segment(AirField::Equip), segment(AirField::OPAirV));
        set("@AIRPNR", HtmlEscaped(AirlineRecordLocator(da, m_s.VendorLocators, m_airV)));
        set("@ARI", HtmlEscapedKeepingBreaks(segment(AirField::Rmk)));
    }

private:
    // The ticket holder's seat and meal request on the segment.
    void setPassengerOnSegment(const QString& segNum) {
        const Da& da = m_da;
        const QString psgrIdx =
            m_owner < 0 ? QString() : m_t.tbTicketInfo.value(m_owner, TicketField::PsgrIdx);
        const SeatTable& seats = m_t.tbSeatInfo;
        const int seat =
            FindRow(seats, {SeatField::FltSegNum, SeatField::PsgrIdx}, {segNum, psgrIdx});
        const RefRow seatStatus =
            seat < 0 ? RefRow() : da.seatDescription(seats.value(seat, SeatField::Status));
        if (seatStatus) {
            set("@TCSeatStatus_E", seatStatus.text(QStringLiteral("edes")));
            set("@TCSeatStatus_C", seatStatus.text(QStringLiteral("cdes")));
            set("@TCSeatCode", HtmlEscaped(seats.value(seat, SeatField::Locn)));
        }
        const MealTable& meals = m_t.tbMealInfo;
        const int meal = FindRow(meals, {MealField::SegNum, MealField::PsgrIdx}, {segNum, psgrIdx});
        if (meal < 0)
            return;
        const QString code = meals.value(meal, MealField::Code);
        set("@TCMealCode", HtmlEscaped(code));
        if (const RefRow name = da.meal(code)) {
            set("@TCMealName_E", name.text(QStringLiteral("ename")));
            set("@TCMealName_C", name.text(QStringLiteral("cname")));
        }
        if (const RefRow status = da.mealStatus(meals.value(meal, MealField::Status))) {
            set("@TCMealStatus_E", status.text(QStringLiteral("edes")));
            set("@TCMealStatus_C", status.text(QStringLiteral("cdes")));
        }
    }

    void setAircraftAndOperator(const QString& equip, const QString& operating) {
        const Da& da = m_da;
        if (const RefRow aircraft = da.aircraft(equip)) {
            set("@ACTYPE_E", aircraft.text(QStringLiteral("ename")));
            set("@ACTYPE_C", aircraft.text(QStringLiteral("cname")));
        }
        if (operating.isEmpty())
            return;
        const RefRow carrier = operating.size() == 2 ? da.airline(operating) : RefRow();
        if (carrier) {
            const QString nameE = carrier.text(QStringLiteral("ename"));
            const QString nameC = carrier.text(QStringLiteral("cname"));
            set("@OPAirV_E",
                QString(SystemWord(da, QStringLiteral("OPAirV"), true) + QLatin1Char(' ') + nameE)
                    .trimmed());
            set("@OPAirV_C",
                QString(SystemWord(da, QStringLiteral("OPAirV"), false) + QLatin1Char(' ') + nameC)
                    .trimmed());
        } else {
            set("@OPAirV_E", HtmlEscaped(operating));
            set("@OPAirV_C", HtmlEscaped(operating));
        }
    }

    const Da& m_da;
    const WorkTables& m_t;
    const CompositionState& m_s;
    CouponDates& m_dates;
    const int m_owner;
    const QString m_airV, m_bic, m_dt;
};

} // namespace

QStringList ItineraryBuilders::BuildTicketMemos() {
    Da& da = m_ctx.da;
    CompositionState& s = m_ctx.state;
    WorkTables& t = m_ctx.tables;
    LoadServiceFee(da, s);

    TicketTable& ticket = t.tbTicketInfo;
    for (int r = 0; r < ticket.rowCount(); ++r)
        WriteParams(ticket, r, TicketMemo(da, t, s, r).build());

    PlaceholderList couponSeed = s.TicketCatalogue; // each coupon's copy shared until written
    couponSeed.appendList(s.FlightCatalogue);
    couponSeed.prepareLookups();
    CouponDates couponDates(da);
    CouponTable& coupon = t.tbTicketSeg;
    QString ownerTkNum;
    int owner = FindRow(ticket, TicketField::TkNum, ownerTkNum);
    for (int r = 0; r < coupon.rowCount(); ++r) {
        const QString tkNum = coupon.value(r, CouponField::TkNum);
        if (tkNum != ownerTkNum) { // a ticket's coupons follow each other
            ownerTkNum = tkNum;
            owner = FindRow(ticket, TicketField::TkNum, tkNum);
        }
        CouponMemo memo(da, t, s, couponDates, couponSeed, r, owner);
        memo.setCoupon();
        if (const int seg = CouponSegment(t, r); seg >= 0)
            memo.setSegment(seg);
        WriteParams(coupon, r, memo.take());
    }
    return TicketWarnings();
}

QStringList ItineraryBuilders::TicketWarnings() {
    const CouponTable& coupon = m_ctx.tables.tbTicketSeg;
    QStringList warnings;
    for (int r = 0; r < coupon.rowCount(); ++r)
        if (CouponSegment(m_ctx.tables, r) < 0)
            warnings.append(
                m_ctx.errorPrefix + QStringLiteral(": ") +
                (m_ctx.message ? m_ctx.message(QStringLiteral("NoMatchAirSeg")) : QString()) +
                QStringLiteral("\r\n") + ShownCoupon(coupon, r));
    // The catalogue codes the import's registration left out are told with what else it
    // warns of.
    for (const QString& code : m_ctx.state.SkippedCatalogueCodes) {
        const QString text =
            m_ctx.message ? m_ctx.message(QStringLiteral("ParamsCodeSkipped")) : QString();
        warnings.append((text.isEmpty() ? QStringLiteral("The placeholder catalogue code "
                                                         "\"%1\" is left out: it names no "
                                                         "placeholder.")
                                        : text)
                            .arg(code));
    }
    return warnings;
}

} // namespace trov
