// The passenger band: names, cards, meals, seats and confirmed service requests, as
// row memos at import and as lists built for each page while composing.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/textutil.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "refdata/da.h"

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
QList<int> PagePassengerRows(const PageTree& tree, const WorkTable& passengers, int nodeIndex) {
    QList<int> rows;
    const QList<PageTree::Node>& nodes = tree.nodes();
    const bool all = nodeIndex == ItineraryBuilders::kAllPassengers;
    for (int n = all ? 0 : nodeIndex; n >= 0 && n < nodes.size(); ++n) {
        if (!nodes[n].checked)
            continue;
        const int row = FindRow(passengers, QStringLiteral("PsgrIdx"),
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

} // namespace

void ItineraryBuilders::BuildPassengerMemos() {
    const Da& da = m_ctx.da;
    WorkTables& t = m_ctx.tables;
    WorkTable& psgr = t.tbPassenger;
    const QString labelE = SystemWord(da, QStringLiteral("TKNUM"), true);
    const QString labelC = SystemWord(da, QStringLiteral("TKNUM"), false);
    for (int r = 0; r < psgr.rowCount(); ++r) {
        const QString idx = psgr.value(r, QStringLiteral("PsgrIdx"));
        const QString name = HtmlEscaped(psgr.value(r, QStringLiteral("Name")));
        const QString tickets = HtmlEscaped(psgr.value(r, QStringLiteral("TkNo")));
        PlaceholderList list;
        SetPlaceholder(list, QStringLiteral("@NAME_E"),
                       tickets.isEmpty() ? name : name + QLatin1Char(' ') + labelE + tickets);
        SetPlaceholder(list, QStringLiteral("@NAME_C"),
                       tickets.isEmpty() ? name : name + QLatin1Char(' ') + labelC + tickets);

        QString cards;
        const WorkTable& card = t.tbCardInfo;
        for (int c = 0; c < card.rowCount(); ++c)
            if (card.value(c, QStringLiteral("PsgrIdx")) == idx)
                cards +=
                    kBr + HtmlEscaped(card.value(c, QStringLiteral("CustV")) + QLatin1Char('-') +
                                      card.value(c, QStringLiteral("CustNum")));
        SetPlaceholder(list, QStringLiteral("@CARD"), DropLeading(cards, kBr));

        QString mealsE, mealsC;
        const WorkTable& meal = t.tbMealInfo;
        for (int m = 0; m < meal.rowCount(); ++m) {
            if (meal.value(m, QStringLiteral("PsgrIdx")) != idx)
                continue;
            QString e, c;
            LookupNames(da.meal(meal.value(m, QStringLiteral("Code"))), e, c);
            const QString des = HtmlEscaped(meal.value(m, QStringLiteral("Des")));
            mealsE += kBr + e + QLatin1Char(' ') + des;
            mealsC += kBr + c + QLatin1Char(' ') + des;
        }
        SetPlaceholder(list, QStringLiteral("@MEAL_E"), DropLeading(mealsE, kBr));
        SetPlaceholder(list, QStringLiteral("@MEAL_C"), DropLeading(mealsC, kBr));
        WriteParams(psgr, r, std::move(list));
    }
}

PlaceholderList ItineraryBuilders::BuildPagePassengerList(int nodeIndex) {
    const Da& da = m_ctx.da;
    WorkTables& t = m_ctx.tables;
    const WorkTable& psgr = t.tbPassenger;
    const bool all = nodeIndex == kAllPassengers;
    const QList<int> rows = PagePassengerRows(m_ctx.tree, psgr, nodeIndex);
    const QString labelE = SystemWord(da, QStringLiteral("TKNUM"), true);
    const QString labelC = SystemWord(da, QStringLiteral("TKNUM"), false);
    auto name = [&psgr](int row) { return psgr.value(row, QStringLiteral("Name")); };
    auto nameWithRemark = [&psgr, &name](int row) {
        return QString(name(row) + QLatin1Char(' ') + psgr.value(row, QStringLiteral("NameRmk")))
            .trimmed();
    };

    // Names and cards are padded to a common width so that what follows lines up.
    int nameWidth = 0;
    int cardWidth = 0;
    for (int row : rows) {
        nameWidth = std::max(nameWidth, DisplayWidth(nameWithRemark(row)));
        cardWidth = std::max(cardWidth, DisplayWidth(name(row).trimmed()));
    }

    QString namesE, namesC, cards, mealsE, mealsC, ssrE, ssrC;
    for (int row : rows) {
        const QString idx = psgr.value(row, QStringLiteral("PsgrIdx"));

        // Widths are measured on the text as shown, before it is escaped.
        const QString padded = kBr + HtmlEscaped(nameWithRemark(row)) +
                               Nbsp(nameWidth - DisplayWidth(nameWithRemark(row)));
        namesE += padded;
        namesC += padded;
        const QString tickets = HtmlEscaped(psgr.value(row, QStringLiteral("TkNo")));
        if (!tickets.isEmpty()) {
            namesE += QLatin1Char(' ') + labelE + tickets;
            namesC += QLatin1Char(' ') + labelC + tickets;
        }

        QString owned;
        const WorkTable& card = t.tbCardInfo;
        for (int c = 0; c < card.rowCount(); ++c)
            if (card.value(c, QStringLiteral("PsgrIdx")) == idx)
                owned += QLatin1Char(' ') +
                         HtmlEscaped(card.value(c, QStringLiteral("CustV")) + QLatin1Char('-') +
                                     card.value(c, QStringLiteral("CustNum")));
        if (!owned.isEmpty())
            cards +=
                kBr + HtmlEscaped(name(row)) + Nbsp(cardWidth - DisplayWidth(name(row))) + owned;

        // One line per passenger that has a meal request: the first in table order.
        const int meal = FindRow(t.tbMealInfo, QStringLiteral("PsgrIdx"), idx);
        if (meal >= 0) {
            QString e, c;
            LookupNames(da.meal(t.tbMealInfo.value(meal, QStringLiteral("Code"))), e, c);
            const QString des = HtmlEscaped(t.tbMealInfo.value(meal, QStringLiteral("Des")));
            mealsE += kBr + e + QLatin1Char(' ') + des;
            mealsC += kBr + c + QLatin1Char(' ') + des;
        }

        const WorkTable& ssr = t.tbSSRInfo;
        for (int s = 0; s < ssr.rowCount(); ++s) {
            if (ssr.value(s, QStringLiteral("PsgrIdx")) != idx ||
                !IsConfirmedRequest(ssr.value(s, QStringLiteral("Status"))))
                continue;
            QString e = kBr;
            if (all)
                e += HtmlEscaped(name(row)) + QLatin1Char(':');
            QString c = e;
            QString ssrNameE, ssrNameC;
            if (LookupNames(da.ssr(ssr.value(s, QStringLiteral("Code"))), ssrNameE, ssrNameC)) {
                e += ssrNameE;
                c += ssrNameC;
            }
            const QString des = HtmlEscaped(ssr.value(s, QStringLiteral("Des")));
            if (!des.isEmpty()) {
                e += QLatin1Char('*') + des;
                c += QLatin1Char('*') + des;
            }
            e += QLatin1Char('-');
            c += QLatin1Char('-');
            const int seg = FindRow(t.tbAirInfo, QStringLiteral("SegNum"),
                                    ssr.value(s, QStringLiteral("SegNum")));
            if (seg >= 0) {
                const WorkTable& air = t.tbAirInfo;
                const HostDateParts dt = SplitHostDate(air.value(seg, QStringLiteral("Dt")));
                const QString flight = QLatin1Char(' ') +
                                       HtmlEscaped(air.value(seg, QStringLiteral("AirV")) +
                                                   air.value(seg, QStringLiteral("FltNum"))) +
                                       QLatin1Char(' ');
                const QString route =
                    QLatin1Char(' ') + HtmlEscaped(air.value(seg, QStringLiteral("StartAirp")) +
                                                   air.value(seg, QStringLiteral("EndAirp")));
                e += flight + dt.dd + MonthAbbrev(dt.month, true) + route;
                c += flight + dt.mm + QLatin1Char('/') + dt.dd + route;
            }
            ssrE += e;
            ssrC += c;
        }
    }
    namesE = DropLeading(namesE, kBr);
    namesC = DropLeading(namesC, kBr);
    cards = DropLeading(cards, kBr);

    const bool english = m_ctx.state.itineraryLanguage == QStringLiteral("e");
    const QString names = english ? namesE : namesC;
    auto ownLine = [](const QString& text) {
        return text.contains(kBr) ? QStringLiteral("<BR>") + text : text;
    };
    PlaceholderList list;
    SetPlaceholder(list, QStringLiteral("@NAME_BR"), ownLine(names));
    SetPlaceholder(list, QStringLiteral("@NAME_E"), namesE);
    SetPlaceholder(list, QStringLiteral("@NAME_C"), namesC);
    SetPlaceholder(list, QStringLiteral("@NAME"), names);
    SetPlaceholder(list, QStringLiteral("@CARD_BR"), ownLine(cards));
    SetPlaceholder(list, QStringLiteral("@CARD"), cards);
    SetPlaceholder(list, QStringLiteral("@MEAL_E"), DropLeading(mealsE, kBr));
    SetPlaceholder(list, QStringLiteral("@MEAL_C"), DropLeading(mealsC, kBr));
    SetPlaceholder(list, QStringLiteral("@SSR_E"), DropLeading(ssrE, kBr));
    SetPlaceholder(list, QStringLiteral("@SSR_C"), DropLeading(ssrC, kBr));
    return list;
}

PlaceholderList ItineraryBuilders::BuildPageSegmentList(int nodeIndex, const QString& segNum) {
    const Da& da = m_ctx.da;
    WorkTables& t = m_ctx.tables;
    const WorkTable& psgr = t.tbPassenger;
    const bool all = nodeIndex == kAllPassengers;
    const QList<int> rows = PagePassengerRows(m_ctx.tree, psgr, nodeIndex);

    QString seatsE, seatsC, mealsE, mealsC, mealsB, ssrE, ssrC;
    for (int row : rows) {
        const QString idx = psgr.value(row, QStringLiteral("PsgrIdx"));
        const QString name = HtmlEscaped(psgr.value(row, QStringLiteral("Name")));

        const int seat = FindRow(
            t.tbSeatInfo, {QStringLiteral("FltSegNum"), QStringLiteral("PsgrIdx")}, {segNum, idx});
        if (seat >= 0) {
            const QString status = t.tbSeatInfo.value(seat, QStringLiteral("Status"));
            QString e = HtmlEscaped(status);
            QString c = e;
            if (const RefRow description = da.seatDescription(status)) {
                e = description.text(QStringLiteral("edes"));
                c = description.text(QStringLiteral("cdes"));
            }
            const QString locn =
                QLatin1Char(',') + HtmlEscaped(t.tbSeatInfo.value(seat, QStringLiteral("Locn")));
            seatsE += locn + QLatin1Char('(') + e + QLatin1Char(')');
            seatsC += locn + QLatin1Char('(') + c + QLatin1Char(')');
        }

        const int meal = FindRow(
            t.tbMealInfo, {QStringLiteral("SegNum"), QStringLiteral("PsgrIdx")}, {segNum, idx});
        if (meal >= 0) {
            const WorkTable& m = t.tbMealInfo;
            const QString code = m.value(meal, QStringLiteral("Code"));
            QString e, c;
            QString b;
            if (LookupNames(da.meal(code), e, c)) {
                b = e + QLatin1Char(' ') + c;
            } else {
                e = c = b = HtmlEscaped(code);
            }
            const QString des = HtmlEscaped(m.value(meal, QStringLiteral("Des")).trimmed());
            if (!des.isEmpty()) {
                e += des;
                c += des;
                b += des;
            }
            if (m_ctx.state.ShowMealStatus) {
                const QString status = m.value(meal, QStringLiteral("Status"));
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
            mealsE += prefix + e;
            mealsC += prefix + c;
            mealsB += prefix + b;
        }

        const WorkTable& ssr = t.tbSSRInfo;
        for (int s = 0; s < ssr.rowCount(); ++s) {
            if (ssr.value(s, QStringLiteral("SegNum")) != segNum ||
                ssr.value(s, QStringLiteral("PsgrIdx")) != idx ||
                !IsConfirmedRequest(ssr.value(s, QStringLiteral("Status"))))
                continue;
            QString e = kBr;
            if (all)
                e += name + QLatin1Char(':');
            QString c = e;
            QString ssrNameE, ssrNameC;
            if (LookupNames(da.ssr(ssr.value(s, QStringLiteral("Code"))), ssrNameE, ssrNameC)) {
                e += ssrNameE;
                c += ssrNameC;
            }
            const QString des = HtmlEscaped(ssr.value(s, QStringLiteral("Des")));
            if (!des.isEmpty()) {
                e += QLatin1Char('*') + des;
                c += QLatin1Char('*') + des;
            }
            ssrE += e;
            ssrC += c;
        }
    }

    PlaceholderList list;
    SetPlaceholder(list, QStringLiteral("@SEAT_E"), DropLeading(seatsE, QStringLiteral(",")));
    SetPlaceholder(list, QStringLiteral("@SEAT_C"), DropLeading(seatsC, QStringLiteral(",")));
    // @MEAL_B goes ahead of @MEAL_E and @MEAL_C: a band that holds only @MEAL_B would
    // otherwise have its "@MEAL" part taken by the language fallback of @MEAL_E/@MEAL_C.
    SetPlaceholder(list, QStringLiteral("@MEAL_B"), DropLeading(mealsB, kBr));
    SetPlaceholder(list, QStringLiteral("@MEAL_E"), DropLeading(mealsE, kBr));
    SetPlaceholder(list, QStringLiteral("@MEAL_C"), DropLeading(mealsC, kBr));
    SetPlaceholder(list, QStringLiteral("@SSR_E"), DropLeading(ssrE, kBr));
    SetPlaceholder(list, QStringLiteral("@SSR_C"), DropLeading(ssrC, kBr));
    return list;
}

} // namespace trov
