#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace trov {

// The record navigator of a grid or a form: first, previous, next, last, insert, delete,
// post and cancel. Its buttons show symbols with tool tips and take no part in the
// language files.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    // action gets "first", "prior", "next", "last", "insert", "delete", "post" or
    // "cancel".
    RecordNavigator(std::function<void(const QString& action)> action, QWidget* parent = nullptr);
    // The buttons' tips from messages "Nav_first", "Nav_prior", …; a missing one keeps
    // the designed tip.
    void showTips(const std::function<QString(const QString& key)>& messages);

    // Whether action moves to another row ("first", "prior", "next", "last").
    static bool IsMove(const QString& action);
    // The row a move leads to from row among count rows, kept within them; -1 without rows.
    static int MoveTarget(const QString& action, int row, int count);
};

} // namespace trov
