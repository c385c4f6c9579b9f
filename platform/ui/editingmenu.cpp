/*
 * Builds one shared context menu from a table of web actions and opens it over whichever attached
 * view asked for it. A right click runs menuFor(), which records the view as target and copies the
 * page's enabled states to the entries; a chosen entry then triggers its web action on that
 * target's page.
 */
#include "editingmenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace trov {
namespace {

struct Entry {
    const char* name;
    const char* caption;
    QWebEnginePage::WebAction action;
    QKeySequence::StandardKey key;
};
// The order matters: menuFor() matches menu actions to these rows by position.
const Entry kEntries[] = {
    {"AtnEditUndo", "復原", QWebEnginePage::Undo, QKeySequence::Undo},
    {"AtnEditRedo", "重做", QWebEnginePage::Redo, QKeySequence::Redo},
    {"AtnEditCut", "剪下", QWebEnginePage::Cut, QKeySequence::Cut},
    {"AtnEditCopy", "複製", QWebEnginePage::Copy, QKeySequence::Copy},
    {"AtnEditPaste", "貼上", QWebEnginePage::Paste, QKeySequence::Paste},
    {"AtnEditSelectAll", "全選", QWebEnginePage::SelectAll, QKeySequence::SelectAll},
};

} // namespace

EditingMenu::EditingMenu(QWidget* window)
    : QObject(window), m_window(window), m_menu(new QMenu(window)) {
    for (const Entry& e : kEntries) {
        auto* action = new QAction(QString::fromUtf8(e.caption), this);
        action->setObjectName(QString::fromLatin1(e.name));
        // Shown beside the entry; the page handles the keys itself.
        action->setShortcut(e.key);
        action->setShortcutContext(Qt::WidgetShortcut);
        const QWebEnginePage::WebAction webAction = e.action;
        connect(action, &QAction::triggered, this, [this, webAction] {
            if (m_target && m_target->page())
                m_target->page()->triggerAction(webAction);
        });
        m_menu->addAction(action);
        if (e.action == QWebEnginePage::Redo || e.action == QWebEnginePage::Paste)
            m_menu->addSeparator();
    }
}

void EditingMenu::attach(QWebEngineView* view) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The guarded pointer turns null when the view is deleted, so the handler can test it.
    QPointer<QWebEngineView> target(view);
    connect(view, &QWidget::customContextMenuRequested, this, [this, target](const QPoint& at) {
        if (target)
            menuFor(target)->popup(target->mapToGlobal(at));
    });
}

QMenu* EditingMenu::menuFor(QWebEngineView* view) {
    // Set before the menu opens, because the triggered handlers act on m_target.
    m_target = view;
    const auto actions = m_menu->actions();
    int entry = 0;
    for (QAction* action : actions) {
        // Separators have no row in kEntries; counting them would shift each later entry to the
        // wrong action.
        if (action->isSeparator())
            continue;
        const QAction* web = view->page() ? view->page()->action(kEntries[entry].action) : nullptr;
        // Without a page action to ask, the entry stays enabled.
        action->setEnabled(!web || web->isEnabled());
        ++entry;
    }
    return m_menu;
}

} // namespace trov
