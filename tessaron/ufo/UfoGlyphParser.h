// Reads one GLIF glyph file into one layer of a glyph, with the glyph lib and what it says.
#pragma once

#include <istream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/support/XmlParser.h"
#include "tessaron/ufo/LayerInfo.h"
#include "tessaron/ufo/PListParser.h"

namespace xml {
class UriReader;
}

namespace ts {
class Font;
class Glyph;
class Layer;
class Style;
} // namespace ts

namespace ufo {

class PListObj;

// Parses a lib value (one property-list value element, perhaps wrapped in a plist) into a tree
// whose first child is the value; null when the text does not parse.
PListObj* parseLibValue(std::istream* in);

bool hasEnding(const std::string& text, const std::string& suffix);
void _removeData(std::string& text);
void _removeLeadingSpaces(std::string& text);
// The text of a data value of hint data: the part inside the data markers, without leading
// blanks, Base64-decoded unless it already is XML.
std::string _decodeData(std::string text);

// The point-type table and the two TrueType interpreters the readers share are process-wide:
// glyph files are read on one thread at a time.
class UfoGlyphParser : public xml::XmlParser {
public:
    static std::unordered_map<std::string, ts::Node::NodeType> nodeTypeMap;

    explicit UfoGlyphParser(const xml::UriReader* reader);

    static void initInterpreter(ts::Style* style, ts::Font* font);

    bool go(std::istream* in, ts::Glyph* glyph, const std::string& glyphFolder, bool defaultLayer,
            const std::string& layerName, const LayerInfo* info);

    void setGlyphDataToChange(ts::Glyph* glyph, bool defaultLayer, const std::string& layerName,
                              const LayerInfo* info);
    void readGlyphLib();
    void clear();

    // The name attribute of the glyph element of the last file read.
    const std::string& glyphName() const { return glyphName_; }
    // Named in the messages of the next file read.
    void setSourceName(const std::string& name) { sourceName_ = name; }

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void contentData(const char* text, int length) override;

private:
    void parseGlyphAttr(const char** a);
    void parseAdvanceAttr(const char** a);
    void parseUnicodeAttr(const char** a);
    void parseGuidelineAttr(const char** a);
    void parseAnchorAttr(const char** a);
    void parseImageAttr(const char** a, const std::string& folder);
    void parseComponentAttr(const char** a);
    void parsePointAttr(const char** a);
    void parseLibPList();
    void addContour();

    const xml::UriReader* reader_ = nullptr;
    ts::Glyph* glyph_ = nullptr;
    ts::Layer* layer_ = nullptr;
    bool isDefault_ = false;
    bool inGlyph_ = false;
    bool inOutline_ = false;
    bool inLib_ = false;
    bool inContour_ = false;
    bool inNote_ = false;
    std::string glyphName_;
    std::vector<ts::Node> points_;
    bool openContour_ = false;
    std::string libBuffer_;
    PListParser plist_;
    std::string folder_;
    std::string sourceName_;
    bool singlePointAnchors_ = true;
};

// The lib values that other editors use for glyph guides, mark colours and scalar entries.
class GuidelineXMLParser {
public:
    bool go(std::istream* in, ts::Layer* layer, bool fontGuides);
    bool go(const PListObj* array, ts::Layer* layer, bool fontGuides);
};

class GlyphMarkPublicColorXMLParser {
public:
    bool go(std::istream* in, int* mark);
};

class GlyphMarkColorXMLParser {
public:
    bool go(std::istream* in, int* mark);
};

class GlyphLibDataXMLParser {
public:
    // True with the text of a string, integer, real, true or false value; false for containers.
    bool go(std::istream* in, std::string& text);
};

} // namespace ufo
