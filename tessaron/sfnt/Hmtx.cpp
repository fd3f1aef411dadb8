// The hmtx table.
#include "tessaron/sfnt/Hmtx.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cmath>

namespace ot {

// Reads, writes and rebuilds the advance and side bearings of the glyphs. The records cannot be
// parsed alone: get takes the glyph count from maxp and the number of long records from hhea, and
// put asks hhea for that number again. recalc measures the font's glyphs instead and fills the
// right side bearings that get leaves at zero. Both build a new vector and swap it in at the end,
// so an exception on the way keeps the old records.
tHmtx::tHmtx()
{
    init();
}

void tHmtx::init()
{
    metrics.clear();
    state = StateInitialised;
}

void tHmtx::get(Stream* in)
{
    if (!file) throw Exception(3);
    auto* hhea = dynamic_cast<tHhea*>(file->getTable(Tag("hhea"), true));
    if (!hhea) throw Exception(11);
    auto* maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), true));
    if (!maxp) throw Exception(12);
    Stream* s = input(in);
    s->seekg(offset);
    unsigned const n = maxp->numGlyphs;
    unsigned const longs = hhea->numberOfHMetrics;
    std::vector<LongHorMetric> v(n);
    // Records that lie beyond the table's end keep zero side bearings and the last advance:
    // the bytes after the table belong to another one.
    uint64_t used = 0;
    uint16_t lastAdvance = 0;
    for (unsigned i = 0; i < n; ++i) {
        // Three glyphs with two long records take 4 + 4 + 2 = 10 bytes: the third stores only its
        // bearing and repeats the second advance.
        if (i < longs) {
            if (used + 4 > length) {
                v[i].advanceWidth = lastAdvance;
                continue;
            }
            v[i].advanceWidth = s->us();
            v[i].lsb = s->s();
            used += 4;
            lastAdvance = v[i].advanceWidth;
        } else {
            v[i].advanceWidth = lastAdvance;
            if (used + 2 > length) continue;
            v[i].lsb = s->s();
            used += 2;
        }
    }
    metrics.swap(v);
    state = StateLoaded;
}

void tHmtx::put(Stream* out)
{
    if (!file) throw Exception(3);
    auto* hhea = dynamic_cast<tHhea*>(file->getTable(Tag("hhea"), false));
    if (!hhea || !hhea->prepare()) throw Exception(11);
    Stream* s = output(out);
    // Records from this index on are written without their advance, so it must equal the last long
    // one to survive the next read.
    unsigned const longs = hhea->numberOfHMetrics;
    for (size_t i = 0; i < metrics.size(); ++i) {
        if (i < longs) s->us(metrics[i].advanceWidth);
        s->s(metrics[i].lsb);
    }
    state = StateWritten;
}

} // namespace ot

namespace ot {

void tHmtx::recalc()
{
    if (!file) throw Exception(3);
    std::vector<ts::Glyph*>* glyphs = file->glyphs();
    // Without an outline table there is nothing to measure: the records cannot be made.
    if (!glyphs) throw Exception(17);
    std::vector<LongHorMetric> v(glyphs->size());
    for (size_t i = 0; i < glyphs->size(); ++i) {
        ts::Glyph const* g = (*glyphs)[i];
        // A null glyph keeps a zero record, so positions still match glyph indices.
        if (!g) continue;
        ts::TrueTypeData const* tt = g->ttData();
        LongHorMetric& m = v[i];
        if (file->cff == FontFile::TrueType && tt) {
            m.advanceWidth = tt->advanceWidth;
            m.lsb = tt->leftSideBearing;
            // An advance of 600, a left bearing of 50 and an outline from 20 to 520 give 600 - 50
            // - 500 = 50.
            m.rsb = static_cast<int16_t>(tt->advanceWidth - tt->leftSideBearing - (tt->xMax - tt->xMin));
        } else {
            // Clamped to 0..65535 before the cast, which could not represent a value outside that
            // range.
            double a = ts::roundHalfAway(std::max(0.0, g->advanceWidth));
            m.advanceWidth = static_cast<uint16_t>(std::min(a, 65535.0));
            m.lsb = 0;
            m.rsb = static_cast<int16_t>(m.advanceWidth);
        }
    }
    metrics.swap(v);
    state = StateRecalculated;
}

} // namespace ot
