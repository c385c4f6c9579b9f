#include "updatelog.h"

#include "base/clock.h"

namespace trov {

void UpdateLog::append(const QString& text) {
    const QString line =
        Clock::now().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + text;
    m_lines.append(line);
    if (m_sink)
        m_sink(line);
}

} // namespace trov
