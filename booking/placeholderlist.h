#pragma once

#include "placeholderindexes.h"

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QStringList>

namespace trov {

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

} // namespace trov
