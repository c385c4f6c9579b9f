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
    // Where the machine's graphics devices appear. Without one (a virtual machine, a
    // remote desktop, Xvfb) a GPU can only be emulated in software, at the cost of a
    // compiler and its buffers in every program (some 45 MiB); Qt Quick's own software
    // renderer then draws the pages, and Chromium composes them without a GPU.
    const char* gpuDevices = "/dev/dri";
};

// Decides Qt WebEngine's start switches for every program, test and benchmark. Call
// before the application object is created. Switches the environment already gives are
// kept (and a Qt Quick backend the environment names); as root the sandbox is switched
// off, as Chromium refuses to start it there.
void PrepareWebEngineStart(const WebEngineStart& start = {});

} // namespace trov
