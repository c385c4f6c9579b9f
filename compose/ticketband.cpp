// The ticket bands: one memo per electronic ticket and one per flight coupon. Each
// coupon borrows arrival, terminal, stop, seat and meal values from its air segment.
#include "bandbuilders.h"

#include "bandformat.h"
#include "booking/worktables.h"
#include "refdata/da.h"

#include <QHash>

#include <array>
#include <cstdlib>

namespace trov {
namespace {

const QString kBr = QStringLiteral("<br>");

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
PlaceholderList TicketMemo(const Da& da, const WorkTables& t, const CompositionState& s, int r) {
    const WorkTable& ticket = t.tbTicketInfo;
    auto field = [&ticket, r](const char* name) {
        return ticket.value(r, QLatin1StringView(name));
    };
    auto text = [&field](const char* name) { return HtmlEscaped(field(name)); };
    PlaceholderList list;
    auto set = [&list](const char* name, const QString& value) {
        SetPlaceholder(list, QLatin1StringView(name), value);
    };
    set("@TKPName", text("Name"));
    set("@TKNum", text("TkNum"));
    set("@TKIssueDt", text("VndIssueDt"));
    set("@ORTKNum", text("OriginalTkNum"));
    if (const RefRow vendor = da.airlineByTicketPrefix(field("AirV"))) {
        set("@TKVnd_E", vendor.text(QStringLiteral("ename")));
        set("@TKVnd_C", vendor.text(QStringLiteral("cname")));
    }
    const QString issued = field("VndIssueDt");
    const HostDateParts issue = SplitHostDate(issued);
    set("@TKIssueDate", issued.isEmpty()
                            ? QString()
                            : issue.dd + QLatin1Char(' ') + MonthAbbrev(issue.month, true) +
                                  QLatin1Char(' ') + issue.yyyy);
    set("@TBFCAL", HtmlEscaped(field("FareText").trimmed()));
    set("@TBFC", text("BaseFareCurrency"));
    set("@TBF", text("BaseFareAmt"));
    set("@EQVC", text("EquivCurrency"));
    set("@EQV", text("EquivAmt"));
    set("@TTAC", text("TotCurrency"));
    set("@TTA", text("TotAmt"));
    set("@TaxDataL1", HtmlEscapedKeepingBreaks(field("TaxDataL1")));
    set("@TaxDataL3", HtmlEscapedKeepingBreaks(field("TaxDataL3")));
    set("@TaxData", text("TaxData"));
    set("@ENDO1", text("Endors1"));
    set("@ENDO2", text("Endors2"));
    set("@ENDO3", text("Endors3"));
    for (const char* name : {"FOPC1", "FOP1", "FOPC2", "FOP2", "FOPC3", "FOP3"})
        SetPlaceholder(list, QLatin1Char('@') + QString::fromLatin1(name), text(name));
    set("@ITC", text("TourCode"));
    set("@ServiceFee", ServiceFee(list, s));

    const QString idx = field("PsgrIdx");
    set("@FOID", QString());
    const int passenger = FindRow(t.tbPassenger, QStringLiteral("PsgrIdx"), idx);
    if (passenger >= 0)
        set("@FOID", HtmlEscaped(t.tbPassenger.value(passenger, QStringLiteral("Foid"))));
    set("@CARD", QString());
    QString cards;
    const WorkTable& card = t.tbCardInfo;
    for (int c = 0; c < card.rowCount(); ++c)
        if (card.value(c, QStringLiteral("PsgrIdx")) == idx)
            cards += kBr + HtmlEscaped(card.value(c, QStringLiteral("CustV")) + QLatin1Char('-') +
                                       card.value(c, QStringLiteral("CustNum")));
    set("@CARD", DropLeading(cards, kBr));
    return list;
}

// The memo list of one flight coupon, built step by step: the coupon's own values, then
// what it borrows from its air segment and from the passenger's seat and meal on it.
class CouponMemo {
public:
    CouponMemo(const Da& da, const WorkTables& t, const CompositionState& s, CouponDates& dates,
               const PlaceholderList& seed, int row, int owner)
        : m_da(da), m_t(t), m_s(s), m_dates(dates), m_row(row), m_owner(owner), m_list(seed),
          m_airV(field("AirV")), m_bic(field("BIC")), m_dt(field("Dt")) {}

    // The row of the coupon's air segment, or -1 when no segment matches.
    int findSegment() const {
        return FindRow(
            m_t.tbAirInfo,
            {QStringLiteral("AirV"), QStringLiteral("FltNum"), QStringLiteral("BIC"),
             QStringLiteral("Dt"), QStringLiteral("StartAirp"), QStringLiteral("EndAirp")},
            {m_airV, field("FltNum"), m_bic, m_dt, field("StartAirp"), field("EndAirp")});
    }
    // The coupon as the agent is told it has no segment.
    QString shownCoupon() const {
        return m_airV + field("FltNum") + QLatin1Char(' ') + m_dt + QLatin1Char(' ') +
               field("StartAirp") + QLatin1Char(' ') + field("EndAirp");
    }

    void setCoupon() {
        set("@TKPName", m_owner < 0
                            ? QString()
                            : HtmlEscaped(m_t.tbTicketInfo.value(m_owner, QStringLiteral("Name"))));
        set("@TCStatus", text("CouponStatus"));
        set("@TCAirV", HtmlEscaped(m_airV));
        set("@TCFltNum", text("FltNum"));
        set("@TCStC", text("StartAirp"));
        set("@TCEdC", text("EndAirp"));
        set("@TCTime", SegmentTime(field("StartTm"), !m_dt.isEmpty()));
        set("@TCNum", text("CouponNum"));
        set("@TCFBC", text("FIC"));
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
            m_dates.set(m_list, m_dt,
                        {"@TCDate_C", "@TCDate_E", "@TCDate", "@TCD-MM_E", "@TCD-MM_C", "@TCD-MM",
                         "@TCD-DD", "@W_E", "@W_C"});
        set("@TCAlwn", HtmlEscaped(Allowance(field("AllowCnt"), field("AllowInd"))));
        set("@TCNVB", m_dates.dayMonthYear(field("NotValidBeforeDt")));
        set("@TCNVA", m_dates.dayMonthYear(field("NotValidAfterDt")));
        if (const RefRow origin = m_da.city(field("StartAirp"))) {
            set("@OCN_E", origin.text(QStringLiteral("ename")));
            set("@OCN_C", origin.text(QStringLiteral("cname")));
        }
        if (const RefRow destination = m_da.city(field("EndAirp"))) {
            set("@DCN_E", destination.text(QStringLiteral("ename")));
            set("@DCN_C", destination.text(QStringLiteral("cname")));
        }
    }

    // Arrival, meals, flying time, terminals, stops and seat status of the segment.
    void setSegment(int seg) {
        const Da& da = m_da;
        const WorkTable& air = m_t.tbAirInfo;
        auto segment = [&air, seg](const char* name) {
            return air.value(seg, QLatin1StringView(name));
        };
        const QString et = segment("Et");
        if (!et.isEmpty())
            m_dates.set(m_list, et,
                        {"@DCDate_C", "@DCDate_E", "@DCDate", "@DCD-MM_E", "@DCD-MM_C", "@DCD-MM",
                         "@DCD-DD", "@AW_E", "@AW_C"});
        set("@DCTime", SegmentTime(segment("EndTm"), !segment("Dt").isEmpty()));
        const PlaceholderList& flightMemo = air.list(seg);
        set("@FLTMEAL_E", flightMemo.value(QStringLiteral("@FLTMEAL_E")));
        set("@FLTMEAL_C", flightMemo.value(QStringLiteral("@FLTMEAL_C")));
        // An open segment has no flight to time.
        const QString flown = segment("Dt").isEmpty() ? QString() : segment("JrnyTm");
        set("@FLYTIME_E", FlyingTime(flown, m_s.words.hourE, m_s.words.minuteE));
        set("@FLYTIME_C", FlyingTime(flown, m_s.words.hourC, m_s.words.minuteC));
        set("@TCAIRST_C", ChineseTerminal(segment("StTerm")));
        set("@TCAIRDT_C", ChineseTerminal(segment("EndTerm")));
        set("@TCAIRDT", HtmlEscaped(segment("EndTerm")));
        set("@AIRST", HtmlEscaped(segment("StTerm")));
        set("@AIRDT", HtmlEscaped(segment("EndTerm")));
        const QString legs = segment("NumLegs");
        if (legs.toInt() != 0) {
            set("@STOPS", HtmlEscaped(legs));
            set("@STOPCITY_E", HtmlEscaped(segment("StopCity")));
            set("@STOPCITY_C", ChineseStopCities(da, segment("StopCity")));
        } else {
            set("@STOPS", QString());
            set("@STOPCITY_E", QStringLiteral("NON STOP"));
            set("@STOPCITY_C", QString());
        }
        if (const RefRow status = da.seatStatus(segment("Status"))) {
            set("@TSStatus_E", status.text(QStringLiteral("edes")));
            set("@TSStatus_C", status.text(QStringLiteral("cdes")));
        }
        setPassengerOnSegment(segment("SegNum"));
        setAircraftAndOperator(segment("Equip"), segment("OPAirV"));
        set("@AIRPNR", HtmlEscaped(AirlineRecordLocator(da, m_s.VendorLocators, m_airV)));
        set("@ARI", HtmlEscapedKeepingBreaks(segment("Rmk")));
    }

    PlaceholderList take() { return std::move(m_list); }

private:
    QString field(const char* name) const {
        return m_t.tbTicketSeg.value(m_row, QLatin1StringView(name));
    }
    QString text(const char* name) const { return HtmlEscaped(field(name)); }
    void set(const char* name, const QString& value) {
        SetPlaceholder(m_list, QLatin1StringView(name), value);
    }

    // The ticket holder's seat and meal request on the segment.
    void setPassengerOnSegment(const QString& segNum) {
        const Da& da = m_da;
        const QString psgrIdx =
            m_owner < 0 ? QString() : m_t.tbTicketInfo.value(m_owner, QStringLiteral("PsgrIdx"));
        const WorkTable& seats = m_t.tbSeatInfo;
        const int seat = FindRow(seats, {QStringLiteral("FltSegNum"), QStringLiteral("PsgrIdx")},
                                 {segNum, psgrIdx});
        const RefRow seatStatus =
            seat < 0 ? RefRow() : da.seatDescription(seats.value(seat, QStringLiteral("Status")));
        if (seatStatus) {
            set("@TCSeatStatus_E", seatStatus.text(QStringLiteral("edes")));
            set("@TCSeatStatus_C", seatStatus.text(QStringLiteral("cdes")));
            set("@TCSeatCode", HtmlEscaped(seats.value(seat, QStringLiteral("Locn"))));
        }
        const WorkTable& meals = m_t.tbMealInfo;
        const int meal = FindRow(meals, {QStringLiteral("SegNum"), QStringLiteral("PsgrIdx")},
                                 {segNum, psgrIdx});
        if (meal < 0)
            return;
        const QString code = meals.value(meal, QStringLiteral("Code"));
        set("@TCMealCode", HtmlEscaped(code));
        if (const RefRow name = da.meal(code)) {
            set("@TCMealName_E", name.text(QStringLiteral("ename")));
            set("@TCMealName_C", name.text(QStringLiteral("cname")));
        }
        if (const RefRow status = da.mealStatus(meals.value(meal, QStringLiteral("Status")))) {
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
    const int m_row;
    const int m_owner;
    PlaceholderList m_list;
    const QString m_airV, m_bic, m_dt;
};

} // namespace

QStringList ItineraryBuilders::BuildTicketMemos() {
    Da& da = m_ctx.da;
    CompositionState& s = m_ctx.state;
    WorkTables& t = m_ctx.tables;
    LoadServiceFee(da, s);

    WorkTable& ticket = t.tbTicketInfo;
    for (int r = 0; r < ticket.rowCount(); ++r)
        WriteParams(ticket, r, TicketMemo(da, t, s, r));

    PlaceholderList couponSeed = s.TicketCatalogue; // each coupon's copy shared until written
    couponSeed.appendList(s.FlightCatalogue);
    couponSeed.prepareLookups();
    CouponDates couponDates(da);
    WorkTable& coupon = t.tbTicketSeg;
    QString ownerTkNum;
    int owner = FindRow(ticket, QStringLiteral("TkNum"), ownerTkNum);
    QStringList warnings;
    for (int r = 0; r < coupon.rowCount(); ++r) {
        const QString tkNum = coupon.value(r, QStringLiteral("TkNum"));
        if (tkNum != ownerTkNum) { // a ticket's coupons follow each other
            ownerTkNum = tkNum;
            owner = FindRow(ticket, QStringLiteral("TkNum"), tkNum);
        }
        CouponMemo memo(da, t, s, couponDates, couponSeed, r, owner);
        memo.setCoupon();
        const int seg = memo.findSegment();
        if (seg >= 0)
            memo.setSegment(seg);
        else
            warnings.append(
                m_ctx.errorPrefix + QStringLiteral(": ") +
                (m_ctx.message ? m_ctx.message(QStringLiteral("NoMatchAirSeg")) : QString()) +
                QStringLiteral("\r\n") + memo.shownCoupon());
        WriteParams(coupon, r, memo.take());
    }
    // The last list of the import: the catalogue codes its registration left out are told
    // with what else it warns of.
    for (const QString& code : s.SkippedCatalogueCodes) {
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
