#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QToolButton;

namespace trov {

// The rows a record navigator works on. Each window says how its rows move, grow, shrink
// and are written; the navigator alone decides what each of its buttons does with them.
class NavigatedRows {
public:
    virtual ~NavigatedRows() = default;
    // False while the table is closed (no database): every button then does nothing.
    virtual bool isOpen() const = 0;
    virtual int rowCount() const = 0;
    // The row shown as current, or -1.
    virtual int currentRow() const = 0;
    // Shows row as current (a move posts the row left where the window does so).
    virtual void moveTo(int row) = 0;
    virtual void insert() = 0;
    // Asked before the current row is deleted; true deletes it.
    virtual bool confirmDelete() { return true; }
    virtual void remove(int row) = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
};

// The record navigator of a grid or a form: first, previous, next, last, insert, delete,
// post and cancel. Its buttons show symbols with tool tips and take no part in the
// language files.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel };
    static constexpr int kButtonCount = int(Button::Cancel) + 1;

    RecordNavigator(std::unique_ptr<NavigatedRows> rows, QWidget* parent = nullptr);
    ~RecordNavigator() override;

    // What a button does: moves within the rows (never past the first or the last),
    // inserts, deletes the current row once confirmed, posts or cancels the edits.
    void press(Button button);

    // The buttons' tips from messages "Nav_first", "Nav_prior", …; a missing one keeps
    // the designed tip.
    void showTips(const std::function<QString(const QString& key)>& messages);

    QToolButton* button(Button button) const { return m_buttons[size_t(button)]; }

    // The row a move leads to from row among count rows, kept within them; -1 without
    // rows. Other buttons stay on row (kept within the rows).
    static int MoveTarget(Button button, int row, int count);

private:
    std::unique_ptr<NavigatedRows> m_rows;
    std::array<QToolButton*, kButtonCount> m_buttons{};
};

} // namespace trov
