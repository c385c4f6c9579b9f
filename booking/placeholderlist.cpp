#include "placeholderlist.h"

#include <algorithm>
#include <utility>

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

} // namespace trov
