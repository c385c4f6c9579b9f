#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace trovtest {

// A copy of the build's program folder (its databases, settings, language files and
// pictures; not the programs) in a temporary folder, for tests and benchmarks that work
// on a whole installation: whatever they write stays in the copy, never in the build.
class ProgramFolderCopy {
public:
    explicit ProgramFolderCopy(const QString& source = QStringLiteral(TROV_PROGRAM_DIR)) {
        m_valid = m_dir.isValid();
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (m_valid && it.hasNext()) {
            const QFileInfo file(it.nextFileInfo());
            if (file.isExecutable())
                continue;
            const QString target = m_dir.filePath(QDir(source).relativeFilePath(file.filePath()));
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

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace trovtest
