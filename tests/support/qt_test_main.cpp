// The tests' main: a Qt application object (with widgets for the window tests) around
// GoogleTest, so that event loops, timers and windows work inside the tests.
#ifdef TROV_WIDGET_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "base/runtimefolder.h"
#include "base/webenginestart.h"
#include "privatedatahome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // As the programs do: no "XDG_RUNTIME_DIR not set" when the build lists the tests.
    trov::PrepareRuntimeFolder();
    const trovtest::PrivateDataHome dataHome;
#ifdef TROV_WIDGET_TESTS
    // Windows are tested without a display, also when the build lists the tests.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    trov::PrepareWebEngineStart({.headless = true, .testing = true, .verbose = true});
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
