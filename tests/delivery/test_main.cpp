#include "base/runtimefolder.h"
#include "tests/support/privatedatahome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The deliveries wait for external programs in an event loop, which needs an application.
int main(int argc, char** argv) {
    // As the programs do: no "XDG_RUNTIME_DIR not set" when the build lists the tests.
    trov::PrepareRuntimeFolder();
    const trovtest::PrivateDataHome dataHome;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
