/*
 * Builds the JavaScript that the editor runs in its page, as strings; nothing is executed here.
 * Scripts with variable content pass it through JsonText, and the others are fixed text. The
 * scripts share state in the page's window object: ShowDocumentScript installs the listener that
 * sets trovEdited, both writing scripts clear it, and DocumentEditedScript reads it.
 */
#include "pagescripts.h"

#include "compose/documentassembly.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace trov {
namespace {

// Compact JSON is also a valid JavaScript array literal, and its escaping keeps a quote in a text
// from ending the string.
QString JsonText(const QJsonArray& arguments) {
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

// function applied to its arguments, which travel as one JSON array.
QString Applied(const QString& function, const QJsonArray& arguments) {
    return function + QStringLiteral(".apply(null, ") + JsonText(arguments) + QLatin1Char(')');
}

} // namespace

QString EditorCommandScript(const QString& name, const QString& value) {
    // The array follows execCommand's parameters: name, no dialog, value. "bold" without a value
    // becomes ["bold",false,null].
    const QJsonArray arguments{name, false,
                               value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value)};
    // A command the document refuses answers false (no caret in the itinerary's text, or
    // a command it does not know); the document stays as it was.
    return QStringLiteral("document.execCommand.apply(document, ") + JsonText(arguments) +
           QStringLiteral(") === true");
}

QString CaretFontScript() {
    // The caret usually sits in a text node, which has no computed style, so its parent element is
    // asked instead.
    return QStringLiteral("(function () {"
                          "  var s = document.getSelection();"
                          "  var n = s && s.rangeCount ? s.focusNode : null;"
                          "  if (n && n.nodeType !== 1) n = n.parentElement;"
                          "  if (!n) return null;"
                          "  var style = getComputedStyle(n);"
                          "  return [style.fontFamily, parseFloat(style.fontSize)];"
                          "})()");
}

QString ShowDocumentScript(const ComposedDocument& document) {
    // A size of 0 leaves the page's sizes alone. The listener is added once per page, however
    // often a document is shown, and trovEdited is cleared only after the new body is in place.
    static const QString function = QStringLiteral(
        "(function (html, family, size) {"
        "  var body = document.body;"
        "  body.style.fontFamily = family;"
        "  if (size) {"
        "    body.style.fontSize = size + 'pt';"
        "    var sheet = document.styleSheets[0];"
        "    if (sheet && sheet.cssRules.length) sheet.cssRules[0].style.fontSize = size + 'pt';"
        "  }"
        "  body.innerHTML = html;"
        "  if (!window.trovWatchesEdits) {"
        "    document.addEventListener('input', function () { window.trovEdited = true; }, true);"
        "    window.trovWatchesEdits = true;"
        "  }"
        "  window.trovEdited = false;"
        "  return true;"
        "})");
    return Applied(function, {document.bodyHtml, document.fontFamily, document.fontSize});
}

QString NoBookingScript(const QString& notice) {
    // The notice is set as textContent, so markup in it shows as plain characters.
    static const QString function = QStringLiteral("(function (text) {"
                                                   "  var p = document.createElement('p');"
                                                   "  p.id = 'trov_no_booking';"
                                                   "  p.textContent = text;"
                                                   "  document.body.replaceChildren(p);"
                                                   "  window.trovEdited = false;"
                                                   "  return true;"
                                                   "})");
    return Applied(function, {notice});
}

QString BodyHtmlScript() {
    return QStringLiteral("document.body ? document.body.innerHTML : ''");
}

QString DocumentEditedScript() {
    // Comparing with true gives false, not undefined, while the page has no mark yet.
    return QStringLiteral("window.trovEdited === true");
}

} // namespace trov
