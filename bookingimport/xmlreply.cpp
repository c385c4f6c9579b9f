#include "xmlreply.h"

#include <cstring>

namespace trov {

XmlReply::XmlReply(const QString& text) : m_utf8(text.toUtf8()) {
    if (m_utf8.isEmpty()) {
        m_error = QStringLiteral("is empty");
        return;
    }
    // Parsed where it is, without a copy: the document keeps pointing into m_utf8. A text
    // that comes first in an element is kept as the element's value rather than as a
    // node of its own (most elements of a reply hold just one text); NodeText reads it.
    const pugi::xml_parse_result result = m_doc.load_buffer_inplace(
        m_utf8.data(), size_t(m_utf8.size()), pugi::parse_default | pugi::parse_embed_pcdata,
        pugi::encoding_utf8);
    m_valid = bool(result);
    if (!m_valid) {
        m_error = QStringLiteral("is not valid XML (%1 at byte %2)")
                      .arg(QString::fromUtf8(result.description()))
                      .arg(result.offset);
        m_doc.reset();
    }
}

pugi::xml_node XmlReply::path(const char* absolutePath) const {
    return ChildPath(m_doc, absolutePath);
}

namespace {
// The text an element holds first, kept in the element itself; empty when there is none.
const char* OwnText(const pugi::xml_node& node) {
    return node.type() == pugi::node_element ? node.value() : "";
}

bool IsText(pugi::xml_node_type type) {
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

// Appends the texts of node and everything below it in document order. The walk follows
// the parent links instead of recursing: a reply can nest elements deeper than the call
// stack allows.
void AppendText(const pugi::xml_node& node, std::string& out) {
    out += OwnText(node);
    pugi::xml_node current = node.first_child();
    while (current) {
        if (IsText(current.type())) {
            out += current.value();
        } else if (current.type() == pugi::node_element) {
            out += OwnText(current);
            if (const pugi::xml_node down = current.first_child()) {
                current = down;
                continue;
            }
        }
        while (current != node && !current.next_sibling())
            current = current.parent();
        if (current == node)
            return;
        current = current.next_sibling();
    }
}

// The text of an element that holds one text and nothing else; null otherwise.
const char* SingleText(const pugi::xml_node& node) {
    const char* own = OwnText(node);
    const pugi::xml_node first = node.first_child();
    if (*own)
        return first ? nullptr : own;
    if (first && IsText(first.type()) && !first.next_sibling())
        return first.value();
    return nullptr;
}
} // namespace

QString NodeText(const pugi::xml_node& node) {
    if (!node)
        return {};
    // The common case: an element holding one piece of text.
    if (const char* text = SingleText(node))
        return QString::fromUtf8(text);
    std::string text;
    AppendText(node, text);
    return QString::fromStdString(text);
}

pugi::xml_node ChildPath(const pugi::xml_node& node, const char* path) {
    pugi::xml_node current = node;
    const char* start = path;
    while (current && *start) {
        const char* slash = std::strchr(start, '/');
        const size_t length = slash ? size_t(slash - start) : std::strlen(start);
        pugi::xml_node found;
        for (pugi::xml_node child = current.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element && std::strlen(child.name()) == length &&
                std::strncmp(child.name(), start, length) == 0) {
                found = child;
                break;
            }
        current = found;
        start = slash ? slash + 1 : start + length;
    }
    return current;
}

QString ChildText(const pugi::xml_node& node, const char* path) {
    return NodeText(ChildPath(node, path));
}

pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name) {
    pugi::xml_node found;
    if (*name)
        ForEachDescendant(node, [&](const pugi::xml_node& e) {
            if (std::strcmp(e.name(), name) != 0)
                return true;
            found = e;
            return false;
        });
    return found;
}

QString GetNodeText(const pugi::xml_node& node, const char* name) {
    return NodeText(FirstDescendant(node, name));
}

std::vector<pugi::xml_node> Descendants(const pugi::xml_node& node, const char* name) {
    std::vector<pugi::xml_node> found;
    ForEachDescendant(node, [&](const pugi::xml_node& e) {
        if (std::strcmp(e.name(), name) == 0)
            found.push_back(e);
        return true;
    });
    return found;
}

void RecordFields::index() const {
    m_indexed = true;
    ForEachDescendant(m_record, [this](const pugi::xml_node& e) {
        m_elements.append({e.name(), e, SingleText(e)});
        return true;
    });
}

const RecordFields::Element* RecordFields::find(const char* name) const {
    if (!*name)
        return nullptr;
    if (!m_indexed)
        index();
    for (const Element& e : m_elements)
        if (e.name[0] == name[0] && std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

pugi::xml_node RecordFields::first(const char* name) const {
    const Element* e = find(name);
    return e ? e->node : pugi::xml_node();
}

QString RecordFields::text(const char* name) const {
    const Element* e = find(name);
    if (!e)
        return {};
    return e->text ? QString::fromUtf8(e->text) : NodeText(e->node);
}

bool HasName(const pugi::xml_node& node, const char* name) {
    return node && node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

QString XmlEscape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace trov
