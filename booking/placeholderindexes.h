#pragma once

// The two indexes of a placeholder list's names: by name, for the band builders' lookups,
// and by the forms a name takes after an "@", for composing.

#include <QAnyStringView>
#include <QList>
#include <QString>

#include <algorithm>

namespace trov {

struct PlaceholderEntry {
    QString name;
    QString value;
};

// The position of the first entry of each name of a placeholder list, names compared
// without regard to letter case. It is the one index of the lists, kept because the band
// builders look names up in lists of a few hundred entries thousands of times per booking,
// where a case-blind search from the front of the list would dominate the import: an
// open-addressing table whose slots also hold the low bits of the name's hash, so most
// probes never compare names.
class PlaceholderNameIndex {
public:
    bool isBuilt() const { return !m_slots.isEmpty(); }
    qsizetype capacity() const { return m_slots.size(); }
    void clear() { m_slots.clear(); }
    // Indexes every entry, in a table of at least capacity slots.
    void build(const QList<PlaceholderEntry>& entries, qsizetype capacity);
    // Indexes the entry at position (a repeated name keeps its first position).
    void add(const QList<PlaceholderEntry>& entries, qsizetype position);
    // The position of the first entry of that name, or -1.
    qsizetype find(const QList<PlaceholderEntry>& entries, QAnyStringView name) const;

private:
    struct Slot {
        qint32 position = -1; // -1: free
        quint32 hash = 0;
    };
    QList<Slot> m_slots;
};

// The forms under which the entries of a placeholder list can stand in a band text, by
// the characters after their "@": each name, and a name that ends in "_E" or "_C" also
// without that ending (the neutral form that the entry fills for the matching language
// letter). Composing looks up each "@" of a band here, instead of searching the band once
// for each of a few hundred entries. Forms of one character ("@" alone) name nothing and
// are left out.
class PlaceholderFormTable {
public:
    bool isBuilt() const { return !m_heads.isEmpty(); }
    void clear();
    void build(const QList<PlaceholderEntry>& entries);
    // False when a name does not begin with "@" or holds a second "@": such names can
    // stand anywhere in a text, and only the entry-by-entry substitution handles them.
    bool namesArePlain() const { return m_plain; }

    // Calls visit(position, neutralOf) for every form that text starts with (text begins
    // at an "@"), neutral forms only for the letter given; neutralOf is 0 for a name.
    template <typename Visit>
    void forEachFormAt(const QList<PlaceholderEntry>& entries, QStringView text, QChar letter,
                       Visit&& visit) const;
    // Whether some form of an entry after position after (neutral forms of the letter
    // given) is longer than text, which begins at an "@", and begins with it: more text
    // after it could complete the form.
    bool formBeginsWith(const QList<PlaceholderEntry>& entries, QStringView text, QChar letter,
                        qsizetype after) const;
    // The same, or text begins with such a form: whatever follows text, a form of a later
    // entry could stand at its "@".
    bool formMeets(const QList<PlaceholderEntry>& entries, QStringView text, QChar letter,
                   qsizetype after) const;

private:
    // Forms are found by their lead: up to four characters after the "@".
    static constexpr int kLeadSize = 4;
    struct Form {
        quint64 lead;
        qint32 position; // of the entry
        qint32 length;
        qint32 next;        // the next form of the bucket, or -1
        char16_t neutralOf; // 0 for the name itself; 'E' or 'C' for the name less "_E"/"_C"
        bool isFor(QChar letter) const { return neutralOf == 0 || neutralOf == letter.unicode(); }
        int leadSize() const { return std::min(length - 1, kLeadSize); }
    };

    void add(const QString& name, qint32 position, qint32 length, char16_t neutralOf);
    static quint64 LeadOf(QStringView text, int size) {
        quint64 lead = 0;
        for (int i = 1; i <= size; ++i)
            lead = lead << 16 | text[i].unicode();
        return lead;
    }
    qsizetype bucket(quint64 lead, int size) const {
        return qsizetype(((lead + quint64(size)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    static QStringView FormText(const QList<PlaceholderEntry>& entries, const Form& form) {
        return QStringView(entries[form.position].name).first(form.length);
    }
    // Whether c stands in some form after its "@".
    bool inSomeForm(QChar c) const {
        return c.unicode() < 128 ? (m_ascii[c.unicode() >> 6] >> (c.unicode() & 63)) & 1
                                 : m_beyondAscii;
    }

    QList<qint32> m_heads;
    QList<Form> m_forms;
    int m_shift = 60;
    unsigned m_leadSizes = 0; // bit n: some form has a lead of n characters
    quint64 m_ascii[2] = {0, 0};
    bool m_beyondAscii = false;
    bool m_plain = true;
    qsizetype m_longest = 0;
};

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

} // namespace trov
