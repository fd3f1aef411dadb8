// Walking the elements of a parsed property list: names, texts and element siblings.
#pragma once

#include <string>

#include <rapidxml/rapidxml.hpp>

namespace ufo {
namespace plist {

using Node = rapidxml::xml_node<char>;

inline std::string nameOf(const Node* n) { return std::string(n->name(), n->name_size()); }
inline std::string textOf(const Node* n) { return std::string(n->value(), n->value_size()); }
inline bool is(const Node* n, const char* name)
{
    return n && n->type() == rapidxml::node_element && nameOf(n) == name;
}

// The next element after n, skipping other node kinds; null at the end.
inline const Node* nextElement(const Node* n)
{
    for (n = n ? n->next_sibling() : nullptr; n; n = n->next_sibling())
        if (n->type() == rapidxml::node_element)
            return n;
    return nullptr;
}

inline const Node* firstElement(const Node* n)
{
    for (n = n ? n->first_node() : nullptr; n; n = n->next_sibling())
        if (n->type() == rapidxml::node_element)
            return n;
    return nullptr;
}

} // namespace plist
} // namespace ufo
