// Reader step of the optical bounds table: per-glyph distances into the body layers.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/aat/Opbd.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"

namespace ot {

// Copies the left and right distances of the opbd table into the body layers, where
// featureOpticalBounds reads them when no feature gave a bound. An index beyond the glyph list
// throws; an empty place or a missing body layer is skipped. A distance of zero sets no flag, so
// it makes no guide.
void Parser::opticalBounds(FontFile& file)
{
    if (!file.hasTable(Tag("opbd"))) return;
    auto* opbd = dynamic_cast<tOpbd*>(file.getTable(Tag("opbd"), true));
    if (!opbd) return;
    for (tOpbd::Record const& r : opbd->records) {
        if (r.glyph >= glyphs_.size()) throw Exception(1);
        ts::Glyph* g = glyphs_[r.glyph];
        ts::TessaronData* d = g ? g->tsData() : nullptr;
        ts::Layer* body = d ? d->bodyLayer() : nullptr;
        if (!body) continue;
        if (r.left != 0) {
            body->leftGuideOffset = r.left;
            body->hasLeftGuideOffset = true;
        }
        if (r.right != 0) {
            body->rightGuideOffset = r.right;
            body->hasRightGuideOffset = true;
        }
    }
}

} // namespace ot
