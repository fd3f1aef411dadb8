// Reader step of variable TrueType fonts: the design space with its masters into the style, and
// the master layers every glyph lacks.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Gvar.h"

#include <ostream>

namespace ot {

void Parser::glyphVariations(FontFile& file)
{
    if (cff_ || !file.hasTable(Tag("fvar")) || !file.hasTable(Tag("gvar"))) return;
    tGvar* gvar = nullptr;
    try {
        gvar = dynamic_cast<tGvar*>(file.getTable(Tag("gvar"), true));
    } catch (Exception const& e) {
        // The font opens as its default master; layers made before the failure stay.
        if (e.code == 34) throw;
        e.say();
    }
    auto* fvar = dynamic_cast<tFvar*>(file.getTable(Tag("fvar"), false));
    if (!fvar || fvar->state != Table::StateLoaded) return;
    ts::Axes& axes = style->axes;
    axes = fvar->axes;
    if (!gvar || axes.masters.size() < 2 || axes.defaultLayerName.empty()) return;

    size_t glyphCount = 0;
    for (ts::Glyph* g : glyphs_)
        if (g) ++glyphCount;
    if (glyphCount == 0) return;
    const int axisCount = static_cast<int>(axes.axes.size());
    for (ts::Master const& m : axes.masters) {
        if (m.name == axes.defaultLayerName) continue;
        // Masters of a few glyphs only (an intermediate region of one letter, say) are not
        // given to the whole font.
        if (uint64_t(m.glyphCount) * 100 / glyphCount <= 10) {
            ts::eLog << "Master '" << m.name << "' is found in " << m.glyphCount << " of " << glyphCount
                     << " glyphs; the other glyphs get no layer for it" << std::endl;
            continue;
        }
        for (size_t i = 0; i < glyphs_.size(); ++i) {
            ts::Glyph* g = glyphs_[i];
            if (!g || !g->components.empty()) continue;
            ts::TessaronData* d = g->tsData();
            if (!d || d->layers.empty() || d->findLayer(m.name, true)) continue;
            // A glyph that does not vary keeps its one layer.
            if (d->layers.size() == 1 && d->layers.front().name == axes.defaultLayerName) continue;
            ts::Layer const* base = d->findLayer(axes.defaultLayerName, true);
            auto tuples = gvar->tuples.find(static_cast<uint32_t>(i));
            ts::Layer layer(m.name);
            if (tuples != gvar->tuples.end() && g->ttData() &&
                tGvar::interpolate_tuples(layer, g, g->ttData(), axisCount, tuples->second,
                                          ts::DesignPosition(m.normalizedPosition))) {
                d->layers.push_back(layer);
            } else if (base) {
                d->layers.push_back(*base);
                d->layers.back().name = m.name;
                d->layers.back().active = false;
            }
        }
    }
}

} // namespace ot
