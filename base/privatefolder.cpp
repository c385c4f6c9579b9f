#include "privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace trov {
namespace {

QString FolderTemplate() {
    return QDir(QDir::tempPath())
        .filePath(WorkFolderPrefix() + QLatin1Char('-') + QString::number(::getpid()) +
                  QStringLiteral("-XXXXXX"));
}

bool ProcessIsGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString WorkFolderPrefix() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("trov") : name;
}

PrivateWorkFolder::PrivateWorkFolder() : m_dir(FolderTemplate()) {}

int RemoveStaleWorkFolders() {
    const QString prefix = WorkFolderPrefix();
    const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                  QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$"));
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QString& entry :
         temp.entryList({prefix + QStringLiteral("-*")},
                        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == ::getpid() || !ProcessIsGone(pid))
            continue;
        // Only a real folder of this user: never a link, never another user's folder.
        const QString path = temp.filePath(entry);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace trov
