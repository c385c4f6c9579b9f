/*
 * Keeps the ticks of a tree of nodes and exports it as nested JSON. A tick is passed down from a
 * node to its descendants, never up to its parent.
 */
#include "pagetree.h"

#include <QJsonObject>

#include <functional>

namespace trov {

// The reference points into m_nodes: add this passenger's tickets before the next passenger, whose
// append may move the nodes.
PageTree::Node& PageTree::addPassenger(const QString& text) {
    m_nodes.append(Node{text, false, {}});
    return m_nodes.last();
}

void PageTree::addTicket(Node& passenger, const QString& text) {
    passenger.children.append(Node{text, false, {}});
}

void PageTree::setChecked(Node& node, bool checked) {
    node.checked = checked;
    for (Node& child : node.children)
        setChecked(child, checked);
}

void PageTree::setSelectAll(bool checked) {
    m_selectAll = checked;
    for (Node& node : m_nodes)
        setChecked(node, checked);
}

int PageTree::uncheckByPrefix(const QString& prefix) {
    int count = 0;
    std::function<void(QList<Node>&)> walk = [&](QList<Node>& nodes) {
        for (Node& node : nodes) {
            if (node.text.startsWith(prefix)) {
                // The children are unticked too but not counted: a matching passenger with two
                // matching tickets adds 1, not 3.
                setChecked(node, false);
                ++count;
            } else {
                walk(node.children);
            }
        }
    };
    walk(m_nodes);
    return count;
}

namespace {
// The recursion ends at a node without children, which gets an empty array.
QJsonArray NodesToJson(const QList<PageTree::Node>& nodes) {
    QJsonArray array;
    for (const PageTree::Node& node : nodes)
        array.append(QJsonObject{{QStringLiteral("text"), node.text},
                                 {QStringLiteral("checked"), node.checked},
                                 {QStringLiteral("children"), NodesToJson(node.children)}});
    return array;
}
} // namespace

QJsonArray PageTree::toJson() const {
    return NodesToJson(m_nodes);
}

} // namespace trov
