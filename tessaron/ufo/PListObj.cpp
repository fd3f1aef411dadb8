/*
 * Builds a tree of typed nodes from a RapidXml property list, searches it and writes it back as
 * XML. A parent owns its children, a doubly linked list that append_node extends. build() runs
 * over a chain of sibling elements and recurses for arrays and dictionaries, while write() walks
 * the same links in the same order. A value read from a file may hold a whole printed element
 * instead of bare text, so readers go through text(), which strips it. The free functions at the
 * end turn numbers and colours into text and colours back.
 */
#include "tessaron/ufo/PListObj.h"

#include "tessaron/support/XmlText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <ostream>
#include <sstream>

#include <rapidxml/rapidxml.hpp>

namespace ufo {

namespace {

// RapidXml names come with a length and need not end in a zero, so the lengths are compared first;
// that also keeps "keys" from matching "key".
bool nameIs(const rapidxml::xml_node<char>* n, const char* name)
{
    return n->type() == rapidxml::node_element && n->name_size() == std::strlen(name) &&
           std::strncmp(n->name(), name, n->name_size()) == 0;
}

std::string valueOf(const rapidxml::xml_node<char>* n) { return std::string(n->value(), n->value_size()); }

// The element as RapidXml's printer lays it out at level 0: a start tag, the text and an end tag,
// or an empty-element tag, then a line feed.
std::string printed(const rapidxml::xml_node<char>* n)
{
    const std::string name(n->name(), n->name_size());
    const std::string text = valueOf(n);
    if (text.empty())
        return "<" + name + "/>\n";
    return "<" + name + ">" + xml::makeSafeString(text, xml::xeUTF8) + "</" + name + ">\n";
}

// The printed element holds its text escaped; the text read back is the one the file held.
std::string unescaped(const std::string& s)
{
    // One pass over the text, and what was put out is not looked at again: "&amp;lt;" becomes
    // "&lt;" and not "<". An ampersand that starts none of these entities is copied as it stands.
    static const struct {
        const char* entity;
        char c;
    } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (const auto& e : entities)
                if (s.compare(i, std::strlen(e.entity), e.entity) == 0) {
                    out += e.c;
                    i += std::strlen(e.entity);
                    done = true;
                    break;
                }
        if (!done)
            out += s[i++];
    }
    return out;
}

// %g keeps six significant digits: 0.123456789 gives 0.123457.
std::string formatG(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

// Whole numbers avoid %g, which would turn 1000000 into 1e+06. The largest double has 309 digits
// before the point, so 400 characters are enough. Infinity and NaN go to formatG.
std::string numberText(double x)
{
    if (std::isfinite(x) && std::fmod(x, 1.0) == 0) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", x);
        return buf;
    }
    return formatG(x);
}

} // namespace

PListObj::PListObj(PListNodeTypes t, const std::string& v, const std::string& k) : type(t), value(v), key(k) {}

PListObj::PListObj(PListNodeTypes t, const rapidxml::xml_node<char>* first) : type(t) { build(first); }

// Frees the subtree but does not unlink the node from its parent or siblings, so delete a root,
// not a node that is still in a list.
PListObj::~PListObj() { deleteChildren(); }

void PListObj::deleteChildren()
{
    PListObj* c = firstChild;
    while (c) {
        // Read before the delete, since the link is gone with the node.
        PListObj* next = c->nextSibling;
        delete c;
        c = next;
    }
    firstChild = lastChild = nullptr;
}

// A "key" element is remembered and given to the next value element. An element of unknown type is
// dropped together with its key, so the key cannot slip on to the value after it. Items of an
// array have no key elements, and their keys stay empty.
void PListObj::build(const rapidxml::xml_node<char>* first)
{
    std::string pendingKey;
    for (const rapidxml::xml_node<char>* n = first; n; n = n->next_sibling()) {
        if (n->type() != rapidxml::node_element)
            continue;
        if (nameIs(n, "key")) {
            pendingKey = valueOf(n);
            continue;
        }
        const PListNodeTypes t = tagString2Type(std::string(n->name(), n->name_size()).c_str());
        if (t == None) {
            pendingKey.clear();
            continue;
        }
        PListObj* child = nullptr;
        if (t == Array || t == Dict) {
            child = new PListObj(t, n->first_node());
            child->key = pendingKey;
        } else {
            child = new PListObj(t, valueOf(n), pendingKey);
            // Data keeps its whole printed element; other types apart from strings do so only when
            // they have no text. <integer>12</integer> is stored as "12", while <true/> is stored
            // as its tag.
            if (t != String && (t == Data || child->value.empty())) {
                const std::string p = printed(n);
                if (!p.empty())
                    child->value = p;
            }
        }
        append_node(child);
        pendingKey.clear();
    }
}

PListNodeTypes PListObj::tagString2Type(const char* tag) const
{
    static const struct {
        const char* name;
        PListNodeTypes type;
    } table[] = {{"string", String}, {"integer", Integer}, {"real", Real},   {"true", True}, {"false", False},
                 {"date", Date},     {"data", Data},       {"array", Array}, {"dict", Dict}};
    if (!tag)
        return None;
    for (const auto& e : table)
        if (std::strcmp(tag, e.name) == 0)
            return e.type;
    return None;
}

// Takes over the child, which must not be in another list because its sibling links are
// overwritten. Returns the former last child, null for the first one.
PListObj* PListObj::append_node(PListObj* child)
{
    PListObj* former = lastChild;
    child->prevSibling = former;
    child->nextSibling = nullptr;
    if (former)
        former->nextSibling = child;
    else
        firstChild = child;
    lastChild = child;
    return former;
}

PListObj* PListObj::addValue(PListNodeTypes t, const std::string& v, const std::string& k)
{
    // An empty key is replaced by the value itself.
    PListObj* child = new PListObj(t, v, k.empty() ? v : k);
    append_node(child);
    return child;
}

// On false nothing was linked, and the node still belongs to the caller. On success this node owns
// it, with its key and value both set to `k`.
bool PListObj::addArray(PListObj* node, const std::string& k)
{
    if (!node || node->type != Array)
        return false;
    node->key = node->value = k;
    append_node(node);
    return true;
}

bool PListObj::addDict(PListObj* node, const std::string& k)
{
    if (!node || node->type != Dict)
        return false;
    node->key = node->value = k;
    append_node(node);
    return true;
}

void PListObj::getValue(PListNodeTypes& t, std::string& v, std::string& k) const
{
    t = type;
    v = value;
    k = key;
}

// An array or dictionary without children gives false.
bool PListObj::isContainer() const { return (type == Array || type == Dict) && firstChild; }

// Empties this node and the siblings after it; the nodes themselves stay.
void PListObj::delete_all_nodes()
{
    for (PListObj* n = this; n; n = n->nextSibling)
        n->deleteChildren();
}

// Looks in three places and returns the first match: down the chain of first children, then among
// the direct children, then inside the first child if it is a dictionary. The last step lets a
// root be asked for an entry of the dictionary it wraps. Without a type or key the first child is
// returned.
PListObj* PListObj::get_node(const PListNodeTypes& t, const std::string& k) const
{
    if (t == None || k.empty())
        return firstChild;
    PListObj* f = firstChild;
    if (!f)
        return nullptr;
    for (PListObj* n = f; n; n = n->firstChild)
        if (n->type == t && n->key == k)
            return n;
    for (PListObj* n = f; n; n = n->nextSibling)
        if (n->type == t && n->key == k)
            return n;
    if (f->type == Dict)
        for (PListObj* n = f->firstChild; n; n = n->nextSibling)
            if (n->type == t && n->key == k)
                return n;
    return nullptr;
}

// With a type and a key this searches the node's own children; without them it gives the next
// sibling.
PListObj* PListObj::get_sibling(const PListNodeTypes& t, const std::string& k) const
{
    if (t == None || k.empty())
        return nextSibling;
    for (PListObj* n = firstChild; n; n = n->nextSibling)
        if (n->type == t && n->key == k)
            return n;
    return nullptr;
}

// `keys` tells whether this level lies in a dictionary, so children of a dictionary are written
// with their keys and items of an array without. Each level adds two spaces. With `siblings` false
// the chain after this node is left out.
void PListObj::write(std::ostream& out, const int indent, const bool keys, const bool siblings) const
{
    const std::string ind(size_t(indent > 0 ? indent : 0), ' ');
    for (const PListObj* n = this; n; n = siblings ? n->nextSibling : nullptr) {
        if (keys)
            out << ind << "<key>" << xml::makeSafeString(n->key, xml::xeUTF8) << "</key>\n" << std::flush;
        if (n->type == Array || n->type == Dict) {
            const char* tag = n->type == Array ? "array" : "dict";
            out << ind << "<" << tag << ">\n" << std::flush;
            if (n->firstChild)
                n->firstChild->write(out, indent + 2, n->type == Dict, true);
            out << ind << "</" << tag << ">\n" << std::flush;
        } else {
            n->writeValue(ind, out);
        }
    }
}

void PListObj::writeValue(const std::string& indentation, std::ostream& out) const
{
    // Raw text goes out as it is, without indentation or a line feed.
    if (type == RawText) {
        out << value;
        return;
    }
    out << indentation;
    switch (type) {
    case String:
        out << "<string>" << xml::makeSafeString(value, xml::xeUTF8) << "</string>\n";
        break;
    case Integer:
        out << "<integer>" << value << "</integer>\n";
        break;
    case Real:
        out << "<real>" << value << "</real>\n";
        break;
    case Date:
        out << "<date>" << value << "</date>\n";
        break;
    case True:
        out << "<true/>\n";
        break;
    case False:
        out << "<false/>\n";
        break;
    case Data:
        // A data value read from a file holds its whole printed element; only its Base64 text is
        // written again, so that reading and writing keep the text unchanged.
        out << "<data>\n" << text() << "\n" << indentation << "</data>\n";
        break;
    case RawDict:
        // The value is neither escaped nor indented and has to bring its own line feed before the
        // end tag.
        out << "<dict>\n" << value << indentation << "</dict>\n";
        break;
    default:
        break;
    }
    out << std::flush;
}

// Gives the bare text of a value. A string is returned at once, so one that begins with '<' is not
// mistaken for a printed element. "<data>AQID</data>" has its '>' at 5 and the end tag at 10, so
// four characters from 6 on remain: "AQID". An empty-element tag such as "<true/>" gives an empty
// string.
std::string PListObj::text() const
{
    if (type == String)
        return value;
    std::string v = value;
    if (!v.empty() && v[0] == '<') {
        const size_t open = v.find('>');
        if (open != std::string::npos && v[open - 1] == '/')
            return std::string();
        const size_t close = v.rfind("</");
        if (open != std::string::npos && close != std::string::npos && close > open)
            v = unescaped(v.substr(open + 1, close - open - 1));
    }
    if (type == Data) {
        // Base64 text read back; the line breaks around it belong to the layout, not the data.
        size_t b = v.find_first_not_of(" \t\r\n");
        size_t e = v.find_last_not_of(" \t\r\n");
        v = b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
    }
    return v;
}

// 500.0 is written as <integer>500</integer> and 0.5 as <real>0.5</real>. Infinity becomes a real
// as well, since its fmod is NaN, which differs from 0.
std::string writePListNumeric(const double& x)
{
    if (std::isnan(x) || std::fmod(x, 1.0) != 0)
        return "<real>" + formatG(x) + "</real>";
    return "<integer>" + numberText(x) + "</integer>";
}

std::string writeColor(const ts::Color& c)
{
    // Channels are held to 0..1: 1, 0.5, -0.2, 1 is written as "1,0.5,0,1".
    auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
    return numberText(clamp(c.r)) + "," + numberText(clamp(c.g)) + "," + numberText(clamp(c.b)) + "," +
           numberText(clamp(c.a));
}

// Sets the colour only when there are exactly four numbers; otherwise it stays as it was. A comma
// at the end makes a fifth, empty piece, so "1,0.5,0,1," is refused. A piece that is no number
// counts as 0, and values are not clamped here.
void parseColor4ListAttr(std::string text, ts::Color& c)
{
    std::list<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        xml::trimString(piece);
        numbers.push_back(std::atof(piece.c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (numbers.size() != 4)
        return;
    auto it = numbers.begin();
    c.r = *it++;
    c.g = *it++;
    c.b = *it++;
    c.a = *it;
}

// Returns the first node inside the top dictionary, ready for the constructor that builds from a
// sibling chain. It may be a comment or text, which build() skips. Null means there is no
// document, the root is not a plist, its first element is not a dictionary, or that dictionary is
// empty. The node belongs to the document.
rapidxml::xml_node<char>* PListObj::getPListFirstElem(const rapidxml::xml_document<char>* doc)
{
    if (!doc)
        return nullptr;
    // Declaration, doctype and comment nodes, kept by some parse flags, come before the plist.
    rapidxml::xml_node<char>* plist = doc->first_node();
    while (plist && plist->type() != rapidxml::node_element)
        plist = plist->next_sibling();
    if (!plist || !nameIs(plist, "plist"))
        return nullptr;
    rapidxml::xml_node<char>* dict = plist->first_node();
    while (dict && dict->type() != rapidxml::node_element)
        dict = dict->next_sibling();
    if (!dict || !nameIs(dict, "dict"))
        return nullptr;
    return dict->first_node();
}

} // namespace ufo
