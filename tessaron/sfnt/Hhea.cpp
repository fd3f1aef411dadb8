// The hhea table.
#include "tessaron/sfnt/Hhea.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Reads, writes and recomputes the horizontal header. Loading and writing follow the same field
// order, while recalculation derives the extremes and the long metric count from hmtx. For that
// the table must belong to a file whose maxp and hmtx can be prepared and agree on the glyph
// count. Ascender, descender, line gap and caret values are not derived from glyphs.
tHhea::tHhea()
{
    init();
}

void tHhea::init()
{
    version = 0x00010000;
    ascender = 1434;
    descender = -410;
    lineGap = 102;
    advanceWidthMax = 0;
    minLeftSideBearing = 0;
    minRightSideBearing = 0;
    xMaxExtent = 0;
    caretSlopeRise = 1;
    caretSlopeRun = 0;
    caretOffset = 0;
    metricDataFormat = 0;
    numberOfHMetrics = 0;
    singleAdvance = false;
    state = StateInitialised;
}

void tHhea::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    version = s->ul();
    if (TTFixed::toDouble(version) != 1.0) throw Exception(8);
    ascender = s->s();
    descender = s->s();
    lineGap = s->s();
    advanceWidthMax = s->us();
    minLeftSideBearing = s->s();
    minRightSideBearing = s->s();
    xMaxExtent = s->s();
    caretSlopeRise = s->s();
    caretSlopeRun = s->s();
    caretOffset = s->s();
    // Four reserved values are read and discarded so that the next read lands on metricDataFormat.
    for (int i = 0; i < 4; ++i) s->s();
    metricDataFormat = s->s();
    numberOfHMetrics = s->us();
    // An implausibly large caret offset is dropped.
    if ((int(ascender) - int(descender) + int(lineGap)) / 2 < caretOffset) caretOffset = 0;
    // With fewer than two long metrics, all glyphs share one advance.
    singleAdvance = numberOfHMetrics < 2;
    state = StateLoaded;
}

void tHhea::put(Stream* out)
{
    Stream* s = output(out);
    s->ul(version);
    s->s(ascender);
    s->s(descender);
    s->s(lineGap);
    s->us(advanceWidthMax);
    s->s(minLeftSideBearing);
    s->s(minRightSideBearing);
    s->s(xMaxExtent);
    s->s(caretSlopeRise);
    s->s(caretSlopeRun);
    s->s(caretOffset);
    for (int i = 0; i < 4; ++i) s->s(int16_t(0));
    s->s(metricDataFormat);
    s->us(numberOfHMetrics);
    state = StateWritten;
}

void tHhea::recalc()
{
    advanceWidthMax = 0;
    // The minima start at the largest int16_t so that the first smaller bearing replaces them;
    // without glyphs they stay at 32767.
    minLeftSideBearing = 32767;
    minRightSideBearing = 32767;
    xMaxExtent = 0;
    if (!file) throw Exception(3);
    auto* maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), false));
    if (!maxp || !maxp->prepare()) throw Exception(12);
    auto* hmtx = dynamic_cast<tHmtx*>(file->getTable(Tag("hmtx"), false));
    if (!hmtx || !hmtx->prepare()) throw Exception(14);
    // One metric per glyph is required, otherwise the extremes would not describe the font.
    if (hmtx->metrics.size() != maxp->numGlyphs) throw Exception(24);
    for (auto const& m : hmtx->metrics) {
        if (m.advanceWidth > advanceWidthMax) advanceWidthMax = m.advanceWidth;
        if (m.lsb < minLeftSideBearing) minLeftSideBearing = m.lsb;
        if (m.rsb < minRightSideBearing) minRightSideBearing = m.rsb;
        // The advance less the right bearing is the glyph's right edge: 1000 - 50 gives 950. As
        // xMaxExtent starts at 0, negative extents never show.
        int16_t extent = static_cast<int16_t>(m.advanceWidth - m.rsb);
        if (extent > xMaxExtent) xMaxExtent = extent;
    }
    // Counted after hmtx is prepared, and by advance widths alone; side bearings play no part.
    numberOfHMetrics = static_cast<uint16_t>(
        countLongMetrics(hmtx->metrics, [](tHmtx::LongHorMetric const& m) { return m.advanceWidth; }));
    state = StateRecalculated;
}

} // namespace ot
