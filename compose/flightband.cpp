// The flight band: every placeholder of every air segment, written into the segment's
// memo, and the airline contact table and airline list of the document.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/clock.h"
#include "booking/segmentdays.h"
#include "booking/worktables.h"
#include "refdata/da.h"
#include "rowmemo.h"

namespace trov {
namespace {

const QString kTab = QStringLiteral("\t");
const QString kBr = QStringLiteral("<br>");

// The telephone part of a contact line: "TEL:" phones and " FAX:" fax as far as known,
// or two blanks when the airline has no telephone row for the airport.
QString ContactPhones(const Da& da, const QString& airline, const QString& airport) {
    const RefRow phone = da.airlinePhone(airline, airport);
    if (!phone)
        return QStringLiteral("  ");
    const QString tel1 = phone.text(QStringLiteral("tel1")).trimmed();
    const QString tel2 = phone.text(QStringLiteral("tel2")).trimmed();
    QString phones = tel1;
    if (!tel2.isEmpty())
        phones = tel1.isEmpty() ? tel2 : tel1 + QLatin1Char(',') + tel2;
    QString part;
    if (!phones.isEmpty())
        part += QStringLiteral("TEL:") + phones;
    const QString fax = phone.text(QStringLiteral("fax"));
    if (!fax.trimmed().isEmpty())
        part += QStringLiteral(" FAX:") + fax;
    return part;
}

// Airport names of a CityCode row as (@X_E, @X_C, city @Y_E, city @Y_C); the code itself
// for all four when the code has no row.
struct Place {
    QString name, nameC, city, cityC;
};
Place LookupPlace(const Da& da, const QString& code) {
    const RefRow c = da.city(code);
    if (!c) {
        const QString shown = HtmlEscaped(code);
        return {shown, shown, shown, shown};
    }
    return {c.text(QStringLiteral("ename")), c.text(QStringLiteral("cname")),
            c.text(QStringLiteral("cityname_e")), c.text(QStringLiteral("cityname_c"))};
}

// The six date shapes of one date: "05月06日", "06 May", "MAY", "五", "05", "06".
void SetDateShapes(PlaceholderList& list, const Da& da, const QString& date,
                   const QStringList& names) {
    const HostDateParts d = SplitHostDate(date);
    SetPlaceholder(list, names[0], ChineseMonthDay(da, d));
    SetPlaceholder(list, names[1], d.dd + QLatin1Char(' ') + MonthAbbrev(d.month, false));
    SetPlaceholder(list, names[2], MonthAbbrev(d.month, true));
    SetPlaceholder(list, names[3], MonthChinese(d.month));
    SetPlaceholder(list, names[4], d.mm);
    SetPlaceholder(list, names[5], d.dd);
}

// The memo list of one air segment, built step by step. Every step sets its names in a
// fixed order: a name new to the catalogue is appended where it is first set.
class SegmentMemo : public RowMemo<AirField> {
public:
    SegmentMemo(const Da& da, const WorkTables& tables, const CompositionState& state, int row)
        : RowMemo(tables.tbAirInfo, row, state.FlightCatalogue), m_da(da), m_tables(tables),
          m_state(state), m_arrival(ArrivalOf(tables.tbAirInfo, row)),
          m_segNum(field(AirField::SegNum)), m_airV(field(AirField::AirV)),
          m_bic(field(AirField::BIC)), m_dt(field(AirField::Dt)),
          m_startAirp(field(AirField::StartAirp)), m_endAirp(field(AirField::EndAirp)) {}

    PlaceholderList build(QStringList& contactLines) {
        setDates();
        setAirline(contactLines);
        setFlight();
        setPlaces();
        setSchedule();
        setSeats();
        setMeals();
        setJourney();
        setServiceRequests();
        return take();
    }

private:
    QString passengerName(const QString& idx) const {
        const PassengerTable& passengers = m_tables.tbPassenger;
        const int p = FindRow(passengers, PassengerField::PsgrIdx, idx);
        return p < 0 ? QString() : HtmlEscaped(passengers.value(p, PassengerField::Name));
    }

    // Departure and arrival dates.
    void setDates() {
        if (!m_dt.isEmpty())
            SetDateShapes(list(), m_da, m_dt,
                          {QStringLiteral("@DATERPT_C"), QStringLiteral("@DATERPT_E"),
                           QStringLiteral("@DTE-MM_E"), QStringLiteral("@DTE-MM_C"),
                           QStringLiteral("@DTE-MM"), QStringLiteral("@DTE-DD")});
        if (!m_arrival.date.isEmpty())
            SetDateShapes(list(), m_da, m_arrival.date,
                          {QStringLiteral("@DATEARR_C"), QStringLiteral("@DATEARR_E"),
                           QStringLiteral("@CDT-MM_E"), QStringLiteral("@CDT-MM_C"),
                           QStringLiteral("@CDT-MM"), QStringLiteral("@CDT-DD")});
        // The dates in the document's one shape, with the year when the trip leaves the
        // clock's year.
        const bool withYear = !TripWithinYear(m_tables, Clock::today().year());
        SetTripDate(list(), m_da, m_dt, withYear, QStringLiteral("@TRIPDATE_E"),
                    QStringLiteral("@TRIPDATE_C"));
        SetTripDate(list(), m_da, m_arrival.date, withYear, QStringLiteral("@TRIPARR_E"),
                    QStringLiteral("@TRIPARR_C"));
    }

    // The airline's names, record locator and class words; its telephone line at the
    // departure airport joins the document's contacts (airline TAB airport TAB phones).
    void setAirline(QStringList& contactLines) {
        const Da& da = m_da;
        const RefRow airline = da.airline(m_airV);
        if (!airline)
            return;
        set("@AIRLINE_E", airline.text(QStringLiteral("ename")));
        set("@AIRLINE_C", airline.text(QStringLiteral("cname")));
        set("@AIRPNR", HtmlEscaped(AirlineRecordLocator(da, m_state.VendorLocators, m_airV)));
        if (!m_bic.isEmpty()) {
            set("@CLASS_E", airline.text(m_bic + QLatin1Char('E')));
            set("@CLASS_C", airline.text(m_bic + QLatin1Char('C')));
        }
        const QString key = m_airV + kTab + m_startAirp + kTab;
        const bool listed = std::any_of(contactLines.cbegin(), contactLines.cend(),
                                        [&key](const QString& l) { return l.startsWith(key); });
        if (!listed)
            contactLines.append(key + ContactPhones(da, m_airV, m_startAirp));
    }

    // Flight number, terminals, class and aircraft.
    void setFlight() {
        set("@ALFLT4", HtmlEscaped(m_airV + field(AirField::FltNum)));
        set("@ALFLT", HtmlEscaped(m_airV + field(AirField::FltNum)));
        set("@AIRST_C", ChineseTerminal(field(AirField::StTerm)));
        set("@AIRST", text(AirField::StTerm));
        set("@AIRDT_C", ChineseTerminal(field(AirField::EndTerm)));
        set("@AIRDT", text(AirField::EndTerm));
        set("@CLS", HtmlEscaped(m_bic));
        const QString equip = field(AirField::Equip);
        if (const RefRow aircraft = m_da.aircraft(equip)) {
            set("@ACTYPE_E", aircraft.text(QStringLiteral("ename")));
            set("@ACTYPE_C", aircraft.text(QStringLiteral("cname")));
        } else {
            set("@ACTYPE_E", HtmlEscaped(equip));
            set("@ACTYPE_C", HtmlEscaped(equip));
        }
    }

    // Origin and destination with their times.
    void setPlaces() {
        const Place origin = LookupPlace(m_da, m_startAirp);
        set("@ORIGIN_E", origin.name);
        set("@ORIGIN_C", origin.nameC);
        set("@OCN_E", origin.city);
        set("@OCN_C", origin.cityC);
        set("@DEPT", SegmentTime(field(AirField::StartTm), !m_dt.isEmpty()));
        const Place destination = LookupPlace(m_da, m_endAirp);
        set("@DEST_E", destination.name);
        set("@DEST_C", destination.nameC);
        set("@DCN_E", destination.city);
        set("@DCN_C", destination.cityC);
        set("@ARR", SegmentTime(field(AirField::EndTm), !m_dt.isEmpty()));
    }

    // Status, stops, day change, the short date, airport codes, line number, weekdays.
    void setSchedule() {
        const Da& da = m_da;
        if (const RefRow status = da.seatStatus(field(AirField::Status))) {
            set("@STATUS_E", status.text(QStringLiteral("edes")));
            set("@STATUS_C", status.text(QStringLiteral("cdes")));
        }
        const QString legs = field(AirField::NumLegs);
        if (legs.toInt() != 0) {
            set("@STOPS", HtmlEscaped(legs));
            set("@STOPCITY_E", text(AirField::StopCity));
            set("@STOPCITY_C", ChineseStopCities(da, field(AirField::StopCity)));
        } else {
            set("@STOPS", SystemWord(da, QStringLiteral("NONSTOP"), true));
        }
        // The stops in the itinerary's own words, for a template of either language.
        const int stops = legs.toInt();
        if (stops > 0) {
            set("@STOPWORD_E", QStringLiteral("%1 stop%2").arg(stops).arg(stops == 1 ? "" : "s"));
            set("@STOPWORD_C", QStringLiteral("經停 %1 站").arg(stops));
        } else {
            set("@STOPWORD_E", SystemWord(da, QStringLiteral("NONSTOP"), true));
            set("@STOPWORD_C", SystemWord(da, QStringLiteral("NONSTOP"), false));
        }
        if (const RefRow dayChange = da.dayChange(m_arrival.dayChangeCode)) {
            set("@IND_C", dayChange.text(QStringLiteral("cname")));
            set("@IND_E", dayChange.text(QStringLiteral("ename")));
        }
        const HostDateParts departure = SplitHostDate(m_dt);
        set("@EDTE", departure.mm + QLatin1Char('/') + departure.dd);
        set("@OC", HtmlEscaped(m_startAirp));
        set("@DC", HtmlEscaped(m_endAirp));
        set("@N", QStringLiteral("%1").arg(row() + 1, 2, 10, QLatin1Char('0')));
        const QString startWeek = field(AirField::StartWeek);
        if (!startWeek.isEmpty()) {
            set("@W_E", WeekdayAbbrev(startWeek.toInt()));
            set("@W_C", WeekdayChinese(startWeek.toInt()));
        }
        if (!m_arrival.weekday.isEmpty()) {
            set("@AW_E", WeekdayAbbrev(m_arrival.weekday.toInt()));
            set("@AW_C", WeekdayChinese(m_arrival.weekday.toInt()));
        }
    }

    // Seats of every passenger on the segment.
    void setSeats() {
        QString seatsE, seatsC;
        const SeatTable& seat = m_tables.tbSeatInfo;
        for (int i = 0; i < seat.rowCount(); ++i) {
            if (seat.value(i, SeatField::FltSegNum) == m_segNum)
                AppendSeatText(m_da, seat, i, seatsE, seatsC);
        }
        set("@SEAT_E", DropLeading(seatsE, QStringLiteral(",")));
        set("@SEAT_C", DropLeading(seatsC, QStringLiteral(",")));
    }

    // Meal requests of every passenger on the segment as a table, then the in-flight
    // meal service, one code letter per meal.
    void setMeals() {
        QString mealsE = QStringLiteral("<table border=0>");
        QString mealsC = mealsE;
        const MealTable& meal = m_tables.tbMealInfo;
        for (int i = 0; i < meal.rowCount(); ++i) {
            if (meal.value(i, MealField::SegNum) != m_segNum)
                continue;
            QString e, c;
            if (const RefRow request = m_da.meal(meal.value(i, MealField::Code))) {
                e = request.text(QStringLiteral("ename"));
                c = request.text(QStringLiteral("cname"));
            }
            const QString head = QStringLiteral("<tr><td>") +
                                 passengerName(meal.value(i, MealField::PsgrIdx)) +
                                 QStringLiteral("</td><td>");
            const QString tail = QLatin1Char(' ') + HtmlEscaped(meal.value(i, MealField::Des)) +
                                 QStringLiteral("</td></tr>");
            mealsE += head + e + tail;
            mealsC += head + c + tail;
        }
        set("@MEAL_E", mealsE + QStringLiteral("</table>"));
        set("@MEAL_C", mealsC + QStringLiteral("</table>"));

        QString serviceE, serviceC;
        for (QChar letter : field(AirField::Meal).trimmed())
            if (const RefRow service = m_da.meal(QString(letter))) {
                serviceE += QLatin1Char(',') + service.text(QStringLiteral("ename"));
                serviceC += QLatin1Char(',') + service.text(QStringLiteral("cname"));
            }
        set("@FLTMEAL_E", DropLeading(serviceE, QStringLiteral(",")));
        set("@FLTMEAL_C", DropLeading(serviceC, QStringLiteral(",")));
    }

    // Flying time, remarks, operating carrier and married segment.
    void setJourney() {
        const Da& da = m_da;
        // An open segment has no flight to time.
        const QString flown = m_dt.isEmpty() ? QString() : field(AirField::JrnyTm);
        const DatePartWords& words = m_state.words;
        set("@FLYTIME_E", FlyingTime(flown, words.hourE, words.minuteE));
        set("@FLYTIME_C", FlyingTime(flown, words.hourC, words.minuteC));
        set("@ARI", HtmlEscapedKeepingBreaks(field(AirField::Rmk)));
        const QString operating = field(AirField::OPAirV);
        if (!operating.isEmpty()) {
            const QString prefixE = SystemWord(da, QStringLiteral("OPAirV"), true);
            const QString prefixC = SystemWord(da, QStringLiteral("OPAirV"), false);
            const RefRow carrier = operating.size() == 2 ? da.airline(operating) : RefRow();
            if (carrier) {
                set("@OPAirV_E",
                    prefixE + QLatin1Char(' ') + carrier.text(QStringLiteral("ename")));
                set("@OPAirV_C",
                    prefixC + QLatin1Char(' ') + carrier.text(QStringLiteral("cname")));
            } else {
                set("@OPAirV_E", prefixE + QLatin1Char(' ') + HtmlEscaped(operating));
                set("@OPAirV_C", prefixC + QLatin1Char(' ') + HtmlEscaped(operating));
            }
        }
        set("@OD", text(AirField::MarriageNum));
    }

    // Service requests of every passenger on the segment, any status, as a table.
    void setServiceRequests() {
        QString ssrE = QStringLiteral("<table border=0>");
        QString ssrC = ssrE;
        const SsrTable& ssr = m_tables.tbSSRInfo;
        for (int i = 0; i < ssr.rowCount(); ++i) {
            if (ssr.value(i, SsrField::SegNum) != m_segNum)
                continue;
            QString e, c;
            if (const RefRow request = m_da.ssr(ssr.value(i, SsrField::Code))) {
                e = request.text(QStringLiteral("ename"));
                c = request.text(QStringLiteral("cname"));
            }
            const QString des = HtmlEscaped(ssr.value(i, SsrField::Des));
            const QString tail = (des.isEmpty() ? QString() : QString(QLatin1Char('*') + des)) +
                                 QLatin1Char('-') + passengerName(ssr.value(i, SsrField::PsgrIdx)) +
                                 QStringLiteral("</td></tr>");
            ssrE += QStringLiteral("<tr><td>") + e + tail;
            ssrC += QStringLiteral("<tr><td>") + c + tail;
        }
        set("@SSR_E", ssrE + QStringLiteral("</table>"));
        set("@SSR_C", ssrC + QStringLiteral("</table>"));
    }

    const Da& m_da;
    const WorkTables& m_tables;
    const CompositionState& m_state;
    const SegmentArrival m_arrival;
    const QString m_segNum, m_airV, m_bic, m_dt, m_startAirp, m_endAirp;
};

// The document's table of airline telephones at the departure airports.
void SetAirlineContacts(const Da& da, const QStringList& contactLines, PlaceholderList& global) {
    if (contactLines.isEmpty())
        return;
    QString tableE = QStringLiteral("<table border=0 class=\"td\">");
    QString tableC = tableE;
    for (const QString& line : contactLines) {
        const QStringList parts = line.split(kTab);
        const QString airline = parts.value(0);
        const QString airport = parts.value(1);
        QString nameE, nameC, airportE, airportC;
        if (const RefRow row = da.airline(airline)) {
            nameE = row.text(QStringLiteral("ename"));
            nameC = row.text(QStringLiteral("cname"));
        }
        if (const RefRow city = da.city(airport)) {
            airportE = QLatin1Char('(') + city.text(QStringLiteral("ename")) + QLatin1Char(')');
            airportC = QLatin1Char('(') + city.text(QStringLiteral("cname")) + QLatin1Char(')');
        }
        const QString code = QLatin1Char('(') + HtmlEscaped(airline) +
                             QStringLiteral(")</td><td>-</td><td>") + HtmlEscaped(airport);
        const QString tail =
            QStringLiteral("</td><td>") + parts.value(2) + QStringLiteral("</td></tr>");
        tableE += QStringLiteral("<tr><td>") + nameE + code + airportE + tail;
        tableC += QStringLiteral("<tr><td>") + nameC + code + airportC + tail;
    }
    SetPlaceholder(global, QStringLiteral("@AIRCON_E"), tableE + QStringLiteral("</table>"));
    SetPlaceholder(global, QStringLiteral("@AIRCON_C"), tableC + QStringLiteral("</table>"));
}

// The document's list of the airlines flown, "CI-name<br>" each.
void SetAirlineNames(const Da& da, const QStringList& airlines, PlaceholderList& global) {
    if (airlines.isEmpty())
        return;
    QString namesE, namesC;
    for (const QString& airline : airlines)
        if (const RefRow row = da.airline(airline)) {
            namesE += airline + QLatin1Char('-') + row.text(QStringLiteral("ename")) + kBr;
            namesC += airline + QLatin1Char('-') + row.text(QStringLiteral("cname")) + kBr;
        }
    SetPlaceholder(global, QStringLiteral("@AIRNAME_E"), namesE);
    SetPlaceholder(global, QStringLiteral("@AIRNAME_C"), namesC);
}

} // namespace

void ItineraryBuilders::BuildFlightMemos() {
    CompositionState& s = m_ctx.state;
    AirTable& air = m_ctx.tables.tbAirInfo;
    s.FlightCatalogue.prepareLookups();
    QStringList contactLines; // in order of first appearance
    QStringList airlines;     // airline codes, in order of first appearance
    for (int r = 0; r < air.rowCount(); ++r) {
        const QString airline = air.value(r, AirField::AirV);
        PlaceholderList list = SegmentMemo(m_ctx.da, m_ctx.tables, s, r).build(contactLines);
        if (!airlines.contains(airline))
            airlines.append(airline);
        WriteParams(air, r, std::move(list));
    }
    SetAirlineContacts(m_ctx.da, contactLines, s.GlobalList);
    SetAirlineNames(m_ctx.da, airlines, s.GlobalList);
}

} // namespace trov
