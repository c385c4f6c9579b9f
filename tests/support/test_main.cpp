// The main function of every test program: tests run without a display, and Qt
// WebEngine starts with the switches every test and benchmark uses. Set here rather than
// by ctest so that test listing and direct runs behave the same.
#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "privatedatahome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // As the programs do: no "XDG_RUNTIME_DIR not set" when the build lists the tests.
    trov::PrepareRuntimeFolder();
    const trovtest::PrivateDataHome dataHome;
    trov::PrepareWebEngineStart({.headless = true, .testing = true, .verbose = true});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
