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
    explicit CouponDates(Da& da) : m_da(da) {}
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
    Da& m_da;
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

} // namespace

void ItineraryBuilders::BuildTicketMemos() {
    Da& da = m_ctx.da;
    CompositionState& s = m_ctx.state;
    WorkTables& t = m_ctx.tables;

    const bool hasCompany = da.tbComp.isOpen() && !da.tbComp.isEmpty();
    auto company = [&da, hasCompany](const char* field) {
        return hasCompany ? da.tbComp.textAt(0, QLatin1StringView(field)) : QString();
    };
    s.ServiceFeeBase = company("service_fee_amt");
    s.ServiceFeeRate = company("service_fee_rate").toInt();
    s.ServiceFeeFixed = company("service_fee_std").toInt();

    WorkTable& ticket = t.tbTicketInfo;
    for (int r = 0; r < ticket.rowCount(); ++r) {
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
        if (da.tbAirNo.locate(QStringLiteral("tktno"), field("AirV"))) {
            set("@TKVnd_E", da.tbAirNo.fieldText(QStringLiteral("ename")));
            set("@TKVnd_C", da.tbAirNo.fieldText(QStringLiteral("cname")));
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
                cards +=
                    kBr + HtmlEscaped(card.value(c, QStringLiteral("CustV")) + QLatin1Char('-') +
                                      card.value(c, QStringLiteral("CustNum")));
        set("@CARD", DropLeading(cards, kBr));
        WriteParams(ticket, r, list, m_ctx.state.memos);
    }

    PlaceholderList couponSeed = s.TicketCatalogue;
    couponSeed.appendList(s.FlightCatalogue);
    couponSeed.prepareLookups();
    CouponDates couponDates(da);
    WorkTable& coupon = t.tbTicketSeg;
    const WorkTable& air = t.tbAirInfo;
    QString ownerTkNum;
    int owner = FindRow(ticket, QStringLiteral("TkNum"), ownerTkNum);
    for (int r = 0; r < coupon.rowCount(); ++r) {
        auto field = [&coupon, r](const char* name) {
            return coupon.value(r, QLatin1StringView(name));
        };
        auto text = [&field](const char* name) { return HtmlEscaped(field(name)); };
        PlaceholderList list = couponSeed; // shared until written
        auto set = [&list](const char* name, const QString& value) {
            SetPlaceholder(list, QLatin1StringView(name), value);
        };
        const QString tkNum = field("TkNum");
        if (tkNum != ownerTkNum) { // a ticket's coupons follow each other
            ownerTkNum = tkNum;
            owner = FindRow(ticket, QStringLiteral("TkNum"), tkNum);
        }
        const QString psgrIdx =
            owner < 0 ? QString() : ticket.value(owner, QStringLiteral("PsgrIdx"));
        const QString airV = field("AirV");
        const QString bic = field("BIC");
        const QString dt = field("Dt");

        set("@TKPName",
            owner < 0 ? QString() : HtmlEscaped(ticket.value(owner, QStringLiteral("Name"))));
        set("@TCStatus", text("CouponStatus"));
        set("@TCAirV", HtmlEscaped(airV));
        set("@TCFltNum", text("FltNum"));
        set("@TCStC", text("StartAirp"));
        set("@TCEdC", text("EndAirp"));
        set("@TCTime", SegmentTime(field("StartTm"), !dt.isEmpty()));
        set("@TCNum", text("CouponNum"));
        set("@TCFBC", text("FIC"));
        set("@TCCLS", HtmlEscaped(bic));
        set("@TCAIRPNR", HtmlEscaped(VendorLocator(s.VendorLocators, airV)));
        if (da.tbAirNo.locate(QStringLiteral("air_no"), airV)) {
            const QString classE =
                bic.isEmpty() ? QString() : da.tbAirNo.fieldText(bic + QLatin1Char('E'));
            const QString classC =
                bic.isEmpty() ? QString() : da.tbAirNo.fieldText(bic + QLatin1Char('C'));
            set("@TCClass_E", classE);
            set("@TCClass_C", classC);
            set("@TCClass", classE);
            set("@TCAIRLINE_E", da.tbAirNo.fieldText(QStringLiteral("ename")));
            set("@TCAIRLINE_C", da.tbAirNo.fieldText(QStringLiteral("cname")));
        }
        if (!dt.isEmpty())
            couponDates.set(list, dt,
                            {"@TCDate_C", "@TCDate_E", "@TCDate", "@TCD-MM_E", "@TCD-MM_C",
                             "@TCD-MM", "@TCD-DD", "@W_E", "@W_C"});
        set("@TCAlwn", HtmlEscaped(Allowance(field("AllowCnt"), field("AllowInd"))));
        set("@TCNVB", couponDates.dayMonthYear(field("NotValidBeforeDt")));
        set("@TCNVA", couponDates.dayMonthYear(field("NotValidAfterDt")));
        if (da.tbCitycode.locate(QStringLiteral("code"), field("StartAirp"))) {
            set("@OCN_E", da.tbCitycode.fieldText(QStringLiteral("ename")));
            set("@OCN_C", da.tbCitycode.fieldText(QStringLiteral("cname")));
        }
        if (da.tbCitycode.locate(QStringLiteral("code"), field("EndAirp"))) {
            set("@DCN_E", da.tbCitycode.fieldText(QStringLiteral("ename")));
            set("@DCN_C", da.tbCitycode.fieldText(QStringLiteral("cname")));
        }

        const int seg =
            FindRow(air,
                    {QStringLiteral("AirV"), QStringLiteral("FltNum"), QStringLiteral("BIC"),
                     QStringLiteral("Dt"), QStringLiteral("StartAirp"), QStringLiteral("EndAirp")},
                    {airV, field("FltNum"), bic, dt, field("StartAirp"), field("EndAirp")});
        if (seg < 0) {
            m_ctx.prompter.warning(
                m_ctx.errorPrefix + QStringLiteral(": ") +
                (m_ctx.message ? m_ctx.message(QStringLiteral("NoMatchAirSeg")) : QString()) +
                QStringLiteral("\r\n") + airV + field("FltNum") + QLatin1Char(' ') + dt +
                QLatin1Char(' ') + field("StartAirp") + QLatin1Char(' ') + field("EndAirp"));
            WriteParams(coupon, r, list, m_ctx.state.memos);
            continue;
        }

        auto segment = [&air, seg](const char* name) {
            return air.value(seg, QLatin1StringView(name));
        };
        const QString et = segment("Et");
        if (!et.isEmpty())
            couponDates.set(list, et,
                            {"@DCDate_C", "@DCDate_E", "@DCDate", "@DCD-MM_E", "@DCD-MM_C",
                             "@DCD-MM", "@DCD-DD", "@AW_E", "@AW_C"});
        set("@DCTime", SegmentTime(segment("EndTm"), !segment("Dt").isEmpty()));
        const PlaceholderList flightMemo = s.memos.listOf(segment("Params"));
        set("@FLTMEAL_E", flightMemo.value(QStringLiteral("@FLTMEAL_E")));
        set("@FLTMEAL_C", flightMemo.value(QStringLiteral("@FLTMEAL_C")));
        // An open segment has no flight to time.
        const QString flown = segment("Dt").isEmpty() ? QString() : segment("JrnyTm");
        set("@FLYTIME_E", FlyingTime(flown, s.words.hourE, s.words.minuteE));
        set("@FLYTIME_C", FlyingTime(flown, s.words.hourC, s.words.minuteC));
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
        if (da.tbSeatStatus.locate(QStringLiteral("status"), segment("Status"))) {
            set("@TSStatus_E", da.tbSeatStatus.fieldText(QStringLiteral("edes")));
            set("@TSStatus_C", da.tbSeatStatus.fieldText(QStringLiteral("cdes")));
        }

        const QString segNum = segment("SegNum");
        const int seat =
            FindRow(t.tbSeatInfo, {QStringLiteral("FltSegNum"), QStringLiteral("PsgrIdx")},
                    {segNum, psgrIdx});
        if (seat >= 0 && da.tbSeatDes.locate(QStringLiteral("status"),
                                             t.tbSeatInfo.value(seat, QStringLiteral("Status")))) {
            set("@TCSeatStatus_E", da.tbSeatDes.fieldText(QStringLiteral("edes")));
            set("@TCSeatStatus_C", da.tbSeatDes.fieldText(QStringLiteral("cdes")));
            set("@TCSeatCode", HtmlEscaped(t.tbSeatInfo.value(seat, QStringLiteral("Locn"))));
        }
        const int meal = FindRow(
            t.tbMealInfo, {QStringLiteral("SegNum"), QStringLiteral("PsgrIdx")}, {segNum, psgrIdx});
        if (meal >= 0) {
            const QString code = t.tbMealInfo.value(meal, QStringLiteral("Code"));
            set("@TCMealCode", HtmlEscaped(code));
            if (da.tbMeal.locate(QStringLiteral("code"), code)) {
                set("@TCMealName_E", da.tbMeal.fieldText(QStringLiteral("ename")));
                set("@TCMealName_C", da.tbMeal.fieldText(QStringLiteral("cname")));
            }
            if (da.tbMealStatus.locate(QStringLiteral("status"),
                                       t.tbMealInfo.value(meal, QStringLiteral("Status")))) {
                set("@TCMealStatus_E", da.tbMealStatus.fieldText(QStringLiteral("edes")));
                set("@TCMealStatus_C", da.tbMealStatus.fieldText(QStringLiteral("cdes")));
            }
        }
        if (da.tbAricraft.locate(QStringLiteral("code"), segment("Equip"))) {
            set("@ACTYPE_E", da.tbAricraft.fieldText(QStringLiteral("ename")));
            set("@ACTYPE_C", da.tbAricraft.fieldText(QStringLiteral("cname")));
        }
        const QString operating = segment("OPAirV");
        if (!operating.isEmpty()) {
            if (operating.size() == 2 && da.tbAirNo.locate(QStringLiteral("air_no"), operating)) {
                const QString nameE = da.tbAirNo.fieldText(QStringLiteral("ename"));
                const QString nameC = da.tbAirNo.fieldText(QStringLiteral("cname"));
                set("@OPAirV_E", QString(SystemWord(da, QStringLiteral("OPAirV"), true) +
                                         QLatin1Char(' ') + nameE)
                                     .trimmed());
                set("@OPAirV_C", QString(SystemWord(da, QStringLiteral("OPAirV"), false) +
                                         QLatin1Char(' ') + nameC)
                                     .trimmed());
            } else {
                set("@OPAirV_E", HtmlEscaped(operating));
                set("@OPAirV_C", HtmlEscaped(operating));
            }
        }
        set("@AIRPNR", HtmlEscaped(AirlineRecordLocator(da, s.VendorLocators, airV)));
        set("@ARI", HtmlEscapedKeepingBreaks(segment("Rmk")));
        WriteParams(coupon, r, list, m_ctx.state.memos);
    }
}

} // namespace trov
