#pragma once

#include <QAnyStringView>
#include <QDate>
#include <QList>
#include <QString>

namespace trov {

// The code-26 control character that stands for "&nbsp;" while bands are composed.
inline constexpr QChar kColumnFiller = QChar(26);

// An ordered list of placeholders, each "name=value". Names are looked up without
// regard to letter case; values never hold line breaks. Lists are applied in order.
class PlaceholderList {
public:
    struct Entry {
        QString name;
        QString value;
    };

    PlaceholderList() = default;
    // Reads the text form: one "name=value" line per entry (CR LF or LF).
    static PlaceholderList fromText(const QString& text);
    // The text form, lines joined by CR LF.
    QString text() const;
    // Whether fromText(text) gives this list back, text being this list's text(): no
    // name holds "=" and no name or value holds a line break.
    bool survivesText(QStringView text) const;
    // "name=value" lines, as trov-cli and tests show a list.
    QStringList lines() const;

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    void clear() {
        m_entries.clear();
        m_slots.clear();
        m_nameWithEquals = false;
    }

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
    void prepareLookups() const {
        if (m_slots.isEmpty() && !m_entries.isEmpty())
            buildIndex(m_entries.size() * 2);
    }
    // Replaces the value of the entry at position.
    void setValueAt(qsizetype position, const QString& value) { m_entries[position].value = value; }

private:
    // One slot of the open-addressing index: an entry position (-1: free) and the low
    // bits of its name's hash, so most probes never compare names.
    struct Slot {
        qint32 position = -1;
        quint32 hash = 0;
    };
    void buildIndex(qsizetype capacity) const;
    void addToIndex(qsizetype position) const;
    QList<Entry> m_entries;
    bool m_nameWithEquals = false; // a name holds "=": the text form cannot carry the list
    // First entry of each name, built on the first lookup: lookups stay fast on long
    // lists, and lists that are only applied never build it. Both lists are shared
    // between copies until one changes, so copying a catalogue list costs nothing.
    mutable QList<Slot> m_slots;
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
