#pragma once

#include "automation.h"
#include "credentials.h"
#include "httpconnection.h"
#include "xmlselectsoap.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace trov {

// Where and as whom the program reaches the host's XML Select web service. The password
// is wiped when the last copy that holds it ends.
struct WebServiceAccount {
    QUrl url;        // the whole endpoint URL
    QString profile; // host access profile
    QString user;
    QString password;
    int timeoutMs = 60000; // time limit of every call
    // Shared by the copies: set where the password is read, the process stays undumpable
    // until the last copy ends.
    std::shared_ptr<const CredentialHold> hold = nullptr;

    ~WebServiceAccount() { WipeText(password); }
};

// Refuses an endpoint the password must not travel to: anything but https://, except
// http:// to the loopback address (the local stand-in), and a URL that carries a user
// name or password itself. Throws trov::Error; the message never shows a password.
// given: the text the URL was made from, shown when it is no valid URL at all.
void CheckEndpointUrl(const QUrl& url, const QString& given = {});
// The URL as messages and the log show it: without any user information.
QString ShownUrl(const QUrl& url);

// The reservation host reached over its XML Select web service (SOAP 1.1 over HTTPS,
// HTTP Basic authentication on every call). One session, begun on first use, serves both
// channels: terminal entries go to SubmitTerminalTransaction, structured requests to
// SubmitXmlOnSession. Calls are synchronous with a time limit; while one runs, the
// caller's thread serves its other events except user input. One call at a time is
// sent on the session.
//
// A session token the host no longer knows (expired, unknown) gets one new session, which
// is first brought to where the lost one was: the booking last opened (by its record
// locator, over either channel) is opened again and, for the paging entry "MD", the
// display being paged is entered again and paged to the screen last read. Then the call is
// repeated once. A call that timed out or was cancelled gives up its session (the host may
// still be working on it), so the next call begins a new one. Every other fault and HTTP
// error is an AutomationError with the host's text.
class WebServiceHost : public TerminalEmulation, public StructuredQuery {
public:
    using LogLine = std::function<void(const QString&)>;

    // Throws trov::Error for an endpoint CheckEndpointUrl refuses or a missing profile,
    // user or password. Nothing is sent yet. log receives a line when a session begins
    // or ends.
    explicit WebServiceHost(WebServiceAccount account, LogLine log = {});
    // Ends an open session; a failure is only logged. Not to be destroyed while a call runs.
    ~WebServiceHost() override;
    WebServiceHost(const WebServiceHost&) = delete;
    WebServiceHost& operator=(const WebServiceHost&) = delete;

    // TerminalEmulation: the entry inside <FORMAT>...</FORMAT> is one terminal
    // transaction; its screen reads as on the desktop: one response line per screen line
    // and a last line ")<SOM/>" when more follows ("MD" asks for it).
    void MakeEntry(const QString& entry) override;
    int NumResponseLines() override;
    QString ResponseLine(int index) override;

    // StructuredQuery: the request element goes to the host with an empty filter; the
    // reply element comes back as a document of its own. The application block is not
    // sent: over the web service the profile identifies the caller.
    QString ExecuteXMLQuery(const QString& request, const QString& application) override;

    // Begins a session now (the connection test). Throws AutomationError.
    void beginSession();
    // Ends the open session, if any. Throws AutomationError when the host refuses.
    void endSession();
    bool hasSession() const { return !m_token.isEmpty(); }
    // Stops the running call, if any; it fails with "cancelled".
    void cancel();

    const WebServiceAccount& account() const { return m_account; }

private:
    xmlselect::Answer call(const QString& method, const QList<xmlselect::Parameter>& parameters,
                           int timeoutMs);
    // A call on the session, beginning one first when there is none and, when the host no
    // longer knows the token, once more on a new session brought to where the lost one
    // was (paging: to the screen last read). A fault is thrown.
    xmlselect::Answer onSession(const QString& method, QList<xmlselect::Parameter> parameters,
                                bool paging = false);
    // One call with the session's token, beginning a session first when there is none.
    xmlselect::Answer sendOnSession(const QString& method, QList<xmlselect::Parameter> parameters);
    // Opens the last opened booking again on a new session and, when paging, enters the
    // display again and pages to the screen last read. Throws AutomationError.
    void restoreSession(bool paging);

    // A call that opened a booking, repeated on a new session.
    struct Call {
        QString method;
        QList<xmlselect::Parameter> parameters;
    };
    void giveUpSession(const QString& why);
    void log(const QString& line) const;

    WebServiceAccount m_account;
    LogLine m_log;
    QByteArray m_authorization; // wiped when the host ends
    HttpConnection m_http;
    QString m_token;
    QStringList m_screen;
    std::optional<Call> m_bookingOpened;
    QString m_display;   // the last entry but "MD"
    int m_pagesRead = 0; // the screens "MD" has shown of it
    bool m_morePages = false;
    bool m_sessionGivenUp = false; // a call timed out or was cancelled since the last session
    bool m_busy = false;
};

// Begins and ends a session with the account: whether the host can be used. Returns a
// line for the user; throws trov::Error with the reason when it cannot.
QString TestWebServiceConnection(const WebServiceAccount& account);

} // namespace trov
