#pragma once

#include <QString>

namespace trov {

struct ComposedDocument;

// Scripts the editor runs in its editing page. Every text of the itinerary or of the
// agent reaches a script as a JSON argument, so no such text can become code.

// Sends the document's editing command name (value: its argument; empty for none) to
// the selection; the script's result is true when the document took the command.
QString EditorCommandScript(const QString& name, const QString& value);
// The font at the caret: [CSS font-family value, size in pixels], or null without a caret.
QString CaretFontScript();
// Writes a composed itinerary into the body with its font family and size (in points,
// also for the cell rule of the first style sheet), and starts the document's edit mark
// afresh (see DocumentEditedScript).
QString ShowDocumentScript(const ComposedDocument& document);
// Replaces the body with one paragraph (id "trov_no_booking") saying notice; the edit
// mark is cleared.
QString NoBookingScript(const QString& notice);
// The body's HTML as it is now ('' without a body).
QString BodyHtmlScript();
// Whether the agent has changed the document since it was last written (true or false).
QString DocumentEditedScript();

} // namespace trov
