/*
 * Turns clicks on a row of eight buttons into calls on a NavigatedRows object, which the navigator
 * owns. A click passes its button value to press, which asks the rows for their state and either
 * moves, with the target worked out by MoveTarget, or hands the edit over. The kButtons table
 * drives both the building of the buttons and their tips.
 */
#include "recordnavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace trov {
namespace {

struct ButtonDesign {
    RecordNavigator::Button button;
    const char* key; // the tip's message is "Nav_" + key
    const char* symbol;
    const char* tip;
};

// In the order the buttons are shown.
constexpr ButtonDesign kButtons[] = {
    {RecordNavigator::Button::First, "first", "|◀", "第一筆"},
    {RecordNavigator::Button::Prior, "prior", "◀", "上一筆"},
    {RecordNavigator::Button::Next, "next", "▶", "下一筆"},
    {RecordNavigator::Button::Last, "last", "▶|", "最後一筆"},
    {RecordNavigator::Button::Insert, "insert", "+", "新增"},
    {RecordNavigator::Button::Delete, "delete", "−", "刪除"},
    {RecordNavigator::Button::Post, "post", "✓", "存檔"},
    {RecordNavigator::Button::Cancel, "cancel", "✗", "取消修改"},
};
// A button added to the enum without a row here would leave a null pointer in m_buttons, so the
// build stops instead.
static_assert(std::size(kButtons) == RecordNavigator::kButtonCount);

} // namespace

RecordNavigator::RecordNavigator(std::unique_ptr<NavigatedRows> rows, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonDesign& design : kButtons) {
        auto* toolButton = new QToolButton(this);
        toolButton->setText(QString::fromUtf8(design.symbol));
        toolButton->setToolTip(QString::fromUtf8(design.tip));
        const Button pressed = design.button;
        connect(toolButton, &QToolButton::clicked, this, [this, pressed] { press(pressed); });
        layout->addWidget(toolButton);
        // Stored by enum value, not by place on screen, so the rows of kButtons can be reordered
        // without breaking button().
        m_buttons[size_t(design.button)] = toolButton;
    }
    layout->addStretch();
}

RecordNavigator::~RecordNavigator() = default;

void RecordNavigator::press(Button button) {
    if (!m_rows->isOpen())
        return;
    const int row = m_rows->currentRow();
    switch (button) {
    case Button::First:
    case Button::Prior:
    case Button::Next:
    case Button::Last:
        if (const int count = m_rows->rowCount(); count > 0)
            m_rows->moveTo(MoveTarget(button, row, count));
        return;
    case Button::Insert:
        m_rows->insert();
        return;
    case Button::Delete:
        // With no current row (-1) the question is not even asked.
        if (row >= 0 && m_rows->confirmDelete())
            m_rows->remove(row);
        return;
    case Button::Post:
        m_rows->post();
        return;
    case Button::Cancel:
        m_rows->cancel();
        return;
    }
}

void RecordNavigator::showTips(const std::function<QString(const QString& key)>& messages) {
    if (!messages)
        return;
    for (const ButtonDesign& design : kButtons) {
        const QString tip = messages(QStringLiteral("Nav_") + QLatin1String(design.key));
        if (!tip.isEmpty())
            button(design.button)->setToolTip(tip);
    }
}

// Bounding handles both ends and a missing current row. With 5 rows, Next from row 4 gives
// qBound(0, 5, 4) = 4, and Prior from row 0 gives 0. From row -1, Next gives 0 and Prior bounds -2
// to 0.
int RecordNavigator::MoveTarget(Button button, int row, int count) {
    if (count <= 0)
        return -1;
    const int last = count - 1;
    switch (button) {
    case Button::First:
        return 0;
    case Button::Last:
        return last;
    case Button::Prior:
        return qBound(0, row - 1, last);
    case Button::Next:
        return qBound(0, row + 1, last);
    default:
        return qBound(0, row, last);
    }
}

} // namespace trov
