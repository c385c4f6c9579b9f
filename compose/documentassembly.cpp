#include "documentassembly.h"

#include <QRegularExpression>

#include <vector>

#include "bandformat.h"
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

QString LoadBand(const RefRow& templates, const char* field) {
    QString text = templates.text(QLatin1StringView(field));
    text.replace(QStringLiteral("&nbsp;"), QString(kColumnFiller));
    return text;
}

} // namespace

QString DocumentAssembly::CaptionWithTemplate(const QString& caption, const QString& sno,
                                              const QString& name) {
    const qsizetype paren = caption.indexOf(QLatin1Char('('));
    return (paren < 0 ? caption : caption.left(paren)) + QLatin1Char('(') + sno + QLatin1Char('-') +
           name + QLatin1Char(')');
}

QString DocumentAssembly::SelectTemplate(const QString& sno,
                                         const QList<QPair<QString, QString>>& printFields) {
    CompositionContext& ctx = m_builders.context();
    CompositionState& s = ctx.state;
    s.currentTemplate = sno;
    // A number the Template table does not hold gives its first template.
    RefRow templates = ctx.da.templateNumbered(sno);
    if (!templates)
        templates = ctx.da.firstTemplate();
    const QString lang = templates.text(QStringLiteral("lang"));
    if (!lang.isEmpty())
        s.itineraryLanguage = lang;
    const QString kind = templates.text(QStringLiteral("kind"));
    s.templateKind = kind.isEmpty() ? QStringLiteral("1") : kind;
    const QString bands = templates.text(QStringLiteral("bands"));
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
        *band = RemoveHiddenFieldBlocks(*band, printFields);
    s.FontSize = templates.text(QStringLiteral("font_size"));
    return templates.text(QStringLiteral("name"));
}

QString
DocumentAssembly::RemoveHiddenFieldBlocks(const QString& text,
                                          const QList<QPair<QString, QString>>& printFields) {
    QString result = text;
    for (const auto& [key, value] : printFields) {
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

namespace {

// Whether a value's text shows anything: markup, "&nbsp;", "&#160;", blanks and the
// column filler show nothing.
bool ShowsSomething(QStringView value) {
    static const QString nbsp = QStringLiteral("&nbsp;");
    static const QString nbspNumber = QStringLiteral("&#160;");
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'<') {
            const qsizetype close = value.indexOf(u'>', i + 1);
            if (close < 0)
                return true; // no tag: the text shows it
            i = close;
        } else if (c == u'&') {
            const QStringView rest = value.mid(i);
            if (!rest.startsWith(nbsp) && !rest.startsWith(nbspNumber))
                return true;
            i += nbsp.size() - 1;
        } else if (!(c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xa0 || c == 0x1a)) {
            return true;
        }
    }
    return false;
}

// The comment marks of the blocks and their values, in the order of the text.
enum class MarkKind { BlockBegin, BlockEnd, ValueBegin, ValueEnd };
struct Mark {
    qsizetype at;
    MarkKind kind;
};

const QString kBlockBegin = QStringLiteral("<!--ifset_begin//-->");
const QString kBlockEnd = QStringLiteral("<!--ifset_end//-->");
const QString kValueBegin = QStringLiteral("<!--value//-->");
const QString kValueEnd = QStringLiteral("<!--/value//-->");

qsizetype MarkLength(MarkKind kind) {
    switch (kind) {
    case MarkKind::BlockBegin:
        return kBlockBegin.size();
    case MarkKind::BlockEnd:
        return kBlockEnd.size();
    case MarkKind::ValueBegin:
        return kValueBegin.size();
    case MarkKind::ValueEnd:
        break;
    }
    return kValueEnd.size();
}

// Every block and value mark of the text. They are found by their "!", which the composed
// text holds almost nowhere else, in one scan of the whole document.
std::vector<Mark> MarksOf(QStringView text) {
    QVarLengthArray<qsizetype, 64> bangs;
    FindAllOf(text, u'!', bangs);
    std::vector<Mark> marks;
    marks.reserve(size_t(bangs.size()));
    const char16_t* data = text.utf16();
    auto holds = [&](qsizetype at, const QString& mark) {
        return at + mark.size() <= text.size() &&
               std::equal(mark.utf16(), mark.utf16() + mark.size(), data + at);
    };
    for (const qsizetype bang : bangs) {
        const qsizetype at = bang - 1;
        if (at < 0 || data[at] != u'<' || at + kValueBegin.size() > text.size())
            continue;
        // The character after "<!--" tells the marks apart.
        switch (data[at + 4]) {
        case u'v':
            if (holds(at, kValueBegin))
                marks.push_back({at, MarkKind::ValueBegin});
            break;
        case u'/':
            if (holds(at, kValueEnd))
                marks.push_back({at, MarkKind::ValueEnd});
            break;
        case u'i':
            if (holds(at, kBlockBegin))
                marks.push_back({at, MarkKind::BlockBegin});
            else if (holds(at, kBlockEnd))
                marks.push_back({at, MarkKind::BlockEnd});
            break;
        default:
            break;
        }
    }
    return marks;
}

qsizetype CountOf(const std::vector<Mark>& marks) {
    return qsizetype(marks.size());
}

// The first mark of a kind from index on that begins at or after from; marks.size() when
// there is none.
qsizetype NextMark(const std::vector<Mark>& marks, qsizetype index, MarkKind kind, qsizetype from) {
    while (index < CountOf(marks) &&
           (marks[size_t(index)].kind != kind || marks[size_t(index)].at < from))
        ++index;
    return index;
}

// Whether the block of marks [first, last) holds value marks and every one of them shows
// nothing. A value runs from its begin mark to the next end mark.
bool HoldsOnlyEmptyValues(QStringView text, const std::vector<Mark>& marks, qsizetype first,
                          qsizetype last) {
    bool anyValue = false;
    qsizetype stop = first;
    for (qsizetype v = NextMark(marks, first, MarkKind::ValueBegin, 0); v < last;
         v = NextMark(marks, v + 1, MarkKind::ValueBegin, 0)) {
        const qsizetype start = marks[size_t(v)].at + kValueBegin.size();
        stop = NextMark(marks, std::max(stop, v + 1), MarkKind::ValueEnd, start);
        if (stop >= last)
            break;
        anyValue = true;
        if (ShowsSomething(text.sliced(start, marks[size_t(stop)].at - start)))
            return false;
    }
    return anyValue;
}

} // namespace

QString DocumentAssembly::RemoveUnfilledBlocks(const QString& text) {
    const QStringView all(text);
    const std::vector<Mark> marks = MarksOf(all);
    qsizetype b = NextMark(marks, 0, MarkKind::BlockBegin, 0);
    if (b >= CountOf(marks))
        return text;
    // One pass: the text between blocks and every block that shows something is copied.
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (; b < CountOf(marks); b = NextMark(marks, b, MarkKind::BlockBegin, from)) {
        const qsizetype e =
            NextMark(marks, b + 1, MarkKind::BlockEnd, marks[size_t(b)].at + kBlockBegin.size());
        if (e >= CountOf(marks))
            break;
        const qsizetype blockStart = marks[size_t(b)].at;
        const qsizetype afterEnd = marks[size_t(e)].at + MarkLength(MarkKind::BlockEnd);
        result += all.sliced(from, blockStart - from);
        if (!HoldsOnlyEmptyValues(all, marks, b + 1, e))
            result += all.sliced(blockStart, afterEnd - blockStart);
        from = afterEnd;
        b = e + 1;
    }
    result += all.sliced(from);
    return result;
}

bool DocumentAssembly::IsPastDate(const QString& date) {
    if (date.isEmpty())
        return false;
    const QDate d(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
    return d.isValid() && Clock::today() > d;
}

namespace {

// The bands of one page, each composed for that page.
struct PageBands {
    QString header, details, hotels, cars, tickets, footer;
};

// Composes the pages of one itinerary, band by band.
class PageComposer {
public:
    PageComposer(ItineraryBuilders& builders, bool split, bool debugMode)
        : m_builders(builders), m_ctx(builders.context()), m_state(m_ctx.state),
          m_tables(m_ctx.tables), m_lang(m_state.itineraryLanguage), m_split(split),
          m_debug(debugMode), m_kind(KindOfTemplate(m_state.templateKind)) {}

    QString composeDocument() {
        QString document;
        const QList<PageTree::Node>& nodes = m_ctx.tree.nodes();
        for (int i = 0; i < nodes.size(); ++i) {
            if (!PassengerYieldsPage(nodes[i]))
                continue;
            if (!document.isEmpty())
                document += kPageBreak;
            composePage(i, nodes[i], document);
            // A merged itinerary is one page for every passenger.
            if (m_kind == TemplateKind::Itinerary && !m_split)
                break;
        }
        document = DocumentAssembly::RemoveUnfilledBlocks(document);
        ExpandColumnFillers(document);
        return document;
    }

private:
    // Appends the page to the document.
    void composePage(int nodeIndex, const PageTree::Node& node, QString& document) {
        PageBands bands;
        composeHeaderAndFooter(nodeIndex, bands);
        // A band the template leaves out yields nothing, so its rows need no work (the
        // debug lists are still shown).
        bands.details = composeDetailRows(nodeIndex);
        bands.hotels = composeRowBand(m_tables.tbHotelInfo, m_state.HotelBand);
        bands.cars = composeRowBand(m_tables.tbCarInfo, m_state.CarBand);
        bands.tickets = composeTickets(node, bands);
        assemblePage(bands, document);
    }

    // The page header and footer: the page's passenger list, then the document-wide one.
    void composeHeaderAndFooter(int nodeIndex, PageBands& bands) {
        CompositionState& s = m_state;
        const bool onePassenger = (m_kind == TemplateKind::Itinerary && m_split) ||
                                  m_kind == TemplateKind::TicketItinerary;
        const PlaceholderList pageList = m_builders.BuildPagePassengerList(
            onePassenger ? nodeIndex : ItineraryBuilders::kAllPassengers);
        bands.header = s.HeaderBand;
        bands.footer = s.FooterBand;
        ApplyPlaceholderList(bands.header, pageList, m_lang);
        ApplyPlaceholderList(bands.footer, pageList, m_lang);
        SetPlaceholder(s.GlobalList, QStringLiteral("@NAME"),
                       s.GlobalList.value(QStringLiteral("@NAME_") + m_lang.toUpper()));
        ApplyPlaceholderList(bands.header, s.GlobalList, m_lang);
        ApplyPlaceholderList(bands.footer, s.GlobalList, m_lang);
        if (m_debug) {
            bands.header += DebugBlock(s.GlobalList);
            bands.footer += DebugBlock(s.GlobalList);
        }
    }

    // The detail band once per air segment: the page's segment list, then the segment's
    // own memo list.
    QString composeDetailRows(int nodeIndex) {
        QString details;
        if (!m_debug && m_state.DetailBand.isEmpty())
            return details;
        const AirTable& air = m_tables.tbAirInfo;
        for (int r = 0; r < air.rowCount(); ++r) {
            QString copy = m_state.DetailBand;
            ApplyPlaceholderList(copy,
                                 m_builders.BuildPageSegmentList(
                                     m_split ? nodeIndex : ItineraryBuilders::kAllPassengers,
                                     air.value(r, AirField::SegNum)),
                                 m_lang);
            details += Filled(copy, air.list(r));
        }
        return details;
    }

    // A hotel or car band once per row, past stays left out unless they are shown.
    template <typename HotelOrCar>
    QString composeRowBand(const HotelOrCar& table, const QString& band) {
        QString out;
        if (!m_debug && band.isEmpty())
            return out;
        for (int r = 0; r < table.rowCount(); ++r) {
            if (!m_state.ShowPast &&
                DocumentAssembly::IsPastDate(table.value(r, HotelOrCar::FieldType::EndDt)))
                continue;
            out += Filled(band, table.list(r));
        }
        return out;
    }

    // Every checked ticket of the passenger: its header part, a coupon row per coupon,
    // its footer part. The ticket's memo list also fills the page header and footer.
    QString composeTickets(const PageTree::Node& node, PageBands& bands) {
        const CompositionState& s = m_state;
        const TicketTable& tickets = m_tables.tbTicketInfo;
        const CouponTable& coupons = m_tables.tbTicketSeg;
        const TicketBandParts parts = SplitTicketBand(
            s.TicketBand, DocumentAssembly::RepeatsWholeTicketBand(s.currentTemplate));
        QString out;
        for (const PageTree::Node& ticketNode : node.children) {
            const int row =
                ticketNode.checked ? FindRow(tickets, TicketField::TkNum, ticketNode.text) : -1;
            if (row < 0)
                continue;
            const PlaceholderList& memo = tickets.list(row);
            QString ticketHeader = s.TicketHeaderBand + parts.beforeCoupons;
            ApplyPlaceholderList(ticketHeader, memo, m_lang);
            ApplyPlaceholderList(ticketHeader, s.GlobalList, m_lang);
            ApplyPlaceholderList(bands.header, memo, m_lang);
            ApplyPlaceholderList(bands.footer, memo, m_lang);
            out += ticketHeader;
            if (m_debug)
                out += DebugBlock(memo);
            if (!parts.couponRow.isEmpty()) {
                for (int c = 0; c < coupons.rowCount(); ++c)
                    if (coupons.value(c, CouponField::TkNum) == ticketNode.text)
                        out += Filled(parts.couponRow, coupons.list(c));
            }
            QString ticketFooter = s.TicketFooterBand + parts.afterCoupons;
            ApplyPlaceholderList(ticketFooter, memo, m_lang);
            ApplyPlaceholderList(ticketFooter, s.GlobalList, m_lang);
            out += ticketFooter;
            if (m_debug)
                out += DebugBlock(memo);
        }
        return out;
    }

    // The page: the bands in the template's order, written straight into the document.
    void assemblePage(const PageBands& bands, QString& page) const {
        for (const QString& band : m_state.TemplateBands.split(QLatin1Char(','))) {
            if (band == QStringLiteral("header"))
                page += bands.header;
            else if (band == QStringLiteral("detail"))
                page += bands.details;
            else if (band == QStringLiteral("hotel"))
                page += bands.hotels;
            else if (band == QStringLiteral("car"))
                page += bands.cars;
            else if (band == QStringLiteral("ticket"))
                page += bands.tickets;
            else if (band == QStringLiteral("footer"))
                page += bands.footer;
        }
    }

    // A copy of band filled from a row's memo list, followed by the list in debug mode.
    QString Filled(const QString& band, const PlaceholderList& memo) const {
        QString copy = band;
        ApplyPlaceholderList(copy, memo, m_lang);
        if (m_debug)
            copy += DebugBlock(memo);
        return copy;
    }

    static QString DebugBlock(const PlaceholderList& list) {
        return QStringLiteral("<pre>") + list.text() + QStringLiteral("</pre><br>");
    }

    static bool PassengerYieldsPage(const PageTree::Node& node) {
        if (node.checked)
            return true;
        for (const PageTree::Node& ticket : node.children)
            if (ticket.checked)
                return true;
        return false;
    }

    ItineraryBuilders& m_builders;
    CompositionContext& m_ctx;
    CompositionState& m_state;
    const WorkTables& m_tables;
    const QString& m_lang;
    const bool m_split;
    const bool m_debug;
    const TemplateKind m_kind;
};

} // namespace

TemplateKind KindOfTemplate(const QString& kind) {
    if (kind == QStringLiteral("1"))
        return TemplateKind::Itinerary;
    if (kind == QStringLiteral("2"))
        return TemplateKind::TicketItinerary;
    return TemplateKind::Other;
}

bool DocumentAssembly::RepeatsWholeTicketBand(const QString& templateNumber) {
    return templateNumber.startsWith(QLatin1Char('7'));
}

TicketBandParts SplitTicketBand(const QString& ticketBand, bool wholeBandPerCoupon) {
    TicketBandParts parts;
    if (wholeBandPerCoupon) {
        parts.couponRow = ticketBand;
        return parts;
    }
    const qsizetype begin = ticketBand.indexOf(kCouponBegin);
    const qsizetype end = begin < 0 ? -1 : ticketBand.indexOf(kCouponEnd, begin);
    if (begin < 0 || end < 0) {
        // Without coupon markers the whole band stands once, before the coupons.
        parts.beforeCoupons = ticketBand;
        return parts;
    }
    const qsizetype afterEnd = end + kCouponEnd.size();
    parts.beforeCoupons = ticketBand.left(begin);
    parts.couponRow = ticketBand.mid(begin, afterEnd - begin);
    parts.afterCoupons = ticketBand.mid(afterEnd);
    return parts;
}

ComposedDocument DocumentAssembly::ComposeItinerary(bool split, bool debugMode) {
    CompositionContext& ctx = m_builders.context();
    ctx.state.ShowPast = ctx.da.sysdb().yesNo(QStringLiteral("isPast"));
    const QString document = PageComposer(m_builders, split, debugMode).composeDocument();

    ComposedDocument result;
    result.fontFamily = QStringLiteral("細明體,Courier New");
    result.fontSize = ctx.state.FontSize;
    result.bodyHtml = QStringLiteral("<center><table border=0 cellpadding=0 cellspacing=0><tr>"
                                     "<td valign=\"top\"><div CONTENTEDITABLE>") +
                      document + QStringLiteral("</div></td></tr></table>");
    if (m_log)
        m_log(result.bodyHtml);
    return result;
}

} // namespace trov
