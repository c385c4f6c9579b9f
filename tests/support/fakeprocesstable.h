#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace trovtest {

// A process table of the test's own, laid out as the kernel's /proc: one folder per
// process with the link to its executable and its status line. What runs on the machine
// never reaches a test that reads this one.
class FakeProcessTable {
public:
    QString root() const { return m_dir.path(); }

    // A process of the executable at path (which need not exist); state 'Z' is a zombie.
    void add(qint64 pid, const QString& path, char state = 'S') {
        const QString folder = m_dir.filePath(QString::number(pid));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/exe")));
        QFile stat(folder + QStringLiteral("/stat"));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
        stat.write(QStringLiteral("%1 (%2) %3 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4242 0\n")
                       .arg(pid)
                       .arg(QFileInfo(path).fileName().left(15))
                       .arg(QLatin1Char(state))
                       .toLatin1());
    }
    void remove(qint64 pid) { QDir(m_dir.filePath(QString::number(pid))).removeRecursively(); }

private:
    QTemporaryDir m_dir;
};

} // namespace trovtest
