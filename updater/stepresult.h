#pragma once

#include <QString>

#include <utility>

namespace trov {

// How the updater's steps report failure:
// - a step the run cannot go on after throws trov::Error (the run stops, and the text is
//   shown as the run's error);
// - a step whose failure the run expects and goes on after returns a StepResult (or,
//   for the download, a DownloadResult) that names why; the run logs that reason in the
//   step's own form and decides what follows;
// - a step that works through items (files, databases, statements, templates) logs an
//   item's failure where it happens, as part of its account of that item, and goes on
//   with the next: that is not the step's failure.
// No step logs its own failure and returns false.
struct StepResult {
    bool completed = true;
    QString reason; // why the step ended early; empty when it completed

    static StepResult Done() { return {}; }
    static StepResult EndedEarly(QString why) { return {false, std::move(why)}; }
    explicit operator bool() const { return completed; }
};

} // namespace trov
