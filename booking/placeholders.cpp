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
    m_longHeads.clear();
    m_shortHeads.clear();
    m_forms.clear();
    m_plain = true;
    m_longest = 0;
}

void PlaceholderFormTable::build(const QList<PlaceholderEntry>& entries) {
    clear();
    int bits = 4;
    while (bits < 20 && (qsizetype(1) << bits) < entries.size() * 2)
        ++bits;
    m_shift = 32 - bits;
    m_longHeads = QList<qint32>(qsizetype(1) << bits, -1);
    m_shortHeads = QList<qint32>(qsizetype(1) << bits, -1);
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
    const bool isShort = length == 2;
    const quint32 lead = isShort ? ShortLead(form) : LongLead(form);
    qint32& head = (isShort ? m_shortHeads : m_longHeads)[bucket(lead)];
    m_forms.append({position, length, lead, head, neutralOf});
    head = qint32(m_forms.size() - 1);
    m_longest = std::max<qsizetype>(m_longest, length);
}

template <typename Visit>
void PlaceholderFormTable::forEachFormAt(const QList<PlaceholderEntry>& entries, QStringView text,
                                         QChar letter, Visit&& visit) const {
    const Form* forms = m_forms.constData();
    if (text.size() >= 2) {
        // "@" and the lead are the whole form.
        const quint32 lead = ShortLead(text);
        for (qint32 i = m_shortHeads[bucket(lead)]; i >= 0; i = forms[i].next)
            if (forms[i].lead == lead && forms[i].isFor(letter))
                visit(forms[i].position, forms[i].neutralOf);
    }
    if (text.size() >= 3) {
        const quint32 lead = LongLead(text);
        for (qint32 i = m_longHeads[bucket(lead)]; i >= 0; i = forms[i].next) {
            const Form& form = forms[i];
            if (form.lead == lead && form.length <= text.size() && form.isFor(letter) &&
                text.first(form.length).sliced(3) == FormText(entries, form).sliced(3))
                visit(form.position, form.neutralOf);
        }
    }
}

namespace {

bool FormBegins(QStringView form, QStringView text) {
    return form.size() > text.size() && form.startsWith(text);
}

} // namespace

bool PlaceholderFormTable::formBeginsWith(const QList<PlaceholderEntry>& entries, QStringView text,
                                          QChar letter) const {
    if (text.size() >= m_longest)
        return false;
    const Form* forms = m_forms.constData();
    if (text.size() >= 3) {
        const quint32 lead = LongLead(text);
        for (qint32 i = m_longHeads[bucket(lead)]; i >= 0; i = forms[i].next)
            if (forms[i].lead == lead && forms[i].isFor(letter) &&
                FormBegins(FormText(entries, forms[i]), text))
                return true;
        return false;
    }
    for (const Form& form : m_forms) // "@" or "@" and one character: rare
        if (form.isFor(letter) && FormBegins(FormText(entries, form), text))
            return true;
    return false;
}

bool PlaceholderFormTable::formMeets(const QList<PlaceholderEntry>& entries, QStringView text,
                                     QChar letter) const {
    bool met = false;
    forEachFormAt(entries, text, letter, [&met](qint32, char16_t) { met = true; });
    return met || formBeginsWith(entries, text, letter);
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

// Deletes the filler word "SPACE" (in column mode: turns it into five fillers).
void RemoveFillerWord(QString& text) {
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

QChar LanguageLetter(const QString& language) {
    return language.isEmpty() ? QChar() : language.at(0).toUpper();
}

// A form of an entry standing at one "@" of the original text.
struct FormAt {
    qint32 entry;
    qint32 at; // the index of the "@"
    bool neutral;
};

// One occurrence of an entry, replaced: the text from its "@" up to end goes, the inserted
// text comes in.
struct Replacement {
    qint32 at; // the index of the "@"
    qsizetype end;
    qint32 inserted; // in the texts of the values
    int nbspBefore, nbspAfter, fillers;
};

bool IsBlankOrFiller(QChar c) {
    return c == QLatin1Char(' ') || c == kColumnFiller;
}

} // namespace

// Every entry is decided on the original text, in list order: the "@" where its name (or
// its neutral form) stands that no earlier entry has taken or swallowed are its. That is
// the entry-by-entry result as long as no entry's replacement changes what a later entry
// sees; where it could, the substitution declines before it has changed anything:
// - a later entry could find a name in an inserted value, or in text that begins before a
//   replacement and runs into it;
// - the mark or blanks that an entry reads after its name hold an earlier replacement;
// - the text could reach the size limit.
bool ApplyPlaceholderListInOnePass(QString& text, const PlaceholderList& list,
                                   const QString& language) {
    const QChar letter = LanguageLetter(language);
    struct Part {
        const QList<PlaceholderEntry>* entries;
        const PlaceholderFormTable* forms;
        qint32 offset;
    };
    std::array<Part, 2> parts{};
    int partCount = 0;
    if (!list.m_base.isEmpty())
        parts[partCount++] = {&list.m_base, &list.baseForms(), 0};
    if (!list.m_entries.isEmpty())
        parts[partCount++] = {&list.m_entries, &list.ownForms(), qint32(list.m_base.size())};
    for (int p = 0; p < partCount; ++p)
        if (!parts[p].forms->namesArePlain())
            return false;

    const QStringView original(text);
    const qsizetype size = original.size();
    std::vector<qsizetype> ats;
    for (qsizetype p = original.indexOf(QLatin1Char('@')); p >= 0;
         p = original.indexOf(QLatin1Char('@'), p + 1))
        ats.push_back(p);
    const qint32 atCount = qint32(ats.size());

    std::vector<FormAt> found;
    for (qint32 k = 0; k < atCount; ++k) {
        const QStringView rest = original.sliced(ats[k]);
        for (int p = 0; p < partCount; ++p)
            parts[p].forms->forEachFormAt(
                *parts[p].entries, rest, letter, [&](qint32 position, char16_t neutralOf) {
                    found.push_back({parts[p].offset + position, k, neutralOf != 0});
                });
    }
    std::sort(found.begin(), found.end(), [](const FormAt& a, const FormAt& b) {
        return a.entry != b.entry ? a.entry < b.entry : a.at < b.at;
    });

    // Per "@": the entry that replaced it, or -1; whether an earlier replacement swallowed
    // it (in a width mark).
    std::vector<qint32> owner(std::size_t(atCount), -1);
    std::vector<char> swallowed(std::size_t(atCount), 0);
    auto stands = [&](qint32 k) { return owner[std::size_t(k)] < 0 && !swallowed[std::size_t(k)]; };
    std::vector<Replacement> replacements;
    std::vector<QString> insertedTexts;
    // Whether a later entry could find a name in an inserted value.
    auto valueMeetsForm = [&](const QString& value) {
        for (qsizetype a = value.indexOf(QLatin1Char('@')); a >= 0;
             a = value.indexOf(QLatin1Char('@'), a + 1))
            for (int p = 0; p < partCount; ++p)
                if (parts[p].forms->formMeets(*parts[p].entries, QStringView(value).sliced(a),
                                              letter))
                    return true;
        return false;
    };
    std::vector<qint32> replacementAt(std::size_t(atCount), -1);
    // The first character of the text that the replacement at the "@" of index k begins.
    auto firstCharacterAt = [&](qint32 k) {
        for (;;) {
            const Replacement& r = replacements[std::size_t(replacementAt[std::size_t(k)])];
            const QString& inserted = insertedTexts[std::size_t(r.inserted)];
            if (r.nbspBefore > 0)
                return QChar(u'&');
            if (!inserted.isEmpty())
                return inserted.front();
            if (r.nbspAfter > 0)
                return QChar(u'&');
            if (r.fillers > 0)
                return kColumnFiller;
            if (r.end >= size)
                return QChar();
            const auto after = std::lower_bound(ats.begin(), ats.end(), r.end);
            if (after == ats.end() || *after != r.end ||
                owner[std::size_t(after - ats.begin())] < 0)
                return original.at(r.end);
            k = qint32(after - ats.begin()); // another replacement follows at once
        }
    };
    static const QString nbsp = QStringLiteral("&nbsp;");
    qsizetype grown = size; // no text on the way is longer
    for (std::size_t group = 0; group < found.size();) {
        const qint32 entry = found[group].entry;
        std::size_t groupEnd = group;
        // The language fallback: the neutral form counts when the name itself is gone.
        bool anyNeutral = false, nameStands = false;
        for (; groupEnd < found.size() && found[groupEnd].entry == entry; ++groupEnd) {
            if (found[groupEnd].neutral)
                anyNeutral = true;
            else if (stands(found[groupEnd].at))
                nameStands = true;
        }
        const bool neutral = anyNeutral && !nameStands;
        const QString& name = list.nameAt(entry);
        const QStringView key = neutral ? QStringView(name).chopped(2) : QStringView(name);
        const QString& value = list.valueAt(entry);
        const int valueWidth = ValueWidth(value);
        int keyWidth = -1;
        qint32 plainText = -1, markedText = -1; // the value, and with blanks as &nbsp;
        bool marked = false;
        qsizetype copied = 0;
        for (std::size_t f = group; f < groupEnd; ++f) {
            const qint32 k = found[f].at;
            const qsizetype pos = ats[std::size_t(k)];
            if (found[f].neutral != neutral || pos < copied || !stands(k))
                continue;
            // As ReplaceFrom does, reading the original text.
            qsizetype next = pos + key.size();
            qsizetype readEnd = std::min(next + 1, size); // what was read after the name
            int nbspBefore = 0, nbspAfter = 0, fillers = 0;
            const QChar follower = next < size ? original.at(next) : QChar();
            if (follower == QLatin1Char('(') || follower == QLatin1Char('[')) {
                marked = true;
                const QChar closing =
                    follower == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
                const QStringView window =
                    original.sliced(next + 1, std::min<qsizetype>(4, size - next - 1));
                const qsizetype close = window.indexOf(closing);
                // The search for the closing character reads no further than that.
                readEnd = next + 1 + (close >= 0 ? close + 1 : window.size());
                const qsizetype distance = close + 1;
                if (close >= 0 && distance >= 2) {
                    bool ok = false;
                    int width = window.first(distance - 1).toInt(&ok);
                    if (!ok)
                        width = 0;
                    next += distance + 1;
                    if (width > 0 && valueWidth <= width)
                        (follower == QLatin1Char('(') ? nbspAfter : nbspBefore) =
                            width - valueWidth;
                }
            } else if (IsBlankOrFiller(follower)) {
                if (keyWidth < 0)
                    keyWidth = DisplayWidth(key);
                if (valueWidth < keyWidth) {
                    fillers = keyWidth - valueWidth;
                } else {
                    int surplus = valueWidth - keyWidth;
                    while (surplus > 0 && next < size && IsBlankOrFiller(original.at(next))) {
                        ++next;
                        --surplus;
                    }
                    readEnd = std::max(readEnd, surplus > 0 && next < size ? next + 1 : next);
                }
            }
            for (qint32 k2 = k + 1; k2 < atCount && ats[std::size_t(k2)] < readEnd; ++k2) {
                if (owner[std::size_t(k2)] >= 0) {
                    // It reads an earlier entry's replacement. That is harmless only where
                    // it reads one character that ends the name or the blanks it takes,
                    // the "@" here and whatever the replacement begins with alike.
                    const qsizetype at = ats[std::size_t(k2)];
                    if (at != next || readEnd != next + 1)
                        return false;
                    const QChar seen = firstCharacterAt(k2);
                    const bool endsTheName = at == pos + key.size();
                    if (IsBlankOrFiller(seen) ||
                        (endsTheName && (seen == QLatin1Char('(') || seen == QLatin1Char('['))))
                        return false;
                }
                if (ats[std::size_t(k2)] < next)
                    swallowed[std::size_t(k2)] = 1;
            }
            qint32& inserted = marked ? markedText : plainText;
            if (inserted < 0) {
                QString piece = value;
                if (marked)
                    piece.replace(QLatin1Char(' '), nbsp);
                if (valueMeetsForm(piece))
                    return false;
                inserted = qint32(insertedTexts.size());
                insertedTexts.push_back(std::move(piece));
            }
            grown += insertedTexts[std::size_t(inserted)].size() +
                     nbsp.size() * (nbspBefore + nbspAfter) + fillers;
            if (grown > kMaxReplacedTextSize)
                return false;
            owner[std::size_t(k)] = entry;
            replacementAt[std::size_t(k)] = qint32(replacements.size());
            replacements.push_back({k, next, inserted, nbspBefore, nbspAfter, fillers});
            copied = next;
        }
        group = groupEnd;
    }
    if (replacements.empty()) {
        RemoveFillerWord(text);
        return true;
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
    // A name that begins before a replacement could run on into it.
    for (const Replacement& r : replacements) {
        if (r.at == 0)
            continue;
        const qsizetype before = ats[std::size_t(r.at - 1)];
        const QStringView upTo = original.sliced(before, ats[std::size_t(r.at)] - before);
        for (int p = 0; p < partCount; ++p)
            if (parts[p].forms->formBeginsWith(*parts[p].entries, upTo, letter))
                return false;
    }

    qsizetype length = size;
    for (const Replacement& r : replacements)
        length += insertedTexts[std::size_t(r.inserted)].size() +
                  nbsp.size() * (r.nbspBefore + r.nbspAfter) + r.fillers -
                  (r.end - ats[std::size_t(r.at)]);
    QString out;
    out.reserve(length);
    qsizetype copied = 0;
    for (const Replacement& r : replacements) {
        const qsizetype pos = ats[std::size_t(r.at)];
        out.append(original.sliced(copied, pos - copied));
        for (int i = 0; i < r.nbspBefore; ++i)
            out.append(nbsp);
        out.append(insertedTexts[std::size_t(r.inserted)]);
        for (int i = 0; i < r.nbspAfter; ++i)
            out.append(nbsp);
        for (int i = 0; i < r.fillers; ++i)
            out.append(kColumnFiller);
        copied = r.end;
    }
    out.append(original.sliced(copied));
    text = std::move(out);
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
