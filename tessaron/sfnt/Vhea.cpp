// The vhea table.
#include "tessaron/sfnt/Vhea.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <vector>

namespace ot {

// Holds the vertical header as plain fields and moves them to and from the file in one fixed
// order. A new table starts from init; get and put mirror each other field by field, while recalc
// replaces the extremes and the long metric count with values taken from the glyphs. The
// typographic, caret and format fields are left alone by recalc. Failures are thrown as numbered
// exceptions.
tVhea::tVhea()
{
    init();
}

void tVhea::init()
{
    version = 0x00011000;
    vertTypoAscender = vertTypoDescender = vertTypoLineGap = 0;
    advanceHeightMax = minTopSideBearing = minBottomSideBearing = yMaxExtent = 0;
    caretSlopeRise = 1;
    caretSlopeRun = 0;
    caretOffset = 0;
    metricDataFormat = 0;
    numOfLongVerMetrics = 0;
    state = StateInitialised;
}

void tVhea::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    version = s->ul();
    if (version != 0x00010000 && version != 0x00011000) throw Exception(8);
    // The order of this list is the order in the file and must match the one in put.
    int16_t* fields[] = {&vertTypoAscender, &vertTypoDescender, &vertTypoLineGap, &advanceHeightMax,
                         &minTopSideBearing, &minBottomSideBearing, &yMaxExtent, &caretSlopeRise,
                         &caretSlopeRun, &caretOffset};
    for (int16_t* f : fields) *f = s->s();
    // Two 32-bit reads step over the eight reserved bytes, which put writes as zero.
    s->ul();
    s->ul();
    metricDataFormat = s->s();
    numOfLongVerMetrics = s->us();
    state = StateLoaded;
}

void tVhea::put(Stream* out)
{
    Stream* s = output(out);
    s->ul(version);
    int16_t const fields[] = {vertTypoAscender, vertTypoDescender, vertTypoLineGap, advanceHeightMax,
                              minTopSideBearing, minBottomSideBearing, yMaxExtent, caretSlopeRise,
                              caretSlopeRun, caretOffset};
    for (int16_t f : fields) s->s(f);
    s->ul(uint32_t(0));
    s->ul(uint32_t(0));
    s->s(metricDataFormat);
    s->us(numOfLongVerMetrics);
    state = StateWritten;
}

void tVhea::recalc()
{
    advanceHeightMax = 0;
    // The minima start at the top of the int16_t range so that the first glyph replaces them.
    minTopSideBearing = 32767;
    minBottomSideBearing = 32767;
    yMaxExtent = 0;
    if (!file) throw Exception(3);
    auto* maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), false));
    if (!maxp || !maxp->prepare()) throw Exception(12);
    auto* glyf = dynamic_cast<tGlyf*>(file->getTable(Tag("glyf"), false));
    if (!glyf || !glyf->prepare()) throw Exception(17);
    // One glyph record is needed for each glyph that maxp counts; a glyph without TrueType data
    // also stops the calculation.
    if (glyf->glyphs.size() != maxp->numGlyphs) throw Exception(24);
    std::vector<uint16_t> heights;
    heights.reserve(glyf->glyphs.size());
    for (ts::Glyph const* g : glyf->glyphs) {
        ts::TrueTypeData const* tt = g ? g->ttData() : nullptr;
        if (!tt) throw Exception(30);
        int16_t const h = static_cast<int16_t>(tt->advanceHeight);
        int16_t const extent = static_cast<int16_t>(tt->yMax - tt->yMin);
        advanceHeightMax = std::max(advanceHeightMax, h);
        minTopSideBearing = std::min(minTopSideBearing, tt->topSideBearing);
        // What remains below the box: advance 1000, top bearing 100 and yMin -100 to yMax 700 give
        // an extent of 800, a bottom bearing of 100 and a yMaxExtent candidate of 900.
        minBottomSideBearing = std::min(minBottomSideBearing, static_cast<int16_t>(h - tt->topSideBearing - extent));
        yMaxExtent = std::max(yMaxExtent, static_cast<int16_t>(tt->topSideBearing + extent));
        heights.push_back(tt->advanceHeight);
    }
    numOfLongVerMetrics = static_cast<uint16_t>(countLongMetrics(heights, [](uint16_t h) { return h; }));
    state = StateRecalculated;
}

} // namespace ot
