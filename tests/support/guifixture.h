#pragma once

#include "tests/support/programfoldercopy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include <functional>

// Lets events run until condition holds; false when it did not within a generous time.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs a script in a page and waits for its result.
inline QVariant RunScript(QWebEnginePage* page, const QString& script,
                          quint32 world = QWebEngineScript::ApplicationWorld) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    return result;
}
