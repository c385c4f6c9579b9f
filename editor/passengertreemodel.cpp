#include "passengertreemodel.h"

#include "booking/pagetree.h"

namespace trov {
namespace {

// A ticket's index carries its passenger's row + 1; a passenger's carries 0.
constexpr quintptr kPassenger = 0;

} // namespace

PassengerTreeModel::PassengerTreeModel(PageTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {}

void PassengerTreeModel::beginRebuild() {
    if (m_rebuilding)
        return;
    beginResetModel();
    m_rebuilding = true;
}

void PassengerTreeModel::endRebuild() {
    if (!m_rebuilding)
        return;
    m_rebuilding = false;
    endResetModel();
}

void PassengerTreeModel::reload() {
    beginRebuild();
    endRebuild();
}

void PassengerTreeModel::setSelectAll(bool checked) {
    m_tree.setSelectAll(checked);
    announceChecks(0, int(m_tree.nodes().size()) - 1);
}

QModelIndex PassengerTreeModel::indexOf(int passenger, int ticket) const {
    const QModelIndex row = index(passenger, 0);
    return ticket < 0 || !row.isValid() ? row : index(ticket, 0, row);
}

int PassengerTreeModel::passengerOf(const QModelIndex& index) {
    return index.internalId() == kPassenger ? index.row() : int(index.internalId() - 1);
}

QModelIndex PassengerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    return parent.isValid() ? createIndex(row, 0, quintptr(parent.row() + 1))
                            : createIndex(row, 0, kPassenger);
}

QModelIndex PassengerTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kPassenger)
        return {};
    return createIndex(passengerOf(child), 0, kPassenger);
}

int PassengerTreeModel::rowCount(const QModelIndex& parent) const {
    const QList<PageTree::Node>& nodes = m_tree.nodes();
    if (m_rebuilding)
        return 0;
    if (!parent.isValid())
        return int(nodes.size());
    if (parent.internalId() != kPassenger || parent.row() >= nodes.size())
        return 0; // tickets have no rows beneath
    return int(nodes[parent.row()].children.size());
}

int PassengerTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant PassengerTreeModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || m_rebuilding)
        return {};
    const PageTree::Node& passenger = m_tree.nodes().at(passengerOf(index));
    const PageTree::Node& node =
        index.internalId() == kPassenger ? passenger : passenger.children.at(index.row());
    if (role == Qt::DisplayRole)
        return node.text;
    if (role == Qt::CheckStateRole)
        return int(node.checked ? Qt::Checked : Qt::Unchecked);
    return {};
}

bool PassengerTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || m_rebuilding ||
        !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int p = passengerOf(index);
    PageTree::Node& passenger = m_tree.nodes()[p];
    PageTree::Node& node =
        index.internalId() == kPassenger ? passenger : passenger.children[index.row()];
    const bool checked = value.toInt() == Qt::Checked;
    if (node.checked == checked)
        return true;
    PageTree::setChecked(node, checked); // a passenger's tickets follow
    announceChecks(p, p);
    return true;
}

Qt::ItemFlags PassengerTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void PassengerTreeModel::announceChecks(int firstPassenger, int lastPassenger) {
    if (firstPassenger > lastPassenger)
        return;
    const QList<int> roles{Qt::CheckStateRole};
    Q_EMIT dataChanged(index(firstPassenger, 0), index(lastPassenger, 0), roles);
    for (int p = firstPassenger; p <= lastPassenger; ++p) {
        const int tickets = rowCount(index(p, 0));
        if (tickets > 0)
            Q_EMIT dataChanged(indexOf(p, 0), indexOf(p, tickets - 1), roles);
    }
}

} // namespace trov
