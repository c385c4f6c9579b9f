#pragma once

#include "savedfile.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace trov {

class PdfConverter;

// What became of one PDF save: made, or the agent's message and the converter's reason.
struct PdfSaveOutcome {
    bool made = false;
    QString message;
    QString reason;
};

// Converts prepared PDF saves on several threads at once, while the caller composes the
// next documents. Every thread has a converter of its own, made, used and destroyed on
// that thread, so that one document's engine, private folder and failure never touch
// another's. Saves are taken in the order given.
class PdfConversionPool {
public:
    using ConverterMaker = std::function<std::unique_ptr<PdfConverter>()>;

    // makeConverter is called once on each of the threads; the threads start their
    // converters' engines at once (PdfConverter::prepare).
    PdfConversionPool(ConverterMaker makeConverter, int threads);
    // Converts what was given, then ends the threads and their converters.
    ~PdfConversionPool();
    PdfConversionPool(const PdfConversionPool&) = delete;
    PdfConversionPool& operator=(const PdfConversionPool&) = delete;

    // Queues save; the outcome is ready once its PDF was made or failed.
    std::future<PdfSaveOutcome> convert(std::shared_ptr<const PreparedPdfSave> save);

    // The threads for a batch of documents: up to 3, no more than the processors or the
    // documents.
    static int threadsFor(qsizetype documents);

private:
    struct Task {
        std::shared_ptr<const PreparedPdfSave> save;
        std::promise<PdfSaveOutcome> outcome;
    };
    void work();

    ConverterMaker m_makeConverter;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace trov
