#pragma once

#include <QList>
#include <QString>

namespace trov {

class Dataset;

// One entry of the editor's template menu.
struct TemplateMenuEntry {
    QString number;              // the template's sno, which the entry loads
    QString caption;             // "sno-name"
    bool otherTemplates = false; // under "其他範本" rather than in the menu itself
};

// The itinerary templates of table Template (kinds "1" and "2"; short messages and other
// kinds are left out) in the table's order; nolist "1", "-1" or "true" puts an entry
// under the other templates. A closed table has none.
QList<TemplateMenuEntry> ItineraryTemplateEntries(const Dataset& templates);

} // namespace trov
