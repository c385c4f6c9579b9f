/*
 * Passes a WorkTable's cells, field names and one-based row numbers to Qt views, reading the table
 * afresh at each request.
 */
#include "worktablemodel.h"

namespace trov {

QVariant WorkTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_table.value(index.row(), index.column());
}

QVariant WorkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_table.fields().size() ? m_table.fields()[section].name : QVariant();
}

void WorkTableModel::refresh() {
    // The model caches nothing, so an empty reset is enough to make the views ask again.
    beginResetModel();
    endResetModel();
}

} // namespace trov
