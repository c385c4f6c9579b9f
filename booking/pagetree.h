#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

namespace trov {

// The passenger/ticket tree of the itinerary editor as data: passenger nodes with
// their ticket nodes. A node's children follow it when it is ticked or unticked.
class PageTree {
public:
    struct Node {
        QString text;
        bool checked = false;
        QList<Node> children;
    };

    void clear() {
        m_nodes.clear();
        m_selectAll = false;
    }
    bool isEmpty() const { return m_nodes.isEmpty(); }
    Node& addPassenger(const QString& text);
    void addTicket(Node& passenger, const QString& text);

    QList<Node>& nodes() { return m_nodes; }
    const QList<Node>& nodes() const { return m_nodes; }

    // Ticks a node; a passenger node's children follow.
    static void setChecked(Node& node, bool checked);
    // The "select all" box: ticks or unticks every node.
    void setSelectAll(bool checked);
    bool selectAll() const { return m_selectAll; }
    // Unticks every node whose text begins with prefix (and its children).
    int uncheckByPrefix(const QString& prefix);

    QJsonArray toJson() const;

private:
    QList<Node> m_nodes;
    bool m_selectAll = false;
};

} // namespace trov
