#pragma once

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

// Why a request got no answer.
struct HttpFailure {
    enum class Kind { Unreachable, Untrusted, TimedOut, Cancelled, Malformed, TooLarge };
    Kind kind;
    QString text; // the socket's or the parser's reason; the certificate problems for Untrusted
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

private:
    class Exchange;
    void connectSocket();
    void dropSocket(bool whileRunning = false);

    QUrl m_endpoint;
    qsizetype m_answerLimit;
    std::unique_ptr<QSslSocket> m_socket;
    Exchange* m_running = nullptr;
};

} // namespace trov
