// The export glyph set: which glyphs go into the file and in which order, sharing the outline data
// of the font's glyphs, TrueType records prepared glyph by glyph, or the CFF table set up.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Glyf.h"

#include <cmath>
#include <iostream>
#include <unordered_set>

namespace ot {

namespace {

bool excludedFromExport(ts::Glyph const* g)
{
    auto it = g->flags.find("no_export");
    return it != g->flags.end() && it->second;
}

// The components of a TrueType glyph are its own list, or those of its body layer when it has
// none. The charstring writer reads the layer's components and the glyph's both, so a CFF export
// glyph keeps its own list, or every component would be drawn twice.
void takeLayerComponents(ts::Glyph* g)
{
    if (!g->components.empty()) return;
    if (ts::TessaronData const* d = g->tsData())
        if (ts::Layer const* body = d->bodyLayer()) g->components = body->components;
}

// The export code reads the outline record and never changes it, so the export glyph shares it
// with the font's glyph: a copy of every outline would double the memory of a large font while it
// is written. The other records are copied, because export rewrites the TrueType records it prepares.
void shareOrCopyRecords(ts::Glyph& target, ts::Glyph const& source)
{
    for (auto const& [type, record] : source.records) {
        if (!record) continue;
        ts::GlyphData* own = type == ts::dtTessaron ? record->clone() : record->copy();
        if (!own) continue;
        target.records[type] = own;
        own->setParent(&target);
    }
}

} // namespace

std::vector<ts::Glyph*>& Writer::setupOutlineTable(FontFile& file)
{
    if (options_.cff) {
        file.addTable(Tag("CFF "));
        auto* cff = dynamic_cast<tCff*>(file.getTable(Tag("CFF "), false));
        cff->setAdobe(options_.adobe);
        file.cff = FontFile::Cff;
        for (ts::Glyph* g : cff->glyphs)
            if (g) g->remove();
        cff->glyphs.clear();
        return cff->glyphs;
    }
    file.addTable(Tag("loca"));
    file.addTable(Tag("glyf"));
    file.cff = FontFile::TrueType;
    auto* glyf = dynamic_cast<tGlyf*>(file.getTable(Tag("glyf"), false));
    glyf->clearGlyphs();
    return glyf->glyphs;
}

void Writer::exportGlyphList(std::vector<ts::Glyph*>& list)
{
    std::vector<ts::Glyph*> const source(font->glyphs.begin(), font->glyphs.end());
    double averageNodes = 0, averageContours = 0;
    int maxNodes = 0, maxContours = 0;
    ts::GlyphsR(&font->glyphs).getStats(averageNodes, averageContours, maxNodes, maxContours);
    complex_ = averageNodes > 300.0 || averageContours > 30.0;
    list.reserve(source.size());

    std::unordered_set<std::string> usedAsComponent;
    for (ts::Glyph const* g : source) {
        if (!g) continue;
        for (ts::Component const& c : g->components) usedAsComponent.insert(c.name);
        if (g->components.empty())
            if (ts::TessaronData const* d = g->tsData())
                if (ts::Layer const* body = d->bodyLayer())
                    for (ts::Component const& c : body->components) usedAsComponent.insert(c.name);
    }

    std::vector<int> indexMap(source.size(), -1);
    for (size_t i = 0; i < source.size(); ++i) {
        indexMap[i] = static_cast<int>(list.size());
        ts::Glyph const* src = source[i];
        if (!src) continue;
        if (excludedFromExport(src) && !usedAsComponent.count(src->name)) continue;
        ts::Glyph* g = new ts::Glyph(src->name);
        g->copyFrom(*src, false);
        shareOrCopyRecords(*g, *src);
        g->index = static_cast<int>(list.size());
        if (!options_.cff) takeLayerComponents(g);
        list.push_back(g);
    }

    if (list.size() < source.size()) {
        for (ts::Glyph* g : list) {
            auto it = g->values.find("color_index");
            if (it == g->values.end()) continue;
            // Only indexes of the font's glyph range can be renumbered; others stay as they are.
            double const v = it->second;
            if (v >= 0 && v < double(indexMap.size())) it->second = indexMap[size_t(v)];
        }
    }
}

void Writer::prepareTrueType(std::vector<ts::Glyph*>& list)
{
    bool const console = !options_.silent && list.size() > 10000;
    if (console) std::cout << "Preparing glyphs  : " << std::flush;

    glyphsByName_.clear();
    glyphsByName_.max_load_factor(1.0);
    glyphsByName_.reserve(list.size());
    for (ts::Glyph* g : list)
        if (g && !g->name.empty()) glyphsByName_[g->name] = g;

    std::vector<bool> decompose(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        steps_ = 0;
        decompose[i] = mustDecompose(list[i]);
    }

    size_t shown = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        tick(i, list.size());
        ts::Glyph* g = list[i];
        if (!g) continue;
        if (console && shown++ % 1000 == 0) std::cout << "-" << std::flush;
        ts::TrueTypeData const* tt = g->ttData();
        ts::TessaronData const* d = g->tsData();
        if (decompose[i] || !tt || !tt->valid() || (d && d->hasPictures(true))) generateTtData(g, decompose[i]);
        stemStatistics(g);
    }
    if (console) std::cout << std::endl;
}

void Writer::setupCff(FontFile& file)
{
    auto* cff = dynamic_cast<tCff*>(file.getTable(Tag("CFF "), false));
    if (!cff) return;
    if (style) {
        cff->names = style->names;
        cff->metrics = style->metrics;
        cff->flags = style->flags;
        cff->values.clear();
        for (auto const& e : style->values) cff->values[e.first] = e.second;
    }
    cff->hinting = font->hinting;
    cff->recalc();
}

} // namespace ot
