// The PostScript stem hints of a glyph layer as UFO glyph libs keep them: the older XML hint-set
// list, the hint-set dictionary, and the dictionary written back.
#pragma once

#include <istream>
#include <string>

#include "tessaron/geometry/Hint.h"
#include "tessaron/support/XmlParser.h"

namespace ts {
class Layer;
}

namespace ufo {

class PListObj;

// Reads "com.adobe.type.autohint": a "hintSetList" element of "hintset" elements with their stems.
class GlyphHintsXMLParser : public xml::XmlParser {
public:
    explicit GlyphHintsXMLParser(ts::Layer* layer) : layer_(layer) { hint_.horizontal = true; }

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;

private:
    void parseStem3ListAttr(const char** attributes, bool horizontal);
    void addStem(bool horizontal);

    ts::Layer* layer_;
    bool inList_ = false;
    bool inSet_ = false;
    ts::Hint hint_;
};

// Reads the hint-set dictionary of "public.postscript.hints" and "com.adobe.type.autohint.v2".
class Hints_PListParser {
public:
    bool go(std::istream* in, ts::Layer* layer);
    bool go(PListObj* dict, ts::Layer* layer);
    // One stem string: "hstem" or "vstem" and pairs of position and width.
    void parse_stem(const std::string& text);

private:
    ts::Layer* layer_ = nullptr;
};

// One stem string appended to a "stems" array; `inverted` says the hint's orientation is stored
// the other way round in the copy being written.
void _plist_hint(const ts::Hint& hint, bool inverted, PListObj* stems);
// Closes a hint set: `stems`, when not null, goes with the point tag into a dictionary of the list.
void _plist_stems(PListObj* stems, const std::string& pointTag, PListObj* hintSetList);

// The outline identifier of a layer: its advance and every node, or the SHA-512 digest of that
// text when it reaches 128 characters.
std::string outlineIdentifier(const ts::Layer& layer);

// The hint-set dictionary of a layer under `key`, naming the nodes where hint sets start.
PListObj* hintsPList(ts::Layer& layer, const std::string& key);

} // namespace ufo
