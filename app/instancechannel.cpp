/*
 * Lets a later start ask a running instance to close, over a local socket with one-word lines. The
 * asking side sends "close" and waits in a local event loop; the listening side replies "asking"
 * at once, emits closeRequested(), and sends "closed" or "kept" when answerCloseRequest() brings
 * the decision. Both sides derive the same socket path from the folder and the executable name.
 * m_waiting holds the connections that are owed a decision.
 */
#include "instancechannel.h"

#include "base/errors.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <optional>

namespace trov {
namespace {

// Both sides compare these words exactly after trimming the line, so they must stay the same in
// programs that are to understand each other.
const QByteArray kCloseRequest = "close";
const QByteArray kAsking = "asking";
const QByteArray kClosed = "closed";
const QByteArray kKept = "kept";
// A request is one short line; anything longer is not one of ours.
constexpr qint64 kLongestLine = 64;

} // namespace

// "/opt/trov/Trov" gives "TROV.instance" in the folder. Upper-casing makes starts whose names
// differ only in case meet on one socket.
InstanceChannel::InstanceChannel(QString folder, const QString& executable, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    QString name = QFileInfo(executable).fileName().toUpper();
    if (name.isEmpty())
        name = QStringLiteral("TROV");
    m_path = m_folder + QLatin1Char('/') + name + QStringLiteral(".instance");
}

InstanceChannel::~InstanceChannel() {
    stopListening();
}

// Connects and drops the connection without sending a request, so the other instance asks its
// agent nothing. Blocks for up to a second.
bool InstanceChannel::isAnotherListening() const {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    const bool connected = socket.waitForConnected(1000);
    socket.abort();
    return connected;
}

InstanceChannel::CloseAnswer InstanceChannel::askRunningToClose(int acknowledgeMs) {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(1000))
        return CloseAnswer::NoneRunning; // no socket, or one its program left behind
    socket.write(kCloseRequest + '\n');
    socket.flush();

    QEventLoop loop;
    bool acknowledged = false;
    std::optional<CloseAnswer> answer;
    // Data may arrive in pieces: "ask" stays here until "ing\n" completes the line.
    QByteArray pending;
    auto readAnswers = [&] {
        pending += socket.readAll();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == kAsking)
                acknowledged = true;
            else if (line == kClosed)
                answer = CloseAnswer::Closed;
            else if (line == kKept)
                answer = CloseAnswer::KeptOpen;
        }
        if (answer)
            loop.quit();
    };
    connect(&socket, &QLocalSocket::readyRead, &loop, readAnswers);
    // The rest of the data is read first, so a decision sent just before the connection ended
    // still counts.
    connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        readAnswers();
        // An instance that ends while its agent is asked has closed.
        if (!answer)
            answer = acknowledged ? CloseAnswer::Closed : CloseAnswer::NoAnswer;
        loop.quit();
    });
    // This limits the wait for "asking" alone. Once that has arrived, the timeout does nothing and
    // the loop runs until a decision or a disconnect.
    QTimer acknowledgeLimit;
    acknowledgeLimit.setSingleShot(true);
    connect(&acknowledgeLimit, &QTimer::timeout, &loop, [&] {
        if (!acknowledged && !answer) {
            answer = CloseAnswer::NoAnswer;
            loop.quit();
        }
    });
    acknowledgeLimit.start(acknowledgeMs);
    // Data that came in before the handlers were connected is picked up here. If it already holds
    // the decision, the loop must not start, because a quit() before exec() has no effect.
    readAnswers();
    if (!answer)
        loop.exec();
    return *answer;
}

// removeServer() deletes the socket file even if a live instance listens on it, so whether one is
// running has to be settled before this call.
void InstanceChannel::listen() {
    if (isListening())
        return;
    QDir().mkpath(m_folder);
    // Only the user may reach the socket.
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A socket left by an instance that did not end cleanly is replaced.
    QLocalServer::removeServer(m_path);
    // The server object survives stopListening() and is reused, so newConnection is connected
    // once.
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::takeConnection);
    }
    if (!m_server->listen(m_path))
        throw Error(QStringLiteral("Cannot listen for later starts on %1: %2")
                        .arg(QDir::toNativeSeparators(m_path), m_server->errorString()));
}

void InstanceChannel::stopListening() {
    if (m_server && m_server->isListening())
        m_server->close();
}

bool InstanceChannel::isListening() const {
    return m_server && m_server->isListening();
}

void InstanceChannel::takeConnection() {
    // One signal may stand for several connections, and a request may have arrived before
    // readyRead was connected.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void InstanceChannel::readRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kLongestLine + 1).trimmed();
        if (line != kCloseRequest)
            continue;
        socket->write(kAsking + '\n');
        socket->flush();
        // The socket joins the list before the signal, so a slot that answers at once reaches it.
        // With two starts waiting, the size is 2 for the second and the agent is not asked again.
        m_waiting.append(socket);
        if (m_waiting.size() == 1)
            Q_EMIT closeRequested();
    }
    // What remains has no line end yet; past the limit the connection is dropped rather than
    // buffered further.
    if (socket->bytesAvailable() > kLongestLine)
        socket->abort();
}

void InstanceChannel::answerCloseRequest(bool closed) {
    // The list is emptied first, so a request that comes after this decision raises a new
    // question. Sockets deleted meanwhile read as null.
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QLocalSocket>& socket : waiting) {
        if (!socket)
            continue;
        socket->write((closed ? kClosed : kKept) + '\n');
        socket->flush();
    }
    if (closed)
        stopListening();
}

} // namespace trov
