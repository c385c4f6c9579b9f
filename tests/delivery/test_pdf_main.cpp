#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "tests/support/privatedatahome.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Qt WebEngine needs a GUI application, created after its start switches are decided.
// The tests draw nothing on screen.
int main(int argc, char** argv) {
    // As the programs do: no "XDG_RUNTIME_DIR not set" when the build lists the tests.
    trov::PrepareRuntimeFolder();
    const trovtest::PrivateDataHome dataHome;
    trov::PrepareWebEngineStart({.headless = true, .testing = true, .verbose = true});
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
