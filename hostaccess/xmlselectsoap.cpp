#include "xmlselectsoap.h"

#include "automation.h"

#include <QByteArrayView>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <cstring>

namespace trov::xmlselect {
namespace {

const QString kSoapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kComplete = QStringLiteral("><");
const QString kMore = QStringLiteral(")><");

bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Text escaped for an element or a double-quoted attribute. Characters XML cannot carry
// are refused: the host would reject the whole envelope.
QString Escaped(const QString& text, const QString& what) {
    QString out;
    out.reserve(text.size() + 16);
    for (const char32_t c : text.toUcs4()) {
        if (!IsXmlChar(c))
            throw AutomationError(
                QStringLiteral("The %1 holds the character U+%2, which cannot be sent to the host")
                    .arg(what)
                    .arg(uint(c), 4, 16, QLatin1Char('0')));
        switch (c) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\r':
            out += QStringLiteral("&#13;");
            break;
        default:
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

// Where an offset into UTF-8 text lies, as a reader counts: line and column from 1.
QString PositionAt(QByteArrayView text, ptrdiff_t offset) {
    const QByteArrayView before = text.first(qBound<qsizetype>(0, qsizetype(offset), text.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("line %1, column %2")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.sliced(lineStart)).size() + 1);
}

// The end of the start tag that begins at start: the ">" outside quoted attribute values.
qsizetype StartTagEnd(const QString& xml, qsizetype start) {
    QChar quote;
    for (qsizetype i = start; i < xml.size(); ++i) {
        const QChar c = xml.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return xml.size();
}

// The end of the element that begins at start ("<"): just past its end tag. The text is
// well-formed XML, as the parser found.
qsizetype ElementEnd(QByteArrayView xml, qsizetype start) {
    int depth = 0;
    qsizetype at = start;
    auto skipPast = [&](const char* end, qsizetype from) {
        const qsizetype found = xml.indexOf(end, from);
        return found < 0 ? xml.size() : found + qsizetype(std::strlen(end));
    };
    while (at < xml.size()) {
        at = xml.indexOf('<', at);
        if (at < 0)
            return xml.size();
        const QByteArrayView rest = xml.sliced(at);
        if (rest.startsWith("<!--")) {
            at = skipPast("-->", at + 4);
        } else if (rest.startsWith("<![CDATA[")) {
            at = skipPast("]]>", at + 9);
        } else if (rest.startsWith("<?") || rest.startsWith("<!")) {
            at = skipPast(">", at + 2);
        } else if (rest.startsWith("</")) {
            at = skipPast(">", at + 2);
            if (--depth == 0)
                return at;
        } else {
            // A start tag: its ">" is the first outside quoted attribute values.
            char quote = 0;
            qsizetype i = at + 1;
            for (; i < xml.size(); ++i) {
                const char c = xml[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool empty = i > at && xml[i - 1] == '/';
            at = i + 1;
            if (!empty)
                ++depth;
            else if (depth == 0)
                return at;
        }
    }
    return xml.size();
}

QLatin1StringView LocalName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return QLatin1StringView(colon ? colon + 1 : name);
}

QString Prefix(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? QString::fromUtf8(name, colon - name) : QString();
}

// The namespace declarations of one element: prefix (empty: the default) -> namespace.
void AddDeclarations(const pugi::xml_node& node, QHash<QString, QString>& declared) {
    for (const pugi::xml_attribute& a : node.attributes()) {
        const char* name = a.name();
        if (std::strcmp(name, "xmlns") == 0)
            declared.insert(QString(), QString::fromUtf8(a.value()));
        else if (std::strncmp(name, "xmlns:", 6) == 0)
            declared.insert(QString::fromUtf8(name + 6), QString::fromUtf8(a.value()));
    }
}

// The namespace of an element's name, from its own and its ancestors' declarations.
QString NamespaceOf(pugi::xml_node node) {
    const QString prefix = Prefix(node);
    const QByteArray attribute =
        prefix.isEmpty() ? QByteArrayLiteral("xmlns") : "xmlns:" + prefix.toUtf8();
    for (; node.type() == pugi::node_element; node = node.parent())
        if (const pugi::xml_attribute a = node.attribute(attribute.constData()))
            return QString::fromUtf8(a.value());
    return QString();
}

// All text inside an element, its descendants' included.
QString AllText(const pugi::xml_node& node) {
    QString text;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
        else if (child.type() == pugi::node_element)
            text += AllText(child);
    }
    return text;
}

// Reads one response envelope.
class AnswerReader {
public:
    AnswerReader(const QByteArray& body, QString method)
        : m_body(body), m_method(std::move(method)) {}

    Answer read() {
        // Text of white space alone is kept where it is all an element holds: a result that
        // is text keeps it, the indentation between elements is not read at all.
        const pugi::xml_parse_result parsed = m_document.load_buffer(
            m_body.constData(), size_t(m_body.size()),
            pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
        if (parsed.status == pugi::status_no_document_element)
            fail(QStringLiteral("it is not a SOAP envelope"));
        if (!parsed)
            fail(QStringLiteral("%1 at %2")
                     .arg(QString::fromUtf8(parsed.description()),
                          PositionAt(m_body, parsed.offset)));
        const pugi::xml_node envelope = m_document.document_element();
        if (LocalName(envelope) != QLatin1String("Envelope") ||
            NamespaceOf(envelope) != kSoapNamespace)
            fail(QStringLiteral("it is not a SOAP envelope"));
        AddDeclarations(envelope, m_scope);
        const QString response = m_method + QStringLiteral("Response");
        bool answered = false;
        for (const pugi::xml_node& body : envelope.children()) {
            if (body.type() != pugi::node_element || LocalName(body) != QLatin1String("Body"))
                continue;
            AddDeclarations(body, m_scope);
            for (const pugi::xml_node& part : body.children()) {
                if (part.type() != pugi::node_element)
                    continue;
                if (LocalName(part) == QLatin1String("Fault") &&
                    NamespaceOf(part) == kSoapNamespace) {
                    readFault(part);
                    answered = true;
                } else if (LocalName(part) == response) {
                    readResponse(part);
                    answered = true;
                }
            }
        }
        if (!answered)
            fail(QStringLiteral("its body holds neither %1Response nor a fault").arg(m_method));
        return m_answer;
    }

private:
    [[noreturn]] void fail(const QString& why) const {
        throw AutomationError(
            QStringLiteral("The host's answer to %1 cannot be read: %2").arg(m_method, why));
    }

    void readFault(const pugi::xml_node& fault) {
        m_answer.isFault = true;
        QString detail;
        for (const pugi::xml_node& part : fault.children()) {
            if (part.type() != pugi::node_element)
                continue;
            if (LocalName(part) == QLatin1String("faultcode"))
                m_answer.faultCode = AllText(part).trimmed();
            else if (LocalName(part) == QLatin1String("faultstring"))
                m_answer.faultText = AllText(part).trimmed();
            else if (LocalName(part) == QLatin1String("detail"))
                detail = AllText(part).simplified();
        }
        if (m_answer.faultText.isEmpty())
            m_answer.faultText = detail.isEmpty() ? QStringLiteral("the host reported a fault "
                                                                   "without a reason")
                                                  : detail;
        else if (!detail.isEmpty() && detail != m_answer.faultText)
            m_answer.faultText += QStringLiteral(": ") + detail;
    }

    void readResponse(const pugi::xml_node& response) {
        AddDeclarations(response, m_scope);
        const QString result = m_method + QStringLiteral("Result");
        for (const pugi::xml_node& part : response.children())
            if (part.type() == pugi::node_element && LocalName(part) == result)
                readResult(part);
    }

    // The result's own text, and its first element cut out of the envelope as it came,
    // carrying the declarations of the namespaces it inherited from the envelope.
    void readResult(const pugi::xml_node& result) {
        AddDeclarations(result, m_scope);
        bool elementTaken = false;
        for (const pugi::xml_node& part : result.children()) {
            if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
                m_answer.resultText += QString::fromUtf8(part.value());
            } else if (part.type() == pugi::node_element && !elementTaken) {
                elementTaken = true;
                const qsizetype start = qsizetype(part.offset_debug()) - 1; // its "<"
                if (start < 0 || m_body.at(start) != '<')
                    fail(QStringLiteral("the reply element cannot be located"));
                const qsizetype end = ElementEnd(m_body, start);
                QHash<QString, QString> declared;
                AddDeclarations(part, declared);
                m_answer.resultElement =
                    standalone(QString::fromUtf8(QByteArrayView(m_body).sliced(start, end - start)),
                               QString::fromUtf8(part.name()), declared);
            }
        }
    }

    // Whether the element's text may use the namespace prefix (empty: the default
    // namespace, used by any element name without a prefix). A false yes only declares a
    // namespace the element does not need.
    static bool MayUsePrefix(const QString& element, const QString& prefix) {
        if (prefix.isEmpty()) {
            static const QRegularExpression unprefixed(QStringLiteral(R"(</?[^\s/>:!?]+[\s/>])"));
            return element.contains(unprefixed);
        }
        const QString qualified = prefix + QLatin1Char(':');
        for (qsizetype at = element.indexOf(qualified); at > 0;
             at = element.indexOf(qualified, at + 1)) {
            const QChar before = element.at(at - 1);
            if (before == QLatin1Char('<') || before == QLatin1Char('/') || before.isSpace())
                return true;
        }
        return false;
    }

    QString standalone(QString element, const QString& name,
                       const QHash<QString, QString>& declared) const {
        const qsizetype tagEnd = StartTagEnd(element, 0);
        QString startTag = element.left(tagEnd);
        // No namespace is what a document of its own has anyway.
        static const QRegularExpression emptyDefault(QStringLiteral("\\s+xmlns\\s*=\\s*(\"\"|'')"));
        if (declared.contains(QString()) && declared.value(QString()).isEmpty())
            startTag.remove(emptyDefault);
        QString inherited;
        for (auto it = m_scope.cbegin(); it != m_scope.cend(); ++it) {
            const QString& prefix = it.key();
            const QString& uri = it.value();
            if (uri.isEmpty() || prefix == QLatin1String("xml") || declared.contains(prefix) ||
                !MayUsePrefix(element, prefix))
                continue;
            inherited += (prefix.isEmpty() ? QStringLiteral(" xmlns=\"")
                                           : QStringLiteral(" xmlns:%1=\"").arg(prefix)) +
                         Escaped(uri, QStringLiteral("namespace")) + QLatin1Char('"');
        }
        startTag.insert(1 + name.size(), inherited);
        return startTag + element.mid(tagEnd);
    }

    const QByteArray& m_body;
    QString m_method;
    pugi::xml_document m_document;
    QHash<QString, QString> m_scope; // prefix -> namespace of the ancestors of the result
    Answer m_answer;
};

} // namespace

QByteArray Envelope(const QString& method, const QList<Parameter>& parameters) {
    QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/"
                                  "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/"
                                  "XMLSchema\" xmlns:soap=\"") +
                   kSoapNamespace + QStringLiteral("\"><soap:Body><") + method +
                   QStringLiteral(" xmlns=\"") + QLatin1String(kNamespace) + QStringLiteral("\">");
    for (const Parameter& p : parameters) {
        body += QLatin1Char('<') + p.name + QLatin1Char('>');
        body += p.isXml ? p.content : Escaped(p.content, p.name);
        body += QStringLiteral("</") + p.name + QLatin1Char('>');
    }
    body += QStringLiteral("</") + method + QStringLiteral("></soap:Body></soap:Envelope>");
    return body.toUtf8();
}

QByteArray SoapAction(const QString& method) {
    return '"' + QByteArray(kNamespace) + '/' + method.toLatin1() + '"';
}

QString BareRequestElement(const QString& text) {
    const QByteArray request = (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).toUtf8();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(request.constData(), size_t(request.size()),
                             pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed && parsed.status != pugi::status_no_document_element)
        throw AutomationError(
            QStringLiteral("The structured request is not well-formed XML: %1 "
                           "at %2")
                .arg(QString::fromUtf8(parsed.description()), PositionAt(request, parsed.offset)));
    pugi::xml_node root;
    int roots = 0;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_doctype)
            throw AutomationError(QStringLiteral("The structured request holds a document type "
                                                 "declaration, which the host does not take"));
        if (node.type() == pugi::node_element && roots++ == 0)
            root = node;
    }
    const qsizetype start = root ? qsizetype(root.offset_debug()) - 1 : -1; // its "<"
    if (roots != 1 || start < 0 || request.at(start) != '<')
        throw AutomationError(QStringLiteral("The structured request must be one XML element"));
    return QString::fromUtf8(
        QByteArrayView(request).sliced(start, ElementEnd(request, start) - start));
}

Answer ParseAnswer(const QByteArray& body, const QString& method) {
    if (!QByteArrayView(body).isValidUtf8())
        throw AutomationError(
            QStringLiteral("The host's answer to %1 is not valid UTF-8").arg(method));
    return AnswerReader(body, method).read();
}

bool IsSessionFault(const Answer& answer) {
    if (!answer.isFault)
        return false;
    const QString text = answer.faultText.toLower();
    if (!text.contains(QLatin1String("token")) && !text.contains(QLatin1String("session")))
        return false;
    static const QStringList kinds = {
        QStringLiteral("expired"),   QStringLiteral("invalid"),        QStringLiteral("unknown"),
        QStringLiteral("not found"), QStringLiteral("does not exist"), QStringLiteral("timed out")};
    return std::any_of(kinds.cbegin(), kinds.cend(),
                       [&](const QString& kind) { return text.contains(kind); });
}

Screen ParseScreen(const QString& text) {
    Screen screen;
    if (text.contains(QLatin1Char('\n'))) {
        screen.lines = text.split(QLatin1Char('\n'));
        if (screen.lines.constLast().isEmpty())
            screen.lines.removeLast(); // the break after the last line
        for (QString& line : screen.lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
    } else {
        for (qsizetype at = 0; at < text.size(); at += kRowWidth) {
            QString row = text.mid(at, kRowWidth);
            qsizetype keep = row.size();
            while (keep > 0 && row.at(keep - 1) == QLatin1Char(' '))
                --keep;
            row.truncate(keep);
            screen.lines.append(row);
        }
        // Rows after the end mark are padding of the whole text.
        while (!screen.lines.isEmpty() && screen.lines.constLast().isEmpty())
            screen.lines.removeLast();
    }
    if (screen.lines.isEmpty())
        return screen;
    QString& last = screen.lines.last();
    if (last == kMore || last == kComplete) {
        screen.moreFollows = last == kMore;
        screen.lines.removeLast();
    } else if (last.endsWith(kMore)) {
        screen.moreFollows = true;
        last.chop(kMore.size());
    } else if (last.endsWith(kComplete)) {
        last.chop(kComplete.size());
    }
    return screen;
}

} // namespace trov::xmlselect
