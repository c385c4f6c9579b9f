#pragma once

#include "base/prompter.h"
#include "downloadfiles.h"

#include <cstdio>

namespace trov {

class DataSteps;
struct UpdateRun;

// The message boxes of a run without a window: each text goes to standard error, and a
// question is answered with its default button, Yes.
class ConsolePrompter : public Prompter {
public:
    explicit ConsolePrompter(std::FILE* out = stderr) : m_out(out) {}
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
    void print(const char* kind, const QString& text);
    std::FILE* m_out;
};

// The options of a real run: programs started detached, pauses that keep Qt's events
// moving.
DownloadOptions StandardDownloadOptions();

// "update --batch": the run without a window; every log line is also printed to
// standard output. Returns the exit status: 0 after a successful run whose date was
// recorded, 1 otherwise.
int RunBatch(UpdateRun& run, DataSteps& steps, const DownloadOptions& options);

} // namespace trov
