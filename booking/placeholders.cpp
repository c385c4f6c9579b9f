#include "placeholders.h"

#include "base/caseinsensitive.h"
#include "base/textutil.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    m_baseForms.clear();
    m_forms.clear();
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

void PlaceholderFormTable::clear() {
    *this = PlaceholderFormTable();
}

void PlaceholderFormTable::build(const QList<PlaceholderEntry>& entries) {
    clear();
    int bits = 4;
    while (bits < 20 && (qsizetype(1) << bits) < entries.size() * 2)
        ++bits;
    m_shift = 64 - bits;
    m_heads = QList<qint32>(qsizetype(1) << bits, -1);
    m_forms.reserve(entries.size() * 3 / 2);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& name = entries[i].name;
        const qsizetype size = name.size();
        if (size == 0)
            continue; // names nothing
        if (name[0] != QLatin1Char('@') || QStringView(name).sliced(1).contains(QLatin1Char('@'))) {
            m_plain = false;
            continue;
        }
        add(name, qint32(i), qint32(size), 0);
        if (size >= 2 && name[size - 2] == QLatin1Char('_') &&
            (name[size - 1] == QLatin1Char('E') || name[size - 1] == QLatin1Char('C')))
            add(name, qint32(i), qint32(size - 2), name[size - 1].unicode());
    }
}

void PlaceholderFormTable::add(const QString& name, qint32 position, qint32 length,
                               char16_t neutralOf) {
    if (length < 2)
        return;
    const QStringView form = QStringView(name).first(length);
    Form entry{0, position, length, -1, neutralOf};
    const int leadSize = entry.leadSize();
    entry.lead = LeadOf(form, leadSize);
    qint32& head = m_heads[bucket(entry.lead, leadSize)];
    entry.next = head;
    head = qint32(m_forms.size());
    m_forms.append(entry);
    m_leadSizes |= 1u << leadSize;
    m_longest = std::max<qsizetype>(m_longest, length);
    for (const QChar c : form.sliced(1)) {
        if (c.unicode() < 128)
            m_ascii[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
        else
            m_beyondAscii = true;
    }
}

template <typename Visit>
void PlaceholderFormTable::forEachFormAt(const QList<PlaceholderEntry>& entries, QStringView text,
                                         QChar letter, Visit&& visit) const {
    const Form* forms = m_forms.constData();
    quint64 lead = 0;
    const int leadSizes = int(std::min<qsizetype>(kLeadSize, text.size() - 1));
    for (int size = 1; size <= leadSizes; ++size) {
        lead = lead << 16 | text[size].unicode();
        if (!(m_leadSizes & (1u << size)))
            continue;
        for (qint32 i = m_heads[bucket(lead, size)]; i >= 0; i = forms[i].next) {
            const Form& form = forms[i];
            if (form.lead != lead || form.leadSize() != size || form.length > text.size() ||
                !form.isFor(letter))
                continue;
            // The "@" and the lead are the first kLeadSize + 1 characters.
            if (form.length > kLeadSize + 1 && text.first(form.length).sliced(kLeadSize + 1) !=
                                                   FormText(entries, form).sliced(kLeadSize + 1))
                continue;
            visit(form.position, form.neutralOf);
        }
    }
}

bool PlaceholderFormTable::formBeginsWith(const QList<PlaceholderEntry>& entries, QStringView text,
                                          QChar letter, qsizetype after) const {
    if (text.size() >= m_longest)
        return false;
    for (const QChar c : text.sliced(1))
        if (!inSomeForm(c))
            return false;
    auto begins = [&](const Form& form) {
        return form.position > after && form.length > text.size() && form.isFor(letter) &&
               FormText(entries, form).startsWith(text);
    };
    if (text.size() > kLeadSize) {
        const Form* forms = m_forms.constData();
        const quint64 lead = LeadOf(text, kLeadSize);
        for (qint32 i = m_heads[bucket(lead, kLeadSize)]; i >= 0; i = forms[i].next)
            if (forms[i].lead == lead && begins(forms[i]))
                return true;
        return false;
    }
    for (const Form& form : m_forms) // a short text: rare, and compared with every form
        if (begins(form))
            return true;
    return false;
}

bool PlaceholderFormTable::formMeets(const QList<PlaceholderEntry>& entries, QStringView text,
                                     QChar letter, qsizetype after) const {
    bool met = false;
    forEachFormAt(entries, text, letter,
                  [&](qint32 position, char16_t) { met = met || position > after; });
    return met || formBeginsWith(entries, text, letter, after);
}

void PlaceholderList::keepSharedEntriesAsBase() {
    if (!m_base.isEmpty() || m_entries.isEmpty() || m_entries.isDetached())
        return;
    m_base = std::exchange(m_entries, QList<Entry>());
    m_baseIndex = std::exchange(m_index, PlaceholderNameIndex());
    m_baseForms = std::exchange(m_forms, PlaceholderFormTable());
}

void PlaceholderList::prepareLookups() const {
    if (!m_baseIndex.isBuilt() && !m_base.isEmpty())
        m_baseIndex.build(m_base, m_base.size() * 2);
    if (!m_index.isBuilt() && !m_entries.isEmpty())
        m_index.build(m_entries, m_entries.size() * 2);
    if (!m_base.isEmpty())
        baseForms();
    if (!m_entries.isEmpty())
        ownForms();
}

const PlaceholderFormTable& PlaceholderList::baseForms() const {
    if (!m_baseForms.isBuilt())
        m_baseForms.build(m_base);
    return m_baseForms;
}

const PlaceholderFormTable& PlaceholderList::ownForms() const {
    if (!m_forms.isBuilt())
        m_forms.build(m_entries);
    return m_forms;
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
    m_forms.clear(); // built again when the list is next applied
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

namespace {

using Positions = QVarLengthArray<qsizetype, 64>;

#if defined(__x86_64__) && defined(__GNUC__)
#define TROV_AVX2_SEARCH 1
// The bulk of FindCharacters where the processor has AVX2: 32 characters a step. Returns
// where it stopped.
__attribute__((target("avx2"))) qsizetype FindCharactersAvx2(const char16_t* data, qsizetype size,
                                                             char16_t c, bool sp, bool& spSeen,
                                                             Positions& positions) {
    const __m256i wanted = _mm256_set1_epi16(short(c)), s = _mm256_set1_epi16(short(u'S')),
                  pp = _mm256_set1_epi16(short(u'P'));
    __m256i seen = _mm256_setzero_si256();
    qsizetype p = 0;
    for (; p + 33 <= size; p += 32) {
        // (No lambda here: it would not have the function's instruction set.)
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 16));
        if (sp) {
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 1));
            const __m256i b1 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 17));
            seen = _mm256_or_si256(
                seen, _mm256_or_si256(
                          _mm256_and_si256(_mm256_cmpeq_epi16(a0, s), _mm256_cmpeq_epi16(b0, pp)),
                          _mm256_and_si256(_mm256_cmpeq_epi16(a1, s), _mm256_cmpeq_epi16(b1, pp))));
        }
        // One bit per character (the packing works per half, the permutation restores
        // the order).
        const __m256i hits = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(a0, wanted), _mm256_cmpeq_epi16(a1, wanted)),
            0xD8);
        for (unsigned bits = unsigned(_mm256_movemask_epi8(hits)); bits != 0; bits &= bits - 1)
            positions.append(p + std::countr_zero(bits));
    }
    spSeen = spSeen || !_mm256_testz_si256(seen, seen);
    return p;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Appends the position of every c of text to positions, in order, in one pass (rather
// than a search started anew after each of the few dozen "@" of a band); with sp, also
// tells whether text holds "SP", without which it holds no filler word.
bool FindCharacters(QStringView text, char16_t c, bool sp, Positions& positions) {
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    qsizetype p = 0;
    bool spSeen = false;
#if defined(TROV_AVX2_SEARCH)
    if (HasAvx2())
        p = FindCharactersAvx2(data, size, c, sp, spSeen, positions);
#endif
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(c)), s = _mm_set1_epi16(short(u'S')),
                  pp = _mm_set1_epi16(short(u'P'));
    __m128i seen = _mm_setzero_si128();
    auto load = [data](qsizetype at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    for (; p + 17 <= size; p += 16) {
        const __m128i a0 = load(p), a1 = load(p + 8);
        if (sp)
            seen = _mm_or_si128(
                seen, _mm_or_si128(
                          _mm_and_si128(_mm_cmpeq_epi16(a0, s), _mm_cmpeq_epi16(load(p + 1), pp)),
                          _mm_and_si128(_mm_cmpeq_epi16(a1, s), _mm_cmpeq_epi16(load(p + 9), pp))));
        // One bit per character.
        for (unsigned bits = unsigned(_mm_movemask_epi8(
                 _mm_packs_epi16(_mm_cmpeq_epi16(a0, wanted), _mm_cmpeq_epi16(a1, wanted))));
             bits != 0; bits &= bits - 1)
            positions.append(p + std::countr_zero(bits));
    }
    spSeen = spSeen || _mm_movemask_epi8(seen) != 0;
#endif
    for (; p < size; ++p) {
        if (data[p] == c)
            positions.append(p);
        if (sp && data[p] == u'S' && p + 1 < size && data[p + 1] == u'P')
            spSeen = true;
    }
    return spSeen;
}

bool HoldsSP(QStringView text) {
    for (qsizetype p = 0; p + 1 < text.size(); ++p)
        if (text[p] == u'S' && text[p + 1] == u'P')
            return true;
    return false;
}

// The first filler word "SPACE" of text at or after from, or -1. Most bands hold none,
// and an "S" followed by "P" is rare enough that the search seldom stops.
qsizetype FindFillerWord(QStringView text, qsizetype from) {
    static constexpr char16_t word[] = u"SPACE";
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    auto isWordAt = [&](qsizetype p) {
        return p + 5 <= size && std::equal(word, word + 5, data + p);
    };
    qsizetype p = from;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi16(short(u'S')), pp = _mm_set1_epi16(short(u'P'));
    for (; p + 9 <= size; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 1));
        unsigned bits = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, s), _mm_cmpeq_epi16(b, pp))));
        for (; bits != 0; bits &= bits - 1) {
            const qsizetype at = p + std::countr_zero(bits) / 2;
            if (isWordAt(at))
                return at;
            bits &= bits - 1; // each character sets two bits
        }
    }
#endif
    for (; p + 5 <= size; ++p)
        if (isWordAt(p))
            return p;
    return -1;
}

// Deletes the filler word "SPACE" (in column mode: turns it into five fillers).
void RemoveFillerWord(QString& text) {
    static const QString space = QStringLiteral("SPACE");
    const qsizetype first = FindFillerWord(text, 0);
    if (first >= 0)
        ReplaceFrom(text, space, QString(), first,
                    [&text](qsizetype from) { return FindFillerWord(text, from); });
}

QChar LanguageLetter(const QString& language) {
    return language.isEmpty() ? QChar() : language.at(0).toUpper();
}

bool IsBlankOrFiller(QChar c) {
    return c == QLatin1Char(' ') || c == kColumnFiller;
}

} // namespace

// The substitution of a whole list in one pass (see ApplyPlaceholderListInOnePass). Every
// entry is decided on the original text, in list order: the "@" where its name (or its
// neutral form) stands that no earlier entry has taken or swallowed are its. That is the
// entry-by-entry result as long as no replacement changes what a later entry sees; where
// one could, decide() declines before anything is changed:
// - a later entry could find a name in an inserted value, or in text that begins before a
//   replacement and runs on into it;
// - the mark or blanks that an entry reads after its name hold an earlier replacement
//   (beyond one character that ends the reading either way);
// - the text could reach the size limit.
class OnePassSubstitution {
public:
    OnePassSubstitution(const QString& text, const PlaceholderList& list, QChar letter)
        : m_text(text), m_list(list), m_letter(letter) {}

    // False when the text needs the entry-by-entry substitution.
    bool decide();
    bool changesText() const { return !m_replacements.isEmpty(); }
    QString result();
    // Whether the result could hold the filler word (known once it is built).
    bool mayHoldFillerWord() const { return m_holdsSP; }

private:
    // The shared base of the list and its own entries, each with its table of forms.
    struct Part {
        const QList<PlaceholderEntry>* entries;
        const PlaceholderFormTable* forms;
        qint32 offset; // of its first entry in the list
    };
    struct At {
        qsizetype position;
        qint32 owner = -1;       // the entry that replaced it
        qint32 replacement = -1; // in m_replacements
        bool swallowed = false;  // in the width mark of an earlier replacement
    };
    struct FormAt {
        qint32 entry;
        qint32 at; // index in m_ats
        bool neutral;
    };
    // The text from the "@" up to end goes; the value (or its marked form) comes in, with
    // fill around it.
    struct Replacement {
        qint32 at;
        qsizetype end;
        qint32 entry;
        qint32 marked; // in m_markedValues, or -1 for the value itself
        int nbspBefore, nbspAfter, fillers;
    };
    // What follows a name: where the replaced text ends, how far it was read, the fill.
    struct Reading {
        qsizetype end, readEnd;
        int nbspBefore = 0, nbspAfter = 0, fillers = 0;
    };

    bool stands(qint32 k) const { return m_ats[k].owner < 0 && !m_ats[k].swallowed; }
    void findForms();
    bool decideEntry(const FormAt* begin, const FormAt* end);
    bool readsHarmlessly(qint32 k, qsizetype nameEnd, const Reading& reading) const;
    QChar firstCharacterAt(qint32 k) const;
    bool valueMeetsForm(qint32 entry, QStringView value) const;
    bool nameRunsIntoReplacement() const;
    QStringView insertedText(const Replacement& r) const {
        return r.marked < 0 ? QStringView(m_list.valueAt(r.entry))
                            : QStringView(m_markedValues[r.marked]);
    }
    qsizetype insertedSize(const Replacement& r) const {
        return insertedText(r).size() + kNbsp.size() * (r.nbspBefore + r.nbspAfter) + r.fillers;
    }

    static constexpr QStringView kNbsp = u"&nbsp;";
    const QStringView m_text;
    const PlaceholderList& m_list;
    const QChar m_letter;
    std::array<Part, 2> m_parts{};
    int m_partCount = 0;
    QVarLengthArray<At, 64> m_ats;
    QVarLengthArray<FormAt, 128> m_found;
    QVarLengthArray<Replacement, 64> m_replacements;
    QVarLengthArray<QString, 4> m_markedValues;
    qsizetype m_grown = 0; // no text on the way of the entry-by-entry result is longer
    bool m_holdsSP = false;
};

bool OnePassSubstitution::decide() {
    if (!m_list.m_base.isEmpty())
        m_parts[m_partCount++] = {&m_list.m_base, &m_list.baseForms(), 0};
    if (!m_list.m_entries.isEmpty())
        m_parts[m_partCount++] = {&m_list.m_entries, &m_list.ownForms(),
                                  qint32(m_list.m_base.size())};
    for (int p = 0; p < m_partCount; ++p)
        if (!m_parts[p].forms->namesArePlain())
            return false;
    Positions ats;
    m_holdsSP = FindCharacters(m_text, u'@', true, ats);
    for (const qsizetype p : ats)
        m_ats.append(At{p});
    findForms();
    m_grown = m_text.size();
    for (const FormAt* group = m_found.cbegin(); group != m_found.cend();) {
        const FormAt* groupEnd = group;
        while (groupEnd != m_found.cend() && groupEnd->entry == group->entry)
            ++groupEnd;
        if (!decideEntry(group, groupEnd))
            return false;
        group = groupEnd;
    }
    std::sort(m_replacements.begin(), m_replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
    return !nameRunsIntoReplacement();
}

// Every form of every entry at every "@", by entry and then by position.
void OnePassSubstitution::findForms() {
    for (qint32 k = 0; k < m_ats.size(); ++k) {
        const QStringView rest = m_text.sliced(m_ats[k].position);
        for (int p = 0; p < m_partCount; ++p) {
            const qint32 offset = m_parts[p].offset;
            m_parts[p].forms->forEachFormAt(
                *m_parts[p].entries, rest, m_letter, [&](qint32 position, char16_t neutralOf) {
                    m_found.append({offset + position, k, neutralOf != 0});
                });
        }
    }
    std::sort(m_found.begin(), m_found.end(), [](const FormAt& a, const FormAt& b) {
        return a.entry != b.entry ? a.entry < b.entry : a.at < b.at;
    });
}

// The occurrences of one entry, found at [begin, end), as ReplaceFrom replaces them.
bool OnePassSubstitution::decideEntry(const FormAt* begin, const FormAt* end) {
    const qint32 entry = begin->entry;
    // The language fallback: the neutral form counts when the name itself is gone.
    bool anyNeutral = false, nameStands = false;
    for (const FormAt* f = begin; f != end; ++f) {
        if (f->neutral)
            anyNeutral = true;
        else if (stands(f->at))
            nameStands = true;
    }
    const bool neutral = anyNeutral && !nameStands;
    const QString& name = m_list.nameAt(entry);
    const QStringView key = neutral ? QStringView(name).chopped(2) : QStringView(name);
    const QString& value = m_list.valueAt(entry);
    int valueWidth = -1, keyWidth = -1; // measured when a mark or a column needs them
    auto widthOfValue = [&] {
        return valueWidth < 0 ? valueWidth = ValueWidth(value) : valueWidth;
    };
    const qsizetype size = m_text.size();
    qint32 marked = -1; // blanks of the value become &nbsp; once a mark is met
    bool valueChecked = false;
    for (const FormAt* f = begin; f != end; ++f) {
        const qint32 k = f->at;
        const qsizetype pos = m_ats[k].position;
        if (f->neutral != neutral || !stands(k)) // taken, or swallowed by a mark
            continue;
        const qsizetype nameEnd = pos + key.size();
        Reading reading{nameEnd, std::min(nameEnd + 1, size)};
        const QChar follower = nameEnd < size ? m_text.at(nameEnd) : QChar();
        if (follower == QLatin1Char('(') || follower == QLatin1Char('[')) {
            if (marked < 0) {
                QString markedValue = value;
                markedValue.replace(QLatin1Char(' '), kNbsp.toString());
                if (valueMeetsForm(entry, markedValue))
                    return false;
                marked = qint32(m_markedValues.size());
                m_markedValues.append(std::move(markedValue));
            }
            const QChar closing =
                follower == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
            const QStringView window =
                m_text.sliced(nameEnd + 1, std::min<qsizetype>(4, size - nameEnd - 1));
            const qsizetype close = window.indexOf(closing);
            // The search for the closing character reads no further than that.
            reading.readEnd = nameEnd + 1 + (close >= 0 ? close + 1 : window.size());
            if (close >= 1) {
                bool ok = false;
                int width = window.first(close).toInt(&ok);
                if (!ok)
                    width = 0;
                reading.end += close + 2; // the mark goes
                if (width > 0 && widthOfValue() <= width)
                    (follower == QLatin1Char('(') ? reading.nbspAfter : reading.nbspBefore) =
                        width - widthOfValue();
            }
        } else if (IsBlankOrFiller(follower)) {
            if (keyWidth < 0)
                keyWidth = DisplayWidth(key);
            if (widthOfValue() < keyWidth) {
                reading.fillers = keyWidth - widthOfValue();
            } else {
                int surplus = widthOfValue() - keyWidth;
                while (surplus > 0 && reading.end < size &&
                       IsBlankOrFiller(m_text.at(reading.end))) {
                    ++reading.end;
                    --surplus;
                }
                // A blank-eating that stopped at another character has read it.
                reading.readEnd =
                    std::max(reading.readEnd,
                             surplus > 0 && reading.end < size ? reading.end + 1 : reading.end);
            }
        }
        if (!readsHarmlessly(k, nameEnd, reading))
            return false;
        const bool isMarked = marked >= 0;
        if (!isMarked && !valueChecked) {
            if (valueMeetsForm(entry, value))
                return false;
            valueChecked = true;
        }
        for (qint32 k2 = k + 1; k2 < m_ats.size() && m_ats[k2].position < reading.end; ++k2)
            m_ats[k2].swallowed = true;
        const Replacement replacement{k,
                                      reading.end,
                                      entry,
                                      isMarked ? marked : -1,
                                      reading.nbspBefore,
                                      reading.nbspAfter,
                                      reading.fillers};
        m_grown += insertedSize(replacement);
        if (m_grown > kMaxReplacedTextSize)
            return false;
        m_ats[k].owner = entry;
        m_ats[k].replacement = qint32(m_replacements.size());
        m_replacements.append(replacement);
    }
    return true;
}

// Whether what an occurrence read after its name, from nameEnd, holds no earlier entry's
// replacement, or only as one character that ends the reading whatever it is: the "@"
// here, and whatever the replacement begins with, alike.
bool OnePassSubstitution::readsHarmlessly(qint32 k, qsizetype nameEnd,
                                          const Reading& reading) const {
    for (qint32 k2 = k + 1; k2 < m_ats.size() && m_ats[k2].position < reading.readEnd; ++k2) {
        if (m_ats[k2].owner < 0)
            continue;
        const qsizetype at = m_ats[k2].position;
        if (at != reading.end || reading.readEnd != reading.end + 1)
            return false;
        const QChar seen = firstCharacterAt(k2);
        if (IsBlankOrFiller(seen) ||
            (at == nameEnd && (seen == QLatin1Char('(') || seen == QLatin1Char('['))))
            return false;
    }
    return true;
}

// The first character of the text that the replacement at the "@" of index k begins.
QChar OnePassSubstitution::firstCharacterAt(qint32 k) const {
    for (;;) {
        const Replacement& r = m_replacements[m_ats[k].replacement];
        const QStringView inserted = insertedText(r);
        if (r.nbspBefore > 0)
            return QLatin1Char('&');
        if (!inserted.isEmpty())
            return inserted.front();
        if (r.nbspAfter > 0)
            return QLatin1Char('&');
        if (r.fillers > 0)
            return kColumnFiller;
        if (r.end >= m_text.size())
            return QChar();
        const auto next =
            std::lower_bound(m_ats.cbegin(), m_ats.cend(), r.end,
                             [](const At& a, qsizetype position) { return a.position < position; });
        if (next == m_ats.cend() || next->position != r.end || next->owner < 0)
            return m_text.at(r.end);
        k = qint32(next - m_ats.cbegin()); // another replacement follows at once
    }
}

// Whether an entry after entry could find a form at an "@" of its inserted value.
bool OnePassSubstitution::valueMeetsForm(qint32 entry, QStringView value) const {
    bool meets = false;
    Positions ats;
    FindCharacters(value, u'@', false, ats);
    for (const qsizetype a : ats)
        for (int p = 0; p < m_partCount && !meets; ++p)
            meets = m_parts[p].forms->formMeets(*m_parts[p].entries, value.sliced(a), m_letter,
                                                entry - m_parts[p].offset);
    return meets;
}

// Whether the text from the "@" before a replacement could become the name of a later
// entry with what the replacement inserts.
bool OnePassSubstitution::nameRunsIntoReplacement() const {
    for (const Replacement& r : m_replacements) {
        if (r.at == 0)
            continue;
        const qsizetype before = m_ats[r.at - 1].position;
        const QStringView upTo = m_text.sliced(before, m_ats[r.at].position - before);
        for (int p = 0; p < m_partCount; ++p)
            if (m_parts[p].forms->formBeginsWith(*m_parts[p].entries, upTo, m_letter,
                                                 r.entry - m_parts[p].offset))
                return true;
    }
    return false;
}

QString OnePassSubstitution::result() {
    qsizetype length = m_text.size();
    for (const Replacement& r : m_replacements)
        length += insertedSize(r) - (r.end - m_ats[r.at].position);
    QString out(length, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    auto put = [&o](QStringView piece) {
        std::copy_n(piece.utf16(), piece.size(), o);
        o += piece.size();
    };
    const char16_t* const begin = o;
    // "SP" of the result stands in the original text, in a value, or across the edge of a
    // replacement.
    auto spAtEdge = [&begin, &out](const char16_t* edge) {
        return edge > begin && edge < begin + out.size() && edge[-1] == u'S' && edge[0] == u'P';
    };
    QVarLengthArray<const char16_t*, 128> edges;
    qsizetype copied = 0;
    for (const Replacement& r : m_replacements) {
        const qsizetype pos = m_ats[r.at].position;
        put(m_text.sliced(copied, pos - copied));
        edges.append(o);
        for (int i = 0; i < r.nbspBefore; ++i)
            put(kNbsp);
        const QStringView inserted = insertedText(r);
        put(inserted);
        m_holdsSP = m_holdsSP || HoldsSP(inserted);
        for (int i = 0; i < r.nbspAfter; ++i)
            put(kNbsp);
        o = std::fill_n(o, r.fillers, kColumnFiller.unicode());
        edges.append(o);
        copied = r.end;
    }
    put(m_text.sliced(copied));
    for (const char16_t* edge : edges)
        m_holdsSP = m_holdsSP || spAtEdge(edge);
    return out;
}

bool ApplyPlaceholderListInOnePass(QString& text, const PlaceholderList& list,
                                   const QString& language) {
    OnePassSubstitution substitution(text, list, LanguageLetter(language));
    if (!substitution.decide())
        return false;
    if (substitution.changesText())
        text = substitution.result();
    if (substitution.mayHoldFillerWord())
        RemoveFillerWord(text);
    return true;
}

void ApplyPlaceholderListEntryByEntry(QString& text, const PlaceholderList& list,
                                      const QString& language) {
    const QChar letter = LanguageLetter(language);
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
    RemoveFillerWord(text);
}

void ApplyPlaceholderList(QString& text, const PlaceholderList& list, const QString& language) {
    if (!ApplyPlaceholderListInOnePass(text, list, language))
        ApplyPlaceholderListEntryByEntry(text, list, language);
}

void ExpandColumnFillers(QString& text) {
    Positions fillers;
    FindCharacters(text, kColumnFiller.unicode(), false, fillers);
    if (fillers.isEmpty())
        return;
    static constexpr QStringView nbsp = u"&nbsp;";
    QString out(text.size() + fillers.size() * (nbsp.size() - 1), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* in = QStringView(text).utf16();
    qsizetype copied = 0;
    for (const qsizetype p : fillers) {
        o = std::copy(in + copied, in + p, o);
        o = std::copy(nbsp.utf16(), nbsp.utf16() + nbsp.size(), o);
        copied = p + 1;
    }
    std::copy(in + copied, in + text.size(), o);
    text = std::move(out);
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

void FindAllOf(QStringView text, char16_t c, QVarLengthArray<qsizetype, 64>& positions) {
    FindCharacters(text, c, false, positions);
}

} // namespace trov
