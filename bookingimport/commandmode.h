#pragma once

#include "compose/documentassembly.h"
#include "pnrimport.h"

#include <QString>

namespace trov {

// Command mode: a schedule itinerary from a flight availability display. The service
// sends the entry and its further pages, has each screen read into air segments, fetches
// their details like imported ones and composes them with the current template.
class TerminalCommandMode {
public:
    struct Result {
        bool composed = false;
        ComposedDocument document;
        QString lastReply; // the converted text of the last reply read
        QString error;     // what stopped the command, for the agent; empty when composed
    };

    TerminalCommandMode(ImportContext context, ItineraryBuilders& builders,
                        DocumentAssembly& assembly)
        : m_ctx(context), m_builders(builders), m_assembly(assembly) {}

    // furtherPages: the editor's page counter (0 to 9). Nothing is shown to the agent:
    // a command that composes nothing says why in the result's error.
    Result RunTerminalCommand(const QString& text, int furtherPages, bool split, bool debugMode);

private:
    // Reads the pages of the display into air segments; the error text when a page
    // stops it, else empty.
    QString ReadDisplay(const QString& command, int pages, Result& result);

    ImportContext m_ctx;
    ItineraryBuilders& m_builders;
    DocumentAssembly& m_assembly;
};

} // namespace trov
