#include "bandsourceeditor.h"

#include <QFontDatabase>
#include <QInputDialog>
#include <QShortcut>

namespace trov {

BandSourceEditor::BandSourceEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setMarginType(0, NumberMargin);
    setMarginWidth(0, QStringLiteral("00000"));
    setMarginLineNumbers(0, true);
    setWrapMode(WrapWord);
    setBraceMatching(SloppyBraceMatch);
    indicatorDefine(RoundBoxIndicator, kPlaceholderIndicator);
    setIndicatorForegroundColor(QColor(0, 120, 215), kPlaceholderIndicator);
    setHtmlLexer(true);
    connect(this, &QsciScintilla::textChanged, this, &BandSourceEditor::markPlaceholders);

    auto* find = new QShortcut(QKeySequence::Find, this, this, &BandSourceEditor::askAndFind,
                               Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(find);
    auto* next = new QShortcut(
        QKeySequence::FindNext, this, this, [this] { findText(m_lastSearch); },
        Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(next);
}

void BandSourceEditor::setHtmlLexer(bool html) {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (html == (lexer() != nullptr)) {
        return;
    }
    if (html) {
        auto* lexer = new QsciLexerHTML(this);
        lexer->setDefaultFont(mono);
        lexer->setFont(mono);
        setLexer(lexer);
    } else {
        QsciLexer* old = lexer();
        setLexer(nullptr);
        delete old;
        setFont(mono);
    }
    setMarginsFont(mono);
    markPlaceholders();
}

void BandSourceEditor::markPlaceholders() {
    const QByteArray bytes = text().toUtf8();
    SendScintilla(SCI_SETINDICATORCURRENT, kPlaceholderIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, bytes.size());
    for (const auto& [start, length] : markedPlaceholders())
        SendScintilla(SCI_INDICATORFILLRANGE, start, length);
}

QList<QPair<int, int>> BandSourceEditor::markedPlaceholders() const {
    // A placeholder is "@" followed by letters, digits or "_" (all ASCII, so the byte
    // positions of the UTF-8 text are found directly).
    const QByteArray bytes = text().toUtf8();
    QList<QPair<int, int>> found;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '@')
            continue;
        int end = i + 1;
        while (end < bytes.size() &&
               (std::isalnum(static_cast<unsigned char>(bytes[end])) || bytes[end] == '_'))
            ++end;
        if (end > i + 1)
            found.append({i, end - i});
        i = end - 1;
    }
    return found;
}

bool BandSourceEditor::findText(const QString& text) {
    if (text.isEmpty())
        return false;
    m_lastSearch = text;
    return findFirst(text, false, false, false, true);
}

void BandSourceEditor::askAndFind() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("尋找 Find"), QString(),
                                               QLineEdit::Normal, m_lastSearch, &ok);
    if (ok)
        findText(text);
}

} // namespace trov
