// The kept HTTP connection of the web-service host against a server that answers with
// scripted bytes: how answers are framed, when the connection is kept or opened again,
// and what an answer that is no HTTP or never comes gives.
#include "hostaccess/httpconnection.h"
#include "hostaccess/webservicehost.h"
#include "standin.h"
#include "tests/support/thrownmessage.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <zlib.h>

using trov::HttpAnswer;
using trov::HttpConnection;
using trov::HttpFailure;

namespace {

// Answers each request (its head and Content-Length body) with the next scripted answer,
// written in its pieces a few milliseconds apart; "close" ends the connection after it.
class ScriptedServer : public QTcpServer {
public:
    // The pieces are written one by one. With close set, the server ends the connection after the
    // last of them.
    struct Answer {
        QList<QByteArray> pieces;
        bool close = false;
    };

    // No port is given, so the system picks a free one and url() reads it back. Tests that run
    // side by side do not collide.
    ScriptedServer() { listen(QHostAddress::LocalHost); }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/XMLSelect").arg(serverPort()));
    }

    // One queue for all connections: whichever request is complete first takes the first answer.
    QList<Answer> answers;
    QList<QByteArray> requests;
    int connections = 0;

    // Closes every open connection, as a server does with idle ones.
    void closeAll() {
        // Finds the sockets because incomingConnection makes each of them a child of the server.
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->disconnectFromHost();
    }

protected:
    // Takes over the raw connection, so the server counts and owns its sockets itself and no
    // pending connection has to be fetched.
    void incomingConnection(qintptr handle) override {
        ++connections;
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // A request can arrive over several reads, so its bytes must outlive one call of the
        // handler. Each connection has its own buffer, freed together with the socket.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // One read can bring part of a request or more than one. The loop handles each
            // complete request and returns to wait for more bytes when the rest is incomplete.
            for (;;) {
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                const QByteArray head = buffer->first(headEnd);
                const qsizetype at = head.toLower().indexOf("content-length:");
                // The name with its colon has 15 characters, and the value runs to the next
                // carriage return. If this is the last header line there is none left in head, the
                // computed length is negative, and mid() takes everything to the end.
                const qsizetype length = at < 0
                                             ? 0
                                             : head.mid(at + 15, head.indexOf('\r', at) - at - 15)
                                                   .trimmed()
                                                   .toLongLong();
                // The 4 is the blank line after the head. For the body "<a/>" the request is
                // complete at headEnd + 8 bytes.
                if (buffer->size() < headEnd + 4 + length)
                    return;
                requests.append(buffer->first(headEnd + 4 + length));
                buffer->remove(0, headEnd + 4 + length);
                if (answers.isEmpty())
                    continue; // never answered
                const Answer answer = answers.takeFirst();
                for (int i = 0; i < answer.pieces.size(); ++i) {
                    const bool last = i + 1 == answer.pieces.size();
                    // Pieces go out after 0, 5, 10 ms and so on, so the client has to cope with an
                    // answer cut at awkward places. With the socket as context, a timer does
                    // nothing once the socket is gone.
                    QTimer::singleShot(
                        5 * i, socket,
                        [socket, piece = answer.pieces[i], last, close = answer.close] {
                            socket->write(piece);
                            // disconnectFromHost sends what is still waiting to be written before
                            // it closes, so the last piece is not lost.
                            if (last && close)
                                socket->disconnectFromHost();
                        });
                }
            }
        });
        // Deleted later because the signal comes from the socket itself, which must not be
        // destroyed while it is still emitting.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// The scripted server lives in the same thread, so it can take and answer the request only while
// post() lets events run.
HttpAnswer Post(HttpConnection& connection, int timeoutMs = 5000) {
    return connection.post({{"SOAPAction", "\"x\""}}, "<a/>", timeoutMs);
}

// Gives the kind of failure. If the request succeeds, the failure is recorded first, so a test
// that expects Malformed does not pass by the value returned last.
HttpFailure::Kind FailureOf(HttpConnection& connection, int timeoutMs = 5000) {
    try {
        Post(connection, timeoutMs);
    } catch (const HttpFailure& failure) {
        return failure.kind;
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpFailure::Kind::Malformed;
}

// size bytes of zeros in gzip form: a few kilobytes that inflate to anything.
QByteArray GzipOfZeros(qsizetype size) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out(qsizetype(deflateBound(&stream, uLong(size))), '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    for (qsizetype left = size; left > 0;) {
        const qsizetype piece = std::min(left, zeros.size());
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(piece);
        EXPECT_NE(deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH), Z_STREAM_ERROR);
    }
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray Gzipped(qsizetype size) {
    const QByteArray body = GzipOfZeros(size);
    return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// An answer beyond the limit fails at once, however it is framed, and a small gzip body
// that inflates beyond it (a gzip bomb) fails as it inflates; an answer of just the limit
// is read.
TEST(HttpConnection, AnswersBeyondTheSizeLimitFail) {
    EnsureApplication();
    constexpr qsizetype kLimit = 1024 * 1024;
    const QByteArray beyond(kLimit + 1, 'x');
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                               QByteArray::number(beyond.size(), 16) + "\r\n" + beyond +
                               "\r\n0\r\n\r\n";
    const struct {
        const char* name;
        QList<QByteArray> pieces;
        bool close;
        const char* message;
    } cases[] = {
        {"a stated length, before the body comes",
         {"HTTP/1.1 200 OK\r\nContent-Length: 600000000\r\n\r\n<a>"},
         false,
         "it holds more than 1 MB, the most an answer may hold"},
        {"a body until the connection closes",
         {"HTTP/1.1 200 OK\r\n\r\n" + beyond},
         true,
         "it holds more than 1 MB"},
        {"a chunked body", {chunked}, false, "it holds more than 1 MB"},
        {"a head without end",
         {"HTTP/1.1 200 OK\r\nX: " + beyond},
         false,
         "its head holds more than 1 MB"},
        {"a gzip bomb",
         {Gzipped(64 * kLimit)},
         false,
         "its compressed body inflates to more than 1 MB, the most an answer may hold"},
    };
    for (const auto& c : cases) {
        ScriptedServer server;
        server.answers.append({c.pieces, c.close});
        HttpConnection connection(server.url(), kLimit);
        try {
            Post(connection);
            ADD_FAILURE() << c.name << ": the answer was taken";
        } catch (const HttpFailure& failure) {
            EXPECT_EQ(failure.kind, HttpFailure::Kind::TooLarge) << c.name;
            EXPECT_TRUE(failure.text.startsWith(QLatin1String(c.message)))
                << c.name << ": " << failure.text.toStdString();
        }
    }
    ScriptedServer server;
    server.answers.append({{Gzipped(kLimit)}});
    HttpConnection connection(server.url(), kLimit);
    EXPECT_EQ(Post(connection).body, QByteArray(kLimit, '\0'));

    // The web-service host names the limit, 64 MB unless told otherwise.
    ScriptedServer huge;
    huge.answers.append({{"HTTP/1.1 200 OK\r\nContent-Length: 600000000\r\n\r\n<a>"}});
    trov::WebServiceHost host(
        {huge.url(), QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("pw"), 5000});
    EXPECT_EQ(trovtest::ThrownMessage([&] { host.beginSession(); }),
              QStringLiteral("The host's answer to BeginSession was refused: it holds more than "
                             "64 MB, the most an answer may hold"));
}

TEST(HttpConnection, ReadsEveryFramingOfAnAnswer) {
    EnsureApplication();
    // The first answer is cut inside a header name and inside the body. In the second, "3;x=y"
    // announces three bytes, "2" two more, and "0" the end, which gives "abcde". The third has no
    // length, so only the close ends it. In the fourth, the 100 must be skipped and the 401
    // returned. Statuses 401 and 500 are answers here, not failures.
    const struct {
        const char* name;
        QList<QByteArray> pieces;
        bool close;
        int status;
        QByteArray body;
    } cases[] = {
        {"length, in pieces",
         {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 5\r\n\r\nab", "cde"},
         false,
         200,
         "abcde"},
        {"chunked with an extension",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n",
          "2\r\nde\r\n0\r\n\r\n"},
         false,
         200,
         "abcde"},
        {"until the connection closes",
         {"HTTP/1.1 500 Server Error\r\n\r\n<fault/>"},
         true,
         500,
         "<fault/>"},
        {"after an interim answer",
         {"HTTP/1.1 100 Continue\r\n\r\n",
          "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"},
         false,
         401,
         ""},
    };
    for (const auto& c : cases) {
        // A new server and connection for each case, so that nothing is left over and exactly one
        // request is counted.
        ScriptedServer server;
        server.answers.append({c.pieces, c.close});
        HttpConnection connection(server.url());
        const HttpAnswer answer = Post(connection);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.body, c.body) << c.name;
        ASSERT_EQ(server.requests.size(), 1) << c.name;
        const QByteArray& request = server.requests[0];
        EXPECT_TRUE(request.startsWith("POST /XMLSelect HTTP/1.1\r\nHost: 127.0.0.1:")) << c.name;
        EXPECT_TRUE(request.contains("\r\nSOAPAction: \"x\"\r\n")) << c.name;
        EXPECT_TRUE(request.endsWith("Content-Length: 4\r\n\r\n<a/>")) << c.name;
    }
}

TEST(HttpConnection, KeepsItsConnectionAndOpensAnotherOnlyWhenItIsGone) {
    EnsureApplication();
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ScriptedServer server;
    HttpConnection connection(server.url());
    // The third answer announces a close, but the server itself leaves the socket open. The client
    // has to obey the header without seeing the connection end.
    server.answers = {{{ok}},
                      {{ok}},
                      {{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"}},
                      {{ok}},
                      {{ok}}};
    Post(connection);
    Post(connection);
    EXPECT_EQ(server.connections, 1);
    Post(connection); // the server says it closes
    Post(connection);
    EXPECT_EQ(server.connections, 2);
    // A kept connection the server closed while idle: the request goes on a new one.
    server.closeAll();
    EXPECT_EQ(Post(connection).body, "ok");
    EXPECT_EQ(server.connections, 3);
    // Five posts gave five requests, so the one sent after the idle close reached the server only
    // once.
    EXPECT_EQ(server.requests.size(), 5);
    // An HTTP/1.0 answer ends its connection unless it says it keeps it.
    server.answers = {
        {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}},
        {{"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok"}},
        {{ok}},
        {{ok}}};
    // This goes out on the third connection, which the plain HTTP/1.0 answer then ends. The next
    // post opens the fourth, and its keep-alive answer lets the post after it use the same one.
    Post(connection);
    Post(connection);
    EXPECT_EQ(server.connections, 4);
    Post(connection);
    EXPECT_EQ(server.connections, 4);
}

TEST(HttpConnection, AnswersThatAreNoHttpOrNeverComeFail) {
    EnsureApplication();
    {
        ScriptedServer server;
        server.answers.append({{"SSH-2.0-OpenSSH\r\n\r\n"}, false});
        HttpConnection connection(server.url());
        EXPECT_EQ(FailureOf(connection), HttpFailure::Kind::Malformed);
    }
    {
        ScriptedServer server;
        // Ten bytes are announced and three come before the close. An answer cut off like this
        // counts as a lost connection, not as malformed.
        server.answers.append({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, true});
        HttpConnection connection(server.url());
        EXPECT_EQ(FailureOf(connection), HttpFailure::Kind::Unreachable);
    }
    {
        ScriptedServer server;
        // The length is right here, so it is the content encoding that makes the answer fail.
        server.answers.append(
            {{"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc"}, false});
        HttpConnection connection(server.url());
        EXPECT_EQ(FailureOf(connection), HttpFailure::Kind::Malformed);
    }
    {
        ScriptedServer server; // never answers
        HttpConnection connection(server.url());
        // The short limit of 200 ms keeps the test quick, as the whole time has to pass.
        EXPECT_EQ(FailureOf(connection, 200), HttpFailure::Kind::TimedOut);
        // The connection that timed out is not used again.
        server.answers.append({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false});
        // The first request took no answer from the queue, so this one gets the new answer. On the
        // old connection, a late answer to the first request could be taken for the answer to the
        // second.
        EXPECT_EQ(Post(connection).status, 200);
        EXPECT_EQ(server.connections, 2);
    }
    {
        ScriptedServer server;
        // The port must be read before close(), since a server that does not listen reports port
        // 0.
        const quint16 port = server.serverPort();
        server.close(); // nobody listens there now
        HttpConnection connection(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        EXPECT_EQ(FailureOf(connection), HttpFailure::Kind::Unreachable);
    }
}

// The request's bytes as the server receives them: the address's path and query, its host
// without the user name and password, the headers in their order, the body's length.
TEST(HttpConnection, RequestCarriesTheAddressButNeverItsUserInfo) {
    const struct {
        const char* url;
        QByteArray start;
    } cases[] = {
        {"http://user:secret@127.0.0.1:8080/XMLSelect?a=1&b=%20",
         "POST /XMLSelect?a=1&b=%20 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"},
        {"https://host.example", "POST / HTTP/1.1\r\nHost: host.example\r\n"},
    };
    for (const auto& c : cases) {
        const QByteArray request =
            HttpConnection::requestBytes(QUrl(QString::fromLatin1(c.url)),
                                         {{"SOAPAction", "\"x\""}, {"X-Second", "2"}}, "<a>é</a>");
        EXPECT_EQ(request, c.start + "SOAPAction: \"x\"\r\nX-Second: 2\r\n"
                                     "Content-Length: 9\r\n\r\n<a>é</a>")
            << c.url;
    }
}
