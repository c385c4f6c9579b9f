#pragma once

#include "toolbar/toolbarinstaller.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QTimer;

namespace trov {

class Prompter;

// pinbar's only window: a small box saying "please waiting ......" while the toolbar
// is edited. The edit runs once from a timer shortly after start and closes the window.
class TFmPinbar : public QWidget {
    Q_OBJECT

public:
    TFmPinbar(const QStringList& arguments, const WinePrefix& prefix, Prompter& prompter,
              QWidget* parent = nullptr);

    ToolbarInstaller::Outcome outcome() const { return m_outcome; }

public Q_SLOTS:
    void editToolbar();

private:
    QStringList m_arguments;
    ToolbarInstaller m_installer;
    ToolbarInstaller::Outcome m_outcome = ToolbarInstaller::Outcome::Completed;
    QLabel* m_waitingLabel;
    QTimer* m_startTimer;
};

} // namespace trov
