// The last step of every import: values that would leave a font unusable are repaired, standard
// glyphs put first, unwanted node marks cleared and, for some formats, glyph names made unique.
#include "tessaron/io/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/LayoutFea.h"

#include <cmath>
#include <map>

namespace io {

namespace {

// Repairs a freshly read package in a fixed order: em size and ascender, caret offset, glyph
// order, node marks, then hinting tables and names for two formats. The order matters, as the
// ascender and the caret offset are computed from the repaired em size. This function picks the
// kinds whose glyphs may be reordered: some always, some only when the request's fixOrdering
// option is set, the rest not at all.
bool reorders(int kind, const ts::Options* options) {
    switch (kind) {
    case 0:
    case skMacType1:
    case skType1:
    case skLumivera:
    case skSvg:
        return true;
    case skZov:
    case skGlyphs:
    case skGlyphsPackage:
        return options && options->ykbimport.fixOrdering;
    default:
        return false;
    }
}

// clear is a mask of node flags to remove; other flags stay. Glyphs without TessaronData have no
// nodes to visit here and are skipped.
void clearNodeMarks(ts::Font* font, uint32_t clear) {
    for (ts::Glyph* g : font->glyphs) {
        ts::TessaronData* data = g->tsData();
        if (!data)
            continue;
        for (ts::Layer& layer : data->layers)
            for (ts::Shape& shape : layer.shapes)
                for (ts::Contour& contour : shape.contours)
                    for (ts::Node& node : contour.nodes)
                        node.flags &= ~clear;
    }
}

// The first glyph of a name keeps it and later ones are renamed, so the glyph order decides.
// Unnamed glyphs stay unnamed.
void uniqueNames(ts::Font* font) {
    std::map<std::string, int> taken;
    int counter = 1;
    for (ts::Glyph* g : font->glyphs) {
        if (g->name.empty())
            continue;
        if (taken.count(g->name))
            g->setName(ts::Nametable::makeUniqueName(taken, g->name, counter));
        // Recorded after a possible rename, so the new name is taken for the glyphs that follow.
        taken[g->name] = g->index;
    }
}

} // namespace

void Parser::processPackage(ts::Package* package, const ts::Options* options) {
    if (!package || !package->style || !package->font)
        return;
    ts::Style* style = package->style;
    ts::Font* font = package->font;
    ts::StyleMetrics& m = style->metrics;
    if (m.upm == 0) {
        m.upm = 1000;
        ts::eLog << "Error: UPM is zero, assigning 1000" << std::endl;
    }
    if (m.ascender == 0) {
        // With an em of 1000 this gives 750; an em that was zero has become 1000 just above.
        m.ascender = 0.75 * m.upm;
        ts::eLog << "Warning: ascender is zero, assigning " << m.ascender << std::endl;
    }
    const int kind = font->source.kind;
    // These kinds get the two metric repairs above and nothing further.
    if (kind == 19 || kind == 20 || kind == 21)
        return;
    if (m.italicAngle != 0 && m.caretOffset == 0)
        m.caretOffset = std::round(font->calculateCaretOffset(m.italicAngle, m.upm, ""));
    if (reorders(kind, options) &&
        font->fixOrdering(m.upm, false, ts::Font::sortUnicode, style->coding.encodingFlag)) {
        // Binary layout tables refer to glyphs by index, so they do not survive a new order. They
        // are dropped and, if the font has feature code, rebuilt from it.
        font->dropLayoutTables();
        if (font->hasFea())
            if (otl::LayoutFea* fea = font->getLayoutFea())
                fea->rebuildParentFontOpenTypeBinaryTables();
    }
    if (options && (!options->font.detectInterpolation || !options->font.detectG2)) {
        uint32_t clear = 0;
        if (!options->font.detectInterpolation)
            clear |= ts::Node::interpolatedX | ts::Node::interpolatedY;
        if (!options->font.detectG2)
            clear |= ts::Node::G2;
        // Both marks go in one walk over the nodes; without options they are all kept.
        clearNodeMarks(font, clear);
    }
    if (kind == skZov || kind == skUfo) {
        font->dropHintingTables();
        uniqueNames(font);
    }
}

} // namespace io
