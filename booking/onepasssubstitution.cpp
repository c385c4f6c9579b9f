#include "placeholdersubstitution.h"

#include "bandscan.h"
#include "base/textutil.h"
#include "substitutionsteps.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace trov {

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
    CharacterPositions ats;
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
    CharacterPositions ats;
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

} // namespace trov
