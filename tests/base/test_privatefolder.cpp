// Private work folders carry their process id; a later run removes those of dead runs.
#include "base/privatefolder.h"
#include "tests/support/qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using trov::PrivateWorkFolder;
using trov::RemoveStaleWorkFolders;
using trov::WorkFolderPrefix;

namespace {

// The id of a process that has ended.
qint64 DeadProcessId() {
    // The child leaves through _exit so that it runs none of the test program's exit handlers.
    // Waiting for it matters too: until then an ended process keeps its id as a zombie and could
    // still pass for a running one.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(PrivateWorkFolder, StaleFoldersOfDeadRunsAloneAreRemoved) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A null value records that the variable was not set, which the end of the test tells apart
    // from one set to empty.
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    // The names follow the pattern prefix, process id, random part. Only the one called dead joins
    // the right prefix, an ended process and a real folder; each of the others breaks one of these
    // conditions.
    const QString prefix = WorkFolderPrefix() + QLatin1Char('-');
    const QString dead = prefix + QString::number(DeadProcessId()) + QStringLiteral("-AbC123");
    const QString mine = prefix + QString::number(::getpid()) + QStringLiteral("-XyZ789");
    const QString parents = prefix + QString::number(::getppid()) + QStringLiteral("-Parent");
    const QString deadLink = prefix + QString::number(DeadProcessId()) + QStringLiteral("-Link01");
    const QString otherName =
        QStringLiteral("other-") + QString::number(DeadProcessId()) + QStringLiteral("-AbC123");
    QDir root(temp.path());
    // The inner folder, and the file put into one of them below, make sure that a stale folder is
    // removed with its contents and not only when empty.
    for (const QString& name : {dead, mine, parents, otherName})
        ASSERT_TRUE(root.mkpath(name + QStringLiteral("/inner")));
    QFile itinerary(root.filePath(dead + QStringLiteral("/inner/itinerary.htm")));
    ASSERT_TRUE(itinerary.open(QIODevice::WriteOnly));
    itinerary.close();
    // A link under a stale name is no folder of ours: neither it nor what it leads to goes.
    ASSERT_TRUE(QFile::link(root.filePath(otherName), root.filePath(deadLink)));

    {
        // The block limits the life of current: its folder must survive the clean-up inside and be
        // gone when the list is compared after it.
        const PrivateWorkFolder current;
        ASSERT_TRUE(current.isValid());
        const QFileInfo info(current.path());
        EXPECT_EQ(info.absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith(prefix + QString::number(::getpid()) + u'-'))
            << info.fileName().toStdString();
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

        // The count covers removed folders alone, so the link with a dead id must not add to it.
        EXPECT_EQ(RemoveStaleWorkFolders(), 1);
        EXPECT_TRUE(info.isDir());
    }
    QStringList kept{deadLink, mine, parents, otherName};
    kept.sort();
    EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              kept);
    // Checks the inside of the link's target, which a removal that followed the link would have
    // emptied.
    EXPECT_TRUE(QFileInfo::exists(root.filePath(otherName + QStringLiteral("/inner"))));

    if (savedTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmpdir);
}

} // namespace
