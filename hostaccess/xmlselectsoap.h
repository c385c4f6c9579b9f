#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace trov::xmlselect {

// The messages of the host's XML Select web service (SOAP 1.1): envelopes for its
// methods, their answers, and the terminal screens carried in them. No network here.

inline constexpr const char* kNamespace = "http://webservices.galileo.com";
// The filter that lets the whole reply through.
inline constexpr const char* kEmptyFilter = "<_ xmlns=\"\"/>";

// One parameter element of a method: its text (escaped into the envelope) or, for
// isXml, an XML fragment placed as it is.
struct Parameter {
    QString name;
    QString content;
    bool isXml = false;
};

// The request envelope of a method in UTF-8.
QByteArray Envelope(const QString& method, const QList<Parameter>& parameters);
// The SOAPAction header value of a method, with its quotes.
QByteArray SoapAction(const QString& method);

// The request element of a structured query as the Request parameter takes it: without
// the XML declaration and surrounding blanks. Throws AutomationError when the text is
// not one well-formed element, which would break the envelope.
QString BareRequestElement(const QString& request);

// What the host answered to one call.
struct Answer {
    bool isFault = false;
    QString faultCode;
    QString faultText; // faultstring, then the detail's text when it says more
    // <method>Result: its text (entities decoded once) and, when it holds an element,
    // that element as a document of its own.
    QString resultText;
    QString resultElement;
};

// Reads the response envelope of a method. Throws AutomationError naming the fault of a
// body that is no SOAP answer to that method.
Answer ParseAnswer(const QByteArray& body, const QString& method);

// Whether a fault says that the session token has expired or is not known, after which
// a new session may repeat the call.
bool IsSessionFault(const Answer& answer);

// A terminal screen as the web service returns it in SubmitTerminalTransactionResult.
struct Screen {
    QStringList lines;
    bool moreFollows = false; // ended in ")><": "MD" gives the next screen
};

// Reads the screen text: lines separated by LF or CR LF, or fixed rows of kRowWidth
// characters without separators (each row loses the blanks that padded it), ending in a
// line "><" (complete) or ")><" (more follows), or in that mark at the end of the last
// line. A text without either mark is taken as complete.
Screen ParseScreen(const QString& text);
inline constexpr qsizetype kRowWidth = 64;

} // namespace trov::xmlselect
