#include "recordnavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace trov {

RecordNavigator::RecordNavigator(std::function<void(const QString& action)> action, QWidget* parent)
    : QWidget(parent) {
    struct Button {
        const char* action;
        const char* symbol;
        const char* tip;
    };
    static const Button buttons[] = {
        {"first", "|◀", "第一筆"},  {"prior", "◀", "上一筆"},    {"next", "▶", "下一筆"},
        {"last", "▶|", "最後一筆"}, {"insert", "+", "新增"},     {"delete", "−", "刪除"},
        {"post", "✓", "存檔"},      {"cancel", "✗", "取消修改"},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.symbol));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setProperty("navigatorAction", QString::fromLatin1(b.action));
        const QString name = QString::fromLatin1(b.action);
        connect(button, &QToolButton::clicked, this, [action, name] { action(name); });
        layout->addWidget(button);
    }
    layout->addStretch();
}

void RecordNavigator::showTips(const std::function<QString(const QString& key)>& messages) {
    if (!messages)
        return;
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QString tip =
            messages(QStringLiteral("Nav_") + button->property("navigatorAction").toString());
        if (!tip.isEmpty())
            button->setToolTip(tip);
    }
}

bool RecordNavigator::IsMove(const QString& action) {
    return action == QLatin1String("first") || action == QLatin1String("prior") ||
           action == QLatin1String("next") || action == QLatin1String("last");
}

int RecordNavigator::MoveTarget(const QString& action, int row, int count) {
    if (count <= 0)
        return -1;
    const int last = count - 1;
    if (action == QLatin1String("first"))
        return 0;
    if (action == QLatin1String("last"))
        return last;
    if (action == QLatin1String("prior"))
        return qBound(0, row - 1, last);
    if (action == QLatin1String("next"))
        return qBound(0, row + 1, last);
    return qBound(0, row, last);
}

} // namespace trov
