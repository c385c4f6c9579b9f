#include "placeholderindexes.h"

#include "base/caseinsensitive.h"

namespace trov {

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

} // namespace trov
