#include "sharedwebprofile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace trov {

QWebEngineProfile* SharedWebProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile)
        profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

} // namespace trov
