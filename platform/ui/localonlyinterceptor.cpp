#include "localonlyinterceptor.h"

#include <QFileInfo>
#include <QUrl>

namespace trov {

void LocalOnlyInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!isAllowed(info.requestUrl()))
        info.block(true);
}

bool LocalOnlyInterceptor::isAllowed(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("data") || scheme == QStringLiteral("qrc"))
        return true;
    if (scheme != QStringLiteral("file"))
        return false;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return false; // missing files are not worth a look
    if (m_files.contains(path))
        return true;
    for (const QString& folder : m_folders)
        if (path.startsWith(folder))
            return true;
    return false;
}

void LocalOnlyInterceptor::setAllowedFolders(const QStringList& folders) {
    m_folders.clear();
    for (const QString& folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            m_folders.append(canonical.endsWith(QLatin1Char('/')) ? canonical
                                                                  : canonical + QLatin1Char('/'));
    }
}

void LocalOnlyInterceptor::setAllowedFiles(const QStringList& files) {
    m_files.clear();
    for (const QString& file : files) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty())
            m_files.insert(canonical);
    }
}

} // namespace trov
