/*
 * Writes indented JSON as UTF-8 into a buffer that goes out to m_out in large pieces, so a long
 * document need not be held whole. m_hasMember is a stack with one flag per open object or array:
 * its depth gives the indentation, its top says whether a comma is due. m_afterKey marks a key
 * still waiting for its value. Callers must pair each begin with its end and follow each key with
 * one value. Output below the spill size stays buffered until flush().
 */
#include "jsonstream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace trov::cli {

namespace {
// A threshold, not a limit: a long string is appended whole before the size is tested.
constexpr qsizetype kSpillSize = 64 * 1024;
constexpr char kHexDigits[] = "0123456789abcdef";
} // namespace

// Places whatever comes before a key or value. After a key that is nothing, and the same holds at
// the top level. Otherwise it starts a new line: in [1, 2] the 1 follows a line break and four
// spaces, the 2 a comma, a line break and four spaces.
void JsonStream::beginValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasMember.isEmpty())
        return;
    m_buffer.append(m_hasMember.last() ? ",\n" : "\n");
    m_hasMember.last() = true;
    indent(m_hasMember.size());
}

// The separator belongs to the enclosing container, so it is written before the new level is
// pushed.
void JsonStream::open(char bracket) {
    beginValue();
    m_buffer.append(bracket);
    m_hasMember.append(false);
}

// Popping first puts the closing bracket at the indentation of the line that opened it. At least
// one container must be open.
void JsonStream::close(char bracket) {
    m_hasMember.removeLast();
    m_buffer.append('\n');
    indent(m_hasMember.size());
    m_buffer.append(bracket);
    if (m_hasMember.isEmpty())
        m_buffer.append('\n'); // the document's last line ends too
    spill();
}

void JsonStream::beginObject() {
    open('{');
}

void JsonStream::endObject() {
    close('}');
}

void JsonStream::beginArray() {
    open('[');
}

void JsonStream::endArray() {
    close(']');
}

void JsonStream::key(QStringView name) {
    beginValue();
    m_buffer.append('"');
    appendEscaped(name);
    m_buffer.append("\": ");
    // Set only now, because beginValue() above would otherwise take the key itself for a value and
    // leave out its comma and line break.
    m_afterKey = true;
}

void JsonStream::string(QStringView text) {
    beginValue();
    m_buffer.append('"');
    appendEscaped(text);
    m_buffer.append('"');
    spill();
}

void JsonStream::value(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        beginObject();
        // The copy gives both iterators one object to point into; each toObject() call returns a
        // separate one.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            // The parameter hides the method's name, hence this->.
            this->value(it.value());
        }
        endObject();
        return;
    }
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue& element : value.toArray())
            this->value(element);
        endArray();
        return;
    case QJsonValue::String:
        string(value.toString());
        return;
    case QJsonValue::Bool:
        beginValue();
        m_buffer.append(value.toBool() ? "true" : "false");
        return;
    case QJsonValue::Double: {
        // Numbers are rare here: QJsonDocument writes them, inside an array it then drops.
        beginValue();
        const QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the two brackets: "[1.5]" has 5 characters, and the 3 from position 1 are 1.5.
        m_buffer.append(compact.mid(1, compact.size() - 2));
        return;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        beginValue();
        m_buffer.append("null");
        return;
    }
}

void JsonStream::indent(qsizetype levels) {
    m_buffer.append(QByteArray(levels * 4, ' '));
}

void JsonStream::appendEscaped(QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        // Printable ASCII other than the quote and the backslash is copied as it is. Each continue
        // in the switch below also goes on to the next character of the loop.
        if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
            m_buffer.append(char(u));
            continue;
        }
        switch (u) {
        case u'"':
            m_buffer.append("\\\"");
            continue;
        case u'\\':
            m_buffer.append("\\\\");
            continue;
        case u'\b':
            m_buffer.append("\\b");
            continue;
        case u'\f':
            m_buffer.append("\\f");
            continue;
        case u'\n':
            m_buffer.append("\\n");
            continue;
        case u'\r':
            m_buffer.append("\\r");
            continue;
        case u'\t':
            m_buffer.append("\\t");
            continue;
        default:
            break;
        }
        char32_t code = u;
        bool escape = u < 0x20;
        if (QChar::isHighSurrogate(u)) {
            // A valid pair uses up two units and becomes one code point: D83D DE00 gives U+1F600,
            // written below as F0 9F 98 80.
            if (p != end && QChar::isLowSurrogate(*p))
                code = QChar::surrogateToUcs4(u, *p++);
            else
                escape = true; // a lone half of a pair has no UTF-8 form
        } else if (QChar::isLowSurrogate(u)) {
            escape = true;
        }
        if (escape) {
            const char hex[] = {'\\',
                                'u',
                                kHexDigits[(u >> 12) & 0xf],
                                kHexDigits[(u >> 8) & 0xf],
                                kHexDigits[(u >> 4) & 0xf],
                                kHexDigits[u & 0xf]};
            m_buffer.append(hex, sizeof hex);
        } else if (code < 0x800) {
            // UTF-8 by hand, six bits to each following byte: U+00E9 gives C3 A9, and U+20AC in
            // the next branch E2 82 AC.
            m_buffer.append(char(0xc0 | (code >> 6)));
            m_buffer.append(char(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            m_buffer.append(char(0xe0 | (code >> 12)));
            m_buffer.append(char(0x80 | ((code >> 6) & 0x3f)));
            m_buffer.append(char(0x80 | (code & 0x3f)));
        } else {
            m_buffer.append(char(0xf0 | (code >> 18)));
            m_buffer.append(char(0x80 | ((code >> 12) & 0x3f)));
            m_buffer.append(char(0x80 | ((code >> 6) & 0x3f)));
            m_buffer.append(char(0x80 | (code & 0x3f)));
        }
    }
}

// Called after strings and closing brackets, so keys, numbers, booleans and nulls wait in the
// buffer for the next of those.
void JsonStream::spill() {
    if (m_buffer.size() >= kSpillSize)
        flush();
}

void JsonStream::flush() {
    if (m_buffer.isEmpty())
        return;
    std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_out);
    m_buffer.resize(0); // keeps its room for what follows
}

} // namespace trov::cli
