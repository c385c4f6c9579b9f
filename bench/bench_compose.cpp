// Composition speed: ComposeItinerary of the largest demo booking against Google's
// ctemplate expanding the same bands, filled from the same placeholder lists.
//
//   bench_compose [--host DIR] [--pnr LOCATOR] [benchmark flags]
//
// Per template (001: header, details, hotels, cars, footer; 003: header, tickets with
// coupon rows, footer) the booking is imported once, every passenger and ticket stays
// checked as after the import, and three things are timed:
//   BM_Compose    Workspace::compose(split, no debug), our whole composition;
//   BM_Ctemplate  the same document from ctemplate: the band texts of the loaded template
//                 are converted once into one ctemplate template (placeholders become
//                 variables, repeated bands become sections) and every iteration builds a
//                 TemplateDictionary from the same lists (global list, page lists, the row
//                 memo lists the import keeps beside the tables' Params fields) and
//                 expands it;
//   BM_ListsOnly  the list work inside our compose alone: every page list and every row
//                 memo list that ComposeItinerary reads (the ctemplate side builds only
//                 the lists of the bands its template holds).
// and, for template 001, what every saved or mailed itinerary adds to its composition:
//   BM_ReservationsBlock  the booking's reservations for the traveller's apps, read from
//                 the tables and the booking reply and written as their script element;
//                 at most 5 % of BM_Compose. The booking is read once (the trip check
//                 after the import reads it first) and each flight's, hotel's and car's
//                 part is written at the first save, so the iterations measure every save
//                 after the first;
//   BM_ReservationsFirstSave  the same with every part written anew, as the first save of
//                 a booking does, in a workspace that has found the names, places and
//                 zones of its codes before (an earlier booking naming them); at most 5 %
//                 of BM_Compose;
//   BM_ReservationsFirstInProcess  a first save that also finds every name and place
//                 anew in the reference data, as a process's first booking does (shown,
//                 not judged; the zone rules stay loaded within a process).
//
// ctemplate has no width marks "(n)"/"[n]" and no column mode: there a placeholder with a
// width mark, a placeholder followed by blanks and the word "SPACE" are plain
// substitutions (the mark is dropped, no padding is written, no blanks are eaten). The
// two documents are therefore compared with every blank and "&nbsp;" removed; they must
// be equal there, otherwise the ctemplate benchmark reports an error.
#include "app/workspace.h"
#include "base/prompter.h"
#include "compose/bandformat.h"
#include "compose/documentassembly.h"
#include "editor/bookingcheck.h"
#include "editor/reservationsblock.h"
#include "tests/support/benchreporter.h"
#include "tests/support/programfoldercopy.h"

#include <QCoreApplication>
#include <QHash>

#include <benchmark/benchmark.h>
#include <ctemplate/template.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace trov;

QString g_host = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
QString g_pnr = QStringLiteral("G4RPX9");

// The fixed texts of the composed document.
const QString kPageBreak = QStringLiteral(
    "\r\n<hr id=\"hr_page\" style=\"page-break-after:always;border:1px dashed #000000;\">\r\n");
const QString kShellBegin = QStringLiteral("<center><table border=0 cellpadding=0 cellspacing=0>"
                                           "<tr><td valign=\"top\"><div CONTENTEDITABLE>");
const QString kShellEnd = QStringLiteral("</div></td></tr></table>");

// Stands for variable n of the ctemplate side while a band is converted: one character of
// the private use area, which no placeholder name can match.
constexpr char16_t kMarkerBase = 0xE000;
constexpr int kMaxMarkers = 0x1800;

Workspace& TheWorkspace() {
    static RecordingPrompter prompter;
    static Workspace* workspace = nullptr;
    if (!workspace) {
        // A copy of the program folder: nothing the run writes reaches the build's.
        static trovtest::ProgramFolderCopy program;
        workspace = new Workspace(program.path(), prompter);
        if (!workspace->connectHost(g_host)) {
            std::fprintf(stderr, "The host in %s cannot be used\n", qPrintable(g_host));
            std::exit(1);
        }
    }
    return *workspace;
}

bool YieldsPage(const PageTree::Node& node) {
    if (node.checked)
        return true;
    for (const PageTree::Node& ticket : node.children)
        if (ticket.checked)
            return true;
    return false;
}

bool OnePassengerLists(const CompositionState& s, bool split) {
    const TemplateKind kind = KindOfTemplate(s.templateKind);
    return (kind == TemplateKind::Itinerary && split) || kind == TemplateKind::TicketItinerary;
}

// A merged itinerary stops after its first page.
bool StopsAfterFirstPage(const CompositionState& s, bool split) {
    return KindOfTemplate(s.templateKind) == TemplateKind::Itinerary && !split;
}

TicketBandParts TicketParts(const CompositionState& s) {
    return SplitTicketBand(s.TicketBand,
                           DocumentAssembly::RepeatsWholeTicketBand(s.currentTemplate));
}

// The variables of one kind of list (global list, page list, flight memo ...): the entry
// names in list order and, for each, the ctemplate variable the converted bands use.
struct ListVars {
    explicit ListVars(const QString& listTag) : tag(listTag) {}

    QString tag;
    QStringList names;
    QHash<QString, int> index; // name -> position in names
    std::vector<int> variable; // position in names -> variable number, -1 when unused

    void addNames(const PlaceholderList& list) {
        for (const PlaceholderList::Entry& e : list.entries())
            if (!index.contains(e.name)) {
                index.insert(e.name, int(names.size()));
                names.append(e.name);
                variable.push_back(-1);
            }
    }
    bool used() const {
        for (int v : variable)
            if (v >= 0)
                return true;
        return false;
    }
};

// One template converted for ctemplate, and the dictionary building that fills it.
class CtemplateTwin {
public:
    // Converts the bands of the loaded template; the lists of the imported booking give
    // the names and their order. False with a reason when the bands cannot be converted.
    bool build(Workspace& ws, bool split, const std::string& key, QString& error);
    // Builds the dictionary from the lists and expands the document.
    std::string expand(Workspace& ws) const;

private:
    // Applies the lists to a copy of text as ApplyPlaceholderList does, but writes a
    // variable marker instead of each value.
    QString markLists(QString text, std::initializer_list<ListVars*> lists);
    void markList(QString& text, ListVars& vars);
    void markKey(QString& text, const QString& key, QChar marker);
    // The marked text in ctemplate syntax, with the column filler as "&nbsp;".
    QString toCtemplate(const QString& marked) const;
    void fill(ctemplate::TemplateDictionary* dict, const PlaceholderList& list,
              const ListVars& vars) const;

    QString m_language;
    bool m_split = true;
    std::string m_key;
    std::vector<std::string> m_variables;
    ListVars m_global{QStringLiteral("GL")}, m_page{QStringLiteral("PG")},
        m_pageTicket{QStringLiteral("PT")}, m_segment{QStringLiteral("SEG")},
        m_flight{QStringLiteral("FLT")}, m_hotel{QStringLiteral("HTL")},
        m_car{QStringLiteral("CAR")}, m_ticket{QStringLiteral("TK")},
        m_coupon{QStringLiteral("CPN")};
    bool m_hasDetails = false, m_hasHotels = false, m_hasCars = false, m_hasTickets = false,
         m_hasCoupons = false;
};

void CtemplateTwin::markKey(QString& text, const QString& key, QChar marker) {
    qsizetype from = 0;
    qsizetype pos;
    while ((pos = text.indexOf(key, from)) >= 0) {
        text.remove(pos, key.size());
        const QChar follower = pos < text.size() ? text.at(pos) : QChar();
        if (follower == QLatin1Char('(') || follower == QLatin1Char('[')) {
            // A width mark of one to three characters goes; the value stands alone.
            const QChar closing =
                follower == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
            const qsizetype close = text.indexOf(closing, pos + 1);
            const qsizetype distance = close - pos;
            if (close >= 0 && distance >= 2 && distance <= 4)
                text.remove(pos, distance + 1);
        }
        if (!marker.isNull()) {
            text.insert(pos, marker);
            from = pos + 1;
        } else {
            from = pos;
        }
    }
}

void CtemplateTwin::markList(QString& text, ListVars& vars) {
    const QString letter = m_language.toUpper();
    for (int n = 0; n < vars.names.size(); ++n) {
        const QString& name = vars.names[n];
        QString key = name;
        if ((key.endsWith(QLatin1String("_E")) || key.endsWith(QLatin1String("_C"))) &&
            key.right(1) == letter && !text.contains(key))
            key.chop(2);
        if (!text.contains(key))
            continue;
        if (vars.variable[n] < 0) {
            QString id = vars.tag + QLatin1Char('_');
            for (QChar c : name.startsWith(QLatin1Char('@')) ? name.mid(1) : name)
                id += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
            std::string variable = id.toStdString();
            for (const std::string& taken : m_variables)
                if (taken == variable)
                    variable += '_' + std::to_string(m_variables.size());
            vars.variable[n] = int(m_variables.size());
            m_variables.push_back(variable);
        }
        markKey(text, key, QChar(char16_t(kMarkerBase + vars.variable[n])));
    }
    markKey(text, QStringLiteral("SPACE"), QChar());
}

QString CtemplateTwin::markLists(QString text, std::initializer_list<ListVars*> lists) {
    for (ListVars* vars : lists)
        markList(text, *vars);
    return text;
}

QString CtemplateTwin::toCtemplate(const QString& marked) const {
    QString out;
    out.reserve(marked.size() + marked.size() / 4);
    for (QChar c : marked) {
        const int n = c.unicode() - kMarkerBase;
        if (n >= 0 && n < int(m_variables.size()))
            out += QStringLiteral("{{") + QString::fromStdString(m_variables[size_t(n)]) +
                   QStringLiteral("}}");
        else if (c == kColumnFiller)
            out += QStringLiteral("&nbsp;");
        else
            out += c;
    }
    return out;
}

bool CtemplateTwin::build(Workspace& ws, bool split, const std::string& key, QString& error) {
    CompositionState& s = ws.state();
    WorkTables& t = ws.tables();
    ItineraryBuilders& b = ws.builders();
    m_language = s.itineraryLanguage;
    m_split = split;
    m_key = key;

    // The names of every list kind, in list order.
    SetPlaceholder(s.GlobalList, QStringLiteral("@NAME"),
                   s.GlobalList.value(QStringLiteral("@NAME_") + m_language.toUpper()));
    m_global.addNames(s.GlobalList);
    const QList<PageTree::Node>& nodes = ws.tree().nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        if (!YieldsPage(nodes[i]))
            continue;
        m_page.addNames(b.BuildPagePassengerList(
            OnePassengerLists(s, split) ? i : ItineraryBuilders::kAllPassengers));
        for (int r = 0; r < t.tbAirInfo.rowCount(); ++r)
            m_segment.addNames(b.BuildPageSegmentList(split ? i : ItineraryBuilders::kAllPassengers,
                                                      t.tbAirInfo.value(r, AirField::SegNum)));
    }
    auto memoNames = [&s](WorkTable& table, ListVars& vars) {
        for (int r = 0; r < table.rowCount(); ++r)
            vars.addNames(table.list(r));
    };
    memoNames(t.tbAirInfo, m_flight);
    memoNames(t.tbHotelInfo, m_hotel);
    memoNames(t.tbCarInfo, m_car);
    memoNames(t.tbTicketInfo, m_ticket);
    memoNames(t.tbTicketSeg, m_coupon);
    m_pageTicket.names = m_ticket.names;
    m_pageTicket.index = m_ticket.index;
    m_pageTicket.variable = m_ticket.variable;

    for (const QString* band : {&s.HeaderBand, &s.DetailBand, &s.TicketHeaderBand, &s.TicketBand,
                                &s.TicketFooterBand, &s.HotelBand, &s.CarBand, &s.FooterBand}) {
        if (band->contains(QStringLiteral("{{"))) {
            error = QStringLiteral("a band holds \"{{\", the ctemplate marker");
            return false;
        }
        for (QChar c : *band)
            if (c.unicode() >= kMarkerBase && c.unicode() < kMarkerBase + kMaxMarkers) {
                error = QStringLiteral("a band holds a private-use character");
                return false;
            }
    }

    // The bands, each passed through the lists that composition applies to it, in order.
    const QString header = markLists(s.HeaderBand, {&m_page, &m_global, &m_pageTicket});
    const QString footer = markLists(s.FooterBand, {&m_page, &m_global, &m_pageTicket});
    const QString detail = markLists(s.DetailBand, {&m_segment, &m_flight});
    const QString hotel = markLists(s.HotelBand, {&m_hotel});
    const QString car = markLists(s.CarBand, {&m_car});
    const TicketBandParts parts = TicketParts(s);
    QString ticketHeader = s.TicketHeaderBand + parts.beforeCoupons;
    QString ticketFooter = s.TicketFooterBand + parts.afterCoupons;
    QString couponRow = parts.couponRow;
    ticketHeader = markLists(ticketHeader, {&m_ticket, &m_global});
    ticketFooter = markLists(ticketFooter, {&m_ticket, &m_global});
    couponRow = markLists(couponRow, {&m_coupon});
    if (m_variables.size() >= size_t(kMaxMarkers)) {
        error = QStringLiteral("too many variables");
        return false;
    }

    // One document: a PAGE section per page, the bands in the template's order.
    QString page;
    for (const QString& name : s.TemplateBands.split(QLatin1Char(','))) {
        if (name == QStringLiteral("header")) {
            page += toCtemplate(header);
        } else if (name == QStringLiteral("detail")) {
            page +=
                QStringLiteral("{{#DETAIL}}") + toCtemplate(detail) + QStringLiteral("{{/DETAIL}}");
            m_hasDetails = true;
        } else if (name == QStringLiteral("hotel")) {
            page +=
                QStringLiteral("{{#HOTEL}}") + toCtemplate(hotel) + QStringLiteral("{{/HOTEL}}");
            m_hasHotels = true;
        } else if (name == QStringLiteral("car")) {
            page += QStringLiteral("{{#CAR}}") + toCtemplate(car) + QStringLiteral("{{/CAR}}");
            m_hasCars = true;
        } else if (name == QStringLiteral("ticket")) {
            page += QStringLiteral("{{#TICKET}}") + toCtemplate(ticketHeader);
            if (!couponRow.isEmpty()) {
                page += QStringLiteral("{{#COUPON}}") + toCtemplate(couponRow) +
                        QStringLiteral("{{/COUPON}}");
                m_hasCoupons = true;
            }
            page += toCtemplate(ticketFooter) + QStringLiteral("{{/TICKET}}");
            m_hasTickets = true;
        } else if (name == QStringLiteral("footer")) {
            page += toCtemplate(footer);
        }
    }
    const QString document = kShellBegin + QStringLiteral("{{#PAGE}}") + page +
                             QStringLiteral("{{#PAGE_separator}}") + kPageBreak +
                             QStringLiteral("{{/PAGE_separator}}{{/PAGE}}") + kShellEnd;
    const QByteArray utf8 = document.toUtf8();
    if (!ctemplate::StringToTemplateCache(key,
                                          ctemplate::TemplateString(utf8.constData(), utf8.size()),
                                          ctemplate::DO_NOT_STRIP)) {
        error = QStringLiteral("ctemplate does not accept the converted bands");
        return false;
    }
    return true;
}

// Sets the variables of the entries that the converted bands use. The list is walked from
// its end so that of two entries of one name the first wins, as in ApplyPlaceholderList.
void CtemplateTwin::fill(ctemplate::TemplateDictionary* dict, const PlaceholderList& list,
                         const ListVars& vars) const {
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString& name = list.nameAt(i);
        const QString& entryValue = list.valueAt(i);
        const int n =
            i < vars.names.size() && vars.names[i] == name ? int(i) : vars.index.value(name, -1);
        if (n < 0 || vars.variable[size_t(n)] < 0)
            continue;
        QByteArray value;
        if (entryValue.contains(kColumnFiller))
            value = QString(entryValue).replace(kColumnFiller, QStringLiteral("&nbsp;")).toUtf8();
        else
            value = entryValue.toUtf8();
        dict->SetValue(m_variables[size_t(vars.variable[size_t(n)])],
                       ctemplate::TemplateString(value.constData(), value.size()));
    }
}

std::string CtemplateTwin::expand(Workspace& ws) const {
    CompositionState& s = ws.state();
    WorkTables& t = ws.tables();
    ItineraryBuilders& b = ws.builders();
    const bool onePassengerLists = OnePassengerLists(s, m_split);
    const bool pageTickets = m_pageTicket.used();

    ctemplate::TemplateDictionary dict("document");
    SetPlaceholder(s.GlobalList, QStringLiteral("@NAME"),
                   s.GlobalList.value(QStringLiteral("@NAME_") + m_language.toUpper()));
    fill(&dict, s.GlobalList, m_global);
    const QList<PageTree::Node>& nodes = ws.tree().nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const PageTree::Node& node = nodes[i];
        if (!YieldsPage(node))
            continue;
        ctemplate::TemplateDictionary* page = dict.AddSectionDictionary("PAGE");
        fill(page,
             b.BuildPagePassengerList(onePassengerLists ? i : ItineraryBuilders::kAllPassengers),
             m_page);
        if (m_hasDetails)
            for (int r = 0; r < t.tbAirInfo.rowCount(); ++r) {
                ctemplate::TemplateDictionary* detail = page->AddSectionDictionary("DETAIL");
                fill(detail,
                     b.BuildPageSegmentList(m_split ? i : ItineraryBuilders::kAllPassengers,
                                            t.tbAirInfo.value(r, AirField::SegNum)),
                     m_segment);
                fill(detail, t.tbAirInfo.list(r), m_flight);
            }
        auto rowBands = [&](WorkTable& table, const char* section, const ListVars& vars) {
            for (int r = 0; r < table.rowCount(); ++r) {
                if (!s.ShowPast &&
                    DocumentAssembly::IsPastDate(table.value(r, QStringLiteral("EndDt"))))
                    continue;
                fill(page->AddSectionDictionary(section), table.list(r), vars);
            }
        };
        if (m_hasHotels)
            rowBands(t.tbHotelInfo, "HOTEL", m_hotel);
        if (m_hasCars)
            rowBands(t.tbCarInfo, "CAR", m_car);
        if (m_hasTickets || pageTickets) {
            bool first = true;
            for (const PageTree::Node& ticketNode : node.children) {
                const int row =
                    ticketNode.checked
                        ? FindRow(t.tbTicketInfo, QStringLiteral("TkNum"), ticketNode.text)
                        : -1;
                if (row < 0)
                    continue;
                const PlaceholderList& memo = t.tbTicketInfo.list(row);
                if (first && pageTickets)
                    fill(page, memo, m_pageTicket);
                first = false;
                if (!m_hasTickets)
                    break;
                ctemplate::TemplateDictionary* ticket = page->AddSectionDictionary("TICKET");
                fill(ticket, memo, m_ticket);
                if (!m_hasCoupons)
                    continue;
                for (int c = 0; c < t.tbTicketSeg.rowCount(); ++c) {
                    if (t.tbTicketSeg.value(c, CouponField::TkNum) != ticketNode.text)
                        continue;
                    fill(ticket->AddSectionDictionary("COUPON"), t.tbTicketSeg.list(c), m_coupon);
                }
            }
        }
        if (StopsAfterFirstPage(s, m_split))
            break;
    }
    std::string out;
    ctemplate::ExpandTemplate(m_key, ctemplate::DO_NOT_STRIP, &dict, &out);
    return out;
}

// The lists ComposeItinerary builds per composition: page lists and parsed row memos of
// every band, whether the template shows the band or not.
qsizetype BuildListsOnly(Workspace& ws, bool split) {
    CompositionState& s = ws.state();
    WorkTables& t = ws.tables();
    ItineraryBuilders& b = ws.builders();
    // Coupon memos are read only when the ticket band has a coupon row.
    const bool couponRows = !TicketParts(s).couponRow.isEmpty();
    qsizetype entries = 0;
    const QList<PageTree::Node>& nodes = ws.tree().nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const PageTree::Node& node = nodes[i];
        if (!YieldsPage(node))
            continue;
        entries += b.BuildPagePassengerList(
                        OnePassengerLists(s, split) ? i : ItineraryBuilders::kAllPassengers)
                       .size();
        for (int r = 0; r < t.tbAirInfo.rowCount(); ++r) {
            entries += b.BuildPageSegmentList(split ? i : ItineraryBuilders::kAllPassengers,
                                              t.tbAirInfo.value(r, AirField::SegNum))
                           .size();
            entries += t.tbAirInfo.list(r).size();
        }
        for (WorkTable* table :
             {static_cast<WorkTable*>(&t.tbHotelInfo), static_cast<WorkTable*>(&t.tbCarInfo)})
            for (int r = 0; r < table->rowCount(); ++r)
                entries += table->list(r).size();
        for (const PageTree::Node& ticketNode : node.children) {
            const int row = ticketNode.checked
                                ? FindRow(t.tbTicketInfo, QStringLiteral("TkNum"), ticketNode.text)
                                : -1;
            if (row < 0)
                continue;
            entries += t.tbTicketInfo.list(row).size();
            if (!couponRows)
                continue;
            for (int c = 0; c < t.tbTicketSeg.rowCount(); ++c)
                if (t.tbTicketSeg.value(c, CouponField::TkNum) == ticketNode.text)
                    entries += t.tbTicketSeg.list(c).size();
        }
        if (StopsAfterFirstPage(s, split))
            break;
    }
    return entries;
}

// The text without blanks and "&nbsp;", where both documents must agree.
QString WithoutPadding(const QString& text) {
    QString out = text;
    out.remove(QStringLiteral("&nbsp;"));
    out.remove(QLatin1Char(' '));
    return out;
}

struct Prepared {
    QString sno;
    bool ok = false;
    QString error;
    CtemplateTwin twin;
    qsizetype ourChars = 0, ourBytes = 0, ctemplateChars = 0, ctemplateBytes = 0;
    bool identical = false; // the same text, padding included
    int pages = 0;
};

std::map<QString, Prepared> g_prepared;
QString g_loaded; // the template the workspace holds now

// Loads the template, imports the booking and converts the bands, once per template.
Prepared& Prepare(const QString& sno) {
    Workspace& ws = TheWorkspace();
    Prepared& p = g_prepared[sno];
    if (g_loaded == sno)
        return p;
    g_loaded = sno;
    ws.selectTemplate(sno);
    ws.importBooking(g_pnr);
    ws.host().log().clear();
    if (p.sno == sno)
        return p; // converted before; the same booking is loaded again
    p.sno = sno;
    for (const PageTree::Node& node : ws.tree().nodes())
        p.pages += YieldsPage(node) ? 1 : 0;
    if (ws.tables().tbAirInfo.rowCount() == 0 || p.pages == 0) {
        p.error = QStringLiteral("booking %1 was not imported").arg(g_pnr);
        return p;
    }
    const QString ours = ws.compose(true, false).bodyHtml;
    ws.host().log().clear();
    if (!p.twin.build(ws, true, "bench_compose_" + sno.toStdString(), p.error))
        return p;
    const std::string theirs = p.twin.expand(ws);
    // The composition leaves out the marked blocks whose values are all empty, a pass of
    // its own after the substitution that ctemplate has no form for; the comparison
    // applies it to ctemplate's document too (the timing of BM_Ctemplate does not).
    const QString theirsText =
        DocumentAssembly::RemoveUnfilledBlocks(QString::fromStdString(theirs));
    p.ourChars = ours.size();
    p.ourBytes = ours.toUtf8().size();
    p.ctemplateChars = theirsText.size();
    p.ctemplateBytes = qsizetype(theirs.size());
    p.identical = ours == theirsText;
    const QString a = WithoutPadding(ours);
    const QString b = WithoutPadding(theirsText);
    if (a != b) {
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
            ++at;
        p.error = QStringLiteral("the documents differ at %1 (without padding): ours \"%2\", "
                                 "ctemplate \"%3\"")
                      .arg(at)
                      .arg(a.mid(std::max<qsizetype>(0, at - 40), 100),
                           b.mid(std::max<qsizetype>(0, at - 40), 100));
        return p;
    }
    p.ok = true;
    return p;
}

// The template prepared for timing, or nullptr with the benchmark marked as skipped.
Prepared* PreparedOrSkipped(benchmark::State& state, const char* sno) {
    Prepared& p = Prepare(QString::fromLatin1(sno));
    if (p.ok)
        return &p;
    state.SkipWithError(p.error.toStdString().c_str());
    return nullptr;
}

void BM_Compose(benchmark::State& state, const char* sno) {
    Prepared* prepared = PreparedOrSkipped(state, sno);
    if (!prepared)
        return;
    Prepared& p = *prepared;
    Workspace& ws = TheWorkspace();
    for (auto _ : state) {
        ComposedDocument doc = ws.compose(true, false);
        benchmark::DoNotOptimize(doc.bodyHtml.constData());
        ws.host().log().clear(); // the log keeps every composed body otherwise
    }
    state.counters["pages"] = p.pages;
    state.counters["chars"] = double(p.ourChars);
}

void BM_Ctemplate(benchmark::State& state, const char* sno) {
    Prepared* prepared = PreparedOrSkipped(state, sno);
    if (!prepared)
        return;
    Prepared& p = *prepared;
    Workspace& ws = TheWorkspace();
    for (auto _ : state) {
        std::string out = p.twin.expand(ws);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pages"] = p.pages;
    state.counters["chars"] = double(p.ctemplateChars);
}

void BM_ListsOnly(benchmark::State& state, const char* sno) {
    if (!PreparedOrSkipped(state, sno))
        return;
    Workspace& ws = TheWorkspace();
    qsizetype entries = 0;
    for (auto _ : state) {
        entries = BuildListsOnly(ws, true);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}

// Times makeBlock, which writes the booking's reservations block as a save does.
template <typename MakeBlock>
void TimeReservationsBlock(benchmark::State& state, const char* sno, MakeBlock makeBlock) {
    if (!PreparedOrSkipped(state, sno))
        return;
    Workspace& ws = TheWorkspace();
    qsizetype chars = 0;
    for (auto _ : state) {
        const QString block = makeBlock(ws);
        chars = block.size();
        benchmark::DoNotOptimize(block.constData());
    }
    state.counters["chars"] = double(chars);
}

void BM_ReservationsBlock(benchmark::State& state, const char* sno) {
    TimeReservationsBlock(state, sno,
                          [](Workspace& ws) { return ItineraryReservationsScript(ws); });
}

void BM_ReservationsFirstSave(benchmark::State& state, const char* sno) {
    TimeReservationsBlock(state, sno, [](Workspace& ws) {
        ws.reservationsWriter().forgetParts();
        return ItineraryReservationsScript(ws);
    });
}

void BM_ReservationsFirstInProcess(benchmark::State& state, const char* sno) {
    TimeReservationsBlock(state, sno, [](Workspace& ws) {
        return ReservationsScript(ReservationsJson(ws.tables(), CurrentTrip(ws), ws.tree(),
                                                   ItineraryReservationContext(ws)));
    });
}

BENCHMARK_CAPTURE(BM_Compose, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ctemplate, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListsOnly, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReservationsBlock, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReservationsFirstSave, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReservationsFirstInProcess, tpl001, "001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compose, tpl003, "003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ctemplate, tpl003, "003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListsOnly, tpl003, "003")->Unit(benchmark::kMillisecond);

using trovtest::RatioReporter;

// Composition is to take no longer than ctemplate's expansion of the same document, for
// templates 001 and 003 alike.
constexpr double kGoal = 1.0;
// The reservations block is to add at most this share to composing template 001.
constexpr double kReservationsGoal = 0.05;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    trovtest::InitializeBenchmark(argc, argv, {{"--host", &g_host}, {"--pnr", &g_pnr}});
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the median stands for the run.
    auto time = [&](const std::string& name) { return reporter.realTime(name); };
    for (const auto& [sno, p] : g_prepared) {
        const std::string tpl = "/tpl" + sno.toStdString();
        const double ours = time("BM_Compose" + tpl);
        const double theirs = time("BM_Ctemplate" + tpl);
        const double lists = time("BM_ListsOnly" + tpl);
        if (!p.ok) {
            std::printf("template %s: no comparison: %s\n", qPrintable(sno),
                        p.error.toUtf8().constData());
            continue;
        }
        std::printf("template %s, %d pages: output ours %lld chars (%lld bytes UTF-8), "
                    "ctemplate %lld chars (%lld bytes); %s\n",
                    qPrintable(sno), p.pages, static_cast<long long>(p.ourChars),
                    static_cast<long long>(p.ourBytes), static_cast<long long>(p.ctemplateChars),
                    static_cast<long long>(p.ctemplateBytes),
                    p.identical ? "identical texts" : "equal without blanks and &nbsp;");
        if (ours > 0 && theirs > 0)
            std::printf("template %s: compose %.3f ms (of it list building %.3f ms), ctemplate "
                        "%.3f ms: compose / ctemplate %.2f (goal <= %.1f: %s)\n",
                        qPrintable(sno), ours, lists, theirs, ours / theirs, kGoal,
                        ours / theirs <= kGoal ? "met" : "NOT met");
    }
    const double compose = time("BM_Compose/tpl001");
    const double block = time("BM_ReservationsBlock/tpl001");
    if (compose > 0 && block > 0)
        std::printf("template 001: reservations block %.3f ms, compose %.3f ms: block / compose "
                    "%.2f %% (goal <= %.0f %%: %s)\n",
                    block, compose, block / compose * 100.0, kReservationsGoal * 100.0,
                    block / compose <= kReservationsGoal ? "met" : "NOT met");
    const double firstSave = time("BM_ReservationsFirstSave/tpl001");
    if (compose > 0 && firstSave > 0)
        std::printf("template 001: reservations block at a booking's first save %.3f ms, "
                    "compose %.3f ms: block / compose %.2f %% (goal <= %.0f %%: %s)\n",
                    firstSave, compose, firstSave / compose * 100.0, kReservationsGoal * 100.0,
                    firstSave / compose <= kReservationsGoal ? "met" : "NOT met");
    const double firstInProcess = time("BM_ReservationsFirstInProcess/tpl001");
    if (compose > 0 && firstInProcess > 0)
        std::printf("template 001: reservations block at a process's first save, every name "
                    "and place looked up anew, %.3f ms: %.2f %% of compose\n",
                    firstInProcess, firstInProcess / compose * 100.0);
#ifndef __OPTIMIZE__
    std::printf("note: built without optimisation; configure with "
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo for meaningful times\n");
#endif
    return 0;
}
