#pragma once

#include <QString>

namespace trov {

// Whether a code of the Params catalogue can be registered as a placeholder name. A code
// that is "@" alone (blanks aside) would match every "@" of a document, the print style's
// "@page" among them; an empty code names nothing, and "=" or a line break would split
// the "name=value" line a list is kept as. Headings ("--航班"), the filler "SPACE" and
// the system words are codes like any other here.
inline bool IsUsableCatalogueCode(const QString& code) {
    const QString trimmed = code.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral("@") &&
           !code.contains(QLatin1Char('=')) && !code.contains(QLatin1Char('\n')) &&
           !code.contains(QLatin1Char('\r'));
}

} // namespace trov
