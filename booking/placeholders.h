#pragma once

#include <QAnyStringView>
#include <QDate>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace trov {

// The code-26 control character that stands for "&nbsp;" while bands are composed.
inline constexpr QChar kColumnFiller = QChar(26);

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

class OnePassSubstitution;

// An ordered list of placeholders, each "name=value", applied in order. Names are looked
// up without regard to letter case. The entries are plain lists; the name index is
// built on the first lookup, so lists that are only applied never build it. Everything is
// shared between copies until one changes, so copying a catalogue list costs nothing, and
// changing the copy costs only what changed (see keepSharedEntriesAsBase).
class PlaceholderList {
public:
    using Entry = PlaceholderEntry;

    PlaceholderList() = default;
    // Reads the text form: one "name=value" line per entry (CR LF or LF).
    static PlaceholderList fromText(const QString& text);
    // The text form, "name=value" lines joined by CR LF: what the import's dump, the
    // debug view and the working-table grids show.
    QString text() const;
    // "name=value" lines, as trov-cli and tests show a list.
    QStringList lines() const;

    // The entries in order, as one list made for the caller (tests and tools); composing
    // walks them by position instead.
    QList<Entry> entries() const;
    qsizetype size() const { return m_base.size() + m_entries.size(); }
    bool isEmpty() const { return size() == 0; }
    const QString& nameAt(qsizetype position) const {
        return position < m_base.size() ? m_base[position].name
                                        : m_entries[position - m_base.size()].name;
    }
    const QString& valueAt(qsizetype position) const;
    void clear();

    bool contains(QAnyStringView name) const { return indexOf(name) >= 0; }
    QString value(QAnyStringView name) const;
    // Appends without looking for an entry of the same name.
    void append(const QString& name, const QString& value);
    void appendList(const PlaceholderList& other);
    // Sets the value of an existing entry, or appends one.
    void setValue(const QString& name, const QString& value);
    // The position of the first entry of that name (letter case ignored), or -1.
    qsizetype indexOf(QAnyStringView name) const;
    // Builds the name index now, so that copies share it instead of each building its own.
    void prepareLookups() const;
    // Replaces the value of the entry at position.
    void setValueAt(qsizetype position, const QString& value);

private:
    friend class OnePassSubstitution;
    // The form tables of the base and of the list's own entries, built on first use.
    const PlaceholderFormTable& baseForms() const;
    const PlaceholderFormTable& ownForms() const;

    // A copy of a catalogue shares the catalogue's entries. The first change to such a copy
    // keeps them shared as its base and records the change on top of them, rather than
    // copying a few hundred entries into every row's list.
    void keepSharedEntriesAsBase();

    QList<Entry> m_base; // shared with the list this one was copied from; never written
    mutable PlaceholderNameIndex m_baseIndex;
    QList<qint32> m_overrideOf; // per base entry: its new value in m_overrides, or -1
    QList<QString> m_overrides;
    QList<Entry> m_entries; // the list's own entries, after the base
    mutable PlaceholderNameIndex m_index;
    // Names never change, so only a new entry makes the own table be built again.
    mutable PlaceholderFormTable m_baseForms, m_forms;
};

// Adds name=value when the name is new (even with an empty value); overwrites an
// existing entry only with a value that is not blank after trimming.
void SetPlaceholder(PlaceholderList& list, const QString& name, const QString& value);
void SetPlaceholder(PlaceholderList& list, QLatin1StringView name, const QString& value);

// A replacement stops short of making a text longer than this (or than the text was
// before, if that is more): values that bring their own names back in would otherwise
// let a text double with each entry until memory runs out. The largest itineraries are
// a few hundred thousand characters.
inline constexpr qsizetype kMaxReplacedTextSize = qsizetype(1) << 23;

// Replaces every occurrence of key in text, honouring width marks "(n)" and "[n]" and the
// column mode of a key followed by a blank or filler. An inserted value is never searched
// again for the same key. Occurrences that would take the text past kMaxReplacedTextSize
// are left as they are.
void ReplacePlaceholder(QString& text, const QString& key, const QString& value);

// Applies every entry of list in order, with the _E/_C language fallback for the
// language letter ("e" or "c"), then removes the filler word "SPACE".
void ApplyPlaceholderList(QString& text, const PlaceholderList& list, const QString& language);

// The two ways ApplyPlaceholderList works, with the same result. In one pass: the
// occurrences of every entry are found at the "@" of the original text and the text is
// built once; it returns false, leaving the text as it was, for the few texts and lists
// where an entry could find its name in what an earlier entry wrote (in a value, across
// the edge of one, or in the mark or blanks after a name), or the text could reach the
// size limit. Entry by entry: each entry is applied to the text the earlier ones left,
// which is what the rule of list order means, at the cost of one rebuilding of the text
// for every name it holds.
bool ApplyPlaceholderListInOnePass(QString& text, const PlaceholderList& list,
                                   const QString& language);
void ApplyPlaceholderListEntryByEntry(QString& text, const PlaceholderList& list,
                                      const QString& language);

// Turns every column filler of a finished text into "&nbsp;" (as QString::replace does,
// in one pass over a document of a few hundred thousand characters).
void ExpandColumnFillers(QString& text);

// Appends the position of every c of text to positions, in order, in one pass over the
// text (a character search started anew after each hit costs more than the hit where
// hits are a few dozen characters apart).
void FindAllOf(QStringView text, char16_t c, QVarLengthArray<qsizetype, 64>& positions);

// Month and weekday words. Out-of-range numbers give empty text.
QString MonthAbbrev(int month, bool upper);
QString MonthNumber(const QString& upperAbbrev);
QString MonthChinese(int month);
// weekday: 1 = Sunday ... 7 = Saturday.
QString WeekdayAbbrev(int weekday);
QString WeekdayChinese(int weekday);
int WeekdayNumber(const QDate& date);
QString WeekdayAbbrev(const QDate& date);
QString WeekdayChinese(const QDate& date);

// Reads a "yyyymmdd" text; an invalid date when the text is not of that form.
QDate ParseHostDate(const QString& text);
QString FormatHostDate(const QDate& date);

// A value from the host (or any text that is not markup) as HTML text: "&", "<", ">",
// '"' and "'" written as character references, so that the itinerary shows it as the
// text it is and never as markup. Values the program builds itself (its own "<br>",
// "&nbsp;", tables) and the agency's reference data are not passed through it.
QString HtmlEscaped(const QString& text);

// Turns the host's inline terminal tags into plain characters.
QString NormaliseTerminalText(const QString& text);

} // namespace trov
