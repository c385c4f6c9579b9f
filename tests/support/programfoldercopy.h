#pragma once

#include "tests/support/sqlfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace trovtest {

// A copy of the build's program folder in a temporary folder, for tests and benchmarks
// that work on an installation: whatever they write stays in the copy, never in the
// build.
class ProgramFolderCopy {
public:
    enum class Contents {
        Everything, // the databases, settings, language files and pictures; not the programs
        Databases,  // the reference databases alone; a test writes the settings it needs
    };

    explicit ProgramFolderCopy(Contents contents = Contents::Everything,
                               const QString& source = QStringLiteral(TROV_PROGRAM_DIR)) {
        m_valid = m_dir.isValid();
        const QDir sourceDir(source);
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (m_valid && it.hasNext()) {
            const QFileInfo file(it.nextFileInfo());
            const QString relative = sourceDir.relativeFilePath(file.filePath());
            if (file.isExecutable() ||
                (contents == Contents::Databases && !relative.startsWith(QStringLiteral("Data/"))))
                continue;
            const QString target = m_dir.filePath(relative);
            m_valid =
                QDir().mkpath(QFileInfo(target).absolutePath()) &&
                QFile::copy(file.filePath(), target) &&
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        m_valid = m_valid && QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    }

    // Whether every file was copied.
    bool isValid() const { return m_valid; }
    // With a trailing '/', as the program folder is given to a workspace.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Copies the build's language files (ct.ini, cs.ini, en.ini) into the folder, as
    // an installation has them; a language file the test wrote stays.
    void copyLanguageFiles() const {
        for (const char* name : {"ct.ini", "cs.ini", "en.ini"}) {
            const QString target = filePath(QString::fromLatin1(name));
            if (QFileInfo::exists(target))
                continue;
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/") + QLatin1String(name), target))
                << name;
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // Writes a file of the folder (a settings or language file) as UTF-8.
    void write(const QString& name, const QString& text) const {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        file.write(text.toUtf8());
    }
    // A file of the folder as text; empty when it cannot be read.
    QString read(const QString& name) const {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Runs statements on a database of the folder ("TW.mdb"), before a workspace opens
    // it.
    void sql(const QString& database, const QStringList& statements) const {
        RunSql(filePath(QStringLiteral("Data/") + database), statements);
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace trovtest
