#include "runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trov {

QString PrepareRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const uid_t user = ::geteuid();
    QString userName;
    if (const passwd* entry = ::getpwuid(user))
        userName = QString::fromLocal8Bit(entry->pw_name);
    if (userName.isEmpty())
        userName = QString::number(user);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + userName;
    const QByteArray path = QFile::encodeName(folder);

    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // The temporary folder is shared: what is found there must be a folder (not a
    // link) that belongs to this user. Nobody else can then rename or replace it.
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != user)
        return {};
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return {};
    qputenv("XDG_RUNTIME_DIR", path);
    return folder;
}

} // namespace trov
