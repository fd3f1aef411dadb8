// The property-list tree of UFO sources: typed nodes with keys, searched and written back as XML.
#pragma once

#include <iosfwd>
#include <string>

#include "tessaron/geometry/Color.h"

namespace rapidxml {
template <class Ch> class xml_node;
template <class Ch> class xml_document;
}

namespace ufo {

enum PListNodeTypes : int {
    None = 0,
    String = 1,
    Integer = 2,
    Real = 3,
    True = 4,
    False = 5,
    Date = 6,
    Data = 7,
    Array = 8,
    Dict = 9,
    RawDict = 10, // a dict written from ready-made XML text of its body
    RawText = 11, // ready-made XML text written unchanged
};

class PListObj {
public:
    PListObj* firstChild = nullptr;
    PListObj* lastChild = nullptr;
    PListObj* prevSibling = nullptr;
    PListObj* nextSibling = nullptr;
    PListNodeTypes type = None;
    std::string value;
    std::string key;

    PListObj(PListNodeTypes t, const std::string& v, const std::string& k);
    // Children built from `first` and its following siblings; `first` may be null.
    PListObj(PListNodeTypes t, const rapidxml::xml_node<char>* first);
    ~PListObj();
    PListObj(const PListObj&) = delete;
    PListObj& operator=(const PListObj&) = delete;

    PListNodeTypes tagString2Type(const char* tag) const;
    // Takes ownership; gives the former last child.
    PListObj* append_node(PListObj* child);
    // An empty key becomes the value, so that array members can be found by their text.
    PListObj* addValue(PListNodeTypes t, const std::string& v, const std::string& k);
    bool addArray(PListObj* node, const std::string& k);
    bool addDict(PListObj* node, const std::string& k);
    void getValue(PListNodeTypes& t, std::string& v, std::string& k) const;
    bool isContainer() const;
    void delete_all_nodes();
    PListObj* get_node(const PListNodeTypes& t, const std::string& k) const;
    PListObj* get_sibling(const PListNodeTypes& t, const std::string& k) const;
    void write(std::ostream& out, const int indent, const bool keys, const bool siblings) const;
    void writeValue(const std::string& indentation, std::ostream& out) const;

    // The text inside a leaf read from XML: a data or empty element keeps its printed element,
    // whose content this gives back.
    std::string text() const;

    // The first entry of the top-level dict of a parsed property list; null when the document is
    // absent, is not a plist holding a dict first, or the dict is empty.
    static rapidxml::xml_node<char>* getPListFirstElem(const rapidxml::xml_document<char>* doc);

private:
    void build(const rapidxml::xml_node<char>* first);
    void deleteChildren();
};

std::string writePListNumeric(const double& x);
std::string writeColor(const ts::Color& c);
void parseColor4ListAttr(std::string text, ts::Color& c);

} // namespace ufo
