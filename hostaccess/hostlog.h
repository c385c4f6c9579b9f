#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace trov {

// The log of host exchanges: every request, response and error, in memory while the
// program runs. A log window shows it live through the signals.
//
// While nothing listens to linesAppended, appended texts are kept whole (sharing the
// caller's string) and cut into lines only when the lines or the text are asked for: an
// import logs every reply of the host, and most logs are never looked at line by line.
class HostLog : public QObject {
    Q_OBJECT
public:
    explicit HostLog(QObject* parent = nullptr) : QObject(parent) {}

    // Appends a text at the end. A text holding line breaks (CR LF or LF) becomes
    // several lines.
    void append(const QString& text);
    // Appends an XML text in log form: as append() of the text with a line break (CR LF)
    // inserted between every ">" and a directly following "<".
    void appendXml(const QString& xml);
    void clear();

    const QStringList& lines() const;
    // All lines, each ended by a line feed.
    QString text() const;
    // Writes text() as UTF-8 to path, whole or not at all. Throws trov::Error naming
    // the file.
    void saveTo(const QString& path) const;

Q_SIGNALS:
    // The lines just appended by one append() or appendXml() call.
    void linesAppended(const QStringList& lines);
    void cleared();

private:
    // A text appended but not yet cut into lines.
    struct Pending {
        QString text;
        bool xml; // also breaks between ">" and "<"
    };
    void add(const QString& text, bool xml);
    void flush() const;

    mutable QStringList m_lines;
    mutable QList<Pending> m_pending; // after m_lines, in order
};

} // namespace trov
