#include "placeholdersubstitution.h"

#include "bandscan.h"
#include "base/textutil.h"
#include "substitutionsteps.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace trov {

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

namespace {

// A piece of the original text that a replacement copied into the result.
struct CopiedSpan {
    qsizetype from, to; // in the original text
    qsizetype at;       // in the result
};

// Replaces every occurrence of key, the first at first, the next ones where findNext
// (a search of the unchanged text from a position) finds them. The text right of an
// occurrence is still the original one when it is handled, so the result is built in one
// pass: an inserted value is never searched again, and nothing is moved twice.
// When spans is given, it receives every piece of the original text that was copied and
// where in the result it went. Returns false when it left the text as it was.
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

void RemoveFillerWord(QString& text) {
    static const QString space = QStringLiteral("SPACE");
    const qsizetype first = FindFillerWord(text, 0);
    if (first >= 0)
        ReplaceFrom(text, space, QString(), first,
                    [&text](qsizetype from) { return FindFillerWord(text, from); });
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
    CharacterPositions fillers;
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

} // namespace trov
