#pragma once

#include "refdata/ui/recordnavigator.h"

#include <QList>

#include <QWidget>

#include <functional>

namespace trov {

class Da;
class Prompter;
class RecordTable;

// A maintenance window docked as a page of the main window. Its grids and forms work on
// models of their own (RecordTable): moving through them or editing never moves the row
// that the data module's readers see. Only what is written reaches the data module,
// which then reads that table again, so lookups and composition see it at once. Edits
// are never lost silently: before the page is left, unsaved edits are saved or
// discarded as the user answers.
class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    MaintenancePage(Da& da, Prompter& prompter, QWidget* parent = nullptr);

    // Asks about unsaved edits: Yes saves them, No discards them. False when they could
    // not be saved (the message is shown and the page should stay).
    bool confirmLeave();
    bool hasUnsavedEdits() const;

    // Where the page's messages come from by key (section "Const" of the interface
    // language file); a key without text there falls back to the built-in text.
    // Also gives the record navigators their tips ("Nav_first", … of section "Const");
    // set again after a change of language.
    void setMessageSource(std::function<QString(const QString& key)> source) {
        m_messages = std::move(source);
        for (RecordNavigator* navigator : findChildren<RecordNavigator*>())
            navigator->showTips(m_messages);
    }
    QString message(const QString& key) const;

Q_SIGNALS:
    // "關閉": the main window returns to the itinerary editor.
    void closeRequested();
    // A table was written (the template list follows).
    void tableSaved(const QString& table);

protected:
    // Writes table's edits and has the data module read the table again; a rejected row
    // is shown in a message box and stays edited. True when all was written.
    bool saveTable(RecordTable* table);
    // The models of the page (null while a database is closed).
    virtual QList<RecordTable*> boundTables() const = 0;
    // Edits held by controls that are not yet in a model go there.
    virtual void commitControls() {}
    // "關閉": unsaved edits are saved or discarded as the user answers, then the page
    // asks to be closed (it stays when they could not be saved).
    void closePage();
    // The question before a navigator deletes a row; true deletes it.
    bool confirmDeleteRow();

    Da& m_da;
    Prompter& m_prompter;

private:
    std::function<QString(const QString& key)> m_messages;
};

} // namespace trov
