#pragma once

namespace trov {

class StepProgress;
class UpdateLog;
struct UpdateRun;

// The steps of the update run that work on what the download brought: the toolbar
// registration, the structure of the databases, the merge of their rows and the
// booking-class names. The run calls them in its order; each logs through log.
class DataSteps {
public:
    virtual ~DataSteps() = default;
    virtual void registerButtonBar(const UpdateRun& run, UpdateLog& log,
                                   StepProgress& progress) = 0;
    virtual void syncStructure(const UpdateRun& run, UpdateLog& log, StepProgress& progress) = 0;
    virtual void mergeData(const UpdateRun& run, UpdateLog& log, StepProgress& progress) = 0;
    virtual void refreshClasses(const UpdateRun& run, UpdateLog& log, StepProgress& progress) = 0;
};

// The data steps of a build that has none: each does nothing.
class NoDataSteps : public DataSteps {
public:
    void registerButtonBar(const UpdateRun&, UpdateLog&, StepProgress&) override {}
    void syncStructure(const UpdateRun&, UpdateLog&, StepProgress&) override {}
    void mergeData(const UpdateRun&, UpdateLog&, StepProgress&) override {}
    void refreshClasses(const UpdateRun&, UpdateLog&, StepProgress&) override {}
};

} // namespace trov
