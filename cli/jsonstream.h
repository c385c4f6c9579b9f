#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QStringView>

#include <cstdio>

namespace trov::cli {

// Writes JSON as it is produced, in the bytes QJsonDocument's indented form gives (four
// spaces a level, members as "name": value, strings escaped the same way), so that a
// large document never has to be held as a tree. The caller writes an object's members
// in the order QJsonObject keeps them: ascending by name.
class JsonStream {
public:
    explicit JsonStream(std::FILE* out) : m_out(out) {}
    ~JsonStream() { flush(); }
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the object being written.
    void key(QStringView name);
    void string(QStringView text);
    // A whole value, for the small parts of a document.
    void value(const QJsonValue& value);
    // Hands what is buffered to the file (which keeps its own buffer).
    void flush();

private:
    void beginValue();
    void open(char bracket);
    void close(char bracket);
    void indent(qsizetype levels);
    void appendEscaped(QStringView text);
    void spill();

    std::FILE* m_out;
    QByteArray m_buffer;
    // One entry per open object or array: whether it has a member yet.
    QList<bool> m_hasMember;
    bool m_afterKey = false;
};

} // namespace trov::cli
