#pragma once

#include "itinerarycheck/tripcheck.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace trov {

// The trip check's findings beside the itinerary: one row per finding (severity and
// text), and a button that dismisses the selected finding for this booking.
class TripCheckPanel : public QWidget {
    Q_OBJECT
public:
    explicit TripCheckPanel(QWidget* parent = nullptr);

    // Shows the findings of a check; dismissals stay while the booking stays.
    void setFindings(const QString& recordLocator, QList<Finding> findings);
    const FindingList& findings() const { return m_list; }
    QTreeWidget* findingView() const { return m_view; }
    QPushButton* dismissButton() const { return m_dismiss; }
    // Dismisses the finding of a row of the view.
    void dismissRow(int row);

Q_SIGNALS:
    // The agent clicked a finding.
    void findingActivated(const trov::Finding& finding);
    // The number of findings not dismissed changed.
    void openCountChanged(int count);

private:
    void refresh();

    FindingList m_list;
    QList<Finding> m_shown; // the rows of the view
    QTreeWidget* m_view = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace trov
