/*
 * Runs the leave, save and close steps that maintenance pages share. confirmLeave has the subclass
 * commit its controls, asks about unsaved edits, then discards them or passes each table to
 * saveTable, which writes it, reloads the readers of that table and emits tableSaved. boundTables
 * may hold null entries, which the loops skip.
 */
#include "maintenancepage.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"

#include <QHash>

namespace trov {

MaintenancePage::MaintenancePage(Da& da, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_da(da), m_prompter(prompter) {}

QString MaintenancePage::message(const QString& key) const {
    static const QHash<QString, QString> builtIn = {
        {QStringLiteral("UnsavedEdits"),
         QStringLiteral("資料尚未存檔，要存檔嗎？（否：放棄修改）")},
        {QStringLiteral("DeleteRow"), QStringLiteral("刪除這筆資料？")},
    };
    const QString text = m_messages ? m_messages(key) : QString();
    // A key without built-in text comes back as itself.
    return text.isEmpty() ? builtIn.value(key, key) : text;
}

bool MaintenancePage::hasUnsavedEdits() const {
    for (const RecordTable* table : boundTables())
        if (table && table->hasUnsavedEdits())
            return true;
    return false;
}

bool MaintenancePage::confirmLeave() {
    // Text held only by controls must reach the models first, or the check below would miss it.
    commitControls();
    if (!hasUnsavedEdits())
        return true;
    if (!m_prompter.askYesNo(message(QStringLiteral("UnsavedEdits")))) {
        for (RecordTable* table : boundTables())
            if (table)
                table->discard();
        return true;
    }
    // Stops at the first rejected table: with three edited and the second rejected, the first
    // stays written and the third is not tried.
    for (RecordTable* table : boundTables())
        if (table && !saveTable(table))
            return false;
    return true;
}

bool MaintenancePage::saveTable(RecordTable* table) {
    if (!table->hasUnsavedEdits())
        return true;
    try {
        table->save();
    } catch (const Error& e) {
        m_prompter.error(e.message());
        return false;
    }
    // Table names are unique across the system and the language database.
    for (Dataset* reader : m_da.datasets()) {
        if (reader->table().compare(table->tableName(), Qt::CaseInsensitive) != 0)
            continue;
        // The write has already succeeded, so a failed reload is shown but the result stays true.
        try {
            m_da.reload(*reader);
        } catch (const Error& e) {
            m_prompter.error(e.message());
        }
    }
    Q_EMIT tableSaved(table->tableName());
    return true;
}

void MaintenancePage::closePage() {
    if (confirmLeave())
        Q_EMIT closeRequested();
}

} // namespace trov
