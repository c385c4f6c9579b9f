#include "recordtable.h"

#include "base/errors.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace trov {

RecordTable::RecordTable(const QString& table, const QSqlDatabase& db, const QString& orderBy,
                         QObject* parent)
    : QSqlTableModel(parent, db), m_orderBy(orderBy) {
    setTable(table);
    setEditStrategy(OnManualSubmit);
    readDeclaredColumns();
}

void RecordTable::readDeclaredColumns() {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tableName())))
        return;
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    while (query.next()) {
        const QString name = query.value(1).toString();
        const QString type = query.value(2).toString().toUpper();
        Column column;
        if (const auto match = width.match(type); match.hasMatch())
            column.width = match.captured(1).toInt();
        column.integer = type == QStringLiteral("INTEGER");
        column.key = query.value(5).toInt() > 0;
        // An INTEGER key alone is the row id, which SQLite fills itself.
        const bool rowId = column.key && column.integer;
        column.required = !rowId && (column.key || query.value(3).toInt() != 0);
        if (column.key && !rowId)
            m_keyFields.append(name);
        m_columns.insert(name.toLower(), column);
    }
}

void RecordTable::load() {
    if (!m_orderBy.isEmpty() && fieldIndex(m_orderBy) >= 0)
        setSort(fieldIndex(m_orderBy), Qt::AscendingOrder);
    if (!select())
        throw Error(
            QStringLiteral("The table %1 cannot be read: %2").arg(tableName(), lastError().text()));
    while (canFetchMore())
        fetchMore();
}

QString RecordTable::fieldLabel(const QString& field) const {
    for (auto it = m_labels.begin(); it != m_labels.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString RecordTable::describe(const QString& field) const {
    const QString label = fieldLabel(field);
    return label.isEmpty() ? QStringLiteral("\"%1\"").arg(field)
                           : QStringLiteral("\"%1\" (%2)").arg(label, field);
}

QString RecordTable::text(int row, const QString& field) const {
    const int column = fieldIndex(field);
    return column < 0 ? QString() : data(index(row, column), Qt::EditRole).toString();
}

bool RecordTable::setText(int row, const QString& field, const QString& value) {
    const int column = fieldIndex(field);
    return column >= 0 && setData(index(row, column), value, Qt::EditRole);
}

int RecordTable::findPrefix(int column, const QString& text) const {
    if (column < 0 || column >= columnCount())
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (data(index(row, column), Qt::EditRole).toString().startsWith(text, Qt::CaseInsensitive))
            return row;
    return -1;
}

void RecordTable::checkRow(int row) const {
    const QSqlRecord rec = record(row);
    for (int c = 0; c < rec.count(); ++c) {
        const QString field = rec.fieldName(c);
        const Column column = m_columns.value(field.toLower());
        const QVariant value = rec.value(c);
        const QString text = value.toString();
        if (column.required && text.trimmed().isEmpty())
            throw Error(QStringLiteral("The field %1 must not be empty.").arg(describe(field)));
        if (column.width > 0 && text.size() > column.width)
            throw Error(QStringLiteral("The field %1 holds at most %2 characters; the text "
                                       "entered has %3.")
                            .arg(describe(field))
                            .arg(column.width)
                            .arg(text.size()));
        if (column.integer && !text.isEmpty()) {
            bool whole = false;
            text.trimmed().toLongLong(&whole);
            if (!whole)
                throw Error(QStringLiteral("The field %1 takes a whole number, not \"%2\".")
                                .arg(describe(field), text));
        }
    }
    if (m_rowRule)
        if (const QString refusal = m_rowRule(*this, row); !refusal.isEmpty())
            throw Error(refusal);
    if (m_keyFields.isEmpty())
        return;
    for (int other = 0; other < rowCount(); ++other) {
        if (other == row)
            continue;
        bool same = true;
        for (const QString& key : m_keyFields)
            same = same && text(other, key) == text(row, key);
        if (same) {
            QStringList described;
            QStringList values;
            for (const QString& key : m_keyFields) {
                described.append(describe(key));
                values.append(text(row, key));
            }
            throw Error(QStringLiteral("Another row already has %1 \"%2\"; the key must be unique.")
                            .arg(described.join(QStringLiteral(" + ")),
                                 values.join(QStringLiteral("\", \""))));
        }
    }
}

QString RecordTable::explainDatabaseError(const QString& text) const {
    static const QRegularExpression constraint(
        QStringLiteral("(UNIQUE|NOT NULL) constraint failed: ([\\w.]+(?:, [\\w.]+)*)"));
    const auto match = constraint.match(text);
    if (!match.hasMatch())
        return QStringLiteral("The row could not be stored in table %1: %2").arg(tableName(), text);
    QStringList fields;
    for (const QString& qualified : match.captured(2).split(QStringLiteral(", ")))
        fields.append(describe(qualified.section(QLatin1Char('.'), -1)));
    if (match.captured(1) == QStringLiteral("UNIQUE"))
        return QStringLiteral("Another row already has this %1; the key must be unique.")
            .arg(fields.join(QStringLiteral(" + ")));
    return QStringLiteral("The field %1 must not be empty.").arg(fields.join(QStringLiteral(", ")));
}

void RecordTable::save() {
    if (!isDirty())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        bool edited = false;
        for (int c = 0; c < columnCount() && !edited; ++c)
            edited = isDirty(index(row, c));
        if (!edited)
            continue;
        checkRow(row);
    }
    if (!submitAll())
        throw Error(explainDatabaseError(lastError().text()));
    while (canFetchMore())
        fetchMore();
}

} // namespace trov
