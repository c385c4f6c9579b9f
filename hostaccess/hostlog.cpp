#include "hostlog.h"

#include "base/atomicfile.h"

#include <QMetaMethod>

namespace trov {
namespace {

// Calls line(start, end) for every line of text, in order: the text is cut at every LF,
// and a CR that ends a line is left out; an XML text is also cut between every ">" and a
// directly following "<".
template <typename Line> void ForEachLine(const QString& text, bool xml, Line&& line) {
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    auto upTo = [&](qsizetype start, qsizetype end) {
        if (end > start && data[end - 1] == QLatin1Char('\r'))
            --end;
        line(start, end);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\n')) {
            upTo(start, i);
            start = i + 1;
        } else if (xml && c == QLatin1Char('>') && i + 1 < size &&
                   data[i + 1] == QLatin1Char('<')) {
            line(start, i + 1);
            start = i + 1;
        }
    }
    upTo(start, size);
}

void AppendLines(QStringList& lines, const QString& text, bool xml) {
    ForEachLine(text, xml, [&](qsizetype start, qsizetype end) {
        lines.append(start == 0 && end == text.size() ? text : text.mid(start, end - start));
    });
}

} // namespace

void HostLog::append(const QString& text) {
    add(text, false);
}

void HostLog::appendXml(const QString& xml) {
    add(xml, true);
}

void HostLog::add(const QString& text, bool xml) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&HostLog::linesAppended))) {
        m_pending.append({text, xml});
        return;
    }
    QStringList added;
    AppendLines(added, text, xml);
    flush();
    m_lines.append(added);
    Q_EMIT linesAppended(added);
}

void HostLog::flush() const {
    for (const Pending& p : std::as_const(m_pending))
        AppendLines(m_lines, p.text, p.xml);
    m_pending.clear();
}

void HostLog::clear() {
    m_lines.clear();
    m_pending.clear();
    Q_EMIT cleared();
}

const QStringList& HostLog::lines() const {
    flush();
    return m_lines;
}

QString HostLog::text() const {
    if (m_lines.isEmpty() && m_pending.isEmpty())
        return {};
    // Written straight from the kept texts, without cutting them into lines first.
    qsizetype size = 0;
    for (const QString& line : m_lines)
        size += line.size() + 1;
    for (const Pending& p : m_pending)
        size += p.text.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString& line : m_lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    for (const Pending& p : m_pending)
        ForEachLine(p.text, p.xml, [&](qsizetype start, qsizetype end) {
            text += QStringView(p.text).sliced(start, end - start);
            text += QLatin1Char('\n');
        });
    return text;
}

void HostLog::saveTo(const QString& path) const {
    WriteFileAtomically(path, text().toUtf8());
}

} // namespace trov
