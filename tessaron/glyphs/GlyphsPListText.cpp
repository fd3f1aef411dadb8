// The property-list text of Glyphs sources read into a node tree, the XML form converted into the
// same tree, and the glyph files of a package folder.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/PListParser.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace glyphs {

namespace {

// Every level of nesting is one level of recursion in the reader; a hostile file must not be able
// to exhaust the stack.
constexpr int maxDepth = 200;

// Leaves the first non-blank character unread, so callers can peek at it to choose how to read on.
void skipBlanks(TextInput& in)
{
    while (isBlank(in.peek()))
        in.get();
}

// True when the semicolon was there to take.
bool skipPastSemicolon(TextInput& in)
{
    for (int c = in.get(); c >= 0; c = in.get())
        if (c == ';')
            return true;
    return false;
}

ufo::PListNodeTypes classify(const std::string& v)
{
    // The integer test comes first, so a whole number is typed as Integer even if it would pass as
    // a number too.
    if (ts::_is_integer(v))
        return ufo::Integer;
    if (ts::_is_number(v))
        return ufo::Real;
    return ufo::String;
}

// Value of one hexadecimal digit, or -1 for another character; translate uses the sign to find the
// end of an escape.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int TextInput::lineAt(size_t position) const
{
    // Clamped so that a position past the end cannot push the iterator beyond the text.
    const size_t end = std::min(position, text_.size());
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Resolves the backslash escapes in the raw text collected by readString. A lone backslash at the
// end is dropped.
std::string GlyphsParser::translate(const std::string& chars)
{
    std::string out;
    out.reserve(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const char c = chars[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= chars.size())
            break;
        const char e = chars[i];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'a': out += '\a'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            unsigned value = 0;
            size_t j = i + 1, n = 0;
            // Takes up to 31 digits and keeps the low byte: "\x41" gives "A", while "\x41b" reads
            // 0x41b and gives the byte 0x1b. Unsigned arithmetic may wrap without harming the low
            // eight bits.
            for (; j < chars.size() && n < 31 && digitValue(chars[j]) >= 0; ++j, ++n)
                value = value * 16 + static_cast<unsigned>(digitValue(chars[j]));
            // "\x" without digits yields nothing: there is no byte it could stand for.
            if (n > 0)
                out += static_cast<char>(value & 0xff);
            // j is the first character not consumed; the loop's increment moves i there.
            i = j - 1;
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = 0;
                bool octal = true;
                size_t j = i, n = 0;
                // Digits 8 and 9 are consumed but stop the value from growing: "\101" gives 65,
                // the letter "A", and "\18" gives the byte 1.
                for (; j < chars.size() && n < 31 && chars[j] >= '0' && chars[j] <= '9'; ++j, ++n) {
                    if (chars[j] >= '8')
                        octal = false;
                    if (octal)
                        value = value * 8 + static_cast<unsigned>(chars[j] - '0');
                }
                out += static_cast<char>(value & 0xff);
                i = j - 1;
            }
            // Any other escape drops both bytes.
            break;
        }
    }
    return out;
}

// Expects the opening quote to be consumed already. Inside a list it stops behind the closing
// quote; elsewhere it also takes the semicolon and fails if there is none. The text read so far is
// handed back even on failure.
bool GlyphsParser::readString(std::string& text, bool inList)
{
    std::string raw;
    raw.reserve(65536);
    bool closed = false;
    for (int c = input_.get(); c >= 0; c = input_.get()) {
        if (c == '"') {
            closed = true;
            break;
        }
        raw += static_cast<char>(c);
        // The character after a backslash is taken together with it, so an escaped quote does not
        // end the string. Both stay in raw for translate to resolve.
        if (c == '\\') {
            const int n = input_.get();
            if (n < 0)
                break;
            raw += static_cast<char>(n);
        }
    }
    text = translate(raw);
    if (!closed)
        return false;
    if (!inList)
        return skipPastSemicolon(input_);
    return true;
}

// Reads a key, quoted or bare, and leaves the input just behind the "=". Text between key and "="
// is skipped. False means that the input ended before an "=" was found.
bool GlyphsParser::readIdentifier(std::string& text)
{
    text.clear();
    skipBlanks(input_);
    if (input_.peek() == '"') {
        input_.get();
        // Passes true for inList because a key is followed by "=", not by a semicolon that
        // readString would otherwise search for.
        readString(text, true);
    } else {
        for (int c = input_.peek(); isBare(c) && c != '='; c = input_.peek())
            text += static_cast<char>(input_.get());
    }
    for (int c = input_.get(); c >= 0; c = input_.get())
        if (c == '=')
            return true;
    return false;
}

// Collects bare characters and leaves the terminator unread: the semicolon for an entry, the comma
// or bracket for a list element. The caller consumes it.
bool GlyphsParser::readValue(std::string& text, bool inList)
{
    text.clear();
    for (int c = input_.peek(); isBare(c); c = input_.peek()) {
        if (!inList && c == ';')
            break;
        if (inList && (c == ',' || c == ')'))
            break;
        text += static_cast<char>(input_.get());
    }
    return input_.good();
}

// Adds the entries of a dictionary to node, the opening brace being consumed already. It recurses
// through readList and itself with depth + 1. False means that the input ended inside a value.
bool GlyphsParser::readMap(ufo::PListObj* node, bool inList, int depth)
{
    if (depth > maxDepth)
        throw ReadError();
    skipBlanks(input_);
    while (true) {
        if (input_.peek() == '}') {
            input_.get();
            break;
        }
        std::string key;
        if (!readIdentifier(key))
            break; // the input ended where a key was expected
        skipBlanks(input_);
        const int c = input_.peek();
        bool ok = true;
        if (c == '"') {
            input_.get();
            std::string v;
            ok = readString(v, false);
            // The value is added before ok is checked, so a string cut off by the end of the input
            // is still in the tree. Quoted numbers are classified like bare ones.
            node->addValue(classify(v), v, key);
        } else if (c == '(') {
            input_.get();
            // The child is attached to node before its content is read, so entries read before a
            // failure remain reachable.
            ufo::PListObj* child = node->addValue(ufo::Array, key, key);
            ok = readList(child, key, false, depth + 1);
        } else if (c == '{') {
            input_.get();
            ufo::PListObj* child = node->addValue(ufo::Dict, key, key);
            ok = readMap(child, false, depth + 1);
        } else {
            std::string v;
            readValue(v, false);
            ok = skipPastSemicolon(input_);
            node->addValue(classify(v), v, key);
        }
        if (!ok)
            return false;
        skipBlanks(input_);
        if (input_.peek() == '}') {
            input_.get();
            break;
        }
        if (!input_.good())
            break;
    }
    // The result is ignored, so the closing brace of a whole document needs no semicolon after it.
    // Inside a list the caller handles the separator instead.
    if (!inList)
        skipPastSemicolon(input_);
    return true;
}

// Adds the elements of a list to node, the opening bracket being consumed already. Plain elements
// have an empty key and the type String, even numbers; nested lists and dictionaries take the
// list's own key.
bool GlyphsParser::readList(ufo::PListObj* node, const std::string& key, bool inList, int depth)
{
    if (depth > maxDepth)
        throw ReadError();
    skipBlanks(input_);
    while (true) {
        if (input_.peek() == ')') {
            input_.get();
            break;
        }
        skipBlanks(input_);
        const int c = input_.peek();
        if (c < 0)
            return false;
        if (c == '"') {
            input_.get();
            std::string v;
            if (!readString(v, true)) {
                node->addValue(ufo::String, v, "");
                return false;
            }
            node->addValue(ufo::String, v, "");
        } else if (c == '(') {
            input_.get();
            ufo::PListObj* child = node->addValue(ufo::Array, key, key);
            if (!readList(child, key, true, depth + 1))
                return false;
        } else if (c == '{') {
            input_.get();
            ufo::PListObj* child = node->addValue(ufo::Dict, key, key);
            if (!readMap(child, true, depth + 1))
                return false;
        } else {
            std::string v;
            readValue(v, true);
            node->addValue(ufo::String, v, "");
        }
        skipBlanks(input_);
        // One character is taken as the separator, whichever it is. This also guarantees progress
        // when readValue found nothing, as between two commas.
        const int s = input_.get();
        if (s == ')')
            break;
        if (s < 0)
            return false;
    }
    if (!inList)
        skipPastSemicolon(input_);
    return true;
}

// Reads the text in input_ into root_, which must already hold a node. Failures are reported
// through fail and the return value; nodes added before a failure stay in the tree.
bool GlyphsParser::readDocument()
{
    // readMap and readList throw when nesting is too deep and return false when the text stops
    // short, which lets the two cases have different messages.
    try {
        skipBlanks(input_);
        const int c = input_.peek();
        if (c != '{') {
            fail(c < 0 ? "the document is empty" : "the document does not begin with \"{\"");
            return false;
        }
        input_.get();
        const size_t start = input_.position();
        if (!readMap(root_.get(), false)) {
            fail("the document ends inside a value");
            return false;
        }
        (void)start;
        return true;
    } catch (const ReadError&) {
        fail("the document nests deeper than " + std::to_string(maxDepth) + " levels");
        return false;
    }
}

namespace {

using XmlNode = rapidxml::xml_node<char>;

// Uses the stored length because rapidxml strings need not end in a null byte.
std::string xmlText(const XmlNode* n) { return std::string(n->value(), n->value_size()); }
std::string xmlName(const XmlNode* n) { return std::string(n->name(), n->name_size()); }

// Declared ahead because dictionaries and values call each other.
void addXmlValue(ufo::PListObj* node, const std::string& key, const XmlNode* value, int depth);

// A dictionary's entries in ascending key order, as a sorted map of the XML form gives them.
void addXmlDict(ufo::PListObj* node, const XmlNode* dict, int depth)
{
    std::map<std::string, const XmlNode*> entries;
    std::string key;
    bool haveKey = false;
    for (const XmlNode* n = dict->first_node(); n; n = n->next_sibling()) {
        if (n->type() != rapidxml::node_element)
            continue;
        if (xmlName(n) == "key") {
            // A key is held until the next element that is not a key. Two keys in a row keep the
            // second, a value without a key is skipped, and a repeated key keeps its last value.
            key = xmlText(n);
            haveKey = true;
        } else if (haveKey) {
            entries[key] = n;
            haveKey = false;
        }
    }
    for (const auto& e : entries)
        addXmlValue(node, e.first, e.second, depth + 1);
}

// Dictionaries and arrays recurse. Other elements become String nodes, numbers included; for
// booleans the element's name is the value, since the element has no text of its own.
void addXmlValue(ufo::PListObj* node, const std::string& key, const XmlNode* value, int depth)
{
    const std::string name = xmlName(value);
    if (name == "dict") {
        addXmlDict(node->addValue(ufo::Dict, key, key), value, depth);
    } else if (name == "array") {
        ufo::PListObj* list = node->addValue(ufo::Array, key, key);
        for (const XmlNode* n = value->first_node(); n; n = n->next_sibling())
            if (n->type() == rapidxml::node_element)
                addXmlValue(list, "", n, depth + 1);
    } else if (name == "true" || name == "false") {
        node->addValue(ufo::String, name, key);
    } else {
        node->addValue(ufo::String, xmlText(value), key);
    }
}

} // namespace

// Fills the same root_ as readDocument, but from the XML form. The nodes belong to doc, so the
// conversion, which copies names and texts into strings, has to finish before doc goes out of
// scope.
bool GlyphsParser::loadXml(const std::string& text)
{
    if (text.empty()) {
        std::cerr << "Cannot read .glyphs font file packed in XML" << std::endl;
        fail("the XML document is empty");
        return false;
    }
    ufo::PListDocument doc;
    ufo::PListParser reader;
    const XmlNode* dict = nullptr;
    if (reader.go(text, &doc)) {
        const XmlNode* plist = doc.first_node("plist");
        // The first element below "plist" decides: comments and text before it are passed over,
        // and if it is not a dictionary the search stops with no result.
        for (const XmlNode* n = plist ? plist->first_node() : nullptr; n; n = n->next_sibling())
            if (n->type() == rapidxml::node_element) {
                dict = xmlName(n) == "dict" ? n : nullptr;
                break;
            }
    }
    if (!dict) {
        std::cerr << "Error while parsing .glyphs font file packed as .plist" << std::endl;
        fail(reader.lastError().empty() ? "the XML property list holds no dictionary" : reader.lastError());
        return false;
    }
    addXmlDict(root_.get(), dict, 0);
    return true;
}

namespace {

// Writes children as key:type:value; in sibling order, with nested children in square brackets
// before the semicolon. The node passed in is not written itself.
std::string dumpNode(const ufo::PListObj* n)
{
    std::string out;
    for (const ufo::PListObj* c = n->firstChild; c; c = c->nextSibling) {
        out += c->key + ":" + std::to_string(c->type) + ":" + c->value;
        if (c->firstChild)
            out += "[" + dumpNode(c) + "]";
        out += ";";
    }
    return out;
}

} // namespace

std::string GlyphsParser::rootDump() const { return dumpNode(root_.get()); }

// A callback for the files of a folder, with the parser passed as context. It returns true in
// every case, so a file that is skipped or unreadable is not reported through the result.
bool GlyphsParser::loadGlyphsFile(const char* path, const char*, void* context)
{
    GlyphsParser* self = static_cast<GlyphsParser*>(context);
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // The suffix must match exactly, from the last dot on: "A.glyph" is read, "A.glyphs" is not.
    if (!self || !dot || std::strcmp(dot, ".glyph") != 0)
        return true;
    std::ifstream file;
    if (!ts::open_ifstream(file, path, std::ios::binary)) {
        ts::eLog << "Error: the glyph file cannot be opened: " << path << std::endl;
        return true;
    }
    // The reading methods work on the member input_, so the glyph's text takes its place for a
    // while. The earlier input is put back after the errors are reported, since lineAt needs the
    // glyph's text.
    TextInput saved = std::move(self->input_);
    self->input_ = TextInput(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    try {
        skipBlanks(self->input_);
        if (self->input_.peek() == '{') {
            self->input_.get();
            // The tree lives in this block alone, so parseGlyph has to take what it needs before
            // it returns.
            ufo::PListObj node(ufo::Dict, "", "");
            if (self->readMap(&node, false))
                self->parseGlyph(&node);
            else
                ts::eLog << "Error: " << path << ": line " << self->input_.lineAt(self->input_.position())
                         << ": the glyph file ends inside a value" << std::endl;
        } else {
            ts::eLog << "Error: " << path << ": the glyph file does not begin with \"{\"" << std::endl;
        }
    } catch (const ReadError&) {
        ts::eLog << "Error: " << path << ": the glyph file nests too deeply" << std::endl;
    }
    self->input_ = std::move(saved);
    return true;
}

// Appends the names in the package's order list to glyphOrder without clearing it. The list is
// optional: if the file cannot be opened, nothing changes.
void GlyphsParser::readOrderPlist()
{
    std::ifstream file;
    if (!ts::open_ifstream(file, folderPath_ + "/order.plist", std::ios::binary))
        return;
    TextInput saved = std::move(input_);
    input_ = TextInput(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    try {
        skipBlanks(input_);
        if (input_.peek() == '(') {
            input_.get();
            ufo::PListObj node(ufo::Dict, "", "");
            // The result is ignored, so names read before a premature end still count. If the
            // nesting is too deep, the exception skips the loop below and no name is added.
            readList(&node, "", false);
            for (const ufo::PListObj* c = node.firstChild; c; c = c->nextSibling)
                if (c->type == ufo::String)
                    glyphOrder.push_back(c->value);
        }
    } catch (const ReadError&) {
    }
    input_ = std::move(saved);
}

} // namespace glyphs
