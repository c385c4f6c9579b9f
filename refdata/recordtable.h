#pragma once

#include <QHash>
#include <QSqlTableModel>
#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

// One table of a reference database as the maintenance windows edit it: a model of its
// own (it never moves the current row of the data module's datasets), every row loaded,
// edits held until save(). Before anything is written each edited row is checked
// against the table's declared rules (key fields filled and unique, texts within their
// declared widths, whole numbers where the column is INTEGER); a rejected row keeps the
// user's input and the message names the field.
class RecordTable : public QSqlTableModel {
    Q_OBJECT
public:
    // orderBy: the field the rows are shown in (empty: the table's own order).
    RecordTable(const QString& table, const QSqlDatabase& db, const QString& orderBy = {},
                QObject* parent = nullptr);

    // Loads every row. Throws trov::Error naming the table when it cannot be read.
    void load();

    // Labels shown in messages instead of the bare field names ("編號").
    void setFieldLabels(const QHash<QString, QString>& labels) { m_labels = labels; }
    QString fieldLabel(const QString& field) const;

    // A rule of the window's own, checked for every edited row after the declared ones:
    // the message that refuses the row, or an empty text.
    using RowRule = std::function<QString(const RecordTable& table, int row)>;
    void setRowRule(RowRule rule) { m_rowRule = std::move(rule); }

    int fieldColumn(const QString& field) const { return fieldIndex(field); }
    QString text(int row, const QString& field) const;
    bool setText(int row, const QString& field, const QString& value);

    // First row whose value in column begins with text, ignoring letter case; -1 when
    // none does.
    int findPrefix(int column, const QString& text) const;

    bool hasUnsavedEdits() const { return isDirty(); }
    // Writes every edited row. Throws trov::Error naming the field and what is wrong with
    // it when a row breaks the table's rules or the database refuses it; the edits then
    // stay in the model.
    void save();
    // Drops every edit not yet written.
    void discard() { revertAll(); }

private:
    struct Column {
        int width = 0; // declared VARCHAR width; 0: none
        bool integer = false;
        bool required = false; // part of the key or NOT NULL
        bool key = false;
    };
    void readDeclaredColumns();
    // Throws trov::Error saying what is wrong with row.
    void checkRow(int row) const;
    QString describe(const QString& field) const;
    QString explainDatabaseError(const QString& text) const;

    QString m_orderBy;
    QHash<QString, Column> m_columns; // by lower-case field name
    QStringList m_keyFields;
    QHash<QString, QString> m_labels;
    RowRule m_rowRule;
};

} // namespace trov
