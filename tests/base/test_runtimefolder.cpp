/*
 * Checks how PrepareRuntimeFolder settles XDG_RUNTIME_DIR. With the variable unset it must take
 * the folder Qt would fall back to, make it private to the user, set the variable and return the
 * path. An empty result means that it set nothing, either because the variable already had a value
 * or because something other than a folder stood in the place. Since a successful call sets the
 * variable, tests that call it again unset the variable first.
 */
#include "base/runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace trov;

namespace {

// Each case gets its own temporary folder as TMPDIR and no XDG_RUNTIME_DIR; both are put
// back afterwards.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_savedTemp = qgetenv("TMPDIR");
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Kept apart from the value so that TearDown can tell an unset variable from an empty one.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        qputenv("TMPDIR", m_savedTemp);
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Gives the permission bits of the path itself, without following a link. A failure gives -1,
    // which no real mode equals.
    static int modeOf(const QString& path) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return -1;
        return int(status.st_mode & 07777);
    }

    QTemporaryDir m_temp;
    QByteArray m_savedTemp, m_savedRuntime;
    bool m_hadRuntime = false;
};

} // namespace

TEST_F(RuntimeFolderTest, UnsetVariableGetsQtsOwnFallbackFolderPrivateToTheUser) {
    // Where Qt itself falls back to (it warns once here, in the test's output).
    const QString qtFallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Guards the removal below: the folder must lie inside the test's own temporary folder before
    // it is deleted.
    ASSERT_TRUE(qtFallback.startsWith(m_temp.path())) << qtFallback.toStdString();
    // Qt creates the folder when asked for it, so it is removed to make PrepareRuntimeFolder
    // create it by itself.
    ASSERT_TRUE(QDir(qtFallback).removeRecursively());

    const QString folder = PrepareRuntimeFolder();
    EXPECT_EQ(folder, qtFallback);
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), folder);
}

TEST_F(RuntimeFolderTest, ExistingFolderOfTheUserIsMadePrivate) {
    const QString folder = PrepareRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Opens the folder to others, so the 0700 found below can only come from the second call.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    qunsetenv("XDG_RUNTIME_DIR");

    EXPECT_EQ(PrepareRuntimeFolder(), folder);
    EXPECT_EQ(modeOf(folder), 0700);
}

TEST_F(RuntimeFolderTest, SomethingElseInThePlaceIsNotTaken) {
    // This first call serves to learn the folder's path, which is then cleared for the things put
    // in its place.
    const QString folder = PrepareRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    qunsetenv("XDG_RUNTIME_DIR");

    // A link planted to another folder, and a plain file.
    const QString elsewhere = m_temp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link leads to a real folder of the same user, so a check that followed links would
    // accept it.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_TRUE(PrepareRuntimeFolder().isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    // Removes the link and not the folder behind it, which frees the name for the plain file.
    ASSERT_TRUE(QFile::remove(folder));

    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(PrepareRuntimeFolder().isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
}

TEST_F(RuntimeFolderTest, SessionsOwnFolderIsKept) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp.path()));
    // Empty here is no failure: the value already set stays as it was, and the search below finds
    // no fallback folder.
    EXPECT_TRUE(PrepareRuntimeFolder().isEmpty());
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), m_temp.path());
    EXPECT_TRUE(
        QDir(m_temp.path()).entryList({"runtime-*"}, QDir::AllEntries | QDir::System).isEmpty());
}
