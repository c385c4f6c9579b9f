#pragma once

#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace trov {

// Runs work in a thread of its own, so that a window stays responsive while it waits on
// the network, then calls done on context's thread with what work threw (empty when it
// ended normally). done is not called once context is gone. work must hold copies of
// everything it reads: it may outlive context.
inline void RunInBackground(QObject* context, std::function<void()> work,
                            std::function<void(std::exception_ptr failure)> done) {
    auto failure = std::make_shared<std::exception_ptr>();
    QThread* thread = QThread::create([work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    QObject::connect(thread, &QThread::finished, context,
                     [done = std::move(done), failure] { done(*failure); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace trov
