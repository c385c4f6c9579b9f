#pragma once

#include <QString>
#include <QStringList>

namespace trov {

class Dataset;

// The fonts the editor's font boxes offer and follow, without the boxes themselves.

// The entries of the size list, in points: the document's font sizes 1 to 7 in order.
QStringList DocumentFontSizes();
// The body's font family of every composed itinerary (a CSS font-family value).
QString DocumentBodyFonts();

// The families a CSS font-family value or a font face attribute names, in order, without
// quotes and without the generic families (serif, monospace, inherit, ...).
QStringList FontFamiliesOf(const QString& value);
// The families an HTML text uses: its style font-family values and font faces, in order
// of appearance, repeats included.
QStringList FontFamiliesUsedIn(const QString& html);
// The entry of sizes (points) nearest to a size in CSS pixels; the first of two equally
// near.
int NearestFontSizeEntry(const QStringList& sizes, double pixels);
// The families the font list offers first: the body's fonts, then those of every band of
// the templates, each once (letter case aside) in the order first met. A closed table
// gives the body's fonts only.
QStringList TemplateFontFamilies(const Dataset& templates);

} // namespace trov
