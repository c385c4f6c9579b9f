#include "dataset.h"

#include "base/errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace trov {
namespace {

QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString keyOf(const QStringList& values) {
    return values.join(QChar(0x1F));
}

// The table's primary key fields in key order.
QStringList primaryKeyFields(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    QList<QPair<int, QString>> keys;
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))))
        while (q.next())
            if (q.value(5).toInt() > 0)
                keys.append({q.value(5).toInt(), q.value(1).toString()});
    std::sort(keys.begin(), keys.end());
    QStringList names;
    for (const auto& k : keys)
        names.append(k.second);
    return names;
}

} // namespace

bool ReadYesNo(const QVariant& value) {
    const QString text = value.toString().trimmed();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || text.isEmpty())
        return false;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n != 0;
}

Dataset::Dataset(QString name, QString table, QString orderBy)
    : m_name(std::move(name)), m_table(std::move(table)), m_orderBy(std::move(orderBy)) {}

void Dataset::open(const QSqlDatabase& db) {
    close();
    m_db = db;
    QStringList order =
        m_orderBy.isEmpty() ? primaryKeyFields(db, m_table) : m_orderBy.split(QLatin1Char(';'));
    QStringList orderSql;
    for (const QString& f : order)
        orderSql.append(quoteIdentifier(f.trimmed()));
    orderSql.append(QStringLiteral("rowid"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid, * FROM %1 ORDER BY %2")
                            .arg(quoteIdentifier(m_table), orderSql.join(QLatin1Char(',')));
    if (!q.exec(sql))
        throw Error(QStringLiteral("Cannot open table %1 of %2: %3")
                        .arg(m_table, db.databaseName(), q.lastError().text()));
    const QSqlRecord rec = q.record();
    auto fieldIndex = std::make_shared<CaseInsensitiveMap<int>>();
    for (int i = 1; i < rec.count(); ++i) {
        m_fields.append(rec.fieldName(i));
        fieldIndex->emplace(rec.fieldName(i), i);
    }
    m_fieldIndex = std::move(fieldIndex);
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(q.value(i));
        m_rows.append(std::move(row));
    }
    m_open = true;
    rebuildVisible();
}

void Dataset::close() {
    m_open = false;
    m_fields.clear();
    m_fieldIndex.reset();
    m_rows.clear();
    m_visible.clear();
    forgetIndexes();
    m_current = -1;
    m_state = EditState::Browse;
    m_db = QSqlDatabase();
}

bool Dataset::hasField(QAnyStringView field) const {
    return fieldIndex(field) >= 0;
}

int Dataset::fieldIndex(QAnyStringView field) const {
    if (!m_fieldIndex)
        return -1;
    const auto it = m_fieldIndex->find(field);
    return it == m_fieldIndex->end() ? -1 : it->second;
}

void Dataset::forgetIndexes() {
    ++m_revision;
    m_locateIndex.clear();
    m_columnIndex.clear();
    m_findIndex.clear();
    m_findColumnIndex.clear();
}

RefRow Dataset::find(QAnyStringView field, const QString& value) const {
    const int column = m_open ? fieldIndex(field) : -1;
    if (column < 0)
        return {};
    auto it = m_findColumnIndex.find(column);
    if (it == m_findColumnIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_rows.size());
        for (int r = int(m_rows.size()) - 1; r >= 0; --r) // the first of equal keys wins
            index.insert(m_rows[r][column].toString(), r);
        it = m_findColumnIndex.insert(column, index);
    }
    const auto found = it->constFind(value);
    return found == it->constEnd() ? RefRow() : RefRow(m_fieldIndex, m_rows[*found]);
}

RefRow Dataset::find(const QStringList& fields, const QStringList& values) const {
    if (!m_open || fields.size() != values.size())
        return {};
    QList<int> columns;
    for (const QString& f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            return {};
        columns.append(c);
    }
    const QString indexName = keyOf(fields).toLower();
    auto it = m_findIndex.find(indexName);
    if (it == m_findIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_rows.size());
        for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
            QStringList key;
            for (int c : columns)
                key.append(m_rows[r][c].toString());
            index.insert(keyOf(key), r);
        }
        it = m_findIndex.insert(indexName, index);
    }
    const auto found = it->constFind(keyOf(values));
    return found == it->constEnd() ? RefRow() : RefRow(m_fieldIndex, m_rows[*found]);
}

RefRow Dataset::rowAt(int row) const {
    if (!m_open || row < 0 || row >= m_visible.size())
        return {};
    return RefRow(m_fieldIndex, m_rows[m_visible[row]]);
}

QVariant RefRow::value(QAnyStringView field) const {
    if (!m_columns)
        return {};
    const auto it = m_columns->find(field);
    return it == m_columns->end() || it->second >= m_cells.size() ? QVariant()
                                                                  : m_cells[it->second];
}

QString RefRow::text(QAnyStringView field) const {
    return value(field).toString();
}

bool RefRow::yesNo(QAnyStringView field) const {
    return ReadYesNo(value(field));
}

void Dataset::rebuildVisible() {
    ++m_revision;
    m_visible.clear();
    m_locateIndex.clear();
    m_columnIndex.clear();
    const int filterColumn = m_filterField.isEmpty() ? -1 : fieldIndex(m_filterField);
    for (int i = 0; i < m_rows.size(); ++i)
        if (filterColumn < 0 || m_rows[i][filterColumn].toString() == m_filterValue)
            m_visible.append(i);
    m_current = m_visible.isEmpty() ? -1 : 0;
    notifyCurrentChanged();
}

void Dataset::notifyCurrentChanged() {
    if (m_onCurrentChanged)
        m_onCurrentChanged();
}

void Dataset::setCurrentRow(int row) {
    if (row < 0 || row >= m_visible.size() || row == m_current)
        return;
    m_current = row;
    notifyCurrentChanged();
}

bool Dataset::locate(const QStringList& fields, const QStringList& values) {
    if (!m_open || fields.size() != values.size())
        return false;
    QList<int> columns;
    for (const QString& f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            return false;
        columns.append(c);
    }
    const QString indexName = keyOf(fields).toLower();
    auto it = m_locateIndex.find(indexName);
    if (it == m_locateIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_visible.size());
        // Walk backwards so the first row of equal keys is the one kept.
        for (int v = int(m_visible.size()) - 1; v >= 0; --v) {
            QStringList key;
            for (int c : columns)
                key.append(m_rows[m_visible[v]][c].toString());
            index.insert(keyOf(key), v);
        }
        it = m_locateIndex.insert(indexName, index);
    }
    const auto found = it->constFind(keyOf(values));
    if (found == it->constEnd())
        return false;
    positionOn(*found);
    return true;
}

bool Dataset::locate(QAnyStringView field, const QString& value) {
    const int column = m_open ? fieldIndex(field) : -1;
    if (column < 0)
        return false;
    auto it = m_columnIndex.find(column);
    if (it == m_columnIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_visible.size());
        for (int v = int(m_visible.size()) - 1; v >= 0; --v)
            index.insert(m_rows[m_visible[v]][column].toString(), v);
        it = m_columnIndex.insert(column, index);
    }
    const auto found = it->constFind(value);
    if (found == it->constEnd())
        return false;
    positionOn(*found);
    return true;
}

void Dataset::positionOn(int visibleRow) {
    if (visibleRow != m_current) {
        m_current = visibleRow;
        notifyCurrentChanged();
    }
}

const QVariant* Dataset::cell(int visibleRow, QAnyStringView field) const {
    const int c = fieldIndex(field);
    if (c < 0 || visibleRow < 0 || visibleRow >= m_visible.size())
        return nullptr;
    if (m_state != EditState::Browse && visibleRow == m_current)
        return &m_buffer[c];
    return &m_rows[m_visible[visibleRow]][c];
}

QVariant Dataset::fieldValue(QAnyStringView field) const {
    if (m_state == EditState::Insert) {
        const int c = fieldIndex(field);
        return c < 0 ? QVariant() : m_buffer[c];
    }
    const QVariant* v = cell(m_current, field);
    return v ? *v : QVariant();
}

QString Dataset::fieldText(QAnyStringView field) const {
    return fieldValue(field).toString();
}

bool Dataset::fieldBool(QAnyStringView field) const {
    return ReadYesNo(fieldValue(field));
}

QString Dataset::textAt(int row, QAnyStringView field) const {
    const QVariant* v = cell(row, field);
    return v ? v->toString() : QString();
}

void Dataset::edit() {
    if (m_state != EditState::Browse || m_current < 0)
        return;
    m_buffer = m_rows[m_visible[m_current]];
    m_state = EditState::Edit;
}

void Dataset::append() {
    m_buffer = QList<QVariant>(m_fields.size() + 1);
    if (!m_filterField.isEmpty())
        m_buffer[fieldIndex(m_filterField)] = m_filterValue;
    m_state = EditState::Insert;
}

void Dataset::setFieldValue(const QString& field, const QVariant& value) {
    if (m_state == EditState::Browse)
        edit();
    const int c = fieldIndex(field);
    if (c < 0)
        throw Error(QStringLiteral("Table %1 has no field %2").arg(m_table, field));
    if (m_state != EditState::Browse)
        m_buffer[c] = value;
}

void Dataset::setFieldText(const QString& field, const QString& value) {
    setFieldValue(field, value);
}

void Dataset::post() {
    if (m_state == EditState::Browse)
        return;
    QSqlQuery q(m_db);
    QStringList columns;
    for (const QString& f : m_fields)
        columns.append(quoteIdentifier(f));
    if (m_state == EditState::Insert) {
        QStringList marks(m_fields.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdentifier(m_table), columns.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(','))));
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets.append(c + QStringLiteral("=?"));
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                      .arg(quoteIdentifier(m_table), sets.join(QLatin1Char(','))));
    }
    for (int i = 1; i < m_buffer.size(); ++i)
        q.addBindValue(m_buffer[i]);
    if (m_state == EditState::Edit)
        q.addBindValue(m_buffer[0]);
    if (!q.exec())
        throw Error(
            QStringLiteral("Cannot save a row of table %1: %2").arg(m_table, q.lastError().text()));
    if (m_state == EditState::Insert) {
        m_buffer[0] = q.lastInsertId();
        m_rows.append(m_buffer);
        forgetIndexes();
        m_state = EditState::Browse;
        const QVariant id = m_buffer[0];
        rebuildVisible();
        for (int v = 0; v < m_visible.size(); ++v)
            if (m_rows[m_visible[v]][0] == id)
                setCurrentRow(v);
    } else {
        m_rows[m_visible[m_current]] = m_buffer;
        m_state = EditState::Browse;
        forgetIndexes();
    }
}

void Dataset::cancel() {
    m_state = EditState::Browse;
}

void Dataset::deleteCurrent() {
    if (m_current < 0)
        return;
    cancel();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_table)));
    q.addBindValue(m_rows[m_visible[m_current]][0]);
    if (!q.exec())
        throw Error(QStringLiteral("Cannot delete a row of table %1: %2")
                        .arg(m_table, q.lastError().text()));
    const int keep = m_current;
    m_rows.removeAt(m_visible[m_current]);
    forgetIndexes();
    rebuildVisible();
    setCurrentRow(std::min(keep, rowCount() - 1));
}

void Dataset::setDetailFilter(const QString& field, const QString& value) {
    m_filterField = field;
    m_filterValue = value;
    if (m_open)
        rebuildVisible();
}

} // namespace trov
