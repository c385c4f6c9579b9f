#include "companylogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trov {
namespace {

QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket");
    return QStringLiteral("is not a regular file");
}

} // namespace

QString CompanyLogo::warning() const {
    if (problem == Problem::None)
        return {};
    return QStringLiteral("The company logo %1 %2; the itinerary is made without it")
        .arg(QDir::toNativeSeparators(unusable), reason);
}

CompanyLogo FindCompanyLogo(const QString& setting, const QString& programFolder) {
    CompanyLogo logo;
    if (setting.isEmpty())
        return logo;
    if (setting.startsWith(QStringLiteral("http"))) {
        logo.address = setting;
        return logo;
    }
    const QString path = QFileInfo(setting).isRelative() && !programFolder.isEmpty()
                             ? QDir(programFolder).absoluteFilePath(setting)
                             : QFileInfo(setting).absoluteFilePath();
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Links are followed: what counts is the file they lead to.
    if (::stat(native.constData(), &st) != 0)
        return logo;
    auto unusable = [&](CompanyLogo::Problem problem, const QString& reason) {
        logo.unusable = path;
        logo.problem = problem;
        logo.reason = reason;
        return logo;
    };
    if (!S_ISREG(st.st_mode))
        return unusable(CompanyLogo::Problem::NotRegular, KindOf(st.st_mode));
    if (st.st_size > CompanyLogo::kSizeLimit)
        return unusable(CompanyLogo::Problem::TooLarge,
                        QStringLiteral("is larger than %1 MB (%2 bytes)")
                            .arg(CompanyLogo::kSizeLimit / (1024 * 1024))
                            .arg(qint64(st.st_size)));
    // Opened without blocking, so that a file turned into a pipe meanwhile cannot hang.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return unusable(CompanyLogo::Problem::Unreadable,
                        QStringLiteral("cannot be read: ") +
                            QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    logo.file = path;
    return logo;
}

} // namespace trov
