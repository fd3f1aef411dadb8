// Reader step of the SVG table: the layers made from its documents move into their glyphs.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/svg/SvgTable.h"

#include <utility>

namespace ot {

void Parser::svgLayers(FontFile& file)
{
    if (!file.hasTable(Tag("SVG "))) return;
    auto* svg = dynamic_cast<tSvg*>(file.getTable(Tag("SVG "), true));
    if (!svg) return;
    // Beside colour layers the document is a layer of its own; alone it becomes the glyph's face.
    bool const colr = file.hasTable(Tag("COLR"));
    for (DocumentIndexEntry& entry : svg->documentIndex) {
        for (auto& l : entry.layers) {
            if (l.first < 0 || size_t(l.first) >= glyphs_.size()) throw Exception(1);
            ts::Glyph* g = glyphs_[size_t(l.first)];
            if (!g) continue;
            ts::TessaronData* data = g->tsDataCreate();
            ts::Layer layer = std::move(l.second);
            if (colr) {
                layer.name = "SVG";
                layer.active = false;
            } else {
                if (ts::Layer* body = data->findLayer("Body", true)) {
                    body->name = "bw";
                    body->visible = false;
                    body->active = false;
                }
                layer.name = "Body";
                layer.active = true;
            }
            data->layers.push_back(std::move(layer));
            data->updated();
        }
        entry.layers.clear();
    }
}

} // namespace ot
