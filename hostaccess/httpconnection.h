#pragma once

#include "base/errors.h"
#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QSslSocket;

namespace trov {

// An HTTP answer as it came: status, reason phrase and the body, gzip already undone.
struct HttpAnswer {
    int status = 0;
    QString reason;
    QByteArray body;
};

// Why a request got no answer. The message is the socket's or the parser's reason (the
// certificate problems for Untrusted), in words that fit after the caller's own ("...
// cannot be read: it is not an HTTP answer"); the kind tells the caller which words.
class HttpFailure : public Error {
public:
    enum class Kind { Unreachable, Untrusted, TimedOut, Cancelled, Malformed, TooLarge };
    HttpFailure(Kind failureKind, const QString& reason)
        : Error(reason), kind(failureKind), text(reason) {}

    Kind kind;
    QString text; // the message
};

// One keep-alive HTTP/1.1 connection (TLS for https://) to one endpoint, served on the
// calling thread. A request is written in one piece and its answer read as it arrives:
// no hand-off to a network thread and back for every call, which on a call that waits
// for the host costs more than the call's own work. The peer's certificate is checked
// against the system's trusted ones and the endpoint's host name; nothing lets an
// untrusted one through. Redirects are not followed. A connection the server closed
// while idle is opened again, once, for the next request.
//
// An answer larger than answerLimit bytes, as it comes or once its compression is undone,
// fails (TooLarge) as soon as it is seen to be: no real answer comes near the default, and
// a hostile or broken server could otherwise fill the memory.
class HttpConnection {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    static constexpr qsizetype kDefaultAnswerLimit = qsizetype(64) * 1024 * 1024;

    explicit HttpConnection(QUrl endpoint, qsizetype answerLimit = kDefaultAnswerLimit);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // POSTs body to the endpoint and waits for the whole answer, at most timeoutMs;
    // meanwhile the thread serves its other events except user input. Throws HttpFailure.
    HttpAnswer post(const Headers& headers, const QByteArray& body, int timeoutMs);
    // Stops the running request, if any: it fails as cancelled. The connection is closed.
    void cancel();
    bool isRunning() const { return m_running; }

    // The whole request post() writes: the request line for endpoint's path and query, its
    // Host (never the user name or password of the address), headers in their order, the
    // body's Content-Length and the body, in one buffer that never had to grow.
    static QByteArray requestBytes(const QUrl& endpoint, const Headers& headers,
                                   const QByteArray& body);
    // Whether a request that failed so is sent once more on a new connection: a kept
    // connection the server closed while it was idle fails before any byte of an answer,
    // and the server never saw the request. Any other failure is the answer.
    static bool goesAgainOnANewConnection(bool keptConnection, const HttpFailure& failure,
                                          bool anythingReceived);

private:
    class Exchange;
    // The steps of one post(): the connection to use (true: the kept one), one exchange of
    // the request and its answer on it, and what becomes of the connection afterwards.
    bool useKeptConnection();
    void runExchange(Exchange& exchange, const QByteArray& request, int timeoutMs, bool kept);
    void watchSocket(Exchange& exchange, QObject& context, const QByteArray& request);
    void keepOrDropConnection(const Result<HttpAnswer, HttpFailure>& outcome, bool closeAfter);
    void connectSocket();
    void dropSocket(bool whileRunning = false);

    QUrl m_endpoint;
    qsizetype m_answerLimit;
    std::unique_ptr<QSslSocket> m_socket;
    Exchange* m_running = nullptr;
};

} // namespace trov
