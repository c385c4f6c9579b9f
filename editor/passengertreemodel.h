#pragma once

#include <QAbstractItemModel>

namespace trov {

class PageTree;

// The booking's passenger/ticket tree as an item model: passengers at the top, their
// tickets beneath, each with a check box. Ticking goes straight into the page tree, so
// the composition reads what the agent ticked; a passenger's tickets follow it.
class PassengerTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit PassengerTreeModel(PageTree& tree, QObject* parent = nullptr);

    // The page tree is about to be rebuilt (an import or command mode): the model shows
    // no rows until endRebuild(), so that no view reads the tree while it changes.
    void beginRebuild();
    void endRebuild();
    // The page tree was rebuilt: every row anew.
    void reload();
    // Ticks or unticks every node ("select all").
    void setSelectAll(bool checked);
    // The row of a passenger, or of one of its tickets; invalid when there is none.
    QModelIndex indexOf(int passenger, int ticket = -1) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The passenger row an index belongs to (its own for a passenger).
    static int passengerOf(const QModelIndex& index);
    void announceChecks(int firstPassenger, int lastPassenger);

    PageTree& m_tree;
    bool m_rebuilding = false;
};

} // namespace trov
