/*
 * Fills a CompositionState from table Params: the placeholder lists, and the words for the parts
 * of a date. The rows are read in table order, where a header row sets the group that the rows
 * after it join, so moving a row can move its placeholder to another list. PlaceholderCatalogue
 * keeps one such reading and hands out its lists until the table's revision or the language
 * differs. Rows of kind "system" stay out of the lists and are looked up singly by code. Both
 * paths depend on itineraryLanguage, which must be set in the state beforehand.
 */
#include "compositionstate.h"

#include "refdata/cataloguecode.h"
#include "refdata/da.h"

namespace trov {

namespace {

enum class Group { None, Global, Flight, Hotel, Car, Ticket };

// The mark may stand anywhere in the text, and the first match in this order wins. None means only
// that no known mark was found; the caller decides whether the row is still a header.
Group GroupOfHeader(const QString& rowText) {
    if (rowText.contains(QStringLiteral("--頁首")) || rowText.contains(QStringLiteral("--頁尾")))
        return Group::Global;
    if (rowText.contains(QStringLiteral("--航班")))
        return Group::Flight;
    if (rowText.contains(QStringLiteral("--訂房")))
        return Group::Hotel;
    if (rowText.contains(QStringLiteral("--租車")))
        return Group::Car;
    if (rowText.contains(QStringLiteral("--機票")))
        return Group::Ticket;
    return Group::None;
}

} // namespace

void RegisterPlaceholderCatalogue(const Da& da, CompositionState& state) {
    const Dataset& params = da.tbParams;
    if (!params.isOpen())
        return;
    const bool english = state.itineraryLanguage == QStringLiteral("e");
    // Only the skipped codes are emptied here. The lists are appended to, so a second call on the
    // same state would add every member again.
    state.SkippedCatalogueCodes.clear();
    Group group = Group::None;
    for (int row = 0; row < params.rowCount(); ++row) {
        // Skipped before the header test, so a system row between two members does not end their
        // group.
        if (params.textAt(row, QStringLiteral("kind")) == QStringLiteral("system"))
            continue;
        const QString code = params.textAt(row, QStringLiteral("code"));
        const QString name =
            params.textAt(row, english ? QStringLiteral("ename") : QStringLiteral("cname"));
        // A row whose "code=name" text begins with "--" or names a group is a header; both
        // hold "--", so the text is only made for rows that do.
        if (code.contains(QLatin1StringView("--")) || name.contains(QLatin1StringView("--"))) {
            const QString text = code + QLatin1Char('=') + name;
            const Group header = GroupOfHeader(text);
            // Code "--X" with name "Y" gives "--X=Y": a header of no known group, which sets None
            // and so closes the group before it. Code "A--B" with name "Y" neither begins with
            // "--" nor holds a mark, so it goes on as an ordinary member.
            if (header != Group::None || text.startsWith(QLatin1StringView("--"))) {
                group = header;
                continue;
            }
        }
        PlaceholderList* target = nullptr;
        switch (group) {
        case Group::Global:
            target = &state.GlobalList;
            break;
        case Group::Flight:
            target = &state.FlightCatalogue;
            break;
        case Group::Hotel:
            target = &state.HotelCatalogue;
            break;
        case Group::Car:
            target = &state.CarCatalogue;
            break;
        case Group::Ticket:
            target = &state.TicketCatalogue;
            break;
        case Group::None:
            break;
        }
        // Members outside a known group are dropped without entering SkippedCatalogueCodes.
        if (!target)
            continue;
        if (IsUsableCatalogueCode(code))
            target->append(code, QString());
        else
            state.SkippedCatalogueCodes.append(code);
    }
}

bool PlaceholderCatalogue::isCurrent(const Da& da, const CompositionState& state) const {
    const Dataset& params = da.tbParams;
    // Without m_made, the initial revision 0 and empty language could pass for a finished
    // registration.
    return m_made && m_madeRevision == params.revision() &&
           m_madeLanguage == state.itineraryLanguage;
}

void PlaceholderCatalogue::registerInto(const Da& da, CompositionState& state) {
    if (!isCurrent(da, state)) {
        // A fresh state gives the empty lists that the appending registration needs. Its language
        // must then be set, as the default "c" would read cname for an English itinerary.
        m_registered = CompositionState();
        m_registered.itineraryLanguage = state.itineraryLanguage;
        RegisterPlaceholderCatalogue(da, m_registered);
        m_made = true;
        m_madeRevision = da.tbParams.revision();
        m_madeLanguage = state.itineraryLanguage;
    }
    // Assignment replaces whatever the lists held, so repeated calls do not pile up entries. With
    // Params closed at registration, they become empty.
    state.GlobalList = m_registered.GlobalList;
    state.FlightCatalogue = m_registered.FlightCatalogue;
    state.HotelCatalogue = m_registered.HotelCatalogue;
    state.CarCatalogue = m_registered.CarCatalogue;
    state.TicketCatalogue = m_registered.TicketCatalogue;
    state.SkippedCatalogueCodes = m_registered.SkippedCatalogueCodes;
}

QString SystemWord(const Da& da, const QString& code, bool english) {
    return da.param(QStringLiteral("system"), code)
        .text(english ? QStringLiteral("ename") : QStringLiteral("cname"));
}

void LoadDatePartWords(const Da& da, CompositionState& state) {
    DatePartWords& w = state.words;
    w.yearE = SystemWord(da, QStringLiteral("YEAR"), true);
    w.yearC = SystemWord(da, QStringLiteral("YEAR"), false);
    w.monthE = SystemWord(da, QStringLiteral("MONTH"), true);
    w.monthC = SystemWord(da, QStringLiteral("MONTH"), false);
    w.dayE = SystemWord(da, QStringLiteral("DAY"), true);
    w.dayC = SystemWord(da, QStringLiteral("DAY"), false);
    w.hourE = SystemWord(da, QStringLiteral("HOUR"), true);
    w.hourC = SystemWord(da, QStringLiteral("HOUR"), false);
    w.minuteE = SystemWord(da, QStringLiteral("MINUTE"), true);
    w.minuteC = SystemWord(da, QStringLiteral("MINUTE"), false);
    // Chinese words are taken as they are, even when empty; any language other than "c" takes the
    // English branch.
    if (state.itineraryLanguage == QStringLiteral("c")) {
        state.YearWord = w.yearC;
        state.MonthWord = w.monthC;
        state.DayWord = w.dayC;
    } else {
        // With no English words in Params, the three become "/", "/" and empty: the day has no
        // fallback.
        state.YearWord = w.yearE.isEmpty() ? QStringLiteral("/") : w.yearE;
        state.MonthWord = w.monthE.isEmpty() ? QStringLiteral("/") : w.monthE;
        state.DayWord = w.dayE;
    }
}

} // namespace trov
