// The passenger band: names, cards, meals, seats and confirmed service requests, as
// row memos at import and as lists built for each page while composing.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/textutil.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "passengerlines.h"
#include "refdata/da.h"
#include "rowmemo.h"

namespace trov {
namespace {

const QString kBr = QStringLiteral("<br>");

QString Nbsp(int count) {
    return QStringLiteral("&nbsp;").repeated(std::max(count, 0));
}

// Requests that the page lists show: confirmed by the airline.
bool IsConfirmedRequest(const QString& status) {
    return !status.isEmpty() && QStringLiteral("HK,KK").contains(status);
}

// The tbPassenger rows a page shows: in one-passenger mode the first ticked passenger
// node at or after nodeIndex, otherwise every ticked passenger node in tree order.
QList<int> PagePassengerRows(const PageTree& tree, const PassengerTable& passengers,
                             int nodeIndex) {
    QList<int> rows;
    const QList<PageTree::Node>& nodes = tree.nodes();
    const bool all = nodeIndex == ItineraryBuilders::kAllPassengers;
    for (int n = all ? 0 : nodeIndex; n >= 0 && n < nodes.size(); ++n) {
        if (!nodes[n].checked)
            continue;
        const int row = FindRow(passengers, PassengerField::PsgrIdx,
                                nodes[n].text.section(QLatin1Char('.'), 0, 0));
        if (row >= 0)
            rows.append(row);
        if (!all)
            break;
    }
    return rows;
}

// English and Chinese names of a row of a code/ename/cname table; false when the code had
// no row.
bool LookupNames(const RefRow& row, QString& english, QString& chinese) {
    if (!row)
        return false;
    english = row.text(QStringLiteral("ename"));
    chinese = row.text(QStringLiteral("cname"));
    return true;
}

// The memo list of one passenger: the name with the ticket numbers, the frequent-flyer
// cards and the meal requests.
class PassengerMemo : public RowMemo<PassengerField> {
public:
    // ticketLabels: the English and Chinese words before the ticket numbers.
    PassengerMemo(const Da& da, const WorkTables& t, int row,
                  const std::pair<QString, QString>& ticketLabels)
        : RowMemo(t.tbPassenger, row), m_da(da), m_t(t), m_labels(ticketLabels),
          m_idx(field(PassengerField::PsgrIdx)) {}

    PlaceholderList build() {
        setName();
        setCards();
        setMeals();
        return take();
    }

private:
    void setName() {
        const QString& labelE = m_labels.first;
        const QString& labelC = m_labels.second;
        const QString name = text(PassengerField::Name);
        const QString tickets = text(PassengerField::TkNo);
        set("@NAME_E", tickets.isEmpty() ? name : name + QLatin1Char(' ') + labelE + tickets);
        set("@NAME_C", tickets.isEmpty() ? name : name + QLatin1Char(' ') + labelC + tickets);
    }

    void setCards() {
        QString cards;
        const CardTable& card = m_t.tbCardInfo;
        for (int c = 0; c < card.rowCount(); ++c)
            if (card.value(c, CardField::PsgrIdx) == m_idx)
                cards += kBr + HtmlEscaped(card.value(c, CardField::CustV) + QLatin1Char('-') +
                                           card.value(c, CardField::CustNum));
        set("@CARD", DropLeading(cards, kBr));
    }

    void setMeals() {
        QString mealsE, mealsC;
        const MealTable& meal = m_t.tbMealInfo;
        for (int m = 0; m < meal.rowCount(); ++m) {
            if (meal.value(m, MealField::PsgrIdx) != m_idx)
                continue;
            QString e, c;
            LookupNames(m_da.meal(meal.value(m, MealField::Code)), e, c);
            const QString des = HtmlEscaped(meal.value(m, MealField::Des));
            mealsE += kBr + e + QLatin1Char(' ') + des;
            mealsC += kBr + c + QLatin1Char(' ') + des;
        }
        set("@MEAL_E", DropLeading(mealsE, kBr));
        set("@MEAL_C", DropLeading(mealsC, kBr));
    }

    const Da& m_da;
    const WorkTables& m_t;
    const std::pair<QString, QString>& m_labels;
    const QString m_idx;
};

} // namespace

void ItineraryBuilders::BuildPassengerMemos() {
    PassengerTable& psgr = m_ctx.tables.tbPassenger;
    const std::pair<QString, QString> ticketLabels{
        SystemWord(m_ctx.da, QStringLiteral("TKNUM"), true),
        SystemWord(m_ctx.da, QStringLiteral("TKNUM"), false)};
    for (int r = 0; r < psgr.rowCount(); ++r)
        WriteParams(psgr, r, PassengerMemo(m_ctx.da, m_ctx.tables, r, ticketLabels).build());
}

EnglishChinese NameColumn(const QList<NameAndTickets>& passengers, int gap,
                          const EnglishChinese& ticketLabels) {
    int widest = 0;
    for (const NameAndTickets& p : passengers)
        widest = std::max(widest, DisplayWidth(p.name));
    EnglishChinese lines;
    for (const NameAndTickets& p : passengers) {
        // Widths are measured on the text as shown, before it is escaped.
        const QString padded =
            kBr + HtmlEscaped(p.name) + Nbsp(widest - DisplayWidth(p.name) + gap);
        lines.english += padded;
        lines.chinese += padded;
        const QString tickets = HtmlEscaped(p.tickets);
        if (!tickets.isEmpty()) {
            lines.english += QLatin1Char(' ') + ticketLabels.english + tickets;
            lines.chinese += QLatin1Char(' ') + ticketLabels.chinese + tickets;
        }
    }
    return lines;
}

EnglishChinese ServiceRequestLine(const Da& da, const SsrTable& requests, int requestRow,
                                  const AirTable& flights, int airRow, const QString& prefix) {
    EnglishChinese line{kBr + prefix, kBr + prefix};
    QString nameE, nameC;
    if (LookupNames(da.ssr(requests.value(requestRow, SsrField::Code)), nameE, nameC)) {
        line.english += nameE;
        line.chinese += nameC;
    }
    const QString des = HtmlEscaped(requests.value(requestRow, SsrField::Des));
    if (!des.isEmpty()) {
        line.english += QLatin1Char('*') + des;
        line.chinese += QLatin1Char('*') + des;
    }
    line.english += QLatin1Char('-');
    line.chinese += QLatin1Char('-');
    if (airRow < 0 || airRow >= flights.rowCount())
        return line;
    const HostDateParts dt = SplitHostDate(flights.value(airRow, AirField::Dt));
    const QString flight = QLatin1Char(' ') +
                           HtmlEscaped(flights.value(airRow, AirField::AirV) +
                                       flights.value(airRow, AirField::FltNum)) +
                           QLatin1Char(' ');
    const QString route =
        QLatin1Char(' ') + HtmlEscaped(flights.value(airRow, AirField::StartAirp) +
                                       flights.value(airRow, AirField::EndAirp));
    line.english += flight + dt.dd + MonthAbbrev(dt.month, true) + route;
    line.chinese += flight + dt.mm + QLatin1Char('/') + dt.dd + route;
    return line;
}

namespace {

// The page's passengers, one per line, the names with their remarks trimmed and filled
// to the widest of them.
EnglishChinese PageNameLines(const Da& da, const PassengerTable& psgr, const QList<int>& rows) {
    QList<NameAndTickets> lines;
    for (int row : rows)
        lines.append({QString(psgr.value(row, PassengerField::Name) + QLatin1Char(' ') +
                              psgr.value(row, PassengerField::NameRmk))
                          .trimmed(),
                      psgr.value(row, PassengerField::TkNo)});
    const EnglishChinese names = NameColumn(lines, 0,
                                            {SystemWord(da, QStringLiteral("TKNUM"), true),
                                             SystemWord(da, QStringLiteral("TKNUM"), false)});
    return {DropLeading(names.english, kBr), DropLeading(names.chinese, kBr)};
}

// One line per passenger who has frequent-flyer cards: the name, filled to the widest
// name, then every card of the passenger in table order.
QString PageCardLines(const PassengerTable& psgr, const CardTable& card, const QList<int>& rows) {
    auto name = [&psgr](int row) { return psgr.value(row, PassengerField::Name); };
    int cardWidth = 0;
    for (int row : rows)
        cardWidth = std::max(cardWidth, DisplayWidth(name(row).trimmed()));
    QString cards;
    for (int row : rows) {
        const QString idx = psgr.value(row, PassengerField::PsgrIdx);
        QString owned;
        for (int c = 0; c < card.rowCount(); ++c)
            if (card.value(c, CardField::PsgrIdx) == idx)
                owned += QLatin1Char(' ') +
                         HtmlEscaped(card.value(c, CardField::CustV) + QLatin1Char('-') +
                                     card.value(c, CardField::CustNum));
        if (!owned.isEmpty())
            cards +=
                kBr + HtmlEscaped(name(row)) + Nbsp(cardWidth - DisplayWidth(name(row))) + owned;
    }
    return DropLeading(cards, kBr);
}

// One line per passenger that has a meal request: the first in table order.
EnglishChinese PageMealLines(const Da& da, const MealTable& meals, const PassengerTable& psgr,
                             const QList<int>& rows) {
    EnglishChinese lines;
    for (int row : rows) {
        const int meal =
            FindRow(meals, MealField::PsgrIdx, psgr.value(row, PassengerField::PsgrIdx));
        if (meal < 0)
            continue;
        QString e, c;
        LookupNames(da.meal(meals.value(meal, MealField::Code)), e, c);
        const QString des = HtmlEscaped(meals.value(meal, MealField::Des));
        lines.english += kBr + e + QLatin1Char(' ') + des;
        lines.chinese += kBr + c + QLatin1Char(' ') + des;
    }
    return {DropLeading(lines.english, kBr), DropLeading(lines.chinese, kBr)};
}

// The confirmed requests of the page's passengers, each with its flight; with the
// passenger's name in front when the page shows every passenger.
EnglishChinese PageRequestLines(const Da& da, const WorkTables& t, const QList<int>& rows,
                                bool withNames) {
    const SsrTable& ssr = t.tbSSRInfo;
    EnglishChinese lines;
    for (int row : rows) {
        const QString idx = t.tbPassenger.value(row, PassengerField::PsgrIdx);
        const QString prefix =
            withNames
                ? HtmlEscaped(t.tbPassenger.value(row, PassengerField::Name)) + QLatin1Char(':')
                : QString();
        for (int s = 0; s < ssr.rowCount(); ++s) {
            if (ssr.value(s, SsrField::PsgrIdx) != idx ||
                !IsConfirmedRequest(ssr.value(s, SsrField::Status)))
                continue;
            const int airRow =
                FindRow(t.tbAirInfo, AirField::SegNum, ssr.value(s, SsrField::SegNum));
            const EnglishChinese line = ServiceRequestLine(da, ssr, s, t.tbAirInfo, airRow, prefix);
            lines.english += line.english;
            lines.chinese += line.chinese;
        }
    }
    return {DropLeading(lines.english, kBr), DropLeading(lines.chinese, kBr)};
}

// A text of several lines begins on a line of its own.
QString OnItsOwnLine(const QString& text) {
    return text.contains(kBr) ? QStringLiteral("<BR>") + text : text;
}

} // namespace

PlaceholderList ItineraryBuilders::BuildPagePassengerList(int nodeIndex) {
    const WorkTables& t = m_ctx.tables;
    const QList<int> rows = PagePassengerRows(m_ctx.tree, t.tbPassenger, nodeIndex);
    const EnglishChinese names = PageNameLines(m_ctx.da, t.tbPassenger, rows);
    const QString cards = PageCardLines(t.tbPassenger, t.tbCardInfo, rows);
    const EnglishChinese meals = PageMealLines(m_ctx.da, t.tbMealInfo, t.tbPassenger, rows);
    const EnglishChinese requests =
        PageRequestLines(m_ctx.da, t, rows, nodeIndex == kAllPassengers);

    const bool english = m_ctx.state.itineraryLanguage == QStringLiteral("e");
    const QString& pageNames = english ? names.english : names.chinese;
    PlaceholderList list;
    SetPlaceholder(list, QStringLiteral("@NAME_BR"), OnItsOwnLine(pageNames));
    SetPlaceholder(list, QStringLiteral("@NAME_E"), names.english);
    SetPlaceholder(list, QStringLiteral("@NAME_C"), names.chinese);
    SetPlaceholder(list, QStringLiteral("@NAME"), pageNames);
    SetPlaceholder(list, QStringLiteral("@CARD_BR"), OnItsOwnLine(cards));
    SetPlaceholder(list, QStringLiteral("@CARD"), cards);
    SetPlaceholder(list, QStringLiteral("@MEAL_E"), meals.english);
    SetPlaceholder(list, QStringLiteral("@MEAL_C"), meals.chinese);
    SetPlaceholder(list, QStringLiteral("@SSR_E"), requests.english);
    SetPlaceholder(list, QStringLiteral("@SSR_C"), requests.chinese);
    return list;
}

namespace {

// What one air segment's detail band says of the page's passengers, in both languages
// (and, for meals, both at once).
struct SegmentPassengerTexts {
    QString seatsE, seatsC, mealsE, mealsC, mealsB, ssrE, ssrC;
};

// ",12A(Window)" for the passenger's seat on the segment, the seat kind in each language.
void AddSeat(const Da& da, const SeatTable& seats, const QString& segNum, const QString& idx,
             SegmentPassengerTexts& out) {
    const int seat = FindRow(seats, {SeatField::FltSegNum, SeatField::PsgrIdx}, {segNum, idx});
    if (seat >= 0)
        AppendSeatText(da, seats, seat, out.seatsE, out.seatsC);
}

// "<br>NAME:meal" for the passenger's meal on the segment: the meal's name (the code when
// it has none), its description and, where the print fields ask for it, its status.
void AddMeal(const Da& da, const MealTable& meals, bool showStatus, const QString& segNum,
             const QString& idx, const QString& name, SegmentPassengerTexts& out) {
    const int meal = FindRow(meals, {MealField::SegNum, MealField::PsgrIdx}, {segNum, idx});
    if (meal < 0)
        return;
    const QString code = meals.value(meal, MealField::Code);
    QString e, c, b;
    if (LookupNames(da.meal(code), e, c))
        b = e + QLatin1Char(' ') + c;
    else
        e = c = b = HtmlEscaped(code);
    const QString des = HtmlEscaped(meals.value(meal, MealField::Des).trimmed());
    if (!des.isEmpty()) {
        e += des;
        c += des;
        b += des;
    }
    if (showStatus) {
        const QString status = meals.value(meal, MealField::Status);
        if (const RefRow mealStatus = da.mealStatus(status)) {
            const QString se = mealStatus.text(QStringLiteral("edes"));
            const QString sc = mealStatus.text(QStringLiteral("cdes"));
            e += QLatin1Char('-') + se;
            c += QLatin1Char('-') + sc;
            b += QLatin1Char('-') + se + sc;
        } else {
            const QString shown = HtmlEscaped(status);
            e += QLatin1Char('-') + shown;
            c += QLatin1Char('-') + shown;
            b += QLatin1Char('-') + shown;
        }
    }
    const QString prefix = kBr + name + QLatin1Char(':');
    out.mealsE += prefix + e;
    out.mealsC += prefix + c;
    out.mealsB += prefix + b;
}

// "<br>request*description" for each confirmed service request of the passenger on the
// segment; on a page of several passengers each names its passenger.
void AddRequests(const Da& da, const SsrTable& ssr, bool namePassenger, const QString& segNum,
                 const QString& idx, const QString& name, SegmentPassengerTexts& out) {
    for (int s = 0; s < ssr.rowCount(); ++s) {
        if (ssr.value(s, SsrField::SegNum) != segNum || ssr.value(s, SsrField::PsgrIdx) != idx ||
            !IsConfirmedRequest(ssr.value(s, SsrField::Status)))
            continue;
        QString e = kBr;
        if (namePassenger)
            e += name + QLatin1Char(':');
        QString c = e;
        QString ssrNameE, ssrNameC;
        if (LookupNames(da.ssr(ssr.value(s, SsrField::Code)), ssrNameE, ssrNameC)) {
            e += ssrNameE;
            c += ssrNameC;
        }
        const QString des = HtmlEscaped(ssr.value(s, SsrField::Des));
        if (!des.isEmpty()) {
            e += QLatin1Char('*') + des;
            c += QLatin1Char('*') + des;
        }
        out.ssrE += e;
        out.ssrC += c;
    }
}

// The segment list's entries, each name once, so appended without a search.
PlaceholderList SegmentListOf(const SegmentPassengerTexts& texts) {
    PlaceholderList list;
    list.append(QStringLiteral("@SEAT_E"), DropLeading(texts.seatsE, QStringLiteral(",")));
    list.append(QStringLiteral("@SEAT_C"), DropLeading(texts.seatsC, QStringLiteral(",")));
    // @MEAL_B goes ahead of @MEAL_E and @MEAL_C: a band that holds only @MEAL_B would
    // otherwise have its "@MEAL" part taken by the language fallback of @MEAL_E/@MEAL_C.
    list.append(QStringLiteral("@MEAL_B"), DropLeading(texts.mealsB, kBr));
    list.append(QStringLiteral("@MEAL_E"), DropLeading(texts.mealsE, kBr));
    list.append(QStringLiteral("@MEAL_C"), DropLeading(texts.mealsC, kBr));
    list.append(QStringLiteral("@SSR_E"), DropLeading(texts.ssrE, kBr));
    list.append(QStringLiteral("@SSR_C"), DropLeading(texts.ssrC, kBr));
    return list;
}

} // namespace

PlaceholderList ItineraryBuilders::BuildPageSegmentList(int nodeIndex, const QString& segNum) {
    const WorkTables& t = m_ctx.tables;
    const PassengerTable& psgr = t.tbPassenger;
    SegmentPassengerTexts texts;
    for (int row : PagePassengerRows(m_ctx.tree, psgr, nodeIndex)) {
        const QString idx = psgr.value(row, PassengerField::PsgrIdx);
        const QString name = HtmlEscaped(psgr.value(row, PassengerField::Name));
        AddSeat(m_ctx.da, t.tbSeatInfo, segNum, idx, texts);
        AddMeal(m_ctx.da, t.tbMealInfo, m_ctx.state.ShowMealStatus, segNum, idx, name, texts);
        AddRequests(m_ctx.da, t.tbSSRInfo, nodeIndex == kAllPassengers, segNum, idx, name, texts);
    }
    return SegmentListOf(texts);
}

} // namespace trov
