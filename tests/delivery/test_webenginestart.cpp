#include "base/webenginestart.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The switches the web engine starts with, from what the environment gives.
TEST(WebEngineStart, AddsItsSwitchesOnceAndKeepsTheGivenOnes) {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool root = geteuid() == 0;
    struct Case {
        const char* given;
        trov::WebEngineStart start;
        QByteArray expected;
    };
    const Case cases[] = {
        {"",
         {.verbose = true},
         root ? "--no-sandbox --renderer-process-limit=1" : "--renderer-process-limit=1"},
        {"",
         {},
         root ? "--no-sandbox --log-level=3 --renderer-process-limit=1"
              : "--log-level=3 --renderer-process-limit=1"},
        {"--disable-gpu",
         {.testing = true, .verbose = true},
         "--disable-gpu --no-sandbox --renderer-process-limit=1"},
        // A switch of the environment is not overridden or repeated.
        {" --log-level=0  --no-sandbox --renderer-process-limit=4",
         {.testing = true},
         "--log-level=0 --no-sandbox --renderer-process-limit=4"},
    };
    for (const Case& c : cases) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.given);
        trov::PrepareWebEngineStart(c.start);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expected) << c.given;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    qInstallMessageHandler(nullptr); // a quiet start silenced Qt's warnings
}

} // namespace
