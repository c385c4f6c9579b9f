// The updater's download of one large program file from a web server on 127.0.0.1
// (python3 -m http.server), checked against its release manifest entry (size and
// SHA-256, hashed while it streams to disk), against curl fetching the same file in the
// same run, and against curl followed by sha256sum: time (best of several rounds;
// targets: within 1.2 times curl's, and below curl + sha256sum) and the updater's peak
// memory for a small and the large file (target: it does not grow with the file).
//
//   bench_update_download [--rounds N] [--megabytes M]   (defaults: 7 rounds, 50 MB)
#include "updater/downloadfiles.h"
#include "updater/httpsource.h"
#include "updater/stepprogress.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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

// Writes a file of random bytes and lists it in the manifest; returns false on failure.
bool Publish(const QString& folder, const QString& name, qint64 size, ReleaseManifest& manifest) {
    QByteArray data(size, Qt::Uninitialized);
    randombytes_buf(data.data(), size_t(size));
    manifest.files.insert(ManifestNameKey(name),
                          {name, size, QCryptographicHash::hash(data, QCryptographicHash::Sha256)});
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(data) == size;
}

// One fetch as the update run does it: the time, then the file hashed as it is written
// and installed beside.
bool UpdaterFetch(HttpSource& source, const QString& name, const QString& destination,
                  const ReleaseManifest& manifest) {
    try {
        const QDateTime time = source.remoteTime(name);
        QFile::remove(destination);
        FetchAndInstall(source, name, destination, manifest, time, true);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "updater fetch failed: %s\n", e.what());
        return false;
    }
}

// The child run for the memory figure: one fetch, then the peak resident size in KiB.
int MeasureMemory(const QStringList& args) {
    ReleaseManifest manifest;
    manifest.files.insert(
        ManifestNameKey(args.value(2)),
        {args.value(2), args.value(4).toLongLong(), QByteArray::fromHex(args.value(5).toLatin1())});
    StepProgress progress;
    HttpSource source(args.value(1), progress);
    if (!UpdaterFetch(source, args.value(2), args.value(3), manifest))
        return 1;
    std::printf("%ld\n", PeakKiB());
    return 0;
}

// Runs a program with its output dropped; true when it ends with status 0.
bool Silently(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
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
    if (sodium_init() < 0)
        return 1;
    if (args.value(1) == QStringLiteral("--memory-child"))
        return MeasureMemory(args.mid(1));
    int rounds = 7;
    qint64 large = kLarge;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--megabytes"))
            large = std::max<qint64>(1, args[i + 1].toLongLong()) << 20;
    }
    const qint64 small = std::min(kSmall, large / 10 + 1);

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (curl.isEmpty() || python.isEmpty() || sha256sum.isEmpty()) {
        std::fprintf(stderr, "bench_update_download needs curl, sha256sum and python3\n");
        return 1;
    }
    QTemporaryDir temp;
    const QString served = temp.path() + QStringLiteral("/download");
    const QString install = temp.path() + QStringLiteral("/install");
    QDir().mkpath(served);
    QDir().mkpath(install);
    ReleaseManifest manifest;
    manifest.release = 1;
    if (!Publish(served, QStringLiteral("Trov"), large, manifest) ||
        !Publish(served, QStringLiteral("small"), small, manifest) ||
        !Publish(served, QStringLiteral("tiny"), 1024, manifest))
        return 1;

    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(python, {QStringLiteral("-m"), QStringLiteral("http.server"),
                          QString::number(port), QStringLiteral("--bind"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), served});
    bool up = false;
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
    std::vector<double> updater, curlTimes, curlHashTimes;
    for (int i = 0; i < rounds; ++i) {
        updater.push_back(Seconds(
            [&] {
                return UpdaterFetch(source, QStringLiteral("Trov"),
                                    install + QStringLiteral("/Trov"), manifest);
            },
            ok));
        curlTimes.push_back(Seconds(
            [&] {
                return QProcess::execute(curl, {QStringLiteral("-sS"), QStringLiteral("-o"),
                                                install + QStringLiteral("/curl-Trov"),
                                                base + QStringLiteral("Trov")}) == 0;
            },
            ok));
        curlHashTimes.push_back(Seconds(
            [&] {
                return QProcess::execute(curl, {QStringLiteral("-sS"), QStringLiteral("-o"),
                                                install + QStringLiteral("/curl-Trov"),
                                                base + QStringLiteral("Trov")}) == 0 &&
                       Silently(sha256sum, {install + QStringLiteral("/curl-Trov")});
            },
            ok));
    }
    const double bestUpdater = *std::min_element(updater.begin(), updater.end());
    const double bestCurl = *std::min_element(curlTimes.begin(), curlTimes.end());
    const double bestCurlHash = *std::min_element(curlHashTimes.begin(), curlHashTimes.end());

    auto childPeak = [&](const QString& name) -> long {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-child"), base, name,
                     install + QStringLiteral("/m-") + name,
                     QString::number(manifest.file(name)->size),
                     QString::fromLatin1(manifest.file(name)->sha256.toHex())});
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
    const long growth = peakLarge - peakSmall;
    const double hashRatio = bestUpdater / bestCurlHash;
    std::printf("%lld MB program file over HTTP on 127.0.0.1, best of %d rounds\n", large >> 20,
                rounds);
    std::printf("  updater (HEAD, GET to disk, SHA-256 while writing, rename): %8.1f ms\n",
                bestUpdater * 1e3);
    std::printf("  curl -o                                                   : %8.1f ms\n",
                bestCurl * 1e3);
    std::printf("  curl -o, then sha256sum                                   : %8.1f ms\n",
                bestCurlHash * 1e3);
    std::printf("  (the first request of a run, which starts Qt Network: %.1f ms)\n",
                firstRequest * 1e3);
    std::printf("  updater / curl %.2f (target <= 1.20): %s\n", ratio,
                ratio <= 1.2 ? "met" : "NOT met");
    std::printf("  updater / (curl + sha256sum) %.2f (target < 1.00): %s\n", hashRatio,
                hashRatio < 1.0 ? "met" : "NOT met");
    std::printf("peak memory of one updater fetch: 1 KB file %ld KiB, %lld KB file %ld KiB, "
                "%lld MB file %ld KiB\n",
                peakTiny, small >> 10, peakSmall, large >> 20, peakLarge);
    std::printf("  growth %ld KiB for %lld KB more file (target: well under the file's growth): "
                "%s\n",
                growth, (large - small) >> 10, growth < 8 * 1024 ? "met" : "NOT met");
    return ok ? 0 : 1;
}
