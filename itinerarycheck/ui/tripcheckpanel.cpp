#include "tripcheckpanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trov {
namespace {

QIcon SeverityIcon(const QStyle* style, Severity severity) {
    switch (severity) {
    case Severity::Stop:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case Severity::Warn:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case Severity::Note:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

} // namespace

TripCheckPanel::TripCheckPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnTripCheck"));
    auto* caption = new QLabel(QStringLiteral("行程檢查"), this);
    caption->setObjectName(QStringLiteral("lbTripCheck"));
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("tvFindings"));
    m_view->setColumnCount(2);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setWordWrap(true);
    m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_view->header()->setStretchLastSection(true);
    m_dismiss = new QPushButton(QStringLiteral("略過"), this);
    m_dismiss->setObjectName(QStringLiteral("BtnDismiss"));
    m_dismiss->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(caption);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_dismiss);

    connect(m_view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int row = m_view->indexOfTopLevelItem(item);
        if (row >= 0 && row < m_shown.size())
            Q_EMIT findingActivated(m_shown[row]);
    });
    connect(m_view, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_dismiss->setEnabled(current != nullptr); });
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* item = m_view->currentItem())
            dismissRow(m_view->indexOfTopLevelItem(item));
    });
}

void TripCheckPanel::setFindings(const QString& recordLocator, QList<Finding> findings) {
    m_list.setFindings(recordLocator, std::move(findings));
    refresh();
}

void TripCheckPanel::setMessageSource(std::function<QString(const QString& key)> source) {
    m_messages = std::move(source);
    refresh();
}

QString TripCheckPanel::severityCaption(Severity severity) const {
    const QString name = SeverityName(severity);
    const QString caption =
        m_messages ? m_messages(QStringLiteral("TripCheckSeverity_") + name) : QString();
    return caption.isEmpty() ? name : caption;
}

void TripCheckPanel::dismissRow(int row) {
    if (row < 0 || row >= m_shown.size())
        return;
    m_list.dismiss(m_shown[row]);
    refresh();
}

void TripCheckPanel::refresh() {
    m_shown = m_list.open();
    m_view->clear();
    for (const Finding& f : m_shown) {
        auto* item = new QTreeWidgetItem(m_view, {severityCaption(f.severity), f.text});
        item->setIcon(0, SeverityIcon(style(), f.severity));
        item->setToolTip(1, f.text);
    }
    m_dismiss->setEnabled(false);
    Q_EMIT openCountChanged(int(m_shown.size()));
}

} // namespace trov
