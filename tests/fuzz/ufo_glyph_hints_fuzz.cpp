// Feeds arbitrary bytes as the four glyph-lib hinting values of a layer with named nodes, then
// writes the layer's hints and commands back.
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/GlyphHints.h"
#include "tessaron/ufo/GlyphTTCommands.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoGlyphParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

// Gives the same bytes to up to four hint readers that all work on one layer, so later readers
// meet what earlier ones left there. The size picks the optional readers: 6 runs all four, 4
// leaves out the last, and 5 runs just the two unconditional ones. The layer is then turned into
// property lists and written to memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::ostringstream sink;
    ts::eLog.rdbuf(sink.rdbuf());
    sink.str(std::string());
    // Runs once per process; style and font are static because initInterpreter receives their
    // addresses and they must outlive the lambda.
    static bool once = [] {
        static ts::Style style;
        static ts::Font font;
        ts::Zone z;
        z.name = "cap";
        z.top = true;
        font.hinting.zones.push_back(z);
        ts::Stem s;
        s.name = "vs";
        font.hinting.stemsV.push_back(s);
        ufo::UfoGlyphParser::initInterpreter(&style, &font);
        return true;
    }();
    (void)once;
    ts::Layer layer;
    ts::Contour c;
    for (int i = 0; i < 6; ++i) {
        ts::Node n(i == 0 ? ts::Node::Move : ts::Node::On, ts::Point(i * 10, (i % 3) * 20));
        // Only a, c and e get names, so the input can also refer to nodes that do not exist.
        if (i % 2 == 0)
            n.name = std::string(1, static_cast<char>('a' + i));
        c.nodes.push_back(n);
    }
    layer.addContour(c);
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // The XML readers get the text through _decodeData; the property-list readers take it as
        // it is.
        std::istringstream in(ufo::_decodeData(text));
        ufo::GlyphHintsXMLParser(&layer).go(&in);
    }
    if (size % 2 == 0) {
        std::istringstream in(text);
        ufo::Hints_PListParser().go(&in, &layer);
    }
    {
        std::istringstream in(text);
        ufo::TTH_PlistParser().go(&in, &layer);
    }
    if (size % 3 == 0) {
        std::istringstream in(ufo::_decodeData(text));
        // This interpreter is static, so it is reset to drop what an earlier input left in it.
        ufo::TTH_XMLParser::itr.reset();
        ufo::TTH_XMLParser(&layer).go(&in);
    }
    std::unique_ptr<ufo::PListObj> hints(ufo::hintsPList(layer, "public.postscript.hints"));
    ts::ttInterpreter itr;
    std::unique_ptr<ufo::PListObj> commands(ufo::ttCommandsPList(layer, itr));
    std::ostringstream out;
    hints->write(out, 0, true, false);
    if (commands)
        commands->write(out, 0, true, false);
    return 0;
}
