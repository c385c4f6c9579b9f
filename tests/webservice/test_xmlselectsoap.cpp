// The web service's messages without a network: envelopes, answers and screens.
#include "hostaccess/automation.h"
#include "hostaccess/xmlselectsoap.h"
#include "standin.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace trov;
using namespace trov::xmlselect;

namespace {

QByteArray Answered(const QString& method, const QString& inner,
                    const QString& extraDeclarations = {}) {
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"") +
            extraDeclarations + QStringLiteral("><soap:Body><") + method +
            QStringLiteral("Response xmlns=\"http://webservices.galileo.com\"><") + method +
            QStringLiteral("Result>") + inner + QStringLiteral("</") + method +
            QStringLiteral("Result></") + method +
            QStringLiteral("Response></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QString Padded(const QString& row) {
    return row.leftJustified(kRowWidth, QLatin1Char(' '));
}

} // namespace

TEST(XmlSelectScreen, EveryFormReadsAsTheDesktopsLines) {
    struct Case {
        QString text;
        QStringList lines;
        bool more;
    };
    const QString full = QString(64, QLatin1Char('X'));
    const Case cases[] = {
        {QStringLiteral("A\nB\n><"), {QStringLiteral("A"), QStringLiteral("B")}, false},
        {QStringLiteral("A\r\nB  \r\n)><\r\n"), {QStringLiteral("A"), QStringLiteral("B  ")}, true},
        {QStringLiteral("A\nB)><"), {QStringLiteral("A"), QStringLiteral("B")}, true},
        {QStringLiteral("A\n<SOM/>B><"), {QStringLiteral("A"), QStringLiteral("<SOM/>B")}, false},
        {Padded(QStringLiteral("*** HISTORY ***  K7TQ2M")) + Padded(QString()) +
             Padded(QStringLiteral("LINE 1")) + Padded(QStringLiteral(")><")),
         {QStringLiteral("*** HISTORY ***  K7TQ2M"), QString(), QStringLiteral("LINE 1")},
         true},
        {full + QStringLiteral("><"), {full}, false},
        {Padded(QStringLiteral("NO DATA")) + QStringLiteral("><") + QString(62, QLatin1Char(' ')),
         {QStringLiteral("NO DATA")},
         false},
        {QStringLiteral("NO DATA><"), {QStringLiteral("NO DATA")}, false},
        {QStringLiteral("><"), {}, false},
        {QStringLiteral(")><"), {}, true},
        {QString(), {}, false},
        {QStringLiteral("NO MARK\n"), {QStringLiteral("NO MARK")}, false},
    };
    for (const Case& c : cases) {
        const Screen screen = ParseScreen(c.text);
        EXPECT_EQ(screen.lines, c.lines) << c.text.toStdString();
        EXPECT_EQ(screen.moreFollows, c.more) << c.text.toStdString();
    }
}

TEST(XmlSelectEnvelope, ParametersAreEscapedOrPlacedAndTheEnvelopeIsWellFormed) {
    const QByteArray envelope = Envelope(
        QStringLiteral("SubmitXmlOnSession"),
        {{QStringLiteral("Token"), QStringLiteral("a&b<c>\"d")},
         {QStringLiteral("Request"), QStringLiteral("<A><FileAddr /><B>x &amp; y</B></A>"), true},
         {QStringLiteral("Filter"), QLatin1String(kEmptyFilter), true}});
    EXPECT_TRUE(envelope.contains("<Token>a&amp;b&lt;c&gt;&quot;d</Token>"));
    EXPECT_TRUE(envelope.contains("<Request><A><FileAddr /><B>x &amp; y</B></A></Request>"));
    EXPECT_TRUE(envelope.contains("<Filter><_ xmlns=\"\"/></Filter>"));
    EXPECT_TRUE(envelope.contains("<SubmitXmlOnSession xmlns=\"http://webservices.galileo.com\">"));
    QXmlStreamReader reader(envelope);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(SoapAction(QStringLiteral("BeginSession")),
              QByteArray("\"http://webservices.galileo.com/BeginSession\""));

    // A control character cannot travel in XML: refused, not sent broken.
    try {
        Envelope(QStringLiteral("SubmitTerminalTransaction"),
                 {{QStringLiteral("Request"), QStringLiteral("*R\x01")}});
        ADD_FAILURE() << "a control character was accepted";
    } catch (const AutomationError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("U+0001"))) << e.message().toStdString();
    }
}

TEST(XmlSelectEnvelope, RequestElementLosesItsDeclarationAndMustBeOneElement) {
    EXPECT_EQ(BareRequestElement(QStringLiteral(
                  "\uFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<A>\n <B/>\n</A>\n")),
              QStringLiteral("<A>\n <B/>\n</A>"));
    EXPECT_EQ(BareRequestElement(QStringLiteral("<Empty/>")), QStringLiteral("<Empty/>"));
    for (const char* bad : {"<A><B></A>", "<A/><B/>", "text only", "",
                            "<!DOCTYPE A [<!ENTITY x \"y\">]><A>&x;</A>"}) {
        EXPECT_THROW(BareRequestElement(QString::fromUtf8(bad)), AutomationError) << bad;
    }
}

TEST(XmlSelectAnswer, TerminalTextIsDecodedOnce) {
    const Answer a = ParseAnswer(
        Answered(QStringLiteral("SubmitTerminalTransaction"),
                 QStringLiteral("&lt;SOM/&gt;*HTE&lt;TABSTOP/&gt; &amp;amp; \u738b\n&gt;&lt;")),
        QStringLiteral("SubmitTerminalTransaction"));
    EXPECT_FALSE(a.isFault);
    EXPECT_EQ(a.resultText, QStringLiteral("<SOM/>*HTE<TABSTOP/> &amp; \u738b\n><"));
}

// The reply element comes out as the host wrote it, as a document of its own: an empty
// default namespace is dropped, one inherited from the envelope is declared on it.
TEST(XmlSelectAnswer, ReplyElementKeepsItsOwnNamespace) {
    struct Case {
        QString inner;
        QString declarations;
        QString reply;
    };
    const QString body =
        QStringLiteral("<PNRBFRetrieve><![CDATA[a<b]]><Rmk a=\"x&gt;y\">AT&amp;T \u738b</Rmk><E/>"
                       "</PNRBFRetrieve></TicketInfoDisplay_3>");
    const Case cases[] = {
        {QStringLiteral("\n<TicketInfoDisplay_3 xmlns=\"\">") + body,
         {},
         QStringLiteral("<TicketInfoDisplay_3>") + body},
        {QStringLiteral("<TicketInfoDisplay_3>") + body,
         {},
         QStringLiteral("<TicketInfoDisplay_3 xmlns=\"http://webservices.galileo.com\">") + body},
        {QStringLiteral("<x:R a=\">\" xsi:nil=\"false\"><x:S/></x:R>"),
         QStringLiteral(
             " xmlns:x=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""),
         QStringLiteral("<x:R xmlns:x=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/"
                        "XMLSchema-instance\" a=\">\" xsi:nil=\"false\"><x:S/></x:R>")},
        {QStringLiteral("<Empty xmlns=''/>"), {}, QStringLiteral("<Empty/>")},
        // Characters beyond the 16-bit range before the element do not shift the cut.
        {QStringLiteral("\U0001F600<R xmlns=\"\">\U0001F600</R>"),
         {},
         QStringLiteral("<R>\U0001F600</R>")},
    };
    for (const Case& c : cases) {
        const Answer a =
            ParseAnswer(Answered(QStringLiteral("SubmitXmlOnSession"), c.inner, c.declarations),
                        QStringLiteral("SubmitXmlOnSession"));
        // Order of the added declarations follows no rule; compare them apart.
        if (c.reply.startsWith(QStringLiteral("<x:R"))) {
            EXPECT_TRUE(a.resultElement.contains(QStringLiteral(" xmlns:x=\"urn:x\"")));
            EXPECT_TRUE(a.resultElement.contains(
                QStringLiteral(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"")));
            EXPECT_TRUE(
                a.resultElement.endsWith(QStringLiteral(" a=\">\" xsi:nil=\"false\"><x:S/></x:R>")))
                << a.resultElement.toStdString();
        } else {
            EXPECT_EQ(a.resultElement, c.reply);
        }
    }
}

TEST(XmlSelectAnswer, FaultsAndSessionFaults) {
    const auto fault = [](const QString& text, const QString& detail = {}) {
        return ParseAnswer(
            (QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                            "envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</"
                            "faultcode><faultstring>") +
             text + QStringLiteral("</faultstring><detail>") + detail +
             QStringLiteral("</detail></soap:Fault></soap:Body></soap:Envelope>"))
                .toUtf8(),
            QStringLiteral("SubmitXmlOnSession"));
    };
    const Answer expired = fault(QStringLiteral("Invalid or expired session token"));
    EXPECT_TRUE(expired.isFault);
    EXPECT_EQ(expired.faultCode, QStringLiteral("soap:Server"));
    EXPECT_EQ(expired.faultText, QStringLiteral("Invalid or expired session token"));
    EXPECT_TRUE(IsSessionFault(expired));
    EXPECT_TRUE(IsSessionFault(fault(QStringLiteral("Session token not found"))));
    EXPECT_FALSE(IsSessionFault(fault(QStringLiteral("Transaction already in progress"))));
    EXPECT_FALSE(IsSessionFault(fault(QStringLiteral("HOTEL DESCRIPTION NOT AVAILABLE"))));
    EXPECT_EQ(
        fault(QStringLiteral("Host error"), QStringLiteral("<E>NO PNR &amp; ME</E>")).faultText,
        QStringLiteral("Host error: NO PNR & ME"));
}

TEST(XmlSelectAnswer, WhatIsNoAnswerIsAnError) {
    const QString method = QStringLiteral("SubmitXmlOnSession");
    const struct {
        QByteArray body;
        const char* fault;
    } cases[] = {
        {"<html><body>Service Unavailable</body></html>", "not a SOAP envelope"},
        {"", "not a SOAP envelope"},
        {Answered(QStringLiteral("BeginSession"), QStringLiteral("T")), "neither"},
        {Answered(method, QStringLiteral("<A>")), "cannot be read"},
        {"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><SubmitXmlOnSessionResponse xmlns=\"http://webservices.galileo.com\">"
         "<SubmitXmlOnSessionResult>caf\xe9</SubmitXmlOnSessionResult>",
         "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            ParseAnswer(c.body, method);
            ADD_FAILURE() << "accepted: " << c.body.toStdString();
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.fault))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(method)) << e.message().toStdString();
        }
    }
}
