#pragma once

#include <QString>

namespace trov {

// What an updater step shows while it works: the step display, the progress bar and a
// chance for the window to repaint. The defaults show nothing (batch runs and tests).
class StepProgress {
public:
    virtual ~StepProgress() = default;
    virtual void showStep(const QString& text) {}
    virtual void setMaximum(int maximum) {}
    virtual void setValue(int value) {}
    virtual void processEvents() {}
};

} // namespace trov
