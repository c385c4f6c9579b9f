#pragma once

namespace trov {

// How a process uses Qt WebEngine.
struct WebEngineStart {
    // Draws nothing on a screen (trov-cli, tests, benchmarks): without a display it
    // renders offscreen.
    bool headless = false;
    // A test or benchmark: only its own fixtures are rendered, so Chromium's sandbox,
    // which cannot start in many containers, stays off.
    bool testing = false;
    // Chromium's and Qt's start-up and graphics diagnostics on standard error; otherwise
    // only errors are printed.
    bool verbose = false;
};

// Decides Qt WebEngine's start switches for every program, test and benchmark. Call
// before the application object is created. Switches the environment already gives are
// kept; as root the sandbox is switched off, as Chromium refuses to start it there.
void PrepareWebEngineStart(const WebEngineStart& start = {});

} // namespace trov
