#pragma once

#include "stepresult.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace trov {

class StepProgress;
class UpdateLog;
struct UpdateRun;

// Lets the user pick the downloaded templates to merge (the template selection window).
class TemplateChooser {
public:
    virtual ~TemplateChooser() = default;
    // items: one "sno-name" text per downloaded template in sno order, all unchecked at
    // first. Returns the check state of every item as the user left them, however the
    // choice was closed (a missing state counts as unchecked).
    virtual QList<bool> chooseTemplates(const QStringList& items) = 0;
};

// A table the merge copies, with the fields by which a downloaded row finds its
// installed row.
struct MergedTable {
    QString name;
    QStringList keyFields;
    bool systemDatabase; // else the language database
};

// The merged tables in the order they are merged (the templates are merged apart).
const QList<MergedTable>& MergedTables();

// Copies the downloaded rows into the installed databases: every downloaded row replaces
// the installed row with the same key or is added, and installed rows the download does
// not have stay. Then the templates when the run merges them (every one in automatic
// mode, those the chooser picks in manual mode; a null chooser picks none), then the
// sibling edition's company data and settings when the updater runs from its folder.
// A failure that ends the merge (a database that cannot be opened, a row that cannot be
// written) is returned as its reason; the tables after it are not merged. A template
// that cannot be written is logged as "Error(<sno>)->..." and the next one is merged.
StepResult MergeData(const UpdateRun& run, UpdateLog& log, StepProgress& progress,
                     TemplateChooser* chooser);

// Upserts every row of table from source into target by keyFields, over the columns
// both have, in one transaction. Throws trov::Error at the first row that cannot be
// written; the rows written before it stay written.
void MergeTableRows(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table,
                    const QStringList& keyFields, StepProgress& progress);

} // namespace trov
