#pragma once

// What the two ways of applying a placeholder list share, so that they give the same
// result: the width a value takes, the removal of the filler word, the language letter
// and the blanks of column mode.

#include "placeholdersubstitution.h"

#include <QString>
#include <QStringView>

namespace trov {

// The columns a value takes: as DisplayWidth, with each character reference that
// HtmlEscaped writes counted as the one character it shows, so escaped host text lines up
// like any other. (The program's own "&nbsp;" keeps its historic count.)
int ValueWidth(QStringView value);

// Deletes the filler word "SPACE" (in column mode: turns it into five fillers).
void RemoveFillerWord(QString& text);

inline QChar LanguageLetter(const QString& language) {
    return language.isEmpty() ? QChar() : language.at(0).toUpper();
}

inline bool IsBlankOrFiller(QChar c) {
    return c == QLatin1Char(' ') || c == kColumnFiller;
}

} // namespace trov
