#pragma once

#include "localonlyinterceptor.h"

#include <QWebEnginePage>

class QWebEngineProfile;

namespace trov {

// The editor's document: the page's own scripts never run (editing commands run in the
// application's isolated script world), links do not navigate away from the itinerary
// and no other window opens.
class EditorPage : public QWebEnginePage {
    Q_OBJECT
public:
    EditorPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

} // namespace trov
