#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

namespace trov {

// Lets a Qt WebEngine page load nothing but its own page, inline data, program resources
// and local files inside the allowed folders or named one by one (the agency's logo).
// Everything else, the network above all, is refused.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit LocalOnlyInterceptor(QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    bool isAllowed(const QUrl& url) const;

    void setAllowedFolders(const QStringList& folders);
    void setAllowedFiles(const QStringList& files);

private:
    QStringList m_folders; // canonical, each ending in '/'
    QSet<QString> m_files; // canonical paths
};

} // namespace trov
