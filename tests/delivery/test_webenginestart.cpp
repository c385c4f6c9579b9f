#include "base/webenginestart.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The switches the web engine starts with, from what the environment gives.
TEST(WebEngineStart, AddsItsSwitchesOnceAndKeepsTheGivenOnes) {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray savedBackend = qgetenv("QT_QUICK_BACKEND");
    const QByteArray savedGl = qgetenv("QT_XCB_GL_INTEGRATION");
    // A machine with a render node, and one without any graphics device.
    QTemporaryDir gpu, noGpu;
    ASSERT_TRUE(gpu.isValid() && noGpu.isValid());
    QFile node(gpu.filePath(QStringLiteral("renderD128")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    const QByteArray gpuFolder = gpu.path().toLocal8Bit();
    const char* gpuPath = gpuFolder.constData();
    const QByteArray noGpuFolder = noGpu.path().toLocal8Bit();
    const char* noGpuPath = noGpuFolder.constData();
    const bool root = geteuid() == 0;
    const QByteArray sandbox = root ? "--no-sandbox --no-zygote " : "";
    struct Case {
        const char* given;
        const char* givenBackend;
        trov::WebEngineStart start;
        QByteArray expected;
        QByteArray expectedBackend;
    };
    const Case cases[] = {
        {"",
         "",
         {.verbose = true, .gpuDevices = gpuPath},
         sandbox + "--renderer-process-limit=1 "
                   "--js-flags=--max-semi-space-size=1,--lite-mode,--no-expose-wasm",
         ""},
        {"",
         "",
         {.gpuDevices = gpuPath},
         sandbox + "--log-level=3 --renderer-process-limit=1 "
                   "--js-flags=--max-semi-space-size=1,--lite-mode,--no-expose-wasm",
         ""},
        {"--disable-gpu",
         "",
         {.testing = true, .verbose = true, .gpuDevices = gpuPath},
         "--disable-gpu --no-sandbox --no-zygote --renderer-process-limit=1 "
         "--js-flags=--max-semi-space-size=1,--lite-mode,--no-expose-wasm",
         ""},
        // A switch of the environment is not overridden or repeated.
        {" --log-level=0  --no-sandbox --renderer-process-limit=4 --js-flags=--jitless",
         "",
         {.testing = true, .gpuDevices = gpuPath},
         "--log-level=0 --no-sandbox --renderer-process-limit=4 --js-flags=--jitless --no-zygote",
         ""},
        // Without a graphics device nothing emulates one: Qt Quick draws in software and
        // Chromium composes without a GPU, unless the environment chose a backend.
        {"",
         "",
         {.verbose = true, .gpuDevices = noGpuPath},
         sandbox + "--renderer-process-limit=1 --disable-gpu "
                   "--js-flags=--max-semi-space-size=1,--lite-mode,--no-expose-wasm",
         "software"},
        {"",
         "opengl",
         {.verbose = true, .gpuDevices = noGpuPath},
         sandbox + "--renderer-process-limit=1 "
                   "--js-flags=--max-semi-space-size=1,--lite-mode,--no-expose-wasm",
         "opengl"},
    };
    for (const Case& c : cases) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.given);
        qputenv("QT_QUICK_BACKEND", c.givenBackend);
        qunsetenv("QT_XCB_GL_INTEGRATION");
        trov::PrepareWebEngineStart(c.start);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expected) << c.given;
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), c.expectedBackend) << c.given;
        // Drawn in software, no GL library is offered to the windows either.
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"),
                  c.expectedBackend == "software" && c.givenBackend[0] == '\0' ? "none" : "")
            << c.given;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    qputenv("QT_QUICK_BACKEND", savedBackend);
    qputenv("QT_XCB_GL_INTEGRATION", savedGl);
    qInstallMessageHandler(nullptr); // a quiet start silenced Qt's warnings
}

} // namespace
