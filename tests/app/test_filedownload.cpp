/*
 * Runs whole downloads against a small local HTTP server or a local source file and checks the
 * result, the content and time of the target, and the requests the server saw. RunDownload drives
 * a FileDownload to its end, and the DownloadTest fixture gives each test its own temporary folder
 * and server. File times link the steps: WriteFile stamps local files relative to kServerTime, and
 * whether the target is older than the source decides between Ok and No.
 */
#include "app/filedownload.h"
#include "tests/support/localhttpserver.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace trov;

namespace {

const QDateTime kServerTime(QDate(2025, 6, 1), QTime(8, 30, 0), QTimeZone::utc());

FileDownload::Result RunDownload(FileDownload& download) {
    QEventLoop loop;
    QObject::connect(&download, &FileDownload::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a hung download fails the test
    download.start();
    // The loop runs only if start() has not already ended the download; otherwise finished would
    // have gone by and the wait would last the full 60 seconds.
    if (!download.isFinished())
        loop.exec();
    EXPECT_TRUE(download.isFinished());
    return download.result();
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.flush(); // written before the time is set, or closing would set it again
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

class DownloadTest : public ::testing::Test {
protected:
    QString target() const { return dir.filePath(QStringLiteral("update")); }
    QStringList folderEntries() const {
        // Hidden files are listed too, so a temporary file with a leading dot would show up in the
        // comparison.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    LocalHttpServer server;
};

} // namespace

TEST_F(DownloadTest, NewFileIsFetchedWithTheServersTime) {
    server.setFile("/update", "new program", kServerTime);
    FileDownload download(server.url(QStringLiteral("/update")), target());
    // Minus one tells no progress signal at all from one that reports 0 bytes; the last signal
    // must report the 11 bytes of "new program".
    qint64 lastReceived = -1;
    QObject::connect(&download, &FileDownload::progress,
                     [&](qint64 received, qint64) { lastReceived = received; });
    EXPECT_EQ(RunDownload(download), FileDownload::Result::Ok);
    EXPECT_EQ(Content(target()), "new program");
    EXPECT_EQ(QFileInfo(target()).lastModified().toUTC(), kServerTime);
    EXPECT_EQ(lastReceived, 11);
    EXPECT_EQ(server.requests, (QList<QByteArray>{"HEAD /update", "GET /update"}));
}

TEST_F(DownloadTest, LocalCopyAsNewIsKeptOlderIsReplaced) {
    server.setFile("/update", "new program", kServerTime);
    WriteFile(target(), "current", kServerTime);
    FileDownload same(server.url(QStringLiteral("/update")), target());
    EXPECT_EQ(RunDownload(same), FileDownload::Result::No);
    EXPECT_EQ(Content(target()), "current");
    // The header answer settles it: a time equal to the target's means No, so no GET follows.
    EXPECT_EQ(server.requests, QList<QByteArray>{"HEAD /update"});

    WriteFile(target(), "old", kServerTime.addSecs(-1));
    FileDownload older(server.url(QStringLiteral("/update")), target());
    EXPECT_EQ(RunDownload(older), FileDownload::Result::Ok);
    EXPECT_EQ(Content(target()), "new program");
}

TEST_F(DownloadTest, FailuresLeaveTheOldFileUntouched) {
    // Ten days older than the server's copy, so /broken gets as far as the transfer instead of
    // ending with No.
    WriteFile(target(), "old", kServerTime.addDays(-10));
    server.setFile("/broken", QByteArray(4000, 'x'), kServerTime, true);

    // The header request fails: nothing is fetched.
    FileDownload missing(server.url(QStringLiteral("/missing")), target());
    EXPECT_EQ(RunDownload(missing), FileDownload::Result::Cancel);
    EXPECT_TRUE(missing.headerFailed());
    EXPECT_FALSE(missing.errorText().isEmpty());

    // The transfer breaks off half-way.
    FileDownload broken(server.url(QStringLiteral("/broken")), target());
    EXPECT_EQ(RunDownload(broken), FileDownload::Result::Cancel);
    EXPECT_FALSE(broken.headerFailed());

    EXPECT_EQ(Content(target()), "old");
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("update")}); // no half-written file
}

TEST_F(DownloadTest, LocalSourcesAndUnsupportedAddresses) {
    const QString source = dir.filePath(QStringLiteral("source.mdb"));
    WriteFile(source, "database", kServerTime);
    const QString destination = dir.filePath(QStringLiteral("TW.mdb"));
    FileDownload plainPath(source, destination);
    EXPECT_EQ(RunDownload(plainPath), FileDownload::Result::Ok);
    EXPECT_EQ(Content(destination), "database");
    // The same source as a file URL; the destination now counts as at least as new, so this run
    // ends with No.
    FileDownload again(QUrl::fromLocalFile(source).toString(), destination);
    EXPECT_EQ(RunDownload(again), FileDownload::Result::No);

    FileDownload ftp(QStringLiteral("ftp://127.0.0.1/update"), target());
    EXPECT_EQ(RunDownload(ftp), FileDownload::Result::Cancel);
    EXPECT_TRUE(ftp.headerFailed());
    EXPECT_FALSE(QFile::exists(target()));
}
