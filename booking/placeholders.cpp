#include "placeholders.h"

#include "base/caseinsensitive.h"
#include "base/textutil.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace trov {

PlaceholderList PlaceholderList::fromText(const QString& text) {
    PlaceholderList list;
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.sliced(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        start = end + 1;
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            list.m_entries.append({line.toString(), QString()});
        else
            list.m_entries.append({line.first(eq).toString(), line.sliced(eq + 1).toString()});
    }
    return list;
}

const QString& PlaceholderList::valueAt(qsizetype position) const {
    if (position >= m_base.size())
        return m_entries[position - m_base.size()].value;
    const qint32 changed = m_overrideOf.isEmpty() ? -1 : m_overrideOf[position];
    return changed < 0 ? m_base[position].value : m_overrides[changed];
}

QList<PlaceholderList::Entry> PlaceholderList::entries() const {
    QList<Entry> result;
    result.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        result.append({nameAt(i), valueAt(i)});
    return result;
}

void PlaceholderList::clear() {
    m_base.clear();
    m_baseIndex.clear();
    m_overrideOf.clear();
    m_overrides.clear();
    m_entries.clear();
    m_index.clear();
}

QStringList PlaceholderList::lines() const {
    QStringList result;
    result.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        result.append(nameAt(i) + QLatin1Char('=') + valueAt(i));
    return result;
}

QString PlaceholderList::text() const {
    const qsizetype count = size();
    if (count == 0)
        return {};
    qsizetype length = 3 * count - 2; // "=" for each, CR LF between
    for (qsizetype i = 0; i < count; ++i)
        length += nameAt(i).size() + valueAt(i).size();
    QString result(length, Qt::Uninitialized);
    QChar* out = result.data();
    auto put = [&out](const QString& piece) {
        std::copy_n(piece.constData(), piece.size(), out);
        out += piece.size();
    };
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
        }
        put(nameAt(i));
        *out++ = QLatin1Char('=');
        put(valueAt(i));
    }
    return result;
}

void PlaceholderNameIndex::build(const QList<PlaceholderEntry>& entries, qsizetype capacity) {
    qsizetype size = 16;
    while (size < capacity)
        size *= 2;
    m_slots = QList<Slot>(size);
    for (qsizetype i = 0; i < entries.size(); ++i)
        add(entries, i);
}

void PlaceholderNameIndex::add(const QList<PlaceholderEntry>& entries, qsizetype position) {
    const QString& name = entries[position].name;
    const std::size_t hash = CaseInsensitiveHashOf(name);
    const qsizetype mask = m_slots.size() - 1;
    Slot* slots = m_slots.data();
    for (qsizetype i = qsizetype(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.position < 0) {
            slot = {qint32(position), quint32(hash)};
            return;
        }
        if (slot.hash == quint32(hash) && EqualsIgnoringCase(entries[slot.position].name, name))
            return;
    }
}

qsizetype PlaceholderNameIndex::find(const QList<PlaceholderEntry>& entries,
                                     QAnyStringView name) const {
    const std::size_t hash = CaseInsensitiveHash()(name);
    const qsizetype mask = m_slots.size() - 1;
    const Slot* slots = m_slots.constData();
    for (qsizetype i = qsizetype(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.position < 0)
            return -1;
        if (slot.hash == quint32(hash) && EqualsIgnoringCase(entries[slot.position].name, name))
            return slot.position;
    }
}

void PlaceholderList::keepSharedEntriesAsBase() {
    if (!m_base.isEmpty() || m_entries.isEmpty() || m_entries.isDetached())
        return;
    m_base = std::exchange(m_entries, QList<Entry>());
    m_baseIndex = std::exchange(m_index, PlaceholderNameIndex());
}

void PlaceholderList::prepareLookups() const {
    if (!m_baseIndex.isBuilt() && !m_base.isEmpty())
        m_baseIndex.build(m_base, m_base.size() * 2);
    if (!m_index.isBuilt() && !m_entries.isEmpty())
        m_index.build(m_entries, m_entries.size() * 2);
}

void PlaceholderList::setValueAt(qsizetype position, const QString& value) {
    keepSharedEntriesAsBase();
    if (position >= m_base.size()) {
        m_entries[position - m_base.size()].value = value;
        return;
    }
    if (m_overrideOf.isEmpty())
        m_overrideOf = QList<qint32>(m_base.size(), -1);
    qint32& changed = m_overrideOf[position];
    if (changed < 0) {
        changed = qint32(m_overrides.size());
        m_overrides.append(value);
    } else {
        m_overrides[changed] = value;
    }
}

void PlaceholderList::append(const QString& name, const QString& value) {
    keepSharedEntriesAsBase();
    m_entries.append({name, value});
    if (!m_index.isBuilt())
        return;
    if (m_entries.size() * 2 > m_index.capacity())
        m_index.build(m_entries, m_index.capacity() * 2);
    else
        m_index.add(m_entries, m_entries.size() - 1);
}

void PlaceholderList::appendList(const PlaceholderList& other) {
    if (isEmpty() && !m_index.isBuilt()) {
        *this = other; // shares every part
        return;
    }
    keepSharedEntriesAsBase();
    m_entries.reserve(m_entries.size() + other.size());
    for (qsizetype i = 0; i < other.size(); ++i)
        append(other.nameAt(i), other.valueAt(i));
}

qsizetype PlaceholderList::indexOf(QAnyStringView name) const {
    // The base comes first, so its entry is the first of a name also appended later.
    if (!m_base.isEmpty()) {
        if (!m_baseIndex.isBuilt())
            m_baseIndex.build(m_base, m_base.size() * 2);
        const qsizetype found = m_baseIndex.find(m_base, name);
        if (found >= 0)
            return found;
    }
    if (m_entries.isEmpty())
        return -1;
    if (!m_index.isBuilt())
        m_index.build(m_entries, m_entries.size() * 2);
    const qsizetype found = m_index.find(m_entries, name);
    return found < 0 ? -1 : m_base.size() + found;
}

QString PlaceholderList::value(QAnyStringView name) const {
    const qsizetype i = indexOf(name);
    return i < 0 ? QString() : valueAt(i);
}

void PlaceholderList::setValue(const QString& name, const QString& value) {
    const qsizetype i = indexOf(name);
    if (i < 0)
        append(name, value);
    else
        setValueAt(i, value);
}

namespace {

bool IsBlank(const QString& value) {
    for (const QChar c : value)
        if (!c.isSpace())
            return false;
    return true;
}

// name is a QString or a QLatin1StringView; only a new entry needs it as a QString.
template <typename Name>
void SetPlaceholderImpl(PlaceholderList& list, const Name& name, const QString& value) {
    const qsizetype i = list.indexOf(name);
    if (i < 0)
        list.append(QString(name), value);
    else if (!IsBlank(value))
        list.setValueAt(i, value);
}

} // namespace

void SetPlaceholder(PlaceholderList& list, const QString& name, const QString& value) {
    SetPlaceholderImpl(list, name, value);
}

void SetPlaceholder(PlaceholderList& list, QLatin1StringView name, const QString& value) {
    SetPlaceholderImpl(list, name, value);
}

namespace {

// Replaces every occurrence of key, the first at first, the next ones where findNext
// (a search of the unchanged text from a position) finds them. The text right of an
// occurrence is still the original one when it is handled, so the result is built in one
// pass: an inserted value is never searched again, and nothing is moved twice.
// When spans is given, it receives every piece of the original text that was copied and
// where in the result it went. Returns false when it left the text as it was.
struct CopiedSpan {
    qsizetype from, to; // in the original text
    qsizetype at;       // in the result
};
// The columns a value takes: as DisplayWidth, with each character reference that
// HtmlEscaped writes counted as the one character it shows, so escaped host text lines up
// like any other. (The program's own "&nbsp;" keeps its historic count.)
int ValueWidth(QStringView value) {
    int width = DisplayWidth(value);
    for (qsizetype at = value.indexOf(u'&'); at >= 0; at = value.indexOf(u'&', at + 1)) {
        const QStringView rest = value.sliced(at);
        for (const QLatin1StringView reference :
             {QLatin1StringView("&amp;"), QLatin1StringView("&lt;"), QLatin1StringView("&gt;"),
              QLatin1StringView("&quot;"), QLatin1StringView("&#39;")})
            if (rest.startsWith(reference)) {
                width -= int(reference.size()) - 1;
                break;
            }
    }
    return width;
}

template <typename FindNext>
bool ReplaceFrom(QString& text, QStringView key, const QString& value, qsizetype first,
                 FindNext&& findNext, std::vector<CopiedSpan>* spans = nullptr) {
    static const QString nbsp = QStringLiteral("&nbsp;");
    const QStringView original(text);
    const qsizetype size = original.size();
    const int keyWidth = DisplayWidth(key);
    const int valueWidth = ValueWidth(value);
    QString current = value; // blanks become &nbsp; once a width mark is met
    QString out;
    out.reserve(size + value.size() * 2);
    qsizetype copied = 0;
    const qsizetype limit = std::max(kMaxReplacedTextSize, size);
    for (qsizetype pos = first; pos >= 0; pos = findNext(copied)) {
        qsizetype next = pos + key.size(); // the text after the key
        int nbspBefore = 0, nbspAfter = 0, fillers = 0;
        const QChar follower = next < size ? original.at(next) : QChar();
        if (follower == QLatin1Char('(') || follower == QLatin1Char('[')) {
            current.replace(QLatin1Char(' '), nbsp);
            const QChar closing =
                follower == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
            // A mark holds at most three characters: no need to look further.
            const qsizetype close =
                original.sliced(next + 1, std::min<qsizetype>(4, size - next - 1)).indexOf(closing);
            const qsizetype distance = close + 1;
            if (close >= 0 && distance >= 2) {
                bool ok = false;
                int width = original.sliced(next + 1, distance - 1).toInt(&ok);
                if (!ok)
                    width = 0;
                next += distance + 1; // the mark goes
                if (width > 0 && valueWidth <= width)
                    (follower == QLatin1Char('(') ? nbspAfter : nbspBefore) = width - valueWidth;
            }
        } else if (follower == QLatin1Char(' ') || follower == kColumnFiller) {
            if (valueWidth < keyWidth) {
                fillers = keyWidth - valueWidth;
            } else {
                int surplus = valueWidth - keyWidth;
                while (
                    surplus > 0 && next < size &&
                    (original.at(next) == QLatin1Char(' ') || original.at(next) == kColumnFiller)) {
                    ++next;
                    --surplus;
                }
            }
        }
        const qsizetype inserted =
            current.size() + nbsp.size() * (nbspBefore + nbspAfter) + fillers;
        if (out.size() + (pos - copied) + inserted + (size - next) > limit) {
            if (copied == 0)
                return false; // nothing replaced: the text stays untouched
            break;            // the rest stays as it is
        }
        if (spans)
            spans->push_back({copied, pos, out.size()});
        out += original.sliced(copied, pos - copied);
        for (int i = 0; i < nbspBefore; ++i)
            out += nbsp;
        out += current;
        for (int i = 0; i < nbspAfter; ++i)
            out += nbsp;
        if (fillers > 0)
            out.append(QString(fillers, kColumnFiller));
        copied = next;
    }
    if (spans)
        spans->push_back({copied, size, out.size()});
    out += original.sliced(copied);
    text = std::move(out);
    return true;
}

} // namespace

QString HtmlEscaped(const QString& text) {
    qsizetype special = 0;
    for (const QChar c : text)
        special += c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    if (special == 0)
        return text; // the common case: shared, not copied
    QString out;
    out.reserve(text.size() + special * 5);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void ReplacePlaceholder(QString& text, const QString& key, const QString& value) {
    if (key.isEmpty())
        return;
    const qsizetype first = text.indexOf(key);
    if (first >= 0)
        ReplaceFrom(text, key, value, first,
                    [&text, &key](qsizetype from) { return text.indexOf(key, from); });
}

namespace {

// The positions of every "@" of a text: a placeholder name that begins with "@" can only
// stand at one of them, so most names of a long list are ruled out without a search of
// the whole text. Each position also keeps the two characters after its "@", so a name
// is compared in full only where those agree.
class AtPositions {
public:
    explicit AtPositions(const QString& text) : m_text(text) {
        const QStringView view(m_text);
        for (qsizetype p = view.indexOf(QLatin1Char('@')); p >= 0;
             p = view.indexOf(QLatin1Char('@'), p + 1)) {
            m_positions.push_back(p);
            m_keys.push_back(KeyAt(view, p));
        }
        chain();
    }
    // The text was rebuilt from these pieces of its former self, with new text between
    // them: positions in the pieces move along, those in between are looked for anew.
    void replaced(const std::vector<CopiedSpan>& spans) {
        const QStringView text(m_text);
        std::vector<qsizetype> positions;
        positions.reserve(m_positions.size() + 8);
        std::size_t old = 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const CopiedSpan& span = spans[i];
            while (old < m_positions.size() && m_positions[old] < span.from)
                ++old; // inside a replaced occurrence: gone
            for (; old < m_positions.size() && m_positions[old] < span.to; ++old)
                positions.push_back(m_positions[old] - span.from + span.at);
            const qsizetype gapEnd = i + 1 < spans.size() ? spans[i + 1].at : text.size();
            const QStringView gap = text.sliced(0, gapEnd);
            for (qsizetype p = gap.indexOf(QLatin1Char('@'), span.at + span.to - span.from); p >= 0;
                 p = gap.indexOf(QLatin1Char('@'), p + 1))
                positions.push_back(p);
        }
        m_positions = std::move(positions);
        m_keys.resize(m_positions.size());
        for (std::size_t i = 0; i < m_positions.size(); ++i)
            m_keys[i] = KeyAt(text, m_positions[i]);
        chain();
    }
    // The first position of key at or after from, or -1.
    qsizetype findFrom(QStringView key, qsizetype from) const {
        if (!key.startsWith(QLatin1Char('@')))
            return m_text.indexOf(key, from);
        const auto start = std::lower_bound(m_positions.begin(), m_positions.end(), from);
        return search(key, std::size_t(start - m_positions.begin()));
    }
    // The first position of key in the text, or -1.
    qsizetype find(QStringView key) const {
        if (!key.startsWith(QLatin1Char('@')))
            return m_text.indexOf(key);
        return search(key, 0);
    }

private:
    // The two characters after the "@" at p (zero past the end).
    static quint32 KeyAt(QStringView text, qsizetype p) {
        const char16_t a = p + 1 < text.size() ? text[p + 1].unicode() : 0;
        const char16_t b = p + 2 < text.size() ? text[p + 2].unicode() : 0;
        return quint32(a) << 16 | b;
    }
    qsizetype search(QStringView key, std::size_t start) const {
        const QStringView text(m_text);
        if (key.size() < 3) { // too short for the two-character key
            for (std::size_t i = start; i < m_positions.size(); ++i)
                if (text.sliced(m_positions[i]).startsWith(key))
                    return m_positions[i];
            return -1;
        }
        const quint32 wanted = KeyAt(key, 0);
        // A search for the next occurrence goes on from the last one found, so replacing
        // every occurrence walks a chain once, not once per occurrence.
        qint32 i = m_heads[Bucket(wanted)];
        if (m_lastFound >= 0 && m_lastFoundKey == wanted && std::size_t(m_lastFound) < start)
            i = m_lastFound;
        for (; i >= 0; i = m_next[std::size_t(i)])
            if (std::size_t(i) >= start && m_keys[std::size_t(i)] == wanted &&
                text.sliced(m_positions[std::size_t(i)]).startsWith(key)) {
                m_lastFound = i;
                m_lastFoundKey = wanted;
                return m_positions[std::size_t(i)];
            }
        return -1;
    }
    static std::size_t Bucket(quint32 key) { return (key * 2654435761u) >> 26; }
    // Links the positions of each bucket of keys in ascending order.
    void chain() {
        m_lastFound = -1;
        m_heads.fill(-1);
        m_next.resize(m_positions.size());
        for (std::size_t i = m_positions.size(); i-- > 0;) {
            qint32& head = m_heads[Bucket(m_keys[i])];
            m_next[i] = head;
            head = qint32(i);
        }
    }

    const QString& m_text;
    std::vector<qsizetype> m_positions;
    std::vector<quint32> m_keys;
    // Positions by bucket of their key: the first of each bucket, then the next one.
    std::array<qint32, 64> m_heads;
    std::vector<qint32> m_next;
    mutable qint32 m_lastFound = -1; // index of the last position search returned
    mutable quint32 m_lastFoundKey = 0;
};

} // namespace

void ApplyPlaceholderList(QString& text, const PlaceholderList& list, const QString& language) {
    const QChar letter = language.isEmpty() ? QChar() : language.at(0).toUpper();
    AtPositions at(text);
    std::vector<CopiedSpan> spans;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QStringView name(list.nameAt(i));
        const qsizetype size = name.size();
        const bool fallback =
            size >= 2 && name[size - 2] == QLatin1Char('_') &&
            (name[size - 1] == QLatin1Char('E') || name[size - 1] == QLatin1Char('C')) &&
            name[size - 1] == letter && at.find(name) < 0;
        const QStringView key = fallback ? name.chopped(2) : name;
        // A bare "@" would take every "@" of the text ("@page" of a style among them).
        const bool names = !key.isEmpty() && key != QLatin1StringView("@");
        const qsizetype first = names ? at.find(key) : -1;
        if (first < 0)
            continue;
        spans.clear();
        if (ReplaceFrom(
                text, key, list.valueAt(i), first,
                [&at, &key](qsizetype from) { return at.findFrom(key, from); }, &spans))
            at.replaced(spans);
    }
    // Most texts hold no filler word: looking for its first letter is much quicker than
    // a search for the word.
    static const QString space = QStringLiteral("SPACE");
    const QStringView view(text);
    for (qsizetype p = view.indexOf(QLatin1Char('S')); p >= 0;
         p = view.indexOf(QLatin1Char('S'), p + 1))
        if (view.sliced(p).startsWith(space)) {
            ReplaceFrom(text, space, QString(), p,
                        [&text](qsizetype from) { return text.indexOf(space, from); });
            break;
        }
}

QString MonthAbbrev(int month, bool upper) {
    if (month < 1 || month > 12)
        return {};
    const QString abbrev =
        QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec").mid(3 * month - 3, 3);
    return upper ? abbrev.toUpper() : abbrev;
}

QString MonthNumber(const QString& upperAbbrev) {
    if (upperAbbrev.isEmpty())
        return {};
    const qsizetype p = QStringLiteral("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC").indexOf(upperAbbrev);
    if (p < 0)
        return {};
    return QStringLiteral("%1").arg(p / 3 + 1, 2, 10, QLatin1Char('0'));
}

QString MonthChinese(int month) {
    static const char16_t* const names[] = {u"一", u"二", u"三", u"四", u"五",   u"六",
                                            u"七", u"八", u"九", u"十", u"十一", u"十二"};
    return month < 1 || month > 12 ? QString() : QString::fromUtf16(names[month - 1]);
}

QString WeekdayAbbrev(int weekday) {
    if (weekday < 1 || weekday > 7)
        return {};
    return QStringLiteral("SunMonTueWedThuFriSat").mid(3 * weekday - 3, 3);
}

QString WeekdayChinese(int weekday) {
    if (weekday < 1 || weekday > 7)
        return {};
    return QStringLiteral("日一二三四五六").mid(weekday - 1, 1);
}

int WeekdayNumber(const QDate& date) {
    return date.isValid() ? date.dayOfWeek() % 7 + 1 : 0; // Qt counts Monday as 1
}

QString WeekdayAbbrev(const QDate& date) {
    return WeekdayAbbrev(WeekdayNumber(date));
}

QString WeekdayChinese(const QDate& date) {
    return WeekdayChinese(WeekdayNumber(date));
}

QDate ParseHostDate(const QString& text) {
    if (text.size() != 8)
        return {};
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

QString FormatHostDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString NormaliseTerminalText(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("<SOM/>"), QStringLiteral(">"));
    result.replace(QStringLiteral("<EOM/>"), QStringLiteral("<"));
    result.replace(QStringLiteral("<TABSTOP/>"), QStringLiteral(";"));
    result.remove(QStringLiteral("<CARRIAGE_RETURN/>"));
    result.replace(QStringLiteral("<PILLOW/>"), QStringLiteral("@"));
    result.replace(QStringLiteral("--"), QStringLiteral("_"));
    result.replace(QStringLiteral("//"), QStringLiteral("@"));
    return result;
}

} // namespace trov
