/*
 * Converts prepared PDF saves on a fixed number of threads fed from one queue. convert puts a task
 * into the queue under the mutex and returns a future; each thread runs work, where it makes a
 * converter of its own, takes tasks from the front and answers each with an outcome, failures
 * included. The destructor waits until the tasks already queued are done.
 */
#include "pdfpool.h"

#include "pdfconverter.h"

#include "base/errors.h"

#include <QThread>

#include <algorithm>

namespace trov {

PdfConversionPool::PdfConversionPool(ConverterMaker makeConverter, int threads)
    : m_makeConverter(std::move(makeConverter)) {
    // At least one thread is started even for 0 or less, as otherwise no future would ever be
    // answered.
    for (int i = 0; i < std::max(threads, 1); ++i) {
        m_threads.emplace_back(QThread::create([this] { work(); }));
        m_threads.back()->start();
    }
}

PdfConversionPool::~PdfConversionPool() {
    {
        // Set under the mutex, so a thread that has just tested the condition but does not sleep
        // yet cannot miss the wake-up.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (const std::unique_ptr<QThread>& thread : m_threads)
        thread->wait();
}

int PdfConversionPool::threadsFor(qsizetype documents) {
    constexpr int kMostThreads = 3;
    // Ten documents on eight cores give 3 threads, on two cores 2; no documents still give 1.
    return int(std::clamp<qsizetype>(
        std::min<qsizetype>(documents, std::min(kMostThreads, QThread::idealThreadCount())), 1,
        kMostThreads));
}

std::future<PdfSaveOutcome>
PdfConversionPool::convert(std::shared_ptr<const PreparedPdfSave> save) {
    Task task{std::move(save), {}};
    // Taken before the task is moved into the queue, since from then on it belongs to a worker.
    std::future<PdfSaveOutcome> outcome = task.outcome.get_future();
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return outcome;
}

void PdfConversionPool::work() {
    std::unique_ptr<PdfConverter> converter;
    try {
        converter = m_makeConverter();
        converter->prepare();
    } catch (const Error&) {
        // Each save then says why it was not made.
        converter.reset();
    }
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // An empty queue after the wait means the pool is stopping. While tasks remain they
            // are taken even then.
            if (m_tasks.empty())
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        PdfSaveOutcome outcome;
        try {
            // A converter that could not be made at the start is tried again for each task, and a
            // new failure becomes that task's outcome.
            if (!converter)
                converter = m_makeConverter();
            ConvertPreparedPdf(*task.save, *converter);
            outcome.made = true;
        } catch (const PdfSaveError& e) {
            outcome.message = e.message();
            outcome.reason = e.reason();
        } catch (const Error& e) {
            outcome.message = task.save->failureMessage;
            outcome.reason = e.message();
        } catch (const std::exception& e) {
            outcome.message = task.save->failureMessage;
            outcome.reason = QString::fromLocal8Bit(e.what());
        }
        // Failures arrive as a normal value with made not set here, so the waiting side reads
        // message and reason instead of catching an exception.
        task.outcome.set_value(std::move(outcome));
    }
    converter.reset(); // its engine stops on the thread it ran on
}

} // namespace trov
