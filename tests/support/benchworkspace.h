#pragma once

// The workspace the benchmark programs import and compose in.
#include "app/workspace.h"
#include "base/prompter.h"
#include "tests/support/programfoldercopy.h"

namespace trovtest {

// The workspace of the benchmark program, made at the first call on a copy of the
// program folder: nothing a run writes reaches the build's.
inline trov::Workspace& SharedWorkspace() {
    static trov::RecordingPrompter prompter;
    static ProgramFolderCopy program;
    static trov::Workspace* workspace = new trov::Workspace(program.path(), prompter);
    return *workspace;
}

} // namespace trovtest
