// Reader steps: outline records, composites into layers, the font's glyph list, component names
// and the style values taken from the header tables.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Post.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace ot {

bool processComponentName(FontFile::FontKind kind, std::vector<ts::Glyph*> const& glyphs, ts::Component& c)
{
    if (c.name.empty()) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(c.name.c_str(), &end, 10);
    if (errno || !end || *end || !std::isdigit(static_cast<unsigned char>(c.name[0]))) return false;
    // Standard-encoding accent components belong to CFF outlines, which name them by code.
    if (kind == FontFile::Cff) {
        if (n < 32 || n > 255) return false;
        std::string name = ts::StandardEncoding::T.name(static_cast<int>(n));
        if (ts::Glyph::findGlyphIndex(glyphs, name) < 0) return false;
        c.name = name;
        return true;
    }
    if (n == 0 || n >= glyphs.size() || !glyphs[n]) return false;
    c.name = glyphs[n]->name;
    return true;
}

void Parser::outlineRecords(FontFile& file)
{
    for (ts::Glyph* g : glyphs_) {
        if (!g || g->tsData()) continue;
        if (g->components.empty()) {
            ts::TrueTypeData* tt = g->ttData();
            // The outline record takes its body layer from the TrueType record. Short splines only
            // matter while the contours stay quadratic.
            g->setData(new ts::TessaronData(tt));
            ts::TessaronData* d = g->tsData();
            const bool shortCurves = settings_.shortSplines && !settings_.convertCurves;
            if (d && tt && (shortCurves || file.cubic)) d->importTrueTypeData(tt, shortCurves, file.cubic != 0);
            if (ts::Layer* body = d ? d->bodyLayer() : nullptr) {
                body->advanceWidth = std::max(0.0, g->advanceWidth);
                body->hasAdvanceWidth = true;
            }
        } else {
            ts::TessaronData* d = g->tsDataCreate();
            if (!d->bodyLayer()) d->layers.emplace_back("Body");
        }
    }
}

void Parser::convertCurves(FontFile& file)
{
    // A variable font keeps its quadratic contours: its masters' point deltas are per point.
    if (!settings_.convertCurves || cff_ || file.hasTable(Tag("fvar"))) return;
    for (ts::Glyph* g : glyphs_) {
        if (!g || !g->components.empty()) continue;
        ts::TessaronData* d = g->tsData();
        ts::Layer* body = d ? d->bodyLayer() : nullptr;
        if (!body) continue;
        for (ts::Shape& shape : body->shapes)
            for (ts::Contour& c : shape.contours) {
                c.filterOnPoints();
                c.toCurves(settings_.curveConvertPrecision, settings_.roundCoordinates);
            }
        d->updated();
    }
}

void Parser::moveComponents()
{
    for (ts::Glyph* g : glyphs_) {
        if (!g || g->components.empty()) continue;
        ts::TessaronData* d = g->tsData();
        if (!d) continue;
        for (ts::Layer& l : d->layers) {
            l.visible = false;
            if (l.components.empty()) l.components = g->components;
        }
        g->components.clear();
    }
}

void Parser::addGlyphsToFont(FontFile& file)
{
    std::vector<int> fontIndex(glyphs_.size(), -1);
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        ts::Glyph* g = glyphs_[i];
        if (!g) continue;
        if (colourLayerOnly_.count(uint32_t(i)) && !colrBase_.count(uint32_t(i))) continue;
        if (colrBase_.count(uint32_t(i))) finishColourGlyph(g);
        fontIndex[i] = static_cast<int>(font->glyphs.size());
        g->generateID();
        g->index = fontIndex[i];
        // Appended directly: the glyphs are new to the font, and Font::addGlyph searches the whole
        // list for each one, which is quadratic over a font of tens of thousands of glyphs.
        font->glyphs.push_back(static_cast<ts::Glyph*>(g->clone()));
    }
    font->clearMaps();
    layoutOrder(file);
    for (ts::Glyph* g : glyphs_)
        if (g) g->remove();
    glyphs_.clear();
    glyphs_.reserve(font->glyphs.size());
    if (colourLayerOnly_.empty()) {
        for (ts::Glyph* g : font->glyphs) glyphs_.push_back(static_cast<ts::Glyph*>(g->clone()));
        return;
    }
    // With glyphs left out, later steps still look glyphs up by their index in the file (bitmap
    // records, hdmx widths, components by number): the left-out places stay empty.
    std::vector<ts::Glyph*> const added(font->glyphs.begin(), font->glyphs.end());
    glyphs_.assign(fontIndex.size(), nullptr);
    for (size_t i = 0; i < fontIndex.size(); ++i)
        if (fontIndex[i] >= 0) glyphs_[i] = static_cast<ts::Glyph*>(added[size_t(fontIndex[i])]->clone());
}

void Parser::resolveComponents(FontFile& file)
{
    auto filter = [&](std::list<ts::Component>& list) {
        for (auto it = list.begin(); it != list.end();) {
            if (processComponentName(file.cff, glyphs_, *it))
                ++it;
            else
                it = list.erase(it);
        }
    };
    for (ts::Glyph* g : glyphs_) {
        if (!g) continue;
        filter(g->components);
        if (ts::TessaronData* d = g->tsData())
            for (ts::Layer& l : d->layers) filter(l.components);
    }
}

} // namespace ot
