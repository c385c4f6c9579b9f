#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace trovtest {

// The desktop's mail tools standing in first on PATH while the object lives: xdg-mime
// answers a chosen default mail program, and xdg-email and xdg-open record their
// arguments (one a line, into <program>.args beside them) and succeed.
class FakeDesktop {
public:
    // defaultMailProgram: what "xdg-mime query default x-scheme-handler/mailto" prints;
    // empty: xdg-mime knows none and fails, as it does on a desktop without one.
    explicit FakeDesktop(const QString& defaultMailProgram) : m_savedPath(qgetenv("PATH")) {
        EXPECT_TRUE(m_bin.isValid());
        const QByteArray answer = defaultMailProgram.isEmpty()
                                      ? QByteArray("exit 4\n")
                                      : "echo '" + defaultMailProgram.toUtf8() + "'\n";
        write("xdg-mime", kRecord + answer);
        write("xdg-email", kRecord);
        write("xdg-open", kRecord);
        qputenv("PATH", m_bin.path().toUtf8() + ":/usr/bin:/bin");
    }
    ~FakeDesktop() { qputenv("PATH", m_savedPath); }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // Replaces a stand-in by a script of its own (a failing xdg-open).
    void write(const char* program, const QByteArray& script) const {
        QFile file(m_bin.filePath(QString::fromLatin1(program)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    // The arguments a stand-in was last called with; empty when it never ran.
    QStringList arguments(const char* program) const {
        QFile file(m_bin.filePath(QString::fromLatin1(program) + QStringLiteral(".args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool ran(const char* program) const {
        return QFile::exists(
            m_bin.filePath(QString::fromLatin1(program) + QStringLiteral(".args")));
    }

private:
    static constexpr const char* kRecord = "for a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    QTemporaryDir m_bin;
    QByteArray m_savedPath;
};

} // namespace trovtest
