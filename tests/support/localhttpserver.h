#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>

// A small HTTP server on 127.0.0.1 for download tests: answers HEAD and GET for the files
// it was given (with Last-Modified), 404 for anything else, and counts the requests.
class LocalHttpServer : public QTcpServer {
public:
    struct File {
        QByteArray body;
        QDateTime lastModified;
        bool truncateGet = false; // GET sends half the body, then the connection drops
    };

    LocalHttpServer() { listen(QHostAddress::LocalHost); }

    void setFile(const QByteArray& path, const QByteArray& body, const QDateTime& modified,
                 bool truncateGet = false) {
        m_files.insert(path, File{body, modified, truncateGet});
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    QList<QByteArray> requests; // "HEAD /x", "GET /x"
    QList<QByteArray> headers;  // each request's line and header lines, as received

protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_buffers[socket] += socket->readAll();
            const QByteArray& data = m_buffers[socket];
            if (!data.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = data.left(data.indexOf("\r\n")).split(' ');
            const QByteArray verb = line.value(0);
            const QByteArray path = line.value(1);
            requests.append(verb + ' ' + path);
            headers.append(data.left(data.indexOf("\r\n\r\n")));
            QByteArray reply;
            const auto it = m_files.constFind(path);
            if (it == m_files.constEnd()) {
                reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                // A file without a time is served without Last-Modified.
                const QByteArray lastModified =
                    it->lastModified.isValid()
                        ? "Last-Modified: " +
                              QLocale::c()
                                  .toString(it->lastModified.toTimeZone(QTimeZone::utc()),
                                            QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                  .toLatin1() +
                              "\r\n"
                        : QByteArray();
                reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                    "\r\n" + lastModified + "Connection: close\r\n\r\n";
                if (verb == "GET")
                    reply += it->truncateGet ? it->body.left(it->body.size() / 2) : it->body;
            }
            socket->write(reply);
            socket->disconnectFromHost();
            m_buffers.remove(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QHash<QByteArray, File> m_files;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
