/*
 * Moves interface texts between windows and a language file that has one section per window.
 * Writing reduces each component to a single value according to its kind, with line breaks turned
 * into a mark; reading finds the component by key name and splits the value again by kind. The two
 * switches over the kind therefore have to agree on how a value is laid out.
 */
#include "languagetexts.h"

#include "base/textutil.h"

namespace trov {
namespace {

const QString kLineBreakMark = QStringLiteral("#13#10");

// A value is one line of the file: every line break becomes the mark.
QString EncodeLineBreaks(QString text) {
    // The pair goes first: "a\r\nb" becomes "a#13#10b". If the single characters were replaced
    // first, the same text would get two marks.
    text.replace(QStringLiteral("\r\n"), kLineBreakMark);
    text.replace(QLatin1Char('\n'), kLineBreakMark);
    text.replace(QLatin1Char('\r'), kLineBreakMark);
    return text;
}

QString DecodeLineBreaks(QString text) {
    text.replace(kLineBreakMark, QStringLiteral("\n"));
    return text;
}

QString JoinItems(const QStringList& items) {
    QStringList encoded;
    for (const QString& item : items)
        encoded.append(EncodeLineBreaks(item));
    return encoded.join(kLineBreakMark);
}

} // namespace

QString ComponentValue(const TextComponent& component) {
    switch (component.kind()) {
    case ComponentKind::RadioGroup:
        // The comma is written even without caption and items, so a radio group's value is at
        // least "," and is not skipped as empty when the section is written.
        return EncodeLineBreaks(component.caption()) + QLatin1Char(',') +
               JoinItems(component.items());
    case ComponentKind::ItemList:
    case ComponentKind::Grid:
        return JoinItems(component.items());
    default:
        return EncodeLineBreaks(component.caption());
    }
}

void ApplyComponentValue(TextComponent& component, const QString& value) {
    switch (component.kind()) {
    case ComponentKind::Label:
        component.setCaption(DecodeLineBreaks(value));
        break;
    case ComponentKind::RadioGroup: {
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        // Without a comma the whole value is the caption and the items stay untouched.
        // "Pay,Cash#13#10Card" gives the caption "Pay" and the items "Cash" and "Card".
        if (comma < 0) {
            component.setCaption(value);
            break;
        }
        component.setCaption(value.left(comma));
        component.setItems(SplitText(value.mid(comma + 1), kLineBreakMark));
        break;
    }
    case ComponentKind::ItemList:
    case ComponentKind::Grid:
        component.setItems(SplitText(value, kLineBreakMark));
        break;
    default:
        component.setCaption(value);
        break;
    }
}

void ApplyLanguageSection(const IniFile& languageFile, TextWindow& window) {
    const QString section = window.componentName();
    window.setTitle(languageFile.readString(section, QStringLiteral("Caption"), section));
    const auto components = window.components();
    for (const auto& [key, value] : languageFile.sectionValues(section)) {
        // The title has already been taken from Caption, and an empty value leaves a component
        // with the text it has.
        if (value.isEmpty() || key.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) == 0)
            continue;
        for (const auto& component : components) {
            if (component->name().compare(key, Qt::CaseInsensitive) == 0) {
                ApplyComponentValue(*component, value);
                // When several components share a name, the first in creation order gets the text.
                break;
            }
        }
    }
}

void WriteLanguageSection(IniFile& languageFile, const TextWindow& window,
                          const QList<QPair<QString, QString>>& extraKeys) {
    const QString section = window.componentName();
    // Erased first, so that keys of components the window no longer has do not linger.
    languageFile.eraseSection(section);
    languageFile.writeString(section, QStringLiteral("Caption"), EncodeLineBreaks(window.title()));
    for (const auto& [key, value] : extraKeys)
        languageFile.writeString(section, key, EncodeLineBreaks(value));
    for (const auto& component : window.components()) {
        const QString value = ComponentValue(*component);
        if (!value.isEmpty())
            languageFile.writeString(section, component->name(), value);
    }
}

} // namespace trov
