/*
 * Converts HTML documents to PDF through a helper process reached over a Unix socket, and holds
 * both ends of that exchange. The helper's end locks and binds a socket with Listener, accepts
 * connections of its own user and reads one line from each. The caller's end, ServedPdfConverter,
 * connects or starts a helper, sends one encoded request, waits for one reply and hands the
 * document to a fallback converter when no helper can be reached or it dies. Both ends share the
 * JSON encoding, the timed line reader and the kernel's record of who is at the other end.
 */
#include "pdfservice.h"

#include "processwait.h"

#include "base/errors.h"
#include "base/privatefolder.h"
#include "base/termination.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trov {
namespace pdfservice {
namespace {

// A request names two paths and a few allowed files; anything longer is no request.
constexpr qsizetype kLineLimit = 1 << 20;

// Reads errno, so it must be called before another system call can change it.
QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes path with mode 0700 when missing, then requires it private.
void MakePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is no failure here: the entry may come from an earlier run or from another process
    // making it at the same moment. What kind of entry it is and who owns it is settled by the
    // check that follows.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Cannot make the folder %1: %2").arg(path, SystemError()));
    RequirePrivateFolder(path);
}

} // namespace

// Returns false when the encoded path would not leave room for a terminating zero byte. On Linux
// sun_path holds 108 bytes, so a path of 107 bytes fits and one of 108 does not. The memset
// supplies the terminator, as the copy brings none. The length counts encoded bytes, not
// characters.
bool FillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

void RequirePrivateFolder(const QString& path) {
    struct stat info {};
    // lstat does not follow a link, so a link to a perfectly good folder fails the folder test
    // below instead of passing in its target's name.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        throw Error(QStringLiteral("Cannot use the folder %1: %2").arg(path, SystemError()));
    if (!S_ISDIR(info.st_mode))
        throw Error(QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::geteuid())
        throw Error(QStringLiteral("The folder %1 belongs to another user").arg(path));
    // Any permission bit for group or others is enough to refuse: 0700 & 077 is 0, while 0750 &
    // 077 leaves 050. The message prints the mode in octal.
    if ((info.st_mode & 077) != 0)
        throw Error(QStringLiteral("The folder %1 is open to other users (mode %2)")
                        .arg(path, QString::number(info.st_mode & 0777, 8)));
}

QString SocketFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value counts as unset, since it would lead programs started in different folders
    // to different sockets.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QStringLiteral("/tmp/trov-%1").arg(::geteuid());
        // Anyone can create names in /tmp, so the fallback base has to pass the ownership and mode
        // test itself before a folder is made inside it.
        MakePrivateFolder(base);
    }
    const QString folder = QDir(base).filePath(QStringLiteral("trov-pdf"));
    MakePrivateFolder(folder);
    return folder;
}

// Creates the socket folder as a side effect and throws as SocketFolder() does. Path, size and
// modification time are joined by newlines, so that neighbouring numbers cannot run together (12
// and 3 against 1 and 23). Replacing the helper's file with one of another size or time therefore
// gives another socket.
QString SocketPath(const QString& helperPath) {
    const QFileInfo helper(helperPath);
    const QByteArray build = QFile::encodeName(helper.absoluteFilePath()) + '\n' +
                             QByteArray::number(helper.size()) + '\n' +
                             QByteArray::number(helper.lastModified().toMSecsSinceEpoch());
    // Sixteen hex digits keep 64 bits of the hash, whatever the length of the helper's path, which
    // helps the socket path fit into sockaddr_un.
    const QByteArray name =
        QCryptographicHash::hash(build, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(SocketFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".sock"));
}

bool IsServedKind(PdfConverterKind kind) {
    return kind == PdfConverterKind::WebEngine || kind == PdfConverterKind::Chromium;
}

// Leaves kind untouched when the name is unknown. A new converter kind must be added to this list,
// or its name will not be recognised.
bool KindByName(const QString& name, PdfConverterKind& kind) {
    for (const PdfConverterKind known :
         {PdfConverterKind::WebEngine, PdfConverterKind::Wkhtmltopdf, PdfConverterKind::Chromium})
        if (name == PdfConverterKindName(known)) {
            kind = known;
            return true;
        }
    return false;
}

// Compact JSON has no line breaks of its own and escapes those inside strings, so the final
// newline is the only one and can mark the end of the request.
QByteArray EncodeRequest(const Request& request) {
    const QJsonObject object{
        {QStringLiteral("converter"), request.converter},
        {QStringLiteral("html"), request.htmlPath},
        {QStringLiteral("pdf"), request.pdfPath},
        {QStringLiteral("allow"), QJsonArray::fromStringList(request.allowedFiles)},
        {QStringLiteral("footer"),
         QJsonObject{{QStringLiteral("recordLocator"), request.footer.recordLocator},
                     {QStringLiteral("language"), request.footer.itineraryLanguage}}},
        {QStringLiteral("program"), request.program}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray EncodeReply(const QString& error) {
    QJsonObject object{{QStringLiteral("ok"), error.isEmpty()}};
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// converter, html and pdf must be non-empty strings. allow, footer and program may be missing and
// then come out empty, but an entry of allow that is not a string makes the whole request fail.
Request DecodeRequest(const QByteArray& line) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject())
        throw Error(
            QStringLiteral("The request is no JSON object: %1").arg(parseError.errorString()));
    const QJsonObject object = document.object();
    Request request;
    const auto text = [&object](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty())
            throw Error(QStringLiteral("The request has no \"%1\"").arg(QLatin1String(key)));
        return value.toString();
    };
    request.converter = text("converter");
    request.htmlPath = text("html");
    request.pdfPath = text("pdf");
    for (const QJsonValue& file : object.value(QLatin1String("allow")).toArray()) {
        if (!file.isString())
            throw Error(QStringLiteral("The request's \"allow\" holds a value that is no path"));
        request.allowedFiles.append(file.toString());
    }
    const QJsonObject footer = object.value(QLatin1String("footer")).toObject();
    request.footer.recordLocator = footer.value(QLatin1String("recordLocator")).toString();
    request.footer.itineraryLanguage = footer.value(QLatin1String("language")).toString();
    request.program = object.value(QLatin1String("program")).toString();
    return request;
}

// A line that is no JSON yields an empty object, where "ok" reads as false and "error" as empty,
// so it ends in the general message and is not taken for success.
QString DecodeReply(const QByteArray& line) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.value(QLatin1String("ok")).toBool())
        return {};
    const QString error = object.value(QLatin1String("error")).toString();
    return error.isEmpty() ? QStringLiteral("trov-pdf gave a reply that cannot be read") : error;
}

// Leaves peer as it was on failure. A Peer with its default values then keeps uid -1 and pid 0,
// which the callers' checks reject.
bool PeerOf(int socket, Peer& peer) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    peer.uid = credentials.uid;
    peer.pid = credentials.pid;
    return true;
}

// Makes a real connection to find out, and closes it without sending a request. The serving end
// sees this as an end of stream before any line.
pid_t ServingProcess(const QString& socketPath) {
    const QByteArray native = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof address.sun_path)
        return 0;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    Peer peer;
    const bool reached =
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerOf(s, peer);
    ::close(s);
    return reached ? peer.pid : 0;
}

// The limit covers the whole line, not each wait, so a sender that trickles bytes cannot extend
// it. A limit of 0 or less times out at once. Bytes after the first newline are dropped, which
// suits the one line per direction, and after a failure line may hold a partial text.
bool ReadLine(int socket, QByteArray& line, int limitMs, bool& timedOut) {
    line.clear();
    timedOut = false;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (true) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            return false;
        }
        pollfd waits[2] = {{socket, POLLIN, 0}, {TerminationNotifier(), POLLIN, 0}};
        // A negative notifier descriptor means there is none to watch, so only the socket is
        // polled. Each wait lasts at most a second, after which the loop looks at the clock again.
        const int ready = ::poll(waits, waits[1].fd < 0 ? 1 : 2, int(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        // Tested before the socket is read, so a request to end wins even when data has arrived at
        // the same time.
        if (waits[1].fd >= 0 && (waits[1].revents & POLLIN))
            return false;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        line.append(buffer, got);
        if (const qsizetype end = line.indexOf('\n'); end >= 0) {
            line.truncate(end);
            return true;
        }
        // Checked after the search for a newline, so it stops only input that is still unfinished.
        // It bounds the memory a sender can make this end use.
        if (line.size() > kLineLimit)
            return false;
    }
}

// One send may take only part of the data, so done moves on by what was accepted. MSG_NOSIGNAL
// turns a vanished receiver into a false result, where SIGPIPE would by default end the program.
bool WriteAll(int socket, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t sent =
            ::send(socket, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

Listener::~Listener() {
    if (m_socket >= 0) {
        ::close(m_socket);
        // Only the helper holding the lock made the file at the path.
        ::unlink(QFile::encodeName(m_path).constData());
    }
    // Released last: once the lock is free another helper may bind its own socket at this path,
    // and an unlink after that would remove the new one. The lock file itself stays.
    if (m_lock >= 0)
        ::close(m_lock);
}

bool Listener::listen(const QString& path) {
    RequirePrivateFolder(QFileInfo(path).absolutePath());
    sockaddr_un address;
    if (!FillAddress(path, address))
        throw Error(QStringLiteral("The socket path %1 is too long").arg(path));
    const QByteArray lockPath = QFile::encodeName(path) + ".lock";
    // O_CLOEXEC matters for the lock: an flock lasts as long as any copy of the descriptor is
    // open, so a program started by the helper could otherwise hold it after the helper has died.
    m_lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
        throw Error(
            QStringLiteral("Cannot open %1: %2").arg(QFile::decodeName(lockPath), SystemError()));
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        // Reset so that the destructor does not close the number again, which may belong to
        // another file by then.
        m_lock = -1;
        return false; // another helper serves here
    }
    // A socket file at the path without the lock held is a dead helper's.
    ::unlink(address.sun_path);
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw Error(QStringLiteral("Cannot make a socket: %1").arg(SystemError()));
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(m_socket, 16) != 0) {
        // Taken before close(), which may change errno.
        const QString reason = SystemError();
        ::close(m_socket);
        m_socket = -1;
        throw Error(QStringLiteral("Cannot listen at %1: %2").arg(path, reason));
    }
    m_path = path;
    return true;
}

// Returns -1 both for a failed accept and for a refused user, so a serving loop should not take it
// as the end of the socket. The caller owns the returned descriptor and closes it.
int Listener::acceptOwnUser() {
    const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return -1;
    Peer peer;
    if (!PeerOf(connection, peer) || peer.uid != ::geteuid()) {
        WriteAll(connection, EncodeReply(QStringLiteral("trov-pdf serves only the user who "
                                                        "started it; refused user %1")
                                             .arg(peer.uid)));
        ::close(connection);
        return -1;
    }
    return connection;
}

} // namespace pdfservice

bool SharedPdfHelperEnabled() {
    // Trimmed and lowered first, so " Off " switches the helper off as "off" does. An unset or
    // empty variable leaves it on.
    const QString value = qEnvironmentVariable("TROV_PDF_HELPER").trimmed().toLower();
    return value != QLatin1String("0") && value != QLatin1String("no") &&
           value != QLatin1String("off") && value != QLatin1String("false");
}

namespace {

// Ends the helper of a connection that stopped answering; only a process of this user.
void StopHelper(int connection) {
    pdfservice::Peer peer;
    // pid must be above 0 because kill() with 0 would signal this program's own process group.
    if (pdfservice::PeerOf(connection, peer) && peer.uid == ::geteuid() && peer.pid > 0)
        ::kill(peer.pid, SIGKILL);
}

// Starts program with arguments in a session of its own, as a grandchild that nobody
// waits for, with its standard files on /dev/null: it outlives this program and holds
// none of its pipes or terminal.
bool StartDetached(const QString& program, const QStringList& arguments) {
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    // The argument array is built before the fork, as allocating in the child of a program with
    // several threads could block on a lock another thread held. It points into words, which must
    // stay unchanged until execv.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // System calls only from here on.
        ::setsid();
        // The middle process ends at once, which leaves the grandchild to be adopted by the
        // system. As it does not lead the session, it cannot gain a controlling terminal by
        // opening one.
        if (::fork() != 0)
            ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::close_range(3, ~0U, 0);
        // The helper works from "/", so relative paths in its arguments or requests would not mean
        // what the caller meant.
        if (::chdir("/") != 0)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Collects the middle process, which exits right away, so this wait is short and leaves no
    // zombie.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Says only that the first fork worked. A program that fails to execute shows up later, when
    // nobody answers on the socket.
    return true;
}

} // namespace

ServedPdfConverter::ServedPdfConverter(Options options, std::unique_ptr<PdfConverter> fallback)
    : m_options(std::move(options)), m_fallback(std::move(fallback)) {}

// Ends only a private helper, as a shared one never gets a QProcess here. The helper has up to
// five seconds to end by itself before it is killed. Its socket's folder is destroyed afterwards
// with the members.
ServedPdfConverter::~ServedPdfConverter() {
    if (m_privateHelper && m_privateHelper->state() != QProcess::NotRunning) {
        m_privateHelper->terminate();
        if (!m_privateHelper->waitForFinished(5000))
            m_privateHelper->kill();
        m_privateHelper->waitForFinished(5000);
    }
}

// Worked out once and kept, so each connection attempt and the helper's own argument name the same
// socket. May throw Error when the folder cannot be made or is not private.
QString ServedPdfConverter::socketPath() {
    if (!m_socketPath.isEmpty())
        return m_socketPath;
    if (m_options.reach == Reach::Shared) {
        m_socketPath = pdfservice::SocketPath(m_options.helperPath);
    } else {
        m_privateFolder = std::make_unique<PrivateWorkFolder>();
        if (!m_privateFolder->isValid())
            throw Error(QStringLiteral("Cannot make a temporary folder: %1")
                            .arg(m_privateFolder->errorString()));
        m_socketPath = m_privateFolder->filePath(QStringLiteral("trov-pdf.sock"));
    }
    return m_socketPath;
}

bool ServedPdfConverter::startHelper() {
    // Set before anything can fail, so the waiting loop in connectToHelper() makes one attempt and
    // not one every round. convert() clears it when a helper dies.
    m_started = true;
    QStringList arguments{QStringLiteral("--serve"), socketPath(), QStringLiteral("--idle-seconds"),
                          QString::number(m_options.idleSeconds)};
    const QFileInfo helper(m_options.helperPath);
    if (!helper.isFile() || !helper.isExecutable())
        return false;
    if (m_options.reach == Reach::Shared)
        return StartDetached(helper.absoluteFilePath(), arguments);
    if (m_options.verbose)
        arguments << QStringLiteral("--verbose");
    m_privateHelper = std::make_unique<QProcess>();
    m_privateHelper->setStandardInputFile(QProcess::nullDevice());
    m_privateHelper->setStandardOutputFile(QProcess::nullDevice());
    m_privateHelper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithThisProcess(*m_privateHelper);
    m_privateHelper->start(helper.absoluteFilePath(), arguments);
    return true;
}

void ServedPdfConverter::prepare() {
    try {
        if (!m_started && connectToHelper(0) < 0)
            startHelper();
    } catch (const Error&) {
        // The conversion itself says what is wrong.
    }
}

// Tries to connect, starts a helper after the first failure if none was started yet, then tries
// again about every 10 ms until waitMs has passed. With waitMs 0 it tries once and starts nothing,
// because the time check comes before the start.
int ServedPdfConverter::connectToHelper(int waitMs) {
    sockaddr_un address;
    if (!pdfservice::FillAddress(socketPath(), address))
        return -1;
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // A fresh socket for each attempt, since the state of one whose connect failed is not
        // dependable for another try.
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return -1;
        if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pdfservice::Peer peer;
            if (pdfservice::PeerOf(connection, peer) && peer.uid == ::geteuid())
                return connection;
            ::close(connection);
            return -1; // not a helper of ours: nothing of the document goes there
        }
        ::close(connection);
        if (clock.elapsed() >= waitMs || RecordedTermination() != 0)
            return -1;
        if (!m_started && !startHelper())
            return -1;
        if (m_privateHelper && m_privateHelper->state() == QProcess::NotRunning)
            return -1;
        QThread::msleep(10);
    }
}

void ServedPdfConverter::convert(const QString& htmlPath, const QString& outputPath) {
    m_lastHelper = 0;
    // The fallback is set up before the helper is tried, as it may take over at two points below.
    m_fallback->setAllowedFiles(allowedFiles());
    m_fallback->setPageFooter(pageFooter());
    m_fallback->setDocumentInfo(documentInfo());
    const int connection = connectToHelper(m_options.startWaitMs);
    if (connection < 0) {
        m_fallback->convert(htmlPath, outputPath);
        return;
    }
    // Paths are made absolute because the helper does not share this program's working folder.
    const pdfservice::Request request{PdfConverterKindName(m_options.kind),
                                      QFileInfo(htmlPath).absoluteFilePath(),
                                      QFileInfo(outputPath).absoluteFilePath(),
                                      allowedFiles(),
                                      pageFooter(),
                                      m_options.program};
    QByteArray reply;
    bool timedOut = false;
    const bool answered = pdfservice::WriteAll(connection, pdfservice::EncodeRequest(request)) &&
                          pdfservice::ReadLine(connection, reply, m_options.limitMs, timedOut);
    pdfservice::Peer peer;
    // Must come before the connection is closed, as the kernel's record is read through the
    // descriptor.
    pdfservice::PeerOf(connection, peer);
    // A timeout or an interruption fails the conversion without the fallback. Only after a timeout
    // is the helper killed; on an interruption the connection is merely closed, as a shared helper
    // may be serving other programs.
    if (!answered && (timedOut || RecordedTermination() != 0)) {
        if (timedOut)
            StopHelper(connection);
        ::close(connection);
        QFile::remove(outputPath);
        // The limit is rounded up to whole seconds: 400000 ms reads as 400, 1500 ms as 2, and
        // anything under a second as 1.
        if (timedOut)
            throw Error(QStringLiteral("trov-pdf did not finish within %1 seconds")
                            .arg(qMax(1, (m_options.limitMs + 999) / 1000)));
        throw Error(QStringLiteral("trov-pdf was stopped: the run was interrupted"));
    }
    ::close(connection);
    if (!answered) {
        // The helper died on this document: what it left goes, and the document is
        // converted here instead.
        QFile::remove(outputPath);
        // Lets the next document start a new helper in place of the dead one.
        m_started = false;
        m_fallback->convert(htmlPath, outputPath);
        return;
    }
    // An error in the reply comes from a helper that is still working, so it is passed on as this
    // conversion's failure and the fallback is not tried.
    const QString error = pdfservice::DecodeReply(reply);
    if (!error.isEmpty())
        throw Error(error);
    // Reached only on success, so after an error or a fallback the value stays at the 0 set on
    // entry.
    m_lastHelper = peer.pid;
}

} // namespace trov
