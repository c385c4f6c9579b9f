#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <pugixml.hpp>

#include <initializer_list>
#include <vector>

namespace trov {

// A host reply parsed into an XML document, with the three ways the import reads it:
// child paths, the first descendant of a name, and lists of descendants.
class XmlReply {
public:
    // Parses text; a text that is not XML gives an empty document (every lookup empty).
    explicit XmlReply(const QString& text);

    bool isValid() const { return m_valid; }
    // What is wrong with the text when it gave no document ("is empty", "is not valid
    // XML (...)"); empty when it is valid.
    const QString& error() const { return m_error; }
    // An absolute path of direct children from the root, such as
    // "TicketInfoDisplay_3/PNRBFRetrieve"; a null node when it is missing.
    pugi::xml_node path(const char* absolutePath) const;

private:
    QByteArray m_utf8; // the text the document is parsed in, which its names and texts point into
    pugi::xml_document m_doc;
    bool m_valid = false;
    QString m_error;
};

// Concatenated text of everything inside node.
QString NodeText(const pugi::xml_node& node);
// The first direct child (or short path of direct children, "a/b") of node.
pugi::xml_node ChildPath(const pugi::xml_node& node, const char* path);
QString ChildText(const pugi::xml_node& node, const char* path);
// The first element named name anywhere below node, in document order.
pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name);
// Text of the first descendant named name; empty when there is none.
QString GetNodeText(const pugi::xml_node& node, const char* name);
// Every element named name below node, in document order.
std::vector<pugi::xml_node> Descendants(const pugi::xml_node& node, const char* name);

// Visits the elements below node in document order, without recursion, until visit
// returns false. An element whose only child is not an element (a text, mostly) has
// nothing to visit below it and is not entered.
template <typename Visit> void ForEachDescendant(const pugi::xml_node& node, Visit&& visit) {
    pugi::xml_node current = node.first_child();
    while (current) {
        pugi::xml_node down;
        if (current.type() == pugi::node_element) {
            if (!visit(current))
                return;
            down = current.first_child();
            if (down && down.type() != pugi::node_element && !down.next_sibling())
                down = pugi::xml_node();
        }
        if (down) {
            current = down;
            continue;
        }
        pugi::xml_node next = current.next_sibling();
        while (!next) {
            current = current.parent();
            if (!current || current == node)
                return;
            next = current.next_sibling();
        }
        current = next;
    }
}
bool HasName(const pugi::xml_node& node, const char* name);

// The fields of one record (an element and everything below it), looked up by name as
// FirstDescendant does: for each name the first element of that name in document order.
// The record is walked once, on the first lookup, instead of once per field.
class RecordFields {
public:
    explicit RecordFields(const pugi::xml_node& record) : m_record(record) {}

    pugi::xml_node first(const char* name) const;
    // Text of the first element named name, as NodeText gives it; empty when there is none.
    QString text(const char* name) const;

private:
    struct Element {
        const char* name;
        pugi::xml_node node;
        const char* text; // its text when it holds one text and nothing else; null otherwise
    };
    const Element* find(const char* name) const;
    void index() const;

    pugi::xml_node m_record;
    mutable bool m_indexed = false;
    mutable QVarLengthArray<Element, 48> m_elements; // every element below, in document order
};

// Copies into the current row of a working table the record's elements that carry the
// fields' own names.
template <typename WorkingTable>
void CopySameNamed(WorkingTable& table, const RecordFields& record,
                   std::initializer_list<typename WorkingTable::FieldType> fields) {
    for (const auto field : fields)
        table.setField(field, record.text(WorkingTable::spellingOf(field)));
}

// Writes the XML special characters of a value as character entities.
QString XmlEscape(const QString& value);

} // namespace trov
