#pragma once

#include "booking/placeholders.h"
#include "booking/worktables.h"

#include <QLatin1StringView>
#include <QString>

namespace trov {

// The shape every band builder has: the memo list of one row of a working table, built
// step by step by a class derived from this one. field() reads the row, text() reads it
// as HTML text (for values that show the host's text itself), set() writes a
// placeholder; a name new to the list is appended where it is first set, so every step
// sets its names in a fixed order.
template <typename Field> class RowMemo {
public:
    PlaceholderList take() { return std::move(m_list); }

protected:
    RowMemo(const Table<Field>& table, int row, PlaceholderList seed = {})
        : m_table(table), m_row(row), m_list(std::move(seed)) {}

    int row() const { return m_row; }
    QString field(Field f) const { return m_table.value(m_row, f); }
    QString text(Field f) const { return HtmlEscaped(field(f)); }
    void set(const char* name, const QString& value) {
        SetPlaceholder(m_list, QLatin1StringView(name), value);
    }
    PlaceholderList& list() { return m_list; }

private:
    const Table<Field>& m_table;
    const int m_row;
    PlaceholderList m_list;
};

} // namespace trov
