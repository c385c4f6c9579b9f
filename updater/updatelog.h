#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

// The updater's log: every line is the time of day as "hh:mm:ss", a space and the text.
// The lines are kept for update.log; each one is also handed to the sink as it is added,
// so the window and the batch run can show it at once.
class UpdateLog {
public:
    using Sink = std::function<void(const QString& line)>;

    explicit UpdateLog(Sink sink = {}) : m_sink(std::move(sink)) {}

    void append(const QString& text);
    const QStringList& lines() const { return m_lines; }

private:
    Sink m_sink;
    QStringList m_lines;
};

} // namespace trov
