// Feeds arbitrary bytes to the property-list parser, the tree built from it, its writer and the
// font-info reader.
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/PListParser.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/ufo/UfoParserException.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ufo::PListDocument doc;
    ufo::PListParser parser;
    if (!parser.go(std::string(reinterpret_cast<const char*>(data), size), &doc))
        return 0;
    auto* top = doc.first_node();
    // Input that parses can still hold no node, and both uses of top below dereference it.
    if (!top)
        return 0;
    ufo::PListObj tree(ufo::Dict, top->first_node());
    std::ostringstream out;
    tree.write(out, 0, false, false);
    // This walks the top level alone; nested objects are reached by the write above.
    for (const ufo::PListObj* c = tree.firstChild; c; c = c->nextSibling)
        (void)c->text();
    ts::Style style;
    ts::Font font;
    ufo::UfoFontInfo info(&font, &style);
    try {
        // The lookup by name skips siblings that come before the dict. Without a dict the reader
        // starts at top's first child, which may be null. Exceptions of other types than the one
        // caught here end the run.
        auto* dict = top->first_node("dict");
        info.readDocument(dict ? dict->first_node() : top->first_node());
    } catch (const ufo::UfoParserException&) {
    }
    return 0;
}
