/*
 * Carries edits from a page's models to the database and on to the data module's readers. Leaving
 * a page and saving it both end in saveTable, which writes one table, rereads it in the data
 * module and announces it. A derived page supplies the models through boundTables, whose entries
 * may be null.
 */
#include "maintenancepage.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "platform/languagefile.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"

namespace trov {

MaintenancePage::MaintenancePage(Da& da, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_da(da), m_prompter(prompter) {}

QString MaintenancePage::message(const QString& key) const {
    const QString text = m_messages ? m_messages(key) : QString();
    if (!text.isEmpty())
        return text;
    const QString builtIn = BuiltInMessage(QStringLiteral("CT"), key);
    return builtIn.isEmpty() ? key : builtIn;
}

bool MaintenancePage::hasUnsavedEdits() const {
    for (const RecordTable* table : boundTables())
        if (table && table->hasUnsavedEdits())
            return true;
    return false;
}

bool MaintenancePage::confirmLeave() {
    // Must come before the check below, or text still held only by a control would not count as an
    // edit and would be lost.
    commitControls();
    if (!hasUnsavedEdits())
        return true;
    if (!m_prompter.askYesNo(message(QStringLiteral("UnsavedEdits")))) {
        for (RecordTable* table : boundTables())
            if (table)
                table->discard();
        return true;
    }
    // Stops at the first table that fails; tables before it stay written.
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
        // The rows are already stored here, so a failed reread is reported but the save still
        // counts as done and is announced.
        try {
            m_da.reload(*reader);
        } catch (const Error& e) {
            m_prompter.error(e.message());
        }
    }
    Q_EMIT tableSaved(table->tableName());
    return true;
}

bool MaintenancePage::confirmDeleteRow() {
    return m_prompter.askYesNo(message(QStringLiteral("DeleteRow")));
}

void MaintenancePage::closePage() {
    if (confirmLeave())
        Q_EMIT closeRequested();
}

} // namespace trov
