// trov-cli check and ics against the demo host, in a copy of the program folder.
#include "../support/trovcli.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// A copy of the built program folder's data and language files.
class ProgramFolder {
public:
    ProgramFolder() {
        const QDir program(QStringLiteral(TROV_PROGRAM_DIR));
        QDirIterator it(program.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = program.relativeFilePath(source);
            if (!relative.startsWith(QStringLiteral("Data/")) &&
                !relative.endsWith(QStringLiteral(".ini")))
                continue;
            QDir().mkpath(QFileInfo(path(relative)).absolutePath());
            EXPECT_TRUE(QFile::copy(source, path(relative))) << relative.toStdString();
        }
    }
    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }

private:
    QTemporaryDir m_dir;
};

QStringList ImportOptions(const ProgramFolder& folder, const char* pnr, const char* now) {
    return {QStringLiteral("--folder"), folder.path(),
            QStringLiteral("--host"),   kDemoHost,
            QStringLiteral("--pnr"),    QString::fromLatin1(pnr),
            QStringLiteral("--now"),    QString::fromLatin1(now)};
}

// "rule@segment#passenger" of every finding.
QStringList Brief(const QJsonArray& findings) {
    QStringList out;
    for (const QJsonValue& v : findings) {
        QString s = v[QStringLiteral("rule")].toString();
        if (!v[QStringLiteral("segment")].isNull())
            s += QLatin1Char('@') + v[QStringLiteral("segment")].toString();
        if (!v[QStringLiteral("passenger")].isNull())
            s += QLatin1Char('#') + v[QStringLiteral("passenger")].toString();
        out << s;
    }
    return out;
}

} // namespace

TEST(CheckCli, DemoBookings) {
    ProgramFolder folder;
    struct Case {
        const char* pnr;
        const char* now;
        int exitCode;
        QStringList findings;
    } cases[] = {
        {"K7TQ2M", "2027-03-01T09:00:00", 0, {}},
    };
    for (const Case& c : cases) {
        const CliRun run =
            TrovCli(QStringList{QStringLiteral("check")} + ImportOptions(folder, c.pnr, c.now));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.pnr << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(json[QStringLiteral("recordLocator")].toString(), QString::fromLatin1(c.pnr));
        EXPECT_EQ(Brief(json[QStringLiteral("findings")].toArray()), c.findings) << c.pnr;
    }
}
