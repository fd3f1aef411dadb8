// The visual TrueType commands of a glyph layer as UFO glyph libs keep them: an array of command
// dictionaries, and the older XML program. Zones, stems and nodes are named, never numbered.
#pragma once

#include <istream>

#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/XmlParser.h"

namespace ts {
class Layer;
}

namespace ufo {

class PListObj;

// Reads "com.orvanta.ttcommands" into the layer's stored program.
class TTH_PlistParser {
public:
    // Shared by every reader: zone and stem names resolve against the font being read, whose lists
    // the folder reader loads into it before each glyph folder (one UFO read at a time).
    static ts::ttInterpreter itr;

    bool go(std::istream* in, ts::Layer* layer);
    bool go(PListObj* array, ts::Layer* layer);
    // A new command from one dictionary, or null for an unknown code or a node the layer lacks.
    ts::ttCommand* parse_cmd(PListObj* dict);

private:
    ts::Layer* layer_ = nullptr;
};

// Reads the "ttProgram" element of "com.orvanta.ttprogram" into the layer's stored program.
class TTH_XMLParser : public xml::XmlParser {
public:
    static ts::ttInterpreter itr;

    explicit TTH_XMLParser(ts::Layer* layer) : layer_(layer) {}

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;

private:
    ts::Layer* layer_;
    bool inProgram_ = false;
};

// Each adds the "zone", "stem", "round" or "align" string of a command dictionary when the
// command has one.
void _plist_zone(ts::ttCommand* command, ts::ttInterpreter& itr, PListObj* dict);
void _plist_stem(ts::ttCommand* command, ts::ttInterpreter& itr, PListObj* dict);
void _plist_round(ts::ttCommand* command, PListObj* dict);
void _plist_align(ts::ttCommand* command, PListObj* dict);

// The command array of a layer's stored program, through `itr` (which holds the font's named
// zones and stems); names the nodes the commands refer to. Null when the program is empty.
PListObj* ttCommandsPList(ts::Layer& layer, ts::ttInterpreter& itr);

} // namespace ufo
