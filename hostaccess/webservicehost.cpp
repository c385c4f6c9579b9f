#include "webservicehost.h"

#include "simulatedhost.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <memory>

namespace trov {
namespace {

const QString kMoreFollows = QStringLiteral(")<SOM/>");
// Ending a session is housekeeping: it waits no longer than this.
constexpr int kEndSessionLimitMs = 5000;

class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

QString Seconds(int ms) {
    return QString::number(ms / 1000.0, 'g', 3);
}

// A URL text as typed, for a message: any user information before an '@' of the
// authority is left out, as it may hold a password.
QString ShownText(const QString& given) {
    const qsizetype schemeEnd = given.indexOf(QStringLiteral("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype authorityEnd = given.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0)
        authorityEnd = given.size();
    const qsizetype at = given.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authorityStart)
        return given;
    return given.left(authorityStart) + given.mid(at + 1);
}

} // namespace

QString ShownUrl(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

void CheckEndpointUrl(const QUrl& url, const QString& given) {
    if (!url.isValid() || url.host().isEmpty()) {
        // An invalid URL shows as nothing: the text it was made from says what was wrong.
        const QString shown = url.isValid() || given.isEmpty() ? ShownUrl(url) : ShownText(given);
        throw Error(QStringLiteral("The host URL '%1' is not a valid URL; give the whole "
                                   "endpoint, such as https://host.example/XMLSelect")
                        .arg(shown));
    }
    if (!url.userInfo().isEmpty())
        throw Error(QStringLiteral("The host URL %1 must not hold a user name or password; "
                                   "they belong in the settings or the environment")
                        .arg(ShownUrl(url)));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    if (scheme == QLatin1String("http")) {
        if (QHostAddress(url.host()).isLoopback())
            return;
        throw Error(QStringLiteral("The host URL %1 uses http://, which would send the password "
                                   "in clear text; use https:// (http:// is only for a stand-in "
                                   "on 127.0.0.1)")
                        .arg(ShownUrl(url)));
    }
    throw Error(QStringLiteral("The host URL %1 must begin with https://").arg(ShownUrl(url)));
}

WebServiceHost::WebServiceHost(WebServiceAccount account, LogLine log)
    : m_account(std::move(account)), m_log(std::move(log)), m_http(m_account.url) {
    CheckEndpointUrl(m_account.url);
    if (m_account.profile.isEmpty())
        throw Error(QStringLiteral("The web-service host needs a host access profile"));
    if (m_account.user.isEmpty())
        throw Error(QStringLiteral("The web-service host needs a user name"));
    if (m_account.user.contains(QLatin1Char(':')))
        throw Error(QStringLiteral("The user name of the web-service host must not contain ':'"));
    if (m_account.password.isEmpty())
        throw Error(QStringLiteral("The web-service host needs a password"));
    if (m_account.timeoutMs <= 0)
        throw Error(QStringLiteral("The time limit of host calls must be above zero"));
    if (!m_account.hold)
        m_account.hold = std::make_shared<const CredentialHold>();
    // Every intermediate form of user:password is wiped, not only left to the allocator.
    QString pair = m_account.user + QLatin1Char(':') + m_account.password;
    QByteArray utf8 = pair.toUtf8();
    WipeText(pair);
    QByteArray base64 = utf8.toBase64();
    WipeText(utf8);
    m_authorization = "Basic " + base64;
    WipeText(base64);
}

WebServiceHost::~WebServiceHost() {
    cancel();
    if (!m_token.isEmpty() && !m_busy) {
        try {
            endSession();
        } catch (const Error& e) {
            log(QStringLiteral("Host session could not be ended: ") + e.message());
        }
    }
    WipeText(m_authorization);
}

void WebServiceHost::log(const QString& line) const {
    if (m_log)
        m_log(line);
}

void WebServiceHost::cancel() {
    if (m_http.isRunning())
        m_http.cancel();
}

void WebServiceHost::giveUpSession(const QString& why) {
    if (m_token.isEmpty())
        return;
    // Ending it now would collide with the call the host may still be working on.
    m_token.clear();
    m_sessionGivenUp = true;
    log(QStringLiteral("Host session given up: ") + why);
}

xmlselect::Answer WebServiceHost::call(const QString& method,
                                       const QList<xmlselect::Parameter>& parameters,
                                       int timeoutMs) {
    if (m_busy)
        throw AutomationError(QStringLiteral("%1 was not sent: the host is still answering an "
                                             "earlier call, and a session takes one at a time")
                                  .arg(method));
    const BusyScope busy(m_busy);
    const QByteArray envelope = xmlselect::Envelope(method, parameters);

    // Redirects are not followed: one could lead the password elsewhere.
    const HttpConnection::Headers headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("SOAPAction"), xmlselect::SoapAction(method)},
        {QByteArrayLiteral("Authorization"), m_authorization},
        {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip")}};
    HttpAnswer answer;
    try {
        answer = m_http.post(headers, envelope, timeoutMs);
    } catch (const HttpFailure& failure) {
        switch (failure.kind) {
        case HttpFailure::Kind::TimedOut:
        case HttpFailure::Kind::Cancelled: {
            const QString why = failure.kind == HttpFailure::Kind::TimedOut
                                    ? QStringLiteral("%1 got no answer within %2 seconds")
                                          .arg(method, Seconds(timeoutMs))
                                    : QStringLiteral("%1 was cancelled").arg(method);
            giveUpSession(why);
            throw AutomationError(QStringLiteral("The host call ") + why);
        }
        case HttpFailure::Kind::Untrusted:
            throw AutomationError(QStringLiteral("The certificate of %1 is not trusted: %2")
                                      .arg(m_account.url.host(), failure.message()));
        case HttpFailure::Kind::Malformed:
            throw AutomationError(QStringLiteral("The host's answer to %1 cannot be read: %2")
                                      .arg(method, failure.message()));
        case HttpFailure::Kind::TooLarge:
            throw AutomationError(QStringLiteral("The host's answer to %1 was refused: %2")
                                      .arg(method, failure.message()));
        case HttpFailure::Kind::Unreachable:
            break;
        }
        throw AutomationError(QStringLiteral("The host at %1 cannot be reached: %2")
                                  .arg(ShownUrl(m_account.url), failure.message()));
    }
    const int status = answer.status;
    const QString reason = answer.reason;
    if (status == 401 || status == 403)
        throw AutomationError(
            QStringLiteral("The host refused the user name or password (HTTP %1 %2)")
                .arg(status)
                .arg(reason));
    const QByteArray& body = answer.body;
    // A SOAP fault comes with status 500; anything else but 200 is no SOAP answer.
    if (status == 200 || status == 500) {
        try {
            return xmlselect::ParseAnswer(body, method);
        } catch (const AutomationError&) {
            if (status == 200)
                throw;
        }
    }
    throw AutomationError(
        QStringLiteral("The host answered %1 with HTTP %2 %3").arg(method).arg(status).arg(reason));
}

void WebServiceHost::beginSession() {
    const xmlselect::Answer answer =
        call(QStringLiteral("BeginSession"), {{QStringLiteral("Profile"), m_account.profile}},
             m_account.timeoutMs);
    if (answer.isFault)
        throw AutomationError(QStringLiteral("The host began no session: ") + answer.faultText);
    const QString token = answer.resultText.trimmed();
    if (token.isEmpty())
        throw AutomationError(QStringLiteral("The host began no session: its answer holds no "
                                             "session token"));
    m_token = token;
    log(QStringLiteral("Host session begun: profile %1 at %2")
            .arg(m_account.profile, ShownUrl(m_account.url)));
}

void WebServiceHost::endSession() {
    if (m_token.isEmpty())
        return;
    const QString token = std::exchange(m_token, QString());
    // What the session showed ends with it.
    m_bookingOpened.reset();
    m_morePages = false;
    const xmlselect::Answer answer =
        call(QStringLiteral("EndSession"), {{QStringLiteral("Token"), token}},
             std::min(m_account.timeoutMs, kEndSessionLimitMs));
    if (answer.isFault && !xmlselect::IsSessionFault(answer))
        throw AutomationError(QStringLiteral("The host did not end the session: ") +
                              answer.faultText);
    log(QStringLiteral("Host session ended"));
}

xmlselect::Answer WebServiceHost::sendOnSession(const QString& method,
                                                QList<xmlselect::Parameter> parameters) {
    if (m_token.isEmpty())
        beginSession();
    parameters.prepend({QStringLiteral("Token"), m_token});
    return call(method, parameters, m_account.timeoutMs);
}

void WebServiceHost::restoreSession(bool paging) {
    auto failed = [](const QString& what, const xmlselect::Answer& answer) {
        return AutomationError(QStringLiteral("The host session ended, and on the new one %1: %2")
                                   .arg(what, answer.faultText));
    };
    if (m_bookingOpened) {
        const xmlselect::Answer opened =
            sendOnSession(m_bookingOpened->method, m_bookingOpened->parameters);
        if (opened.isFault)
            throw failed(QStringLiteral("the booking could not be opened again"), opened);
    }
    if (!paging)
        return;
    // The screens after the first stayed with the lost session: the display is entered
    // again and paged to the screen last read, so the next "MD" goes on where it was.
    const QString terminal = QStringLiteral("SubmitTerminalTransaction");
    auto enter = [&](const QString& text) {
        const xmlselect::Answer answer =
            sendOnSession(terminal, {{QStringLiteral("Request"), text},
                                     {QStringLiteral("IntermediateResponse"), QString()}});
        if (answer.isFault)
            throw failed(QStringLiteral("%1 could not be shown again").arg(m_display), answer);
        if (!xmlselect::ParseScreen(answer.resultText).moreFollows)
            throw AutomationError(QStringLiteral("The host session ended while %1 was paged, and "
                                                 "on the new one it has fewer screens")
                                      .arg(m_display));
    };
    enter(m_display);
    for (int page = 0; page < m_pagesRead; ++page)
        enter(QStringLiteral("MD"));
    log(QStringLiteral("Host session renewed: %1 shown again and paged to screen %2")
            .arg(m_display)
            .arg(m_pagesRead + 1));
}

xmlselect::Answer WebServiceHost::onSession(const QString& method,
                                            QList<xmlselect::Parameter> parameters, bool paging) {
    if (m_token.isEmpty() && m_sessionGivenUp) {
        // The call given up left the booking it worked on with its session.
        m_sessionGivenUp = false;
        beginSession();
        restoreSession(false);
    }
    xmlselect::Answer answer = sendOnSession(method, parameters);
    if (xmlselect::IsSessionFault(answer)) {
        m_token.clear();
        log(QStringLiteral("Host session lost (%1); beginning a new one").arg(answer.faultText));
        restoreSession(paging);
        answer = sendOnSession(method, parameters);
    }
    if (answer.isFault)
        throw AutomationError(answer.faultText);
    return answer;
}

namespace {

// Whether a terminal entry displays a booking by its record locator, such as "*K7TQ2M".
bool OpensBooking(const QString& entry) {
    static const QRegularExpression locator(QStringLiteral("^\\*[A-Z0-9]{6}$"));
    return locator.match(entry).hasMatch();
}

// Whether a structured request retrieves a booking by its record locator.
bool OpensBookingXml(const QString& request) {
    static const QRegularExpression locator(
        QStringLiteral("<RecLoc>\\s*[A-Za-z0-9]+\\s*</RecLoc>"));
    return locator.match(request).hasMatch();
}

} // namespace

void WebServiceHost::MakeEntry(const QString& entry) {
    m_screen.clear();
    const QString text = UnwrapTerminalEntry(entry);
    const bool paging = text == QLatin1String("MD");
    const QList<xmlselect::Parameter> parameters{
        {QStringLiteral("Request"), text}, {QStringLiteral("IntermediateResponse"), QString()}};
    if (!paging) {
        // A new display, even one that fails, ends the paging of the last.
        m_display = text;
        m_pagesRead = 0;
        m_morePages = false;
    }
    // Paging past the last screen has nothing to show again on a new session.
    const bool pagingOn = paging && m_morePages;
    const xmlselect::Answer answer =
        onSession(QStringLiteral("SubmitTerminalTransaction"), parameters, pagingOn);
    xmlselect::Screen screen = xmlselect::ParseScreen(answer.resultText);
    if (pagingOn)
        ++m_pagesRead;
    if (!paging && OpensBooking(text))
        m_bookingOpened = Call{QStringLiteral("SubmitTerminalTransaction"), parameters};
    m_morePages = screen.moreFollows;
    m_screen = std::move(screen.lines);
    if (screen.moreFollows)
        m_screen.append(kMoreFollows);
}

int WebServiceHost::NumResponseLines() {
    return int(m_screen.size());
}

QString WebServiceHost::ResponseLine(int index) {
    if (index < 0 || index >= m_screen.size())
        throw AutomationError(
            QStringLiteral("Response line %1 does not exist; the screen has %2 lines")
                .arg(index)
                .arg(m_screen.size()));
    return m_screen[index];
}

QString WebServiceHost::ExecuteXMLQuery(const QString& request, const QString& application) {
    Q_UNUSED(application)
    const QString method = QStringLiteral("SubmitXmlOnSession");
    const QList<xmlselect::Parameter> parameters{
        {QStringLiteral("Request"), xmlselect::BareRequestElement(request), true},
        {QStringLiteral("Filter"), QLatin1String(xmlselect::kEmptyFilter), true}};
    const xmlselect::Answer answer = onSession(method, parameters);
    if (OpensBookingXml(request))
        m_bookingOpened = Call{method, parameters};
    if (!answer.resultElement.isEmpty())
        return answer.resultElement;
    // A service may also return the reply as escaped text.
    const QString text = answer.resultText.trimmed();
    if (text.startsWith(QLatin1Char('<')))
        return text;
    throw AutomationError(
        QStringLiteral("The host answered the structured request without a reply element"));
}

QString TestWebServiceConnection(const WebServiceAccount& account) {
    WebServiceHost host(account);
    host.beginSession();
    host.endSession();
    return QStringLiteral("The host at %1 began and ended a session for profile %2.")
        .arg(ShownUrl(account.url), account.profile);
}

} // namespace trov
