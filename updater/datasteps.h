#pragma once

#include "datamerge.h"
#include "stepresult.h"

#include <QString>

#include <functional>

namespace trov {

class StepProgress;
class UpdateLog;
struct UpdateRun;

// The steps of the update run that work on what the download brought: the toolbar
// registration, the structure of the databases, the merge of their rows and the
// booking-class names. The run calls them in its order; each logs its work through log.
// A step that fails as a whole throws trov::Error (the run stops) or, for the merge and
// the class refresh, returns why it ended early (the run logs it and goes on).
class DataSteps {
public:
    virtual ~DataSteps() = default;
    virtual void registerButtonBar(const UpdateRun& run, UpdateLog& log,
                                   StepProgress& progress) = 0;
    virtual void syncStructure(const UpdateRun& run, UpdateLog& log, StepProgress& progress) = 0;
    virtual StepResult mergeData(const UpdateRun& run, UpdateLog& log, StepProgress& progress) = 0;
    virtual StepResult refreshClasses(const UpdateRun& run, UpdateLog& log,
                                      StepProgress& progress) = 0;
};

// The data steps of a build that has none: each does nothing.
class NoDataSteps : public DataSteps {
public:
    void registerButtonBar(const UpdateRun&, UpdateLog&, StepProgress&) override {}
    void syncStructure(const UpdateRun&, UpdateLog&, StepProgress&) override {}
    StepResult mergeData(const UpdateRun&, UpdateLog&, StepProgress&) override {
        return StepResult();
    }
    StepResult refreshClasses(const UpdateRun&, UpdateLog&, StepProgress&) override {
        return StepResult();
    }
};

// The data steps on the installation: the Focalpoint button bar, the structure
// synchronisation and the merge of the fetched databases, and the booking-class names
// read from the reservation host.
class InstallationDataSteps : public DataSteps {
public:
    struct Services {
        // The template choice of a manual run; null picks no template.
        TemplateChooser* chooser = nullptr;
        // The simulated host's folder; empty when no host is configured (the class
        // refresh then logs that the reservation desktop is not running).
        QString hostFolder;
        // Lets pending window messages run between terminal lines; may be empty.
        std::function<void()> pump;
        // Tells the user to sign in to the reservation desktop, when the class refresh's
        // entry is refused for that; may be empty.
        std::function<void()> askToSignIn;
    };

    explicit InstallationDataSteps(Services services) : m_services(std::move(services)) {}

    // The window that asks for templates exists only after the steps are made.
    void setTemplateChooser(TemplateChooser* chooser) { m_services.chooser = chooser; }
    void setSignInRequest(std::function<void()> ask) { m_services.askToSignIn = std::move(ask); }

    // Throws trov::Error when the button bar cannot be registered: the run stops there.
    void registerButtonBar(const UpdateRun& run, UpdateLog& log, StepProgress& progress) override;
    void syncStructure(const UpdateRun& run, UpdateLog& log, StepProgress& progress) override;
    StepResult mergeData(const UpdateRun& run, UpdateLog& log, StepProgress& progress) override;
    StepResult refreshClasses(const UpdateRun& run, UpdateLog& log,
                              StepProgress& progress) override;

private:
    Services m_services;
};

// The template choice of a run without a window: every template, as such a run takes
// the default answer of every question.
class EveryTemplateChooser : public TemplateChooser {
public:
    QList<bool> chooseTemplates(const QStringList& items) override {
        return QList<bool>(items.size(), true);
    }
};

} // namespace trov
