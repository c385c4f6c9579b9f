#pragma once

#include "base/inifile.h"
#include "tests/support/localhttpserver.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/releasemanifest.h"
#include "tests/support/signingkey.h"
#include "tests/support/sqlfile.h"
#include "updater/downloadfiles.h"
#include "updater/stepprogress.h"
#include "updater/updatelog.h"
#include "updater/updaterun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sodium.h>

#include <ostream>

namespace trov::test {

using trovtest::QueryText;
using trovtest::RunSql;

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& data, const QDateTime& time = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.flush();
    if (time.isValid())
        file.setFileTime(time, QFileDevice::FileModificationTime);
}

// The next release of the shipped language database, as the demo download location
// carries it: a copy of the shipped database in folder with the release's script applied
// by the sqlite3 shell. Returns the copy's path.
inline QString NextLanguageRelease(const QString& folder) {
    const QString path = folder + QStringLiteral("/next-tw.mdb");
    EXPECT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/TW.mdb"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(sqlite3.isEmpty()) << "the build needs the sqlite3 shell";
    QProcess shell;
    shell.setStandardInputFile(QStringLiteral(TROV_SOURCE_DIR "/demo/download/next_release.sql"));
    shell.start(sqlite3, {QStringLiteral("-bail"), path});
    EXPECT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return path;
}

// A fixed moment on the server's clock, whole seconds as HTTP carries them.
inline QDateTime At(int day, int hour = 9, int second = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0, second), QTimeZone::utc());
}

// An install folder (fp/Wayfolio), the updater's own folder with the build's system database as its
// seed, and a signed download location on a local web server.
class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        run.updaterFolder = temp.path() + QStringLiteral("/program/");
        // Where the installation lives on the workstation, beside Focalpoint's button bar.
        run.installFolder = temp.path() + QStringLiteral("/fp/Wayfolio/");
        for (const char* sub : {"Data", "Images", "Temp"})
            QDir().mkpath(run.installFolder + QLatin1String(sub));
        QDir().mkpath(run.updaterFolder + QStringLiteral("Data"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/Data/sys.mdb"),
                                run.updaterFolder + QStringLiteral("Data/sys.mdb")));
        QFile::setPermissions(run.updaterFolder + QStringLiteral("Data/sys.mdb"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(QFile::copy(run.updaterFolder + QStringLiteral("Data/sys.mdb"), systemDb()));
        RunSql(systemDb(),
               {QStringLiteral("update Company set cmp_upd_kind = '', cmp_updurl = '%1'")
                    .arg(server.url(QStringLiteral("/download")))});
        writeSettings(QStringLiteral("[Update]\r\nPublicKey=%1\r\n").arg(key.publicBase64()));
        run.translationCode = QStringLiteral("en");
        options.publicKey = key.publicBase64();
        options.limits.silenceMs = 5000;
        options.limits.graceMs = 5000;
        options.startProgram = [this](const QString& program, const QStringList& arguments) {
            started.append(QFileInfo(program).fileName() + QLatin1Char(' ') +
                           arguments.join(QLatin1Char(' ')));
            return true;
        };
        options.pause = [](int) {};
        signManifest(); // a release of no files until the test publishes some
    }

    QString systemDb() const { return run.installFolder + QStringLiteral("Data/sys.mdb"); }
    QString installed(const QString& name) const { return run.installFolder + name; }
    void writeSettings(const QString& text, const QDateTime& time = At(1)) {
        WriteFile(installed(QStringLiteral("Trov.ini")), text.toUtf8(), time);
    }
    IniFile settings() const { return IniFile(installed(QStringLiteral("Trov.ini"))); }

    // Publishes name, listed in the release manifest, which is signed again (by the
    // fixture's key unless signManifest chose others).
    void publish(const QString& name, const QByteArray& body, const QDateTime& time,
                 bool truncate = false) {
        manifest.add(name, body);
        serve(name, body, time, truncate);
        signManifest();
    }
    // Serves a file without listing it.
    void serve(const QString& name, const QByteArray& body, const QDateTime& time = At(3),
               bool truncate = false) {
        server.setFile("/download/" + name.toUtf8(), body, time, truncate);
    }
    // Serves the manifest as it is now with its signature by signer and, when given, the
    // previous key's signature.
    void signManifest(const SigningKey* signer = nullptr, const SigningKey* previous = nullptr) {
        if (signer)
            manifestSigner = signer;
        if (previous)
            previousSigner = previous;
        const QByteArray json = manifest.json();
        server.setFile("/download/release.json", json, At(1));
        server.setFile("/download/release.json.sig", manifestSigner->sign(json), At(1));
        if (previousSigner)
            server.setFile("/download/release.json.prev.sig", previousSigner->sign(json), At(1));
    }
    int gets(const QString& name) const {
        return int(server.requests.count("GET /download/" + name.toUtf8()));
    }
    // The download step as the run takes it: the refusal logged, then the location closed.
    bool downloadFiles() {
        DownloadResult result = DownloadFiles(run, log, progress, options);
        refusal = result.refusal;
        for (const QString& line : result.refusal)
            log.append(line);
        result.closeLocation(log);
        return result.requested();
    }

    QTemporaryDir temp;
    LocalHttpServer server;
    SigningKey key;
    ManifestBuilder manifest;
    const SigningKey* manifestSigner = &key;
    const SigningKey* previousSigner = nullptr;
    UpdateRun run;
    QStringList lines;
    UpdateLog log{[this](const QString& line) { lines.append(line.mid(9)); }};
    StepProgress progress;
    DownloadOptions options;
    QStringList started;
    QStringList refusal; // of the last downloadFiles()
};

} // namespace trov::test
