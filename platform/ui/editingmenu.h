#pragma once

#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QWebEngineView;
class QWidget;

namespace trov {

// The context menu of a window's editable HTML views: undo, redo, cut, copy, paste and
// select all on the view that was clicked. Its actions belong to the window and are named
// (AtnEditUndo, AtnEditRedo, AtnEditCut, AtnEditCopy, AtnEditPaste, AtnEditSelectAll), so
// their captions come from the window's section of the language file; the web engine's
// own menu, whose texts do not follow the interface language, is never shown.
class EditingMenu : public QObject {
    Q_OBJECT
public:
    explicit EditingMenu(QWidget* window);

    // Gives view this menu on a right click.
    void attach(QWebEngineView* view);
    // The menu as it opens over view (entries enabled as the page allows); the caller
    // shows it.
    QMenu* menuFor(QWebEngineView* view);

private:
    QWidget* m_window;
    QMenu* m_menu;
    QWebEngineView* m_target = nullptr;
};

} // namespace trov
