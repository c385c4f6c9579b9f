// The web-service host over real HTTP against the local stand-in serving the demo host.
#include "standin.h"
#include "tests/support/testcertificate.h"

#include "hostaccess/hostconfig.h"
#include "hostaccess/hostsession.h"
#include "hostaccess/webservicehost.h"
#include "tests/support/thrownmessage.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

using namespace trov;
using trovtest::ThrownMessage;

namespace {

WebServiceAccount Account(const StandIn& standIn, int timeoutMs = 20000) {
    return {QUrl(standIn.url()), QStringLiteral("DEMOPROFILE"), QStringLiteral("DEMO"),
            kStandInPassword, timeoutMs};
}

const QString kRemarksRequest =
    QStringLiteral("<PNRBFManagement_8><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods>"
                   "</PNRBFManagement_8>");

QString BookingRequest(const char* locator) {
    return QStringLiteral("<?xml version=\"1.0\"?><TicketInfoDisplay_3><PNRBFRetrieveMods>"
                          "<PNRAddr><FileAddr /><CodeCheck /><RecLoc>%1</RecLoc></PNRAddr>"
                          "</PNRBFRetrieveMods></TicketInfoDisplay_3>")
        .arg(QLatin1String(locator));
}

} // namespace

// The terminal screens in every form the service sends (lines, CR LF, 64-column rows, the
// end mark on the last line, several pages) and the structured replies, small and
// gzip-compressed, read exactly as the simulated host reads the same folder.
TEST(WebServiceHost, ExchangesReadAsFromTheSimulatedHost) {
    StandIn standIn;
    HostSession web;
    HostSession simulated;
    auto host = std::make_shared<WebServiceHost>(Account(standIn));
    web.SetChannels(host, host);
    ASSERT_TRUE(HostConfig::createChannels(simulated, kDemoHost));

    const char* entries[] = {"*HTD", "*TE001", "*TE003",  "A12MARTPELON", "A*",    "RPTD/GB/257",
                             "+J",   "*HTE",   "*B2HJ5V", "*HTD",         "NOSUCH"};
    int pages = 0;
    for (const char* entry : entries) {
        const QString expected = simulated.SendTerminalEntry(QLatin1String(entry));
        pages += int(simulated.log().lines().count(QStringLiteral(">MD")));
        simulated.log().clear();
        EXPECT_EQ(web.SendTerminalEntry(QLatin1String(entry)), expected) << entry;
        EXPECT_EQ(web.lastError(), QString()) << entry;
    }
    for (const QString& request :
         {BookingRequest("G4RPX9"), kRemarksRequest, BookingRequest("K7TQ2M"), kRemarksRequest}) {
        const QString expected = simulated.SendStructuredQuery(request);
        EXPECT_EQ(web.SendStructuredQuery(request).trimmed(), expected.trimmed());
        EXPECT_EQ(web.lastError(), QString());
    }
    const QJsonObject stats = standIn.stats();
    EXPECT_GT(stats[QStringLiteral("rowScreens")].toInt(), 0);
    EXPECT_GT(stats[QStringLiteral("inlineMarks")].toInt(), 0);
    EXPECT_GT(stats[QStringLiteral("crlfScreens")].toInt(), 0);
    EXPECT_GT(stats[QStringLiteral("gzipReplies")].toInt(), 0);
    EXPECT_EQ(pages, 5); // every further screen was asked for with "MD"
    EXPECT_EQ(standIn.calls("SubmitTerminalTransaction"), int(std::size(entries)) + pages);
    // One session and one connection carried it all, one call at a time.
    EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(), 1);
    EXPECT_EQ(stats[QStringLiteral("soapConnections")].toInt(), 1);
    EXPECT_EQ(stats[QStringLiteral("concurrentCalls")].toInt(), 0);
}

TEST(WebServiceHost, OneSessionServesBothChannelsAndEndsWithTheHost) {
    StandIn standIn;
    QStringList log;
    {
        WebServiceHost host(Account(standIn), [&](const QString& line) { log.append(line); });
        EXPECT_FALSE(host.hasSession());
        host.MakeEntry(QStringLiteral("<FORMAT>+J</FORMAT>"));
        ASSERT_EQ(host.NumResponseLines(), 2);
        EXPECT_TRUE(host.ExecuteXMLQuery(kRemarksRequest, {})
                        .startsWith(QStringLiteral("<PNRBFManagement_8>")));
        host.MakeEntry(QStringLiteral("<FORMAT>C*</FORMAT>"));
        EXPECT_TRUE(host.hasSession());
        EXPECT_THROW(host.ResponseLine(host.NumResponseLines()), AutomationError);
    }
    EXPECT_EQ(log, QStringList({QStringLiteral("Host session begun: profile DEMOPROFILE at ") +
                                    standIn.url(),
                                QStringLiteral("Host session ended")}));
    const QJsonObject stats = standIn.stats();
    EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(), 1);
    EXPECT_EQ(stats[QStringLiteral("sessionsEnded")].toInt(), 1);
    EXPECT_EQ(standIn.calls("SubmitTerminalTransaction"), 2);
    EXPECT_EQ(standIn.calls("SubmitXmlOnSession"), 1);
}

TEST(WebServiceHost, AnExpiredTokenGetsOneNewSessionAndTheCallIsRepeated) {
    StandIn standIn;
    QStringList log;
    WebServiceHost host(Account(standIn), [&](const QString& line) { log.append(line); });
    host.MakeEntry(QStringLiteral("<FORMAT>+J</FORMAT>"));
    standIn.control(QStringLiteral("/control/expire"));
    host.MakeEntry(QStringLiteral("<FORMAT>C*</FORMAT>"));
    EXPECT_EQ(host.NumResponseLines(), 3); // the C* screen, from the repeated call
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsBegun")].toInt(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Host session lost (Invalid or expired session token); beginning a new one")));

    // A host that keeps refusing tokens gets one new session per call, not a loop.
    standIn.control(QStringLiteral("/control/fault?method=SubmitTerminalTransaction&text=Invalid%20"
                                   "or%20expired%20session%20token&times=2"));
    EXPECT_EQ(ThrownMessage([&] { host.MakeEntry(QStringLiteral("+J")); }),
              QStringLiteral("Invalid or expired session token"));
    EXPECT_EQ(host.NumResponseLines(), 0);
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsBegun")].toInt(), 3);

    // The rest of a response stayed with the lost session: the new one opens the booking
    // again, enters the display again and pages to where it was, so "MD" goes on.
    HostSession simulated;
    ASSERT_TRUE(HostConfig::createChannels(simulated, kDemoHost));
    simulated.SendStructuredQuery(BookingRequest("G4RPX9"));
    const QStringList history =
        simulated.SendTerminalEntry(QStringLiteral("*HTD")).split(QStringLiteral("\r\n"));
    auto screen = [&] {
        QStringList lines;
        for (int i = 0; i < host.NumResponseLines(); ++i)
            lines.append(host.ResponseLine(i));
        return lines;
    };
    host.ExecuteXMLQuery(BookingRequest("G4RPX9"), {});
    host.MakeEntry(QStringLiteral("<FORMAT>*HTD</FORMAT>"));
    QStringList read = screen();
    host.MakeEntry(QStringLiteral("<FORMAT>MD</FORMAT>"));
    read += screen();
    standIn.control(QStringLiteral("/control/expire"));
    host.MakeEntry(QStringLiteral("<FORMAT>MD</FORMAT>"));
    read += screen();
    read.removeAll(QStringLiteral(")<SOM/>"));
    EXPECT_EQ(read.join(u'|'), history.mid(0, history.size() - 1).join(u'|'))
        << "three screens of G4RPX9's history, the last read on the new session";
    EXPECT_TRUE(log.contains(
        QStringLiteral("Host session renewed: *HTD shown again and paged to screen 2")));
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsBegun")].toInt(), 4);

    // When the new session cannot show the display again, "MD" fails with the reason
    // instead of ending the response silently.
    host.MakeEntry(QStringLiteral("<FORMAT>*HTD</FORMAT>"));
    standIn.control(QStringLiteral("/control/expire"));
    standIn.control(QStringLiteral("/control/fault?method=SubmitTerminalTransaction&contains=*HTD"
                                   "&text=SYSTEM%20BUSY"));
    EXPECT_EQ(ThrownMessage([&] { host.MakeEntry(QStringLiteral("<FORMAT>MD</FORMAT>")); }),
              QStringLiteral("The host session ended, and on the new one *HTD could not be shown "
                             "again: SYSTEM BUSY"));
    host.MakeEntry(QStringLiteral("<FORMAT>+J</FORMAT>"));
    EXPECT_EQ(host.NumResponseLines(), 2);
}

TEST(WebServiceHost, FaultsAndHttpErrorsBecomeTheChannelsError) {
    StandIn standIn({QStringLiteral("--profile"), QStringLiteral("DEMOPROFILE")});
    HostSession session;
    ASSERT_TRUE(HostConfig::createChannels(session,
                                           HostChoice{HostKind::WebService, {}, Account(standIn)}));

    standIn.control(QStringLiteral("/control/fault?method=SubmitXmlOnSession&contains=G4RPX9&"
                                   "text=SYSTEM%20BUSY%20-%20RETRY"));
    EXPECT_EQ(session.SendStructuredQuery(BookingRequest("G4RPX9")), QString());
    EXPECT_EQ(session.lastError(), QStringLiteral("SYSTEM BUSY - RETRY"));
    EXPECT_EQ(session.log().lines().constLast(), QStringLiteral("錯誤> SYSTEM BUSY - RETRY"));
    // An error rule of the host folder is a fault of the service.
    EXPECT_EQ(
        session.SendStructuredQuery(QStringLiteral("<HotelDescription_5_0><PropID>HNL8812</PropID>"
                                                   "</HotelDescription_5_0>")),
        QString());
    EXPECT_EQ(session.lastError(), QStringLiteral("HOTEL DESCRIPTION NOT AVAILABLE - HNL8812"));
    // The session survived both faults.
    EXPECT_FALSE(session.SendStructuredQuery(kRemarksRequest).isEmpty());
    EXPECT_EQ(standIn.stats()[QStringLiteral("sessionsBegun")].toInt(), 1);

    WebServiceAccount wrong = Account(standIn);
    wrong.password = QStringLiteral("Wr0ngSecret");
    const QString refused = ThrownMessage([&] { WebServiceHost(wrong).beginSession(); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The host refused the user name or password "
                                                  "(HTTP 401")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(wrong.password));
    EXPECT_EQ(standIn.stats()[QStringLiteral("authFailures")].toInt(), 1);

    WebServiceAccount otherProfile = Account(standIn);
    otherProfile.profile = QStringLiteral("NOPROFILE");
    EXPECT_EQ(ThrownMessage([&] { WebServiceHost(otherProfile).beginSession(); }),
              QStringLiteral("The host began no session: Unknown host access profile NOPROFILE"));

    QUrl closed(standIn.url());
    closed.setPort(1); // nothing listens there
    WebServiceAccount nowhere = Account(standIn);
    nowhere.url = closed;
    EXPECT_TRUE(ThrownMessage([&] { WebServiceHost(nowhere).beginSession(); })
                    .startsWith(QStringLiteral("The host at http://127.0.0.1:1/XMLSelect cannot "
                                               "be reached: ")));
}

TEST(WebServiceHost, CallsHaveATimeLimitAndATimedOutCallGivesUpItsSession) {
    {
        StandIn silent({QStringLiteral("--silent")});
        WebServiceHost host(Account(silent, 300));
        EXPECT_EQ(ThrownMessage([&] { host.beginSession(); }),
                  QStringLiteral("The host call BeginSession got no answer within 0.3 seconds"));
    }
    StandIn standIn;
    QStringList log;
    WebServiceHost host(Account(standIn, 1000), [&](const QString& line) { log.append(line); });
    host.MakeEntry(QStringLiteral("+J"));
    standIn.control(QStringLiteral("/control/stall?method=SubmitTerminalTransaction&ms=2500"));
    EXPECT_EQ(ThrownMessage([&] { host.MakeEntry(QStringLiteral("C*")); }),
              QStringLiteral("The host call SubmitTerminalTransaction got no answer within 1 "
                             "seconds"));
    EXPECT_FALSE(host.hasSession());
    EXPECT_EQ(log.constLast(), QStringLiteral("Host session given up: SubmitTerminalTransaction "
                                              "got no answer within 1 seconds"));
    // The next call works on a new session; the stalled one was never collided with.
    host.MakeEntry(QStringLiteral("C*"));
    EXPECT_EQ(host.NumResponseLines(), 3);
    const QJsonObject stats = standIn.stats();
    EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(), 2);
    EXPECT_EQ(stats[QStringLiteral("concurrentCalls")].toInt(), 0);
}

// A call started while another runs (the event loop serves timers meanwhile) is refused,
// not sent beside it; a running call can be cancelled.
TEST(WebServiceHost, OneCallAtATimeAndCancel) {
    StandIn standIn;
    WebServiceHost host(Account(standIn));
    host.MakeEntry(QStringLiteral("+J"));
    standIn.control(QStringLiteral("/control/stall?method=SubmitTerminalTransaction&ms=3000"));
    QString inner;
    QTimer::singleShot(200, [&] {
        inner = ThrownMessage([&] { host.MakeEntry(QStringLiteral("C*")); });
        host.cancel();
    });
    EXPECT_EQ(ThrownMessage([&] { host.MakeEntry(QStringLiteral("*HTD")); }),
              QStringLiteral("The host call SubmitTerminalTransaction was cancelled"));
    EXPECT_EQ(inner, QStringLiteral("SubmitTerminalTransaction was not sent: the host is still "
                                    "answering an earlier call, and a session takes one at a "
                                    "time"));
    EXPECT_EQ(standIn.stats()[QStringLiteral("concurrentCalls")].toInt(), 0);
    EXPECT_EQ(standIn.calls("SubmitTerminalTransaction"), 2);
}

TEST(WebServiceHost, OnlyHttpsLeavesTheMachine) {
    struct Case {
        const char* url;
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {"https://xmlselect.example/XMLSelect", ""},
        {"http://127.0.0.1:8080/XMLSelect", ""},
        {"http://[::1]:8080/XMLSelect", ""},
        {"http://xmlselect.example/XMLSelect", "uses http://, which would send the password"},
        {"http://localhost:8080/XMLSelect", "uses http://"},
        {"http://10.0.0.1/XMLSelect", "uses http://"},
        {"ftp://xmlselect.example/", "must begin with https://"},
        {"xmlselect.example/XMLSelect", "is not a valid URL"},
        {"https://agent:Pa55word@xmlselect.example/", "must not hold a user name or password"},
    };
    for (const Case& c : cases) {
        const QString message =
            ThrownMessage([&] { CheckEndpointUrl(QUrl(QLatin1String(c.url))); });
        if (*c.refusal == 0) {
            EXPECT_EQ(message, QStringLiteral("(no error)")) << c.url;
        } else {
            EXPECT_TRUE(message.contains(QLatin1String(c.refusal))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("Pa55word"))) << message.toStdString();
        }
    }
}

// A certificate the system does not trust stops the call; nothing lets it through. One it
// trusts carries the session over TLS.
TEST(WebServiceHost, OnlyATrustedCertificateCarriesTheSession) {
    EnsureApplication();
    QTemporaryDir dir;
    const auto certificate = trovtest::MakeTestCertificate(dir);
    if (!certificate)
        GTEST_SKIP() << "no TLS backend or openssl to make a test certificate";
    {
        StandIn standIn(certificate->servedWith());
        ASSERT_TRUE(standIn.url().startsWith(QStringLiteral("https://")));
        const QString message =
            ThrownMessage([&] { WebServiceHost(Account(standIn)).beginSession(); });
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("The certificate of 127.0.0.1 is not trusted: ")))
            << message.toStdString();
        EXPECT_EQ(standIn.stats()[QStringLiteral("calls")].toObject().size(), 0);
    }
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    certificate->trust();
    {
        StandIn standIn(certificate->servedWith());
        WebServiceHost host(Account(standIn));
        host.MakeEntry(QStringLiteral("<FORMAT>+J</FORMAT>"));
        EXPECT_EQ(host.NumResponseLines(), 2);
        host.MakeEntry(QStringLiteral("<FORMAT>C*</FORMAT>"));
        host.endSession();
        const QJsonObject stats = standIn.stats();
        EXPECT_EQ(stats[QStringLiteral("soapConnections")].toInt(), 1);
        EXPECT_EQ(stats[QStringLiteral("sessionsBegun")].toInt(), 1);
        EXPECT_EQ(stats[QStringLiteral("sessionsEnded")].toInt(), 1);
    }
    QSslConfiguration::setDefaultConfiguration(system);
}
