// The flight band: every placeholder of every air segment, written into the segment's
// memo, and the airline contact table and airline list of the document.
#include "bandbuilders.h"

#include "bandformat.h"
#include "booking/worktables.h"
#include "refdata/da.h"

namespace trov {
namespace {

const QString kTab = QStringLiteral("\t");
const QString kBr = QStringLiteral("<br>");

// The telephone part of a contact line: "TEL:" phones and " FAX:" fax as far as known,
// or two blanks when the airline has no telephone row for the airport.
QString ContactPhones(Da& da, const QString& airline, const QString& airport) {
    if (!da.locateAirLinePhone(airline, airport))
        return QStringLiteral("  ");
    Dataset& phone = da.tbAirLinePhone;
    const QString tel1 = phone.fieldText(QStringLiteral("tel1")).trimmed();
    const QString tel2 = phone.fieldText(QStringLiteral("tel2")).trimmed();
    QString phones = tel1;
    if (!tel2.isEmpty())
        phones = tel1.isEmpty() ? tel2 : tel1 + QLatin1Char(',') + tel2;
    QString part;
    if (!phones.isEmpty())
        part += QStringLiteral("TEL:") + phones;
    const QString fax = phone.fieldText(QStringLiteral("fax"));
    if (!fax.trimmed().isEmpty())
        part += QStringLiteral(" FAX:") + fax;
    return part;
}

// Airport names of a CityCode row as (@X_E, @X_C, city @Y_E, city @Y_C); the code itself
// for all four when the code has no row.
struct Place {
    QString name, nameC, city, cityC;
};
Place LookupPlace(Da& da, const QString& code) {
    if (!da.tbCitycode.locate(QStringLiteral("code"), code)) {
        const QString shown = HtmlEscaped(code);
        return {shown, shown, shown, shown};
    }
    Dataset& c = da.tbCitycode;
    return {c.fieldText(QStringLiteral("ename")), c.fieldText(QStringLiteral("cname")),
            c.fieldText(QStringLiteral("cityname_e")), c.fieldText(QStringLiteral("cityname_c"))};
}

// The six date shapes of one date: "05月06日", "06 May", "MAY", "五", "05", "06".
void SetDateShapes(PlaceholderList& list, Da& da, const QString& date, const QStringList& names) {
    const HostDateParts d = SplitHostDate(date);
    SetPlaceholder(list, names[0], ChineseMonthDay(da, d));
    SetPlaceholder(list, names[1], d.dd + QLatin1Char(' ') + MonthAbbrev(d.month, false));
    SetPlaceholder(list, names[2], MonthAbbrev(d.month, true));
    SetPlaceholder(list, names[3], MonthChinese(d.month));
    SetPlaceholder(list, names[4], d.mm);
    SetPlaceholder(list, names[5], d.dd);
}

} // namespace

void ItineraryBuilders::BuildFlightMemos() {
    Da& da = m_ctx.da;
    CompositionState& s = m_ctx.state;
    WorkTables& t = m_ctx.tables;
    WorkTable& air = t.tbAirInfo;
    const PlaceholderList& flightCatalogue = s.FlightCatalogue;
    flightCatalogue.prepareLookups();
    s.memos.clear(); // the flight memos come first of a booking's memos

    QStringList contactLines; // airline TAB airport TAB phones, in order of first appearance
    QStringList airlines;     // airline codes, in order of first appearance

    for (int r = 0; r < air.rowCount(); ++r) {
        auto field = [&air, r](const char* name) { return air.value(r, QLatin1StringView(name)); };
        // A field as HTML text, for the values that show the host's text itself.
        auto text = [&field](const char* name) { return HtmlEscaped(field(name)); };
        PlaceholderList list = flightCatalogue;
        auto set = [&list](const char* name, const QString& value) {
            SetPlaceholder(list, QLatin1StringView(name), value);
        };
        const QString segNum = field("SegNum");
        const QString airV = field("AirV");
        const QString bic = field("BIC");
        const QString dt = field("Dt");
        const QString et = field("Et");
        const QString startAirp = field("StartAirp");
        const QString endAirp = field("EndAirp");

        if (!dt.isEmpty())
            SetDateShapes(list, da, dt,
                          {QStringLiteral("@DATERPT_C"), QStringLiteral("@DATERPT_E"),
                           QStringLiteral("@DTE-MM_E"), QStringLiteral("@DTE-MM_C"),
                           QStringLiteral("@DTE-MM"), QStringLiteral("@DTE-DD")});
        if (!et.isEmpty())
            SetDateShapes(list, da, et,
                          {QStringLiteral("@DATEARR_C"), QStringLiteral("@DATEARR_E"),
                           QStringLiteral("@CDT-MM_E"), QStringLiteral("@CDT-MM_C"),
                           QStringLiteral("@CDT-MM"), QStringLiteral("@CDT-DD")});

        if (da.tbAirNo.locate(QStringLiteral("air_no"), airV)) {
            set("@AIRLINE_E", da.tbAirNo.fieldText(QStringLiteral("ename")));
            set("@AIRLINE_C", da.tbAirNo.fieldText(QStringLiteral("cname")));
            set("@AIRPNR", HtmlEscaped(AirlineRecordLocator(da, s.VendorLocators, airV)));
            if (!bic.isEmpty()) {
                set("@CLASS_E", da.tbAirNo.fieldText(bic + QLatin1Char('E')));
                set("@CLASS_C", da.tbAirNo.fieldText(bic + QLatin1Char('C')));
            }
            const QString key = airV + kTab + startAirp + kTab;
            const bool listed = std::any_of(contactLines.cbegin(), contactLines.cend(),
                                            [&key](const QString& l) { return l.startsWith(key); });
            if (!listed)
                contactLines.append(key + ContactPhones(da, airV, startAirp));
        }

        set("@ALFLT4", HtmlEscaped(airV + field("FltNum")));
        set("@ALFLT", HtmlEscaped(airV + field("FltNum")));
        set("@AIRST_C", ChineseTerminal(field("StTerm")));
        set("@AIRST", text("StTerm"));
        set("@AIRDT_C", ChineseTerminal(field("EndTerm")));
        set("@AIRDT", text("EndTerm"));
        set("@CLS", HtmlEscaped(bic));

        const QString equip = field("Equip");
        if (da.tbAricraft.locate(QStringLiteral("code"), equip)) {
            set("@ACTYPE_E", da.tbAricraft.fieldText(QStringLiteral("ename")));
            set("@ACTYPE_C", da.tbAricraft.fieldText(QStringLiteral("cname")));
        } else {
            set("@ACTYPE_E", HtmlEscaped(equip));
            set("@ACTYPE_C", HtmlEscaped(equip));
        }

        const Place origin = LookupPlace(da, startAirp);
        set("@ORIGIN_E", origin.name);
        set("@ORIGIN_C", origin.nameC);
        set("@OCN_E", origin.city);
        set("@OCN_C", origin.cityC);
        set("@DEPT", SegmentTime(field("StartTm"), !dt.isEmpty()));
        const Place destination = LookupPlace(da, endAirp);
        set("@DEST_E", destination.name);
        set("@DEST_C", destination.nameC);
        set("@DCN_E", destination.city);
        set("@DCN_C", destination.cityC);
        set("@ARR", SegmentTime(field("EndTm"), !dt.isEmpty()));

        if (da.tbSeatStatus.locate(QStringLiteral("status"), field("Status"))) {
            set("@STATUS_E", da.tbSeatStatus.fieldText(QStringLiteral("edes")));
            set("@STATUS_C", da.tbSeatStatus.fieldText(QStringLiteral("cdes")));
        }

        const QString legs = field("NumLegs");
        if (legs.toInt() != 0) {
            set("@STOPS", HtmlEscaped(legs));
            set("@STOPCITY_E", text("StopCity"));
            set("@STOPCITY_C", ChineseStopCities(da, field("StopCity")));
        } else {
            set("@STOPS", SystemWord(da, QStringLiteral("NONSTOP"), true));
        }

        if (da.tbDaydef.locate(QStringLiteral("code"), field("DayChg"))) {
            set("@IND_C", da.tbDaydef.fieldText(QStringLiteral("cname")));
            set("@IND_E", da.tbDaydef.fieldText(QStringLiteral("ename")));
        }

        const HostDateParts departure = SplitHostDate(dt);
        set("@EDTE", departure.mm + QLatin1Char('/') + departure.dd);
        set("@OC", HtmlEscaped(startAirp));
        set("@DC", HtmlEscaped(endAirp));
        set("@N", QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')));
        const QString startWeek = field("StartWeek");
        if (!startWeek.isEmpty()) {
            set("@W_E", WeekdayAbbrev(startWeek.toInt()));
            set("@W_C", WeekdayChinese(startWeek.toInt()));
        }
        const QString endWeek = field("EndWeek");
        if (!endWeek.isEmpty()) {
            set("@AW_E", WeekdayAbbrev(endWeek.toInt()));
            set("@AW_C", WeekdayChinese(endWeek.toInt()));
        }

        // Seats of every passenger on the segment.
        QString seatsE, seatsC;
        const WorkTable& seat = t.tbSeatInfo;
        for (int i = 0; i < seat.rowCount(); ++i) {
            if (seat.value(i, QStringLiteral("FltSegNum")) != segNum)
                continue;
            const QString status = seat.value(i, QStringLiteral("Status"));
            QString e = HtmlEscaped(status);
            QString c = e;
            if (da.tbSeatDes.locate(QStringLiteral("status"), status)) {
                e = da.tbSeatDes.fieldText(QStringLiteral("edes"));
                c = da.tbSeatDes.fieldText(QStringLiteral("cdes"));
            }
            const QString locn =
                QLatin1Char(',') + HtmlEscaped(seat.value(i, QStringLiteral("Locn")));
            seatsE += locn + QLatin1Char('(') + e + QLatin1Char(')');
            seatsC += locn + QLatin1Char('(') + c + QLatin1Char(')');
        }
        set("@SEAT_E", DropLeading(seatsE, QStringLiteral(",")));
        set("@SEAT_C", DropLeading(seatsC, QStringLiteral(",")));

        // Meal requests of every passenger on the segment, as a table.
        auto passengerName = [&t](const QString& idx) {
            const int p = FindRow(t.tbPassenger, QStringLiteral("PsgrIdx"), idx);
            return p < 0 ? QString() : HtmlEscaped(t.tbPassenger.value(p, QStringLiteral("Name")));
        };
        QString mealsE = QStringLiteral("<table border=0>");
        QString mealsC = mealsE;
        const WorkTable& meal = t.tbMealInfo;
        for (int i = 0; i < meal.rowCount(); ++i) {
            if (meal.value(i, QStringLiteral("SegNum")) != segNum)
                continue;
            QString e, c;
            if (da.tbMeal.locate(QStringLiteral("code"), meal.value(i, QStringLiteral("Code")))) {
                e = da.tbMeal.fieldText(QStringLiteral("ename"));
                c = da.tbMeal.fieldText(QStringLiteral("cname"));
            }
            const QString head = QStringLiteral("<tr><td>") +
                                 passengerName(meal.value(i, QStringLiteral("PsgrIdx"))) +
                                 QStringLiteral("</td><td>");
            const QString tail = QLatin1Char(' ') +
                                 HtmlEscaped(meal.value(i, QStringLiteral("Des"))) +
                                 QStringLiteral("</td></tr>");
            mealsE += head + e + tail;
            mealsC += head + c + tail;
        }
        set("@MEAL_E", mealsE + QStringLiteral("</table>"));
        set("@MEAL_C", mealsC + QStringLiteral("</table>"));

        // In-flight meal service, one code letter per meal.
        QString serviceE, serviceC;
        for (QChar letter : field("Meal").trimmed())
            if (da.tbMeal.locate(QStringLiteral("code"), QString(letter))) {
                serviceE += QLatin1Char(',') + da.tbMeal.fieldText(QStringLiteral("ename"));
                serviceC += QLatin1Char(',') + da.tbMeal.fieldText(QStringLiteral("cname"));
            }
        set("@FLTMEAL_E", DropLeading(serviceE, QStringLiteral(",")));
        set("@FLTMEAL_C", DropLeading(serviceC, QStringLiteral(",")));

        const QString journey = field("JrnyTm");
        // An open segment has no flight to time.
        const QString flown = dt.isEmpty() ? QString() : journey;
        set("@FLYTIME_E", FlyingTime(flown, s.words.hourE, s.words.minuteE));
        set("@FLYTIME_C", FlyingTime(flown, s.words.hourC, s.words.minuteC));
        set("@ARI", HtmlEscapedKeepingBreaks(field("Rmk")));

        const QString operating = field("OPAirV");
        if (!operating.isEmpty()) {
            const QString prefixE = SystemWord(da, QStringLiteral("OPAirV"), true);
            const QString prefixC = SystemWord(da, QStringLiteral("OPAirV"), false);
            if (operating.size() == 2 && da.tbAirNo.locate(QStringLiteral("air_no"), operating)) {
                set("@OPAirV_E",
                    prefixE + QLatin1Char(' ') + da.tbAirNo.fieldText(QStringLiteral("ename")));
                set("@OPAirV_C",
                    prefixC + QLatin1Char(' ') + da.tbAirNo.fieldText(QStringLiteral("cname")));
            } else {
                set("@OPAirV_E", prefixE + QLatin1Char(' ') + HtmlEscaped(operating));
                set("@OPAirV_C", prefixC + QLatin1Char(' ') + HtmlEscaped(operating));
            }
        }
        set("@OD", text("MarriageNum"));
        if (!airlines.contains(airV))
            airlines.append(airV);

        // Service requests of every passenger on the segment, any status, as a table.
        QString ssrE = QStringLiteral("<table border=0>");
        QString ssrC = ssrE;
        const WorkTable& ssr = t.tbSSRInfo;
        for (int i = 0; i < ssr.rowCount(); ++i) {
            if (ssr.value(i, QStringLiteral("SegNum")) != segNum)
                continue;
            QString e, c;
            if (da.tbSsr.locate(QStringLiteral("code"), ssr.value(i, QStringLiteral("Code")))) {
                e = da.tbSsr.fieldText(QStringLiteral("ename"));
                c = da.tbSsr.fieldText(QStringLiteral("cname"));
            }
            const QString des = HtmlEscaped(ssr.value(i, QStringLiteral("Des")));
            const QString tail = (des.isEmpty() ? QString() : QString(QLatin1Char('*') + des)) +
                                 QLatin1Char('-') +
                                 passengerName(ssr.value(i, QStringLiteral("PsgrIdx"))) +
                                 QStringLiteral("</td></tr>");
            ssrE += QStringLiteral("<tr><td>") + e + tail;
            ssrC += QStringLiteral("<tr><td>") + c + tail;
        }
        set("@SSR_E", ssrE + QStringLiteral("</table>"));
        set("@SSR_C", ssrC + QStringLiteral("</table>"));

        WriteParams(air, r, list, m_ctx.state.memos);
    }

    // The document's airline airport telephones and the airlines flown.
    if (!contactLines.isEmpty()) {
        QString tableE = QStringLiteral("<table border=0 class=\"td\">");
        QString tableC = tableE;
        for (const QString& line : contactLines) {
            const QStringList parts = line.split(kTab);
            const QString airline = parts.value(0);
            const QString airport = parts.value(1);
            QString nameE, nameC, airportE, airportC;
            if (da.tbAirNo.locate(QStringLiteral("air_no"), airline)) {
                nameE = da.tbAirNo.fieldText(QStringLiteral("ename"));
                nameC = da.tbAirNo.fieldText(QStringLiteral("cname"));
            }
            if (da.tbCitycode.locate(QStringLiteral("code"), airport)) {
                airportE = QLatin1Char('(') + da.tbCitycode.fieldText(QStringLiteral("ename")) +
                           QLatin1Char(')');
                airportC = QLatin1Char('(') + da.tbCitycode.fieldText(QStringLiteral("cname")) +
                           QLatin1Char(')');
            }
            const QString code = QLatin1Char('(') + HtmlEscaped(airline) +
                                 QStringLiteral(")</td><td>-</td><td>") + HtmlEscaped(airport);
            const QString tail =
                QStringLiteral("</td><td>") + parts.value(2) + QStringLiteral("</td></tr>");
            tableE += QStringLiteral("<tr><td>") + nameE + code + airportE + tail;
            tableC += QStringLiteral("<tr><td>") + nameC + code + airportC + tail;
        }
        SetPlaceholder(s.GlobalList, QStringLiteral("@AIRCON_E"),
                       tableE + QStringLiteral("</table>"));
        SetPlaceholder(s.GlobalList, QStringLiteral("@AIRCON_C"),
                       tableC + QStringLiteral("</table>"));
    }
    if (!airlines.isEmpty()) {
        QString namesE, namesC;
        for (const QString& airline : airlines)
            if (da.tbAirNo.locate(QStringLiteral("air_no"), airline)) {
                namesE += airline + QLatin1Char('-') +
                          da.tbAirNo.fieldText(QStringLiteral("ename")) + kBr;
                namesC += airline + QLatin1Char('-') +
                          da.tbAirNo.fieldText(QStringLiteral("cname")) + kBr;
            }
        SetPlaceholder(s.GlobalList, QStringLiteral("@AIRNAME_E"), namesE);
        SetPlaceholder(s.GlobalList, QStringLiteral("@AIRNAME_C"), namesC);
    }
}

} // namespace trov
