#pragma once

#include "base/result.h"

namespace trov {

// The outcome of an updater step that gives no value and whose failure the run expects
// and decides on: done, or the Error that would have been thrown. The run logs the
// failure in the step's own form and goes on. A step the run cannot go on after throws
// instead; a step that works through items (files, databases, statements, templates)
// gives each item's failure in its log as it goes on with the next, as the update log
// tells the agency.
using StepResult = Result<void>;

} // namespace trov
