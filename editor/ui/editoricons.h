#pragma once

#include <QIcon>

namespace trov {

// The pictures of the editor's toolbar buttons, drawn by the program so that they look
// the same on every desktop without an icon theme.
enum class EditorIcon {
    Template,
    Bold,
    Italic,
    Underline,
    JustifyLeft,
    JustifyCenter,
    JustifyRight,
    ForeColor,
    BackColor,
    HorizontalRule,
    LineBreak,
    PrintFields,
};

QIcon MakeEditorIcon(EditorIcon icon);

} // namespace trov
