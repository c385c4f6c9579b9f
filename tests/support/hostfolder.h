#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Copies every file below from into to, keeping the layout (a host folder is copied, not
// linked: the simulated host refuses files that lead out of its folder). False when a
// file could not be copied.
inline bool CopyFolderTree(const QString& from, const QString& to) {
    const QDir source(from);
    bool copied = true;
    for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        copied =
            QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(file, target) && copied;
    }
    return copied;
}

// A simulated host folder made for one test.
class HostFolder {
public:
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    void write(const QString& relative, const QByteArray& content) const {
        const QString target = filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << target.toStdString();
        file.write(content);
    }
    void write(const char* relative, const char* content) const {
        write(QString::fromUtf8(relative), QByteArray(content));
    }
    void hostJson(const char* json) const { write("host.json", json); }
    void remove(const char* relative) const {
        ASSERT_TRUE(QFile::remove(filePath(QString::fromUtf8(relative))));
    }

private:
    QTemporaryDir m_dir;
};
