#pragma once

#include "pdfconverter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

class QProcess;

namespace trov {

// The PDF helper that stays: `trov-pdf --serve SOCKET` keeps its converters warm between
// the conversions of every program of one user and ends by itself after a quiet while.
// It is reached only through a Unix socket in a folder of that user alone (mode 0700),
// and asks the kernel who connected (SO_PEERCRED) on every connection: another user is
// refused. One conversion per connection: one request line, one reply line, both JSON.
// The helper writes only into a private folder of the caller (as ConvertHtmlToPdf makes
// one), so a conversion it cannot finish leaves nothing where the caller's PDF goes.
namespace pdfservice {

// How long a helper waits for work before it ends.
inline constexpr int kIdleSeconds = 120;

// The folder of the helpers' sockets: "trov-pdf" in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/trov-<uid>), made when missing. Throws Error when it (or the
// fallback /tmp/trov-<uid>) is not a real folder of this user closed to everyone else.
QString SocketFolder();
// The socket of the helper program helperPath, in SocketFolder(): one per build of the
// helper (its path, size and time go into the name), so a helper of another build, which
// may speak otherwise, is never asked.
QString SocketPath(const QString& helperPath);
// Throws Error unless path is a folder (not a link) owned by this user that nobody else
// may enter.
void RequirePrivateFolder(const QString& path);

// Whether a converter of this kind gains from a helper that stays: one with an engine to
// keep warm (Qt WebEngine, Chromium). wkhtmltopdf starts afresh for every document anyway.
bool IsServedKind(PdfConverterKind kind);
// The kind named by PdfConverterKindName(); false when name names none.
bool KindByName(const QString& name, PdfConverterKind& kind);

struct Request {
    QString converter; // PdfConverterKindName() of the converter to use
    QString htmlPath;
    QString pdfPath;
    QStringList allowedFiles = {};
    PageFooter footer = {};
    // The converter's program as the caller found it (Chromium's browser), so the helper
    // runs the same one whatever its own PATH says; empty for Qt WebEngine.
    QString program = {};
};
// One line each (ending in '\n').
QByteArray EncodeRequest(const Request& request);
QByteArray EncodeReply(const QString& error); // an empty error: the PDF was written
// Throw Error naming what is wrong with the line.
Request DecodeRequest(const QByteArray& line);
// The error of the reply; empty when the PDF was written.
QString DecodeReply(const QByteArray& line);

// The process at the other end of a connected Unix socket, as the kernel recorded it when
// the connection was made.
struct Peer {
    uid_t uid = uid_t(-1);
    pid_t pid = 0;
};
bool PeerOf(int socket, Peer& peer);
// The process serving at socketPath; 0 when nothing answers there.
pid_t ServingProcess(const QString& socketPath);

// Reads one line (without its '\n') from socket within limitMs; also ends early when the
// program is asked to end (see base/termination.h). Returns false on end of stream, an
// error, the limit or such a request; timedOut tells the limit apart.
bool ReadLine(int socket, QByteArray& line, int limitMs, bool& timedOut);
// Writes all of data; false when the other end has gone.
bool WriteAll(int socket, const QByteArray& data);

// The listening end of a helper. listen() takes the socket's lock first, so that of two
// helpers started at once one serves and the other ends; a socket file left by a helper
// that died is replaced.
class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // False when another helper serves at path already. Throws Error when the folder is
    // not private or the socket cannot be made.
    bool listen(const QString& path);
    int descriptor() const { return m_socket; }
    // The next connection of this user, or -1 when there was none to take. A connection
    // of another user gets a reply that refuses it and is closed.
    int acceptOwnUser();

private:
    QString m_path;
    int m_socket = -1;
    int m_lock = -1;
};

} // namespace pdfservice

// A converter whose conversions run in a helper that stays (see above), so the engine is
// warm from the second conversion on, also across runs of the program. The helper is
// started when there is none, and this conversion waits for it: starting it costs what
// starting a converter for this one document would. When no helper can be started or
// reached, or it dies during a conversion, fallback converts instead (with the same
// allowed files and page footer); a helper that does not answer within the limit is
// stopped and the conversion fails naming it.
class ServedPdfConverter : public PdfConverter {
public:
    enum class Reach {
        Shared,  // the user's helper, started detached and left to end when idle
        Private, // a helper of this object alone, on a socket in a private folder, ended
                 // with it (a batch when the shared helper is switched off)
    };
    struct Options {
        QString helperPath;
        PdfConverterKind kind = PdfConverterKind::WebEngine;
        QString program = {}; // the converter's program (Chromium's browser)
        Reach reach = Reach::Shared;
        int idleSeconds = pdfservice::kIdleSeconds;
        int limitMs = 400000;   // one conversion, in the helper
        int startWaitMs = 8000; // for a helper just started to take connections
        bool verbose = false;   // a private helper's engine start-up on standard error
    };

    ServedPdfConverter(Options options, std::unique_ptr<PdfConverter> fallback);
    ~ServedPdfConverter() override;

    QString name() const override { return PdfConverterKindName(m_options.kind); }
    void convert(const QString& htmlPath, const QString& outputPath) override;
    // Starts the helper when there is none, without waiting for it.
    void prepare() override;

    // The helper process that made the last PDF; 0 when the fallback made it.
    pid_t lastHelper() const { return m_lastHelper; }

private:
    // A connection to a helper of this user, starting one when waitMs allows; -1 when none
    // could be reached.
    int connectToHelper(int waitMs);
    // False when the helper program cannot be started.
    bool startHelper();
    QString socketPath();

    Options m_options;
    std::unique_ptr<PdfConverter> m_fallback;
    QString m_socketPath;
    std::unique_ptr<class PrivateWorkFolder> m_privateFolder;
    std::unique_ptr<QProcess> m_privateHelper;
    bool m_started = false;
    pid_t m_lastHelper = 0;
};

// Whether the environment lets programs use the shared helper: TROV_PDF_HELPER unset or
// anything but "0", "no", "off" or "false".
bool SharedPdfHelperEnabled();

} // namespace trov
