#pragma once

#include "booking/bookingchanges.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace trov {

// Above the itinerary: what changed in the booking since its last delivery, with when and
// to whom it went, in the interface language. Hidden when nothing changed or nothing was
// delivered.
class ChangesPanel : public QFrame {
    Q_OBJECT
public:
    explicit ChangesPanel(QWidget* parent = nullptr);

    // languageCode: the interface language (CT, CS, EN); messages: its texts by key.
    void showChanges(const ChangesSinceDelivery& since, const QString& languageCode,
                     const std::function<QString(const QString& key)>& messages);

    QLabel* title() const { return m_title; }
    QLabel* list() const { return m_list; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_list = nullptr;
};

// "Changes since the itinerary sent on 3 Jan 2027 to …" in the interface language.
QString ChangesPanelTitle(const ChangesSinceDelivery& since, const QString& languageCode,
                          const std::function<QString(const QString& key)>& messages);

} // namespace trov
