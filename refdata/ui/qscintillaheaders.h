#pragma once

// QScintilla's headers use Qt's "signals" and "slots" keywords, which this project turns
// off (QT_NO_KEYWORDS); they are lent to those headers alone.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
