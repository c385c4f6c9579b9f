#include "changespanel.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace trov {
namespace {

bool IsEnglish(const QString& languageCode) {
    return languageCode.compare(u"EN", Qt::CaseInsensitive) == 0;
}

QString DeliveryDay(const QDateTime& time, const QString& languageCode) {
    const QDate day = time.date();
    if (IsEnglish(languageCode))
        return QLocale::c().toString(day, QStringLiteral("d MMM yyyy"));
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace

QString ChangesPanelTitle(const ChangesSinceDelivery& since, const QString& languageCode,
                          const std::function<QString(const QString& key)>& messages) {
    const bool toSomeone = !since.target.trimmed().isEmpty();
    QString text = messages(toSomeone ? QStringLiteral("ChangesSinceDelivery")
                                      : QStringLiteral("ChangesSinceDeliveryNoTarget"));
    if (text.isEmpty())
        text = toSomeone ? QStringLiteral("Changes since the itinerary sent on %1 to %2")
                         : QStringLiteral("Changes since the itinerary sent on %1");
    const QString day = DeliveryDay(since.since, languageCode);
    return toSomeone ? text.arg(day, since.target) : text.arg(day);
}

ChangesPanel::ChangesPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnChanges"));
    setFrameShape(QFrame::StyledPanel);
    // The colours of the itinerary's own box of changes.
    setStyleSheet(QStringLiteral("#pnChanges{background:#fff6e8;border:1px solid #e0a060;"
                                 "border-left:4px solid #d9822b;}"
                                 "#pnChanges QLabel{color:#3a2a10;}"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("LbChangesTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_list = new QLabel(this);
    m_list->setObjectName(QStringLiteral("LbChanges"));
    m_list->setTextFormat(Qt::RichText);
    m_list->setWordWrap(true);
    m_list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
    setVisible(false);
}

void ChangesPanel::showChanges(const ChangesSinceDelivery& since, const QString& languageCode,
                               const std::function<QString(const QString& key)>& messages) {
    if (!since.delivered || since.changes.isEmpty()) {
        m_title->clear();
        m_list->clear();
        setVisible(false);
        return;
    }
    m_title->setText(ChangesPanelTitle(since, languageCode, messages));
    // The itinerary's Chinese for a Chinese interface; the list is escaped HTML.
    m_list->setText(ChangesHtml(since.changes, !IsEnglish(languageCode)));
    setVisible(true);
}

} // namespace trov
