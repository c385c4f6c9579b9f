#pragma once

#include "base/errors.h"

#include <optional>
#include <utility>

namespace trov {

// The outcome of an updater step that gives no value and whose failure the run expects
// and decides on (base/result.h's Result for a step without a value): done, or the
// Error that would have been thrown. The run logs the failure in the step's own form and
// goes on. A step the run cannot go on after throws instead; a step that works through
// items (files, databases, statements, templates) gives each item's failure in its log
// as it goes on with the next, as the update log tells the agency.
class StepResult {
public:
    StepResult() = default; // done
    StepResult(Error failure) : m_failure(std::move(failure)) {}

    bool ok() const noexcept { return !m_failure; }
    explicit operator bool() const noexcept { return ok(); }
    // Only for a result that is not ok().
    const Error& failure() const { return *m_failure; }

private:
    std::optional<Error> m_failure;
};

} // namespace trov
