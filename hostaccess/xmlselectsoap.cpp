#include "xmlselectsoap.h"

#include "automation.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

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

QString Position(const QXmlStreamReader& reader) {
    return QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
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

// Reads one response envelope.
class AnswerReader {
public:
    AnswerReader(const QString& text, QString method)
        : m_text(text), m_reader(text), m_method(std::move(method)) {}

    Answer read() {
        if (!m_reader.readNextStartElement() || m_reader.name() != QLatin1String("Envelope") ||
            m_reader.namespaceUri() != kSoapNamespace)
            fail(QStringLiteral("it is not a SOAP envelope"));
        enterScope();
        bool answered = false;
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() != QLatin1String("Body")) {
                m_reader.skipCurrentElement();
                continue;
            }
            enterScope();
            while (m_reader.readNextStartElement()) {
                if (m_reader.name() == QLatin1String("Fault") &&
                    m_reader.namespaceUri() == kSoapNamespace) {
                    readFault();
                    answered = true;
                } else if (m_reader.name() == QString(m_method + QStringLiteral("Response"))) {
                    readResponse();
                    answered = true;
                } else {
                    m_reader.skipCurrentElement();
                }
            }
        }
        if (m_reader.hasError())
            fail(QStringLiteral("%1 at %2").arg(m_reader.errorString(), Position(m_reader)));
        if (!answered)
            fail(QStringLiteral("its body holds neither %1Response nor a fault").arg(m_method));
        return m_answer;
    }

private:
    [[noreturn]] void fail(const QString& why) const {
        throw AutomationError(
            QStringLiteral("The host's answer to %1 cannot be read: %2").arg(m_method, why));
    }

    void enterScope() {
        for (const QXmlStreamNamespaceDeclaration& d : m_reader.namespaceDeclarations())
            m_scope.insert(d.prefix().toString(), d.namespaceUri().toString());
    }

    void readFault() {
        m_answer.isFault = true;
        QString detail;
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() == QLatin1String("faultcode"))
                m_answer.faultCode = m_reader.readElementText().trimmed();
            else if (m_reader.name() == QLatin1String("faultstring"))
                m_answer.faultText = m_reader.readElementText().trimmed();
            else if (m_reader.name() == QLatin1String("detail"))
                detail =
                    m_reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            else
                m_reader.skipCurrentElement();
        }
        if (m_answer.faultText.isEmpty())
            m_answer.faultText = detail.isEmpty() ? QStringLiteral("the host reported a fault "
                                                                   "without a reason")
                                                  : detail;
        else if (!detail.isEmpty() && detail != m_answer.faultText)
            m_answer.faultText += QStringLiteral(": ") + detail;
    }

    void readResponse() {
        enterScope();
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() == QString(m_method + QStringLiteral("Result"))) {
                enterScope();
                readResult();
            } else {
                m_reader.skipCurrentElement();
            }
        }
    }

    // The result's own text, and its first element cut out of the envelope as it came,
    // carrying the declarations of the namespaces it inherited from the envelope.
    void readResult() {
        bool elementTaken = false;
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
                m_answer.resultText += m_reader.text();
                break;
            case QXmlStreamReader::StartElement: {
                if (elementTaken) {
                    m_reader.skipCurrentElement();
                    break;
                }
                const QString rootName = m_reader.qualifiedName().toString();
                // "<" cannot occur inside a start tag, so the last "<name" before the
                // reader's position begins this element.
                const qsizetype start =
                    m_text.lastIndexOf(QLatin1Char('<') + rootName, m_reader.characterOffset() - 1);
                QHash<QString, QString> rootDeclared; // prefix -> namespace
                for (const QXmlStreamNamespaceDeclaration& d : m_reader.namespaceDeclarations())
                    rootDeclared.insert(d.prefix().toString(), d.namespaceUri().toString());
                m_reader.skipCurrentElement();
                if (m_reader.hasError())
                    return; // read() reports it
                const qsizetype end = m_reader.characterOffset();
                if (start >= 0)
                    m_answer.resultElement =
                        standalone(m_text.mid(start, end - start), rootName, rootDeclared);
                elementTaken = true;
                break;
            }
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                return;
            default:
                break;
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

    const QString& m_text;
    QXmlStreamReader m_reader;
    QString m_method;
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
    const QString request = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QXmlStreamReader reader(request);
    int roots = 0;
    int depth = 0;
    qsizetype start = -1;
    qsizetype end = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw AutomationError(QStringLiteral("The structured request holds a document type "
                                                 "declaration, which the host does not take"));
        case QXmlStreamReader::StartElement:
            if (depth++ == 0) {
                ++roots;
                start = request.lastIndexOf(QLatin1Char('<') + reader.qualifiedName(),
                                            reader.characterOffset() - 1);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                end = reader.characterOffset();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw AutomationError(QStringLiteral("The structured request is not well-formed XML: %1 "
                                             "at %2")
                                  .arg(reader.errorString(), Position(reader)));
    if (roots != 1 || start < 0)
        throw AutomationError(QStringLiteral("The structured request must be one XML element"));
    return request.mid(start, end - start);
}

Answer ParseAnswer(const QByteArray& body, const QString& method) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw AutomationError(
            QStringLiteral("The host's answer to %1 is not valid UTF-8").arg(method));
    return AnswerReader(text, method).read();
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
