#include "documentassembly.h"

#include "base/clock.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "refdata/da.h"

namespace trov {
namespace {

const QString kPageBreak = QStringLiteral(
    "\r\n<hr id=\"hr_page\" style=\"page-break-after:always;border:1px dashed #000000;\">\r\n");
const QString kCouponBegin = QStringLiteral("<!--detail_begin//-->");
const QString kCouponEnd = QStringLiteral("<!--detail_end//-->");

QString LoadBand(const Dataset& templates, const char* field) {
    QString text = templates.fieldText(QLatin1StringView(field));
    text.replace(QStringLiteral("&nbsp;"), QString(kColumnFiller));
    return text;
}

QString DebugBlock(const QString& listText) {
    return QStringLiteral("<pre>") + listText + QStringLiteral("</pre><br>");
}

bool PassengerYieldsPage(const PageTree::Node& node) {
    if (node.checked)
        return true;
    for (const PageTree::Node& ticket : node.children)
        if (ticket.checked)
            return true;
    return false;
}

} // namespace

QString DocumentAssembly::CaptionWithTemplate(const QString& caption, const QString& sno,
                                              const QString& name) {
    const qsizetype paren = caption.indexOf(QLatin1Char('('));
    return (paren < 0 ? caption : caption.left(paren)) + QLatin1Char('(') + sno + QLatin1Char('-') +
           name + QLatin1Char(')');
}

QString DocumentAssembly::SelectTemplate(const QString& sno, const IniFile& settings) {
    CompositionContext& ctx = m_builders.context();
    CompositionState& s = ctx.state;
    Dataset& templates = ctx.da.tbTemplate;
    s.currentTemplate = sno;
    templates.locate(QStringLiteral("sno"), sno); // a missing number keeps the current row
    const QString lang = templates.fieldText(QStringLiteral("lang"));
    if (!lang.isEmpty())
        s.itineraryLanguage = lang;
    const QString kind = templates.fieldText(QStringLiteral("kind"));
    s.templateKind = kind.isEmpty() ? QStringLiteral("1") : kind;
    const QString bands = templates.fieldText(QStringLiteral("bands"));
    s.TemplateBands = bands.isEmpty() ? QStringLiteral("header,detail,hotel,car,footer") : bands;

    s.HeaderBand.clear();
    s.DetailBand.clear();
    s.TicketHeaderBand.clear();
    s.TicketBand.clear();
    s.TicketFooterBand.clear();
    s.HotelBand.clear();
    s.CarBand.clear();
    s.FooterBand.clear();
    auto has = [&s](const char* name) { return s.TemplateBands.contains(QLatin1String(name)); };
    if (has("header"))
        s.HeaderBand = LoadBand(templates, "header");
    if (has("detail"))
        s.DetailBand = LoadBand(templates, "detail");
    if (has("ticket")) {
        s.TicketHeaderBand = LoadBand(templates, "ticket_header");
        s.TicketBand = LoadBand(templates, "ticket");
        s.TicketFooterBand = LoadBand(templates, "ticket_footer");
    }
    if (has("hotel"))
        s.HotelBand = LoadBand(templates, "hotel");
    if (has("car"))
        s.CarBand = LoadBand(templates, "car");
    if (has("footer"))
        s.FooterBand = LoadBand(templates, "footer");
    for (QString* band : {&s.HeaderBand, &s.DetailBand, &s.TicketHeaderBand, &s.TicketBand,
                          &s.TicketFooterBand, &s.HotelBand, &s.CarBand, &s.FooterBand})
        *band = RemoveHiddenFieldBlocks(*band, settings);
    s.FontSize = templates.fieldText(QStringLiteral("font_size"));
    return templates.fieldText(QStringLiteral("name"));
}

QString DocumentAssembly::RemoveHiddenFieldBlocks(const QString& text, const IniFile& settings) {
    QString result = text;
    for (const auto& [key, value] : settings.sectionValues(QStringLiteral("FmEtiSetup"))) {
        if (value != QStringLiteral("0"))
            continue;
        const QString name = key.mid(3);
        const QString begin = QStringLiteral("<!--") + name + QStringLiteral("_begin//-->");
        const QString end = QStringLiteral("<!--") + name + QStringLiteral("_end//-->");
        qsizetype start = 0;
        for (;;) {
            const qsizetype b = result.indexOf(begin, start);
            if (b < 0)
                break;
            const qsizetype e = result.indexOf(end, b + 1);
            if (e < 0)
                break;
            result.remove(b, e + end.size() - b);
            if (name == QStringLiteral("ITFare"))
                result.insert(b, QStringLiteral("IT"));
            start = b + 1;
        }
    }
    return result;
}

bool DocumentAssembly::IsPastDate(const QString& date) {
    if (date.isEmpty())
        return false;
    const QDate d(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
    return d.isValid() && Clock::today() > d;
}

ComposedDocument DocumentAssembly::ComposeItinerary(bool split, bool debugMode) {
    CompositionContext& ctx = m_builders.context();
    CompositionState& s = ctx.state;
    WorkTables& t = ctx.tables;
    const QString& lang = s.itineraryLanguage;
    s.ShowPast = ctx.da.tbSysdb.isOpen() && !ctx.da.tbSysdb.isEmpty() &&
                 ctx.da.tbSysdb.fieldBool(QStringLiteral("isPast"));
    const bool onePassengerLists =
        (s.templateKind == QStringLiteral("1") && split) || s.templateKind == QStringLiteral("2");
    const bool isTicketTemplate7 = s.currentTemplate.startsWith(QLatin1Char('7'));

    QString document;
    const QList<PageTree::Node>& nodes = ctx.tree.nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const PageTree::Node& node = nodes[i];
        if (!PassengerYieldsPage(node))
            continue;
        if (!document.isEmpty())
            document += kPageBreak;
        QString header = s.HeaderBand;
        QString footer = s.FooterBand;
        const PlaceholderList pageList = m_builders.BuildPagePassengerList(
            onePassengerLists ? i : ItineraryBuilders::kAllPassengers);
        ApplyPlaceholderList(header, pageList, lang);
        ApplyPlaceholderList(footer, pageList, lang);
        SetPlaceholder(s.GlobalList, QStringLiteral("@NAME"),
                       s.GlobalList.value(QStringLiteral("@NAME_") + lang.toUpper()));
        ApplyPlaceholderList(header, s.GlobalList, lang);
        ApplyPlaceholderList(footer, s.GlobalList, lang);
        if (debugMode) {
            header += DebugBlock(s.GlobalList.text());
            footer += DebugBlock(s.GlobalList.text());
        }

        // A band the template leaves out yields nothing, so its rows need no work (the
        // debug lists are still shown).
        QString details;
        const bool wantDetails = debugMode || !s.DetailBand.isEmpty();
        for (int r = 0; wantDetails && r < t.tbAirInfo.rowCount(); ++r) {
            QString copy = s.DetailBand;
            ApplyPlaceholderList(
                copy,
                m_builders.BuildPageSegmentList(split ? i : ItineraryBuilders::kAllPassengers,
                                                t.tbAirInfo.value(r, QStringLiteral("SegNum"))),
                lang);
            const QString memo = t.tbAirInfo.value(r, QStringLiteral("Params"));
            ApplyPlaceholderList(copy, s.memos.listOf(memo), lang);
            details += copy;
            if (debugMode)
                details += DebugBlock(memo);
        }

        auto rowBands = [&](WorkTable& table, const QString& band) {
            QString out;
            if (!debugMode && band.isEmpty())
                return out;
            for (int r = 0; r < table.rowCount(); ++r) {
                if (!s.ShowPast && IsPastDate(table.value(r, QStringLiteral("EndDt"))))
                    continue;
                QString copy = band;
                const QString memo = table.value(r, QStringLiteral("Params"));
                ApplyPlaceholderList(copy, s.memos.listOf(memo), lang);
                out += copy;
                if (debugMode)
                    out += DebugBlock(memo);
            }
            return out;
        };
        const QString hotels = rowBands(t.tbHotelInfo, s.HotelBand);
        const QString cars = rowBands(t.tbCarInfo, s.CarBand);

        QString tickets;
        for (const PageTree::Node& ticketNode : node.children) {
            if (!ticketNode.checked ||
                !t.tbTicketInfo.locate(QStringLiteral("TkNum"), ticketNode.text))
                continue;
            QString ticketHeader = s.TicketHeaderBand;
            QString ticketFooter = s.TicketFooterBand;
            QString couponRow;
            if (isTicketTemplate7) {
                couponRow = s.TicketBand;
            } else {
                const qsizetype b = s.TicketBand.indexOf(kCouponBegin);
                const qsizetype e = b < 0 ? -1 : s.TicketBand.indexOf(kCouponEnd, b);
                if (b >= 0 && e >= 0) {
                    ticketHeader += s.TicketBand.left(b);
                    couponRow = s.TicketBand.mid(b, e + kCouponEnd.size() - b);
                    ticketFooter += s.TicketBand.mid(e + kCouponEnd.size(), 10000);
                } else {
                    // Without coupon markers the whole band stands once, before the coupons.
                    ticketHeader += s.TicketBand;
                }
            }
            const QString memoText = t.tbTicketInfo.field(QStringLiteral("Params"));
            const PlaceholderList memo = s.memos.listOf(memoText);
            ApplyPlaceholderList(ticketHeader, memo, lang);
            ApplyPlaceholderList(ticketHeader, s.GlobalList, lang);
            ApplyPlaceholderList(header, memo, lang);
            ApplyPlaceholderList(footer, memo, lang);
            tickets += ticketHeader;
            if (debugMode)
                tickets += DebugBlock(memoText);
            if (!couponRow.isEmpty()) {
                for (int c = 0; c < t.tbTicketSeg.rowCount(); ++c) {
                    if (t.tbTicketSeg.value(c, QStringLiteral("TkNum")) != ticketNode.text)
                        continue;
                    QString copy = couponRow;
                    const QString couponMemo = t.tbTicketSeg.value(c, QStringLiteral("Params"));
                    ApplyPlaceholderList(copy, s.memos.listOf(couponMemo), lang);
                    tickets += copy;
                    if (debugMode)
                        tickets += DebugBlock(couponMemo);
                }
            }
            ApplyPlaceholderList(ticketFooter, memo, lang);
            ApplyPlaceholderList(ticketFooter, s.GlobalList, lang);
            tickets += ticketFooter;
            if (debugMode)
                tickets += DebugBlock(memoText);
        }

        QString page;
        for (const QString& band : s.TemplateBands.split(QLatin1Char(','))) {
            if (band == QStringLiteral("header"))
                page += header;
            else if (band == QStringLiteral("detail"))
                page += details;
            else if (band == QStringLiteral("hotel"))
                page += hotels;
            else if (band == QStringLiteral("car"))
                page += cars;
            else if (band == QStringLiteral("ticket"))
                page += tickets;
            else if (band == QStringLiteral("footer"))
                page += footer;
        }
        document += page;
        if (s.templateKind == QStringLiteral("1") && !split)
            break;
    }
    document.replace(kColumnFiller, QStringLiteral("&nbsp;"));

    ComposedDocument result;
    result.fontFamily = QStringLiteral("細明體,Courier New");
    result.fontSize = s.FontSize;
    result.bodyHtml = QStringLiteral("<center><table border=0 cellpadding=0 cellspacing=0><tr>"
                                     "<td valign=\"top\"><div CONTENTEDITABLE>") +
                      document + QStringLiteral("</div></td></tr></table>");
    if (m_log)
        m_log(result.bodyHtml);
    return result;
}

} // namespace trov
