#pragma once

#include "base/prompter.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace trov {

// The programs' message boxes as dialogs over their window. The caption is the
// application's display name unless one is given; a yes/no question shows the warning
// icon unless the caller asks for the question mark.
class MessageBoxPrompter : public Prompter {
public:
    enum class QuestionIcon { Warning, Question };

    explicit MessageBoxPrompter(QWidget* parent = nullptr, QString caption = {},
                                QuestionIcon questionIcon = QuestionIcon::Warning)
        : m_parent(parent), m_caption(std::move(caption)), m_questionIcon(questionIcon) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void error(const QString& text) override;
    void errorWithDetails(const QString& text, const QString& details) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
    QString caption() const;

    QPointer<QWidget> m_parent;
    QString m_caption;
    QuestionIcon m_questionIcon;
};

} // namespace trov
