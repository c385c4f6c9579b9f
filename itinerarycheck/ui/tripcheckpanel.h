#pragma once

#include "itinerarycheck/tripcheck.h"

#include <QWidget>

#include <functional>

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
    // Where the names of the severities come from (messages "TripCheckSeverity_stop",
    // "…_warn", "…_note" of the language file); the findings are shown again.
    void setMessageSource(std::function<QString(const QString& key)> source);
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
    QString severityCaption(Severity severity) const;

    std::function<QString(const QString& key)> m_messages;

    FindingList m_list;
    QList<Finding> m_shown; // the rows of the view
    QTreeWidget* m_view = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace trov
