#pragma once

#include "updater/datamerge.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QListWidget;

namespace trov {

// The choice of the downloaded templates to merge: one check item "sno-name" per
// template, all unchecked at first, with check all, uncheck all and OK. The checks count
// however the window is closed.
class TFmTemplateSel : public QDialog {
    Q_OBJECT
public:
    explicit TFmTemplateSel(const QStringList& items, QWidget* parent = nullptr);

    // The check state of every item, in the order given.
    QList<bool> checkStates() const;

private:
    void setEveryItemChecked(bool checked);

    QListWidget* m_checkList;
};

// The template choice of a manual run with a window: TFmTemplateSel shown modally over
// the updater's window.
class TemplateSelChooser : public TemplateChooser {
public:
    explicit TemplateSelChooser(QWidget* parent) : m_parent(parent) {}
    QList<bool> chooseTemplates(const QStringList& items) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace trov
