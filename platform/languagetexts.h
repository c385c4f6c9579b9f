#pragma once

#include "base/inifile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace trov {

// How a component of a window keeps its texts in an interface language file.
enum class ComponentKind {
    Label,      // caption; "#13#10" in the file stands for a line break
    Button,     // push button: caption
    ToolButton, // caption, which is also its tooltip
    Captioned,  // group box, radio button, check box, tab page, menu: caption
    RadioGroup, // caption, ",", then the item texts joined by "#13#10"
    ItemList,   // combo box bound to data: the item texts joined by "#13#10"
    Grid,       // column titles in column order joined by "#13#10"
};

// One captioned component of a window as the language file sees it. Captions carry
// line breaks as "\n".
class TextComponent {
public:
    virtual ~TextComponent() = default;
    virtual QString name() const = 0;
    virtual ComponentKind kind() const = 0;
    virtual QString caption() const { return {}; }
    virtual void setCaption(const QString& caption) { Q_UNUSED(caption); }
    virtual QStringList items() const { return {}; }
    // A grid sets the titles of as many columns as it has and the list holds.
    virtual void setItems(const QStringList& items) { Q_UNUSED(items); }
};

// One window: its component name (the section of the language file), its title and
// its components in creation order.
class TextWindow {
public:
    virtual ~TextWindow() = default;
    virtual QString componentName() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual std::vector<std::unique_ptr<TextComponent>> components() const = 0;
};

// The value a component is written with; empty when it has nothing to write.
QString ComponentValue(const TextComponent& component);
// Sets a component's texts from a value of its kind.
void ApplyComponentValue(TextComponent& component, const QString& value);

// Sets the window's title from "Caption" of its section (its component name when the
// key is missing), then every component named by a key with a non-empty value (names
// compared without regard to letter case; unknown names are ignored).
void ApplyLanguageSection(const IniFile& languageFile, TextWindow& window);

// Replaces the window's section: "Caption", the extra keys in order, then every
// component with a non-empty value in creation order.
void WriteLanguageSection(IniFile& languageFile, const TextWindow& window,
                          const QList<QPair<QString, QString>>& extraKeys = {});

} // namespace trov
