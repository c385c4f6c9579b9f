#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace trov {

// How the main windows of one user meet: the running one listens on a local socket in
// the user's runtime folder (a folder only the user may enter), and a later start asks it
// to close the way the agent closes it, so unsaved edits are asked about first. The
// socket is named after the executable's file name, so a program of another name is
// never asked.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // folder: the user's runtime folder of the program (ProcessList::DefaultRecordFolder()).
    InstanceChannel(QString folder, const QString& executable, QObject* parent = nullptr);
    ~InstanceChannel() override;

    enum class CloseAnswer {
        NoneRunning, // no instance takes requests
        Closed,      // the running instance closed (or ended while asked)
        KeptOpen,    // its agent keeps working in it
        NoAnswer,    // it took no notice of the request in time
    };
    // Asks the running instance to close and waits for its answer, letting events run. The
    // running one must take the request within acknowledgeMs; its agent may then take as
    // long as needed over its questions.
    CloseAnswer askRunningToClose(int acknowledgeMs = 5000);
    // Whether an instance takes requests on the socket.
    bool isAnotherListening() const;
    // Takes the requests of later starts. Throws trov::Error when the socket cannot be made.
    void listen();
    void stopListening();
    bool isListening() const;
    // The running instance's side: the decision on the requests received since the last one.
    void answerCloseRequest(bool closed);

    const QString& socketPath() const { return m_path; }

Q_SIGNALS:
    // A later start asks this instance to close; answerCloseRequest gives the decision.
    // Further requests while one is open wait for the same decision.
    void closeRequested();

private:
    void takeConnection();
    void readRequest(QLocalSocket* socket);

    QString m_folder;
    QString m_path;
    QLocalServer* m_server = nullptr;
    QList<QPointer<QLocalSocket>> m_waiting;
};

} // namespace trov
