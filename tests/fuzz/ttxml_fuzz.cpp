// libFuzzer target over the XML form of hinting commands: every ttc element of the document is
// read against a small named layer, then the program is evaluated, compiled and written again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/XmlParser.h"

namespace {

// Hands the attributes of ttc elements to an interpreter that the target has already given font
// values, stems, zones and an outline. Once the document is parsed, the target runs the collected
// commands through sorting, testing, interpretation and compilation, then writes them as XML and
// in packed form.
class Reader : public xml::XmlParser {
public:
    Reader(ts::ttInterpreter& in, ts::Layer* layer) : interpreter(in), layer(layer) {}
    void startElement(const char* name, const char** attributes) override
    {
        // Once 4096 commands are held, further ttc elements are ignored, which bounds the work of
        // the later passes.
        if (!std::strcmp(name, "ttc") && interpreter.commands.size() < 4096)
            interpreter.parseCommandXML(attributes, layer);
    }

private:
    // Both are borrowed from the caller and must outlive the parse.
    ts::ttInterpreter& interpreter;
    ts::Layer* layer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    ts::Layer layer;
    ts::Shape shape;
    ts::Contour contour;
    for (int i = 0; i < 6; ++i) {
        // Nodes are named a to f; for i = 4 the node is e at (148, 12), since 212 % 200 = 12.
        ts::Node n(i == 0 ? ts::Node::Move : ts::Node::On, ts::Point(i * 37, (i * 53) % 200));
        n.name = std::string(1, static_cast<char>('a' + i));
        contour.nodes.push_back(n);
    }
    shape.contours.push_back(contour);
    layer.shapes.push_back(shape);

    ts::ttInterpreter in;
    in.font_begin("fuzz", 1);
    in.font_value(0, 1000);
    in.stem(80, true, false, "h", {});
    in.stem(90, false, false, "v", {});
    in.zone(0, 15, false, false, false, "base", {});
    in.zone(700, 15, true, false, false, "cap", {});
    in.glyph_begin("g", 0);
    // The interpreter gets the same layer as the reader, so commands and outline share one set of
    // nodes.
    layer.send(in);
    Reader reader(in, &layer);
    std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
    reader.go(&is);
    in.sortCommands();
    in.testProgram();
    in.interprete(12, false);
    ts::ttCompiler compiler;
    compiler.initTables({}, {}, {}, false, 0, 0, 0, 0, 255);
    compiler.interpreter = &in;
    compiler.makeTables();
    compiler.makeProgram(true);
    std::ostringstream out;
    in.renderInstructionsXML(out, 0);
    std::vector<char> stored;
    in.storeProgram(stored, true);
    return 0;
}
