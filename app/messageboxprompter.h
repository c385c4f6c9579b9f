#pragma once

#include "base/prompter.h"

#include <QPointer>
#include <QWidget>

namespace trov {

// The program's message boxes as dialogs over the main window.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void error(const QString& text) override;
    void errorWithDetails(const QString& text, const QString& details) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace trov
