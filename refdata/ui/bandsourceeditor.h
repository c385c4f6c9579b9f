#pragma once

#include "qscintillaheaders.h"

namespace trov {

// The source view of a template band: a code editor with the HTML lexer, a monospaced
// font, line numbers, find (Ctrl+F, then F3 for the next match) and every placeholder
// ("@" and a name) marked with an indicator.
class BandSourceEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit BandSourceEditor(QWidget* parent = nullptr);

    // Plain text for TEXT templates, HTML otherwise.
    void setHtmlLexer(bool html);
    // The placeholders marked now, as (start, length) in bytes of the UTF-8 text.
    QList<QPair<int, int>> markedPlaceholders() const;
    // Finds text from the cursor on, wrapping at the end; false when it is not there.
    bool findText(const QString& text);

    static constexpr int kPlaceholderIndicator = 8;

private:
    void markPlaceholders();
    void askAndFind();

    QString m_lastSearch;
};

} // namespace trov
