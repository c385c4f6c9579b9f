#pragma once

#include <QString>
#include <QStringList>

namespace trov {

// Splits text at every occurrence of separator. An empty text gives an empty list;
// the text after the last separator is always added, so a trailing separator gives
// an empty last element.
QStringList SplitText(const QString& text, const QString& separator);

// Screen columns of text in a fixed-pitch font: one per character, two for every
// character above code 127.
int DisplayWidth(QStringView text);
inline int DisplayWidth(const QString& text) {
    return DisplayWidth(QStringView(text));
}

// Turns the language files' "#13#10" marks into CR LF.
QString ExpandLineBreakMarks(const QString& text);

} // namespace trov
