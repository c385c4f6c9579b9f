// The updater's download of one large program file from a web server on 127.0.0.1
// (python3 -m http.server), against curl fetching the same file in the same run: time
// (best of several rounds, target: within 1.5 times curl's) and the updater's peak memory
// for a 5 MB and a 50 MB file (target: it does not grow with the file, the file being
// streamed to disk and its signature checked piece by piece).
//
//   bench_update_download [--rounds N]
#include "updater/downloadfiles.h"
#include "updater/httpsource.h"
#include "updater/stepprogress.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sodium.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace trov;

// The parent process signs random files with a fresh key pair, serves them from a temporary folder
// through a python child, and times updater and curl fetches in alternating rounds. For each
// memory figure it starts its own executable again with --memory-child, which makes one fetch and
// prints its peak. The server must answer before the first fetch and keep running until the last
// child is done. A shared ok flag gathers failures from the timed steps and the children and alone
// decides the final exit code; a missed target is only printed.
constexpr qint64 kLarge = 50ll << 20;
constexpr qint64 kSmall = 5ll << 20;

// The peak resident size of this process image in KiB (VmHWM; getrusage's maximum would
// carry the parent's over from before exec).
long PeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:   61234 kB" loses its six-character label, is trimmed, and gives
    // 61234 from the part before the next space.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    // Zero means the figure could not be had, as when there is no /proc to open.
    return 0;
}

// Writes a file of random bytes and its signature; returns false on failure.
bool Publish(const QString& folder, const QString& name, qint64 size, const QByteArray& secret) {
    // The buffer is left unset because the next call overwrites every byte. It holds the whole
    // file in memory, which is one reason the peak is taken in a separate process.
    QByteArray data(size, Qt::Uninitialized);
    randombytes_buf(data.data(), size_t(size));
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The signature length is not asked for, since a detached signature fills the
    // crypto_sign_BYTES reserved above.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secret.constData()));
    QFile file(folder + QLatin1Char('/') + name), sig(file.fileName() + QStringLiteral(".sig"));
    return file.open(QIODevice::WriteOnly) && file.write(data) == size &&
           sig.open(QIODevice::WriteOnly) && sig.write(signature) == signature.size();
}

// One fetch as the update run does it: the time, then the file installed beside.
bool UpdaterFetch(HttpSource& source, const QString& name, const QString& destination,
                  const QByteArray& publicKey) {
    // Exceptions end here as a message and false, so a failed fetch lowers ok in the parent and
    // becomes exit code 1 in the child.
    try {
        const QDateTime time = source.remoteTime(name);
        // Each round then installs to a free name instead of over the file of the round before.
        QFile::remove(destination);
        FetchAndInstall(source, name, destination, publicKey, time, true);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "updater fetch failed: %s\n", e.what());
        return false;
    }
}

// The child run for the memory figure: one fetch, then the peak resident size in KiB.
int MeasureMemory(const QStringList& args) {
    // Index 0 is the --memory-child flag itself, followed by base address, file name, destination
    // and key; the order must match childPeak in main. The key travels as base64 because its raw
    // bytes may include zeros, which a command line cannot carry.
    const QByteArray key = QByteArray::fromBase64(args.value(4).toLatin1());
    StepProgress progress;
    HttpSource source(args.value(1), progress);
    if (!UpdaterFetch(source, args.value(2), args.value(3), key))
        return 1;
    // Standard output must carry this number alone, as the parent converts the whole output to a
    // long.
    std::printf("%ld\n", PeakKiB());
    return 0;
}

// Returns the wall time of one run of the action and can only lower ok, never raise it again.
double Seconds(const std::function<bool()>& action, bool& ok) {
    QElapsedTimer timer;
    timer.start();
    // The action stands left of && so that it runs even after an earlier failure; the other way
    // round, later rounds would be skipped and leave times near zero.
    ok = action() && ok;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // libsodium has to be initialised before the keys and signatures below, and a negative result
    // alone means failure. It comes before the child branch because the child checks a signature
    // too.
    if (sodium_init() < 0)
        return 1;
    if (args.value(1) == QStringLiteral("--memory-child"))
        return MeasureMemory(args.mid(1));
    int rounds = 7;
    // Text that is no number converts to 0 and is raised to 1, so the searches for the best time
    // have at least one entry.
    if (args.value(1) == QStringLiteral("--rounds"))
        rounds = std::max(1, args.value(2).toInt());

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (curl.isEmpty() || python.isEmpty()) {
        std::fprintf(stderr, "bench_update_download needs curl and python3\n");
        return 1;
    }
    // Declared before the server process and therefore destroyed after it, also on an early
    // return.
    QTemporaryDir temp;
    const QString served = temp.path() + QStringLiteral("/download");
    const QString install = temp.path() + QStringLiteral("/install");
    QDir().mkpath(served);
    QDir().mkpath(install);
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0'),
        secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secret.data()));
    if (!Publish(served, QStringLiteral("Trov"), kLarge, secret) ||
        !Publish(served, QStringLiteral("small"), kSmall, secret) ||
        !Publish(served, QStringLiteral("tiny"), 1024, secret))
        return 1;

    int port = 0;
    {
        // Listening without a port lets the system choose a free one. The block closes the probe
        // again so that python can bind the same number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    QProcess server;
    // Neither output goes into a pipe, which nobody here would empty while the server logs its
    // requests.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(python, {QStringLiteral("-m"), QStringLiteral("http.server"),
                          QString::number(port), QStringLiteral("--bind"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), served});
    bool up = false;
    // A refused connection costs little more than the 50 ms pause; with the full 100 ms wait each
    // time, the loop gives up after about 15 seconds.
    for (int i = 0; i < 100 && !up; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        up = socket.waitForConnected(100);
        if (!up)
            QThread::msleep(50);
    }
    if (!up) {
        std::fprintf(stderr, "python3 -m http.server did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    bool ok = true;
    // One source serves a whole run; its first request also starts Qt's network stack.
    StepProgress progress;
    HttpSource source(base, progress);
    const double firstRequest =
        Seconds([&] { return source.remoteTime(QStringLiteral("small")).isValid(); }, ok);
    std::vector<double> updater, curlTimes;
    // Alternating the two within a round lets a change in machine load touch both. Curl's time
    // includes starting its process.
    for (int i = 0; i < rounds; ++i) {
        updater.push_back(Seconds(
            [&] {
                return UpdaterFetch(source, QStringLiteral("Trov"),
                                    install + QStringLiteral("/Trov"), publicKey);
            },
            ok));
        curlTimes.push_back(Seconds(
            [&] {
                return QProcess::execute(curl, {QStringLiteral("-sS"), QStringLiteral("-o"),
                                                install + QStringLiteral("/curl-Trov"),
                                                base + QStringLiteral("Trov")}) == 0;
            },
            ok));
    }
    const double bestUpdater = *std::min_element(updater.begin(), updater.end());
    const double bestCurl = *std::min_element(curlTimes.begin(), curlTimes.end());

    // Uses a new process per file because a peak never falls: here it would still include the 50
    // MB buffer from Publish. On failure it clears ok and returns 0.
    auto childPeak = [&](const QString& name) -> long {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-child"), base, name,
                     install + QStringLiteral("/m-") + name,
                     QString::fromLatin1(publicKey.toBase64())});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            ok = false;
            return 0;
        }
        return child.readAllStandardOutput().trimmed().toLong();
    };
    const long peakTiny = childPeak(QStringLiteral("tiny"));
    const long peakSmall = childPeak(QStringLiteral("small"));
    const long peakLarge = childPeak(QStringLiteral("Trov"));

    server.terminate();
    server.waitForFinished(5000);

    const double ratio = bestUpdater / bestCurl;
    // The files differ by 45 MiB, or 46080 KiB, so holding a file whole in memory would far exceed
    // the 8192 KiB allowed below.
    const long growth = peakLarge - peakSmall;
    std::printf("50 MB program file over HTTP on 127.0.0.1, best of %d rounds\n", rounds);
    std::printf("  updater (HEAD, GET to disk, signature check, rename): %8.1f ms\n",
                bestUpdater * 1e3);
    std::printf("  curl -o                                             : %8.1f ms\n",
                bestCurl * 1e3);
    std::printf("  (the first request of a run, which starts Qt Network: %.1f ms)\n",
                firstRequest * 1e3);
    std::printf("  ratio %.2f (target <= 1.50): %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    std::printf("peak memory of one updater fetch: 1 KB file %ld KiB, 5 MB file %ld KiB, 50 MB "
                "file %ld KiB\n",
                peakTiny, peakSmall, peakLarge);
    std::printf("  growth %ld KiB for 45 MB more file (target: well under the file's growth): %s\n",
                growth, growth < 8 * 1024 ? "met" : "NOT met");
    return ok ? 0 : 1;
}
