#include "httpconnection.h"

#include "credentials.h"

#include <QEventLoop>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <zlib.h>

#include <optional>

namespace trov {
namespace {

constexpr QByteArrayView kHeadEnd = "\r\n\r\n";
// The sizes and line ends of a chunked body come on top of the body's own bytes.
constexpr qsizetype kChunkFramingAllowance = 1024 * 1024;

bool IsHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A request is written whole: it must not wait for the previous one's acknowledgement.
void WriteRequest(QSslSocket& socket, const QByteArray& request) {
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.write(request);
}

// Copies the bytes, so the result does not depend on the buffer the view points into.
QByteArray Trimmed(QByteArrayView text) {
    return text.trimmed().toByteArray();
}

// A size for a message: whole megabytes as such, else bytes.
QString SizeText(qsizetype bytes) {
    constexpr qsizetype kMegabyte = 1024 * 1024;
    return bytes % kMegabyte == 0 ? QStringLiteral("%1 MB").arg(bytes / kMegabyte)
                                  : QStringLiteral("%1 bytes").arg(bytes);
}

[[noreturn]] void TooLarge(const QString& what, qsizetype limit) {
    throw HttpFailure{
        HttpFailure::Kind::TooLarge,
        QStringLiteral("%1 more than %2, the most an answer may hold").arg(what, SizeText(limit))};
}

[[noreturn]] void CannotInflate() {
    throw HttpFailure{HttpFailure::Kind::Malformed,
                      QStringLiteral("its compressed body cannot be undone")};
}

// A gzip (or zlib) body undone. Throws HttpFailure when it is not one, and as soon as it
// inflates beyond limit bytes.
QByteArray Inflated(const QByteArray& compressed, qsizetype limit) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) // 32: either header
        CannotInflate();
    QByteArray out;
    // One byte beyond the limit shows that the body goes beyond it.
    out.resize(std::min(qMax<qsizetype>(compressed.size() * 4, 4096), limit + 1));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        if (qsizetype(stream.total_out) > limit) {
            inflateEnd(&stream);
            TooLarge(QStringLiteral("its compressed body inflates to"), limit);
        }
        if (qsizetype(stream.total_out) == out.size())
            out.resize(std::min(out.size() * 2, limit + 1));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && stream.avail_in > 0)
            result = Z_OK; // only the output was full
    }
    const bool complete = result == Z_STREAM_END;
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    if (!complete)
        CannotInflate();
    if (out.size() > limit)
        TooLarge(QStringLiteral("its compressed body inflates to"), limit);
    return out;
}

// The body of a chunked answer from its first chunk on; nullopt while it is incomplete.
// Throws HttpFailure when it is not chunked transfer coding.
std::optional<QByteArray> Dechunked(QByteArrayView data) {
    // Starts from the first chunk on every call and keeps nothing between calls. For
    // "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the data runs from 3 to 7, and the
    // next size line starts at 10.
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        // Anything after a semicolon is no part of the size: "1a;x=y" is read as hexadecimal 1a,
        // which is 26.
        QByteArrayView sizeText = data.sliced(at, lineEnd - at);
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0)
            sizeText = sizeText.first(extension);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            throw HttpFailure{HttpFailure::Kind::Malformed,
                              QStringLiteral("a chunk of the answer has no valid size")};
        at = lineEnd + 2;
        // The search begins two bytes back, at the line break of the size line itself, so that one
        // pattern finds the end both with trailers and without.
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            return data.indexOf(kHeadEnd, at - 2) >= 0 ? std::optional(body) : std::nullopt;
        }
        if (data.size() < at + size + 2)
            return std::nullopt;
        body += data.sliced(at, size);
        at += size + 2;
    }
}

// An answer's status line: "HTTP/1.1 200 OK".
struct StatusLine {
    int status = 0;
    QString reason;
    bool closesByDefault = false; // HTTP/1.0 closes after each answer unless it says otherwise
};

// Throws HttpFailure when the line starts no HTTP/1.x answer.
StatusLine ReadStatusLine(const QByteArray& line) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    StatusLine read;
    read.status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    if (!ok || !parts[0].startsWith("HTTP/1."))
        throw HttpFailure{HttpFailure::Kind::Malformed, QStringLiteral("it is not an HTTP answer")};
    const qsizetype reasonStart = line.indexOf(' ', line.indexOf(' ') + 1);
    if (reasonStart >= 0)
        read.reason = QString::fromLatin1(Trimmed(line.sliced(reasonStart)));
    read.closesByDefault = parts[0] == "HTTP/1.0";
    return read;
}

// How an answer's body comes and whether its connection ends after it, read from its head.
struct AnswerHead {
    qsizetype bodyStart = 0;
    qsizetype length = -1; // none stated
    bool chunked = false;
    bool compressed = false;
    bool closes = false;
};

// The head's fields after its status line (lines[0]). Throws HttpFailure for a
// Content-Length that is not a number.
AnswerHead ReadHeadFields(const QList<QByteArray>& lines, bool closesByDefault) {
    AnswerHead read;
    read.closes = closesByDefault;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = Trimmed(lines[i].first(colon)).toLower();
        const QByteArray value = Trimmed(lines[i].sliced(colon + 1)).toLower();
        if (name == "content-length") {
            bool ok = false;
            read.length = value.toLongLong(&ok);
            if (!ok || read.length < 0)
                throw HttpFailure{HttpFailure::Kind::Malformed,
                                  QStringLiteral("its Content-Length is not a number")};
        } else if (name == "transfer-encoding") {
            read.chunked = value.contains("chunked");
        } else if (name == "content-encoding") {
            read.compressed = value == "gzip" || value == "x-gzip" || value == "deflate";
        } else if (name == "connection") {
            read.closes = value.contains("close") || (read.closes && !value.contains("keep-alive"));
        }
    }
    return read;
}

} // namespace

class HttpConnection::Exchange {
public:
    explicit Exchange(qsizetype answerLimit) : limit(answerLimit) {}

    const qsizetype limit;
    QEventLoop loop;
    QByteArray received;
    QStringList certificateErrors;
    std::optional<HttpFailure> failure;
    HttpAnswer answer;
    bool done = false;
    bool closeAfter = false;

    // The first outcome stands: an error or time-out reported after the exchange is done changes
    // nothing.
    void fail(HttpFailure::Kind kind, const QString& text) {
        if (done)
            return;
        failure = HttpFailure{kind, text};
        finish();
    }
    void finish() {
        done = true;
        loop.quit();
    }

    // Takes bytes that arrived; closed: the server has closed the connection. Runs inside
    // the event loop, so a failure is kept, never thrown.
    void take(const QByteArray& bytes, bool closed) {
        received += bytes;
        try {
            if (complete(closed))
                finish();
            else if (closed)
                fail(HttpFailure::Kind::Unreachable,
                     received.isEmpty()
                         ? QStringLiteral("the connection was closed")
                         : QStringLiteral("the connection was closed before the whole answer "
                                          "came"));
        } catch (const HttpFailure& f) {
            fail(f.kind, f.text);
        }
    }

    // The socket's error other than the server closing: the certificate problems when the
    // peer was not trusted, else the socket's reason.
    void socketFailed(const QString& socketReason) {
        if (!certificateErrors.isEmpty())
            fail(HttpFailure::Kind::Untrusted, certificateErrors.join(u"; "));
        else
            fail(HttpFailure::Kind::Unreachable, socketReason);
    }

    Result<HttpAnswer, HttpFailure> outcome() const {
        if (failure)
            return *failure;
        return answer;
    }

    // Reads what has arrived: true once the whole answer is there. closed: the server has
    // closed the connection, which ends a body of no stated length.
    bool complete(bool closed) {
        if (!head && !(head = readHead())) {
            if (received.size() > limit)
                TooLarge(QStringLiteral("its head holds"), limit);
            return false;
        }
        const QByteArrayView rest = QByteArrayView(received).sliced(head->bodyStart);
        // A stated length says it at once, other framings once that much has come (a
        // chunked body's sizes and line ends on top).
        const qsizetype rawLimit =
            head->chunked ? limit + limit / 8 + kChunkFramingAllowance : limit;
        if (head->length > limit || rest.size() > rawLimit)
            TooLarge(QStringLiteral("it holds"), limit);
        if (head->chunked) {
            // Only an end can complete it: the whole body is not taken apart on every read.
            if (!rest.endsWith(kHeadEnd))
                return false;
            std::optional<QByteArray> body = Dechunked(rest);
            if (!body)
                return false;
            answer.body = *std::move(body);
            if (answer.body.size() > limit)
                TooLarge(QStringLiteral("it holds"), limit);
        } else if (head->length >= 0) {
            if (rest.size() < head->length)
                return false;
            answer.body = rest.first(head->length).toByteArray();
        } else {
            if (!closed)
                return false;
            answer.body = rest.toByteArray();
            closeAfter = true;
        }
        if (head->compressed)
            answer.body = Inflated(answer.body, limit);
        return true;
    }

private:
    std::optional<AnswerHead> head;

    // The head of the final answer (interim 1xx answers dropped), once it has all come.
    std::optional<AnswerHead> readHead() {
        for (;;) {
            const qsizetype headEnd = received.indexOf(kHeadEnd);
            if (headEnd < 0)
                return std::nullopt;
            const QList<QByteArray> lines = received.first(headEnd).split('\n');
            const StatusLine statusLine = ReadStatusLine(lines.first());
            answer.status = statusLine.status;
            const qsizetype bodyStart = headEnd + kHeadEnd.size();
            if (answer.status >= 100 && answer.status < 200) {
                received.remove(0, bodyStart); // an interim answer: the real one follows
                continue;
            }
            answer.reason = statusLine.reason;
            AnswerHead read = ReadHeadFields(lines, statusLine.closesByDefault);
            read.bodyStart = bodyStart;
            closeAfter = read.closes;
            return read;
        }
    }
};

HttpConnection::HttpConnection(QUrl endpoint, qsizetype answerLimit)
    : m_endpoint(std::move(endpoint)), m_answerLimit(answerLimit) {}

HttpConnection::~HttpConnection() {
    cancel();
}

// Ends a running post() by quitting its loop; the exception is thrown there, not here. Without a
// running request it just closes the kept connection.
void HttpConnection::cancel() {
    const bool running = m_running != nullptr;
    if (running)
        m_running->fail(HttpFailure::Kind::Cancelled, QStringLiteral("cancelled"));
    dropSocket(running);
}

void HttpConnection::dropSocket(bool whileRunning) {
    if (!m_socket)
        return;
    // The signals are cut before the abort, which would otherwise report the disconnection to the
    // handlers of post().
    m_socket->disconnect();
    m_socket->abort();
    // During a request the socket may be the sender of the signal being handled: it goes
    // once that is over.
    if (whileRunning)
        m_socket.release()->deleteLater();
    else
        m_socket.reset();
}

// Only starts connecting; success or failure arrives later through the signals that post()
// connects.
void HttpConnection::connectSocket() {
    m_socket = std::make_unique<QSslSocket>();
    QSslSocket* socket = m_socket.get();
    const bool https = IsHttps(m_endpoint);
    const quint16 port = quint16(m_endpoint.port(https ? 443 : 80));
    if (https)
        socket->connectToHostEncrypted(m_endpoint.host(), port);
    else
        socket->connectToHost(m_endpoint.host(), port);
}

QByteArray HttpConnection::requestBytes(const QUrl& endpoint, const Headers& headers,
                                        const QByteArray& body) {
    QByteArray target = endpoint.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (endpoint.hasQuery())
        target += '?' + endpoint.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray authority =
        endpoint.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1();
    const QByteArray length = QByteArray::number(body.size());
    // Room for the whole request at once: a buffer that grew would leave copies of the
    // Authorization header behind in freed memory.
    qsizetype size = target.size() + authority.size() + length.size() + body.size() + 64;
    for (const auto& [name, value] : headers)
        size += name.size() + value.size() + 4;
    QByteArray request;
    request.reserve(size);
    request += "POST " + target + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    for (const auto& [name, value] : headers) {
        request += name;
        request += ": ";
        request += value;
        request += "\r\n";
    }
    request += "Content-Length: " + length + "\r\n\r\n";
    request += body;
    return request;
}

bool HttpConnection::goesAgainOnANewConnection(bool keptConnection, const HttpFailure& failure,
                                               bool anythingReceived) {
    return keptConnection && !anythingReceived && failure.kind == HttpFailure::Kind::Unreachable;
}

bool HttpConnection::useKeptConnection() {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    dropSocket();
    connectSocket();
    return false;
}

void HttpConnection::watchSocket(Exchange& exchange, QObject& context, const QByteArray& request) {
    QSslSocket* socket = m_socket.get();
    QObject::connect(socket, IsHttps(m_endpoint) ? &QSslSocket::encrypted : &QSslSocket::connected,
                     &context, [socket, &request] { WriteRequest(*socket, request); });
    QObject::connect(socket, &QSslSocket::sslErrors, &context,
                     [&exchange](const QList<QSslError>& errors) {
                         for (const QSslError& error : errors)
                             exchange.certificateErrors.append(error.errorString());
                     });
    QObject::connect(socket, &QSslSocket::readyRead, &context,
                     [&exchange, socket] { exchange.take(socket->readAll(), false); });
    QObject::connect(socket, &QSslSocket::disconnected, &context,
                     [&exchange, socket] { exchange.take(socket->readAll(), true); });
    QObject::connect(socket, &QSslSocket::errorOccurred, &context,
                     [&exchange, socket](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             exchange.take(socket->readAll(), true);
                         else
                             exchange.socketFailed(socket->errorString());
                     });
}

void HttpConnection::runExchange(Exchange& exchange, const QByteArray& request, int timeoutMs,
                                 bool kept) {
    m_running = &exchange;
    QObject context; // ends this exchange's connections
    watchSocket(exchange, context, request);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &context, [&exchange] {
        exchange.fail(HttpFailure::Kind::TimedOut, QStringLiteral("no answer in time"));
    });
    deadline.start(timeoutMs);
    if (kept) // connected already: nothing will signal that it is
        WriteRequest(*m_socket, request);
    if (!exchange.done)
        exchange.loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_running = nullptr;
}

void HttpConnection::keepOrDropConnection(const Result<HttpAnswer, HttpFailure>& outcome,
                                          bool closeAfter) {
    if (!outcome) {
        // A cancelled request's socket went with the cancel.
        if (outcome.failure().kind != HttpFailure::Kind::Cancelled)
            dropSocket();
    } else if (closeAfter || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        dropSocket();
    }
}

HttpAnswer HttpConnection::post(const Headers& headers, const QByteArray& body, int timeoutMs) {
    QByteArray request = requestBytes(m_endpoint, headers, body);
    // The request holds the Authorization header: wiped however the exchange ends.
    const struct Wipe {
        QByteArray& text;
        ~Wipe() { WipeText(text); }
    } wipeRequest{request};

    // A kept connection the server closed meanwhile: the request goes once more on a new one.
    for (bool again = false;; again = true) {
        const bool kept = useKeptConnection();
        Exchange exchange(m_answerLimit);
        runExchange(exchange, request, timeoutMs, kept);
        Result<HttpAnswer, HttpFailure> outcome = exchange.outcome();
        keepOrDropConnection(outcome, exchange.closeAfter);
        if (!outcome && !again &&
            goesAgainOnANewConnection(kept, outcome.failure(), !exchange.received.isEmpty()))
            continue;
        return std::move(outcome).value();
    }
}

} // namespace trov
