#pragma once

#include "placeholderlist.h"

#include <QString>

namespace trov {

// The code-26 control character that stands for "&nbsp;" while bands are composed.
inline constexpr QChar kColumnFiller = QChar(26);

// A replacement stops short of making a text longer than this (or than the text was
// before, if that is more): values that bring their own names back in would otherwise
// let a text double with each entry until memory runs out. The largest itineraries are
// a few hundred thousand characters.
inline constexpr qsizetype kMaxReplacedTextSize = qsizetype(1) << 23;

// Replaces every occurrence of key in text, honouring width marks "(n)" and "[n]" and the
// column mode of a key followed by a blank or filler. An inserted value is never searched
// again for the same key. Occurrences that would take the text past kMaxReplacedTextSize
// are left as they are.
void ReplacePlaceholder(QString& text, const QString& key, const QString& value);

// Applies every entry of list in order, with the _E/_C language fallback for the
// language letter ("e" or "c"), then removes the filler word "SPACE".
void ApplyPlaceholderList(QString& text, const PlaceholderList& list, const QString& language);

// The two ways ApplyPlaceholderList works, with the same result. In one pass: the
// occurrences of every entry are found at the "@" of the original text and the text is
// built once; it returns false, leaving the text as it was, for the few texts and lists
// where an entry could find its name in what an earlier entry wrote (in a value, across
// the edge of one, or in the mark or blanks after a name), or the text could reach the
// size limit. Entry by entry: each entry is applied to the text the earlier ones left,
// which is what the rule of list order means, at the cost of one rebuilding of the text
// for every name it holds.
bool ApplyPlaceholderListInOnePass(QString& text, const PlaceholderList& list,
                                   const QString& language);
void ApplyPlaceholderListEntryByEntry(QString& text, const PlaceholderList& list,
                                      const QString& language);

// Turns every column filler of a finished text into "&nbsp;" (as QString::replace does,
// in one pass over a document of a few hundred thousand characters).
void ExpandColumnFillers(QString& text);

} // namespace trov
