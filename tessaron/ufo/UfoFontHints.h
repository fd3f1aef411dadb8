// The font-wide TrueType hinting of a UFO font lib: zones, stems and thresholds, read from the
// dictionary form and the older XML data form, and written in the dictionary form.
#pragma once

#include <string>
#include <vector>

#include "tessaron/core/Stem.h"
#include "tessaron/core/Zone.h"
#include "tessaron/support/XmlParser.h"

namespace ts {
class Font;
class Style;
class ttInterpreter;
} // namespace ts

namespace ufo {

class PListObj;

// Reads the dictionary of "com.orvanta.v2.tth" into the font's hinting record.
void parseHintsPList(const PListObj& dict, ts::Font& font);

// Reads the "tthinting" element of "com.orvanta.tthinting".
class FontHintsXMLParser : public xml::XmlParser {
public:
    explicit FontHintsXMLParser(ts::Font* font) : font_(font) {}

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;

private:
    ts::Font* font_;
    bool inZones_ = false;
    bool inStems_ = false;
    ts::Zone zone_;
    ts::Stem stem_;
    bool stemHorizontal_ = true;
    std::vector<ts::Zone> top_, bottom_;
    std::vector<ts::Stem> h_, v_;
};

// The body of the "com.orvanta.v2.tth" dictionary for the font, empty when the font has nothing
// to say: thresholds that differ from their defaults, then the zones and stems, unnamed ones
// named by their place in their list.
std::string fontHintsPListText(const ts::Font& font, const ts::Style& style);
// The same through an interpreter that loadHintingNames has prepared.
std::string fontHintsPListText(const ts::Font& font, ts::ttInterpreter& itp);
// Loads the style's metrics and the font's zones and stems into the interpreter and names the
// unnamed ones by their place, as the font lib entry names them.
void loadHintingNames(ts::ttInterpreter& itp, const ts::Font& font, const ts::Style& style);

} // namespace ufo
