#pragma once

// Scans of a band's text for single characters and the filler word, a few machine words
// at a time: composing reads every band once for them instead of searching it again
// after each hit.

#include <QStringView>
#include <QVarLengthArray>

namespace trov {

using CharacterPositions = QVarLengthArray<qsizetype, 64>;

// Appends the position of every c of text to positions, in order, in one pass over the
// text (a character search started anew after each hit costs more than the hit where
// hits are a few dozen characters apart).
void FindAllOf(QStringView text, char16_t c, CharacterPositions& positions);

// As FindAllOf (rather than a search started anew after each of the few dozen "@" of a
// band); with sp, also tells whether text holds "SP", without which it holds no filler
// word.
bool FindCharacters(QStringView text, char16_t c, bool sp, CharacterPositions& positions);

// Whether text holds "SP" (for the short texts of values; a band is scanned by
// FindCharacters).
inline bool HoldsSP(QStringView text) {
    for (qsizetype p = 0; p + 1 < text.size(); ++p)
        if (text[p] == u'S' && text[p + 1] == u'P')
            return true;
    return false;
}

// The first filler word "SPACE" of text at or after from, or -1. Most bands hold none,
// and an "S" followed by "P" is rare enough that the search seldom stops.
qsizetype FindFillerWord(QStringView text, qsizetype from);

} // namespace trov
