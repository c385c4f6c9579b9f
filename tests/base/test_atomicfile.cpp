// Saving whole files, and writing in place what is no regular file (devices, pipes, the
// process's own streams), which must never be replaced by a file.
#include "base/atomicfile.h"
#include "base/errors.h"
#include "tests/base/pipereader.h"
#include "tests/support/qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using trov::Error;
using trov::OutputFile;
using trov::OwnStreamDescriptor;
using trov::WriteFileAtomically;
using trovtest::PipeReader;

namespace {

// The path itself is looked at, not what a link leads to, so a device or pipe swapped for a link
// would show. A path that can't be read gives 0, which equals none of the types compared below.
mode_t TypeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The message of the Error that write throws; empty when it throws none.
template <typename Write> std::string ErrorOf(Write write) {
    // An exception of another type passes through and fails the test, so an empty result means
    // that write came to its end or threw an Error without text.
    try {
        write();
    } catch (const Error& e) {
        return e.message().toStdString();
    }
    return {};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Hidden and system entries are asked for so that a leftover temporary file shows under a
    // dotted name too, and so that pipes, sockets and devices are listed at all. Sorting by name
    // lets the tests compare against a fixed list.
    QStringList entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    // Googletest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with all it holds when the test ends.
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, RegularFilesAreReplacedWholeAndLeaveNoTemporaryFile) {
    const QString file = path("itinerary.htm");
    WriteFileAtomically(file, "first");
    struct stat before {};
    // The inode number tells one file from another under the same name. The first file still
    // exists while its replacement is being written, so the two can't share a number.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    WriteFileAtomically(file, "second");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino); // a new file renamed into place
    EXPECT_EQ(trov::ReadWholeFile(file), QByteArray("second"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("itinerary.htm")});
}

TEST_F(AtomicFileTest, NamedPipeIsWrittenInPlace) {
    const QString fifo = path("out.htm");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader has to exist before the write: opening a pipe for writing waits, or fails in
    // non-blocking mode, while nobody has it open for reading. The constructor opens it before it
    // returns.
    PipeReader reader(fifo);
    WriteFileAtomically(fifo, "through the pipe");
    // The thread ends once the writer has closed its end, so finish returns the whole text and not
    // just a first part.
    EXPECT_EQ(reader.finish(), QByteArray("through the pipe"));
    EXPECT_EQ(TypeOf(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("out.htm")});
}

// Device nodes of the test's own: a null device takes everything, a full one reports the
// system's reason; both stay devices.
TEST_F(AtomicFileTest, DeviceNodesAreWrittenInPlaceWithTheirErrors) {
    // Making a device node takes a privilege that ordinary users lack, so the test is skipped for
    // them instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "device nodes can only be made as root";
    const struct {
        const char* name;
        unsigned minor; // of the memory devices, major 1
        const char* error;
    } cases[] = {{"null.log", 3, ""}, {"full.log", 7, "No space left on device"}};
    for (const auto& c : cases) {
        const QString node = path(c.name);
        ASSERT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, c.minor)),
                  0);
        // The null device should give an empty text here, the full one a message holding the
        // system's words for a failed write.
        const std::string said = ErrorOf([&] { WriteFileAtomically(node, "log lines\n"); });
        // The case without an error is compared exactly, because a search for an empty text would
        // succeed in whatever message came.
        if (*c.error == 0)
            EXPECT_EQ(said, "") << c.name;
        else
            EXPECT_NE(said.find(c.error), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(TypeOf(node), mode_t(S_IFCHR)) << c.name;
        // The in-place file is reported the same way.
        const std::string viaOutput = ErrorOf([&] {
            // Opening, writing and committing all run inside ErrorOf, so the test doesn't depend
            // on which of the three steps reports the full device.
            OutputFile out(node);
            EXPECT_TRUE(out.inPlace());
            out.write("log lines\n");
            out.commit();
        });
        EXPECT_EQ(viaOutput, said) << c.name;
        EXPECT_EQ(TypeOf(node), mode_t(S_IFCHR)) << c.name;
    }
}

TEST_F(AtomicFileTest, FolderSocketAndMissingFolderAreNamedAndLeftAsTheyAre) {
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString socketPath = path("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    // Strictly less, so that at least one zero byte of the cleared address remains after the
    // copied path and ends it.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Binding is what creates the socket's entry in the folder. The entry outlives the descriptor,
    // so its type can still be checked after the close below.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        QString target;
        const char* said;
    } cases[] = {
        {path("folder"), "it is a folder"},
        {socketPath, "it is a socket"},
        {path("no-such-folder/x.htm"), "no-such-folder"},
    };
    for (const auto& c : cases) {
        // Each target is tried both ways: false writes the file in one call, true does no more
        // than construct an OutputFile, which must already throw.
        for (const bool early : {false, true}) {
            const std::string said = ErrorOf([&] {
                if (early)
                    OutputFile out(c.target); // refused when opened, before any work
                else
                    WriteFileAtomically(c.target, "x");
            });
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            // The target cut to the length of the temporary folder's path is that folder's path,
            // so the message must say where the target lies and not just what is wrong with it.
            EXPECT_NE(said.find(c.target.toStdString().substr(0, dir.path().size())),
                      std::string::npos)
                << said;
        }
    }
    ::close(sock);
    EXPECT_EQ(TypeOf(path("folder")), mode_t(S_IFDIR));
    EXPECT_EQ(TypeOf(socketPath), mode_t(S_IFSOCK));
    // The full list also proves that the missing folder was not created on the way and that no
    // temporary file stayed behind.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("folder"), QStringLiteral("socket")}));
}

// An output file for a regular target proves it can be written when opened, but shows
// nothing until commit; one on a pipe is opened at once, before the work.
TEST_F(AtomicFileTest, OutputFileIsCheckedFirstAndWrittenAtTheEnd) {
    const QString file = path("host.log");
    {
        OutputFile out(file);
        EXPECT_FALSE(out.inPlace());
        // The list includes hidden names, so a temporary file that had a name in the folder while
        // out is open would be seen here.
        EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
        out.write("one\n");
        out.write("two\n");
        EXPECT_FALSE(QFile::exists(file));
        out.commit();
    }
    EXPECT_EQ(trov::ReadWholeFile(file), QByteArray("one\ntwo\n"));
    {
        // Leaving the block without a commit must discard the text: the list below holds neither
        // this name nor a remnant of it.
        OutputFile abandoned(path("abandoned.log"));
        abandoned.write("never committed");
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("host.log")});

    const QString fifo = path("log.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Started before the OutputFile, since that opens the pipe in its constructor and needs a
    // reader there by then.
    PipeReader reader(fifo);
    OutputFile out(fifo);
    EXPECT_TRUE(out.inPlace());
    out.write("as it comes\n");
    out.commit();
    // The variable out is still alive here, so its destructor can't be what ends the reading. If
    // commit left the pipe open, finish would return only after the reader's limit of 20000 ms
    // without data.
    EXPECT_EQ(reader.finish(), QByteArray("as it comes\n"));
    EXPECT_EQ(TypeOf(fifo), mode_t(S_IFIFO));
}

TEST_F(AtomicFileTest, OwnStreamsAreFoundThroughTheirLinks) {
    // The system picks the descriptor numbers, so the paths below are built from fds[1], the
    // writing end; fds[0] is the reading end.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const QString fd = QString::number(fds[1]);
    const QString link = path("to-stdout");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/stdout"), link));
    const QString regular = path("plain.htm");
    WriteFileAtomically(regular, "x");
    const struct {
        QString path;
        // The descriptor of this process that the path leads to, or -1 when it leads to none. The
        // parent's folder has to give -1 even though its last part is the same number.
        int expected;
    } cases[] = {
        {QStringLiteral("/dev/stdout"), 1},
        {QStringLiteral("/dev/stderr"), 2},
        {link, 1},
        {QStringLiteral("/dev/fd/") + fd, fds[1]},
        {QStringLiteral("/proc/self/fd/") + fd, fds[1]},
        {QStringLiteral("/proc/%1/fd/").arg(::getpid()) + fd, fds[1]},
        {QStringLiteral("/proc/%1/fd/").arg(::getppid()) + fd, -1}, // another process's
        {regular, -1},
        {path("missing.htm"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwnStreamDescriptor(c.path), c.expected) << c.path.toStdString();

    // Written in place: the bytes arrive in the test's own pipe.
    WriteFileAtomically(QStringLiteral("/dev/fd/") + fd, "to the pipe");
    // Cleared first, so that the 11 bytes read are followed by a zero and can be compared as a
    // string.
    char buffer[32] = {};
    // One read is enough, as the 11 bytes already wait in the pipe. A second one would block,
    // because the test still holds the writing end open.
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), ssize_t(11));
    EXPECT_STREQ(buffer, "to the pipe");
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
