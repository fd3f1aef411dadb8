// Preparation and writing of a CFF table: glyph SIDs, default and nominal widths, charstrings from
// the PostScript outline engine, then the own writer's layout.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

#include "tessaron/core/GlyphsR.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/CffModel.h"
#include "tessaron/sfnt/CffStandardStrings.h"
#include "tessaron/sfnt/CffWriteLayout.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/t1/Charstring.h"
#include "tessaron/t1/Engine.h"

namespace ot {

namespace {

// Prepares a CFF table and writes it, in two stages. recalc settles the glyph list, gives the
// glyphs string IDs, picks the default and nominal widths and renders the charstrings, leaving the
// results in CffImpl's members. put tries the compiler path when adobe is set and otherwise passes
// those members to layoutCffTable. That second route needs recalc to have run for the same glyph
// list. Widths are rounded with halves going away from zero, so 500.5 becomes 501.
double roundHalfAway(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// The active layer's width wins when it has one; the glyph's own width serves only as the
// fallback.
double glyphAdvance(ts::Glyph const& g)
{
    ts::TessaronData const* data = g.tsData();
    ts::Layer const* l = data ? data->activeLayer() : nullptr;
    if (l && l->hasAdvanceWidth) return l->advanceWidth;
    return g.advanceWidth;
}

}  // namespace

void CffImpl::recalc()
{
    file = table->file;
    Table* maxpTable = file ? file->getTable(Tag("maxp"), false) : nullptr;
    if (!maxpTable || !maxpTable->prepare()) throw Exception(12);
    auto& glyphs = table->glyphs;
    bool hasNotdef = false;
    for (ts::Glyph* g : glyphs)
        if (g && g->name == ".notdef") hasNotdef = true;
    if (!hasNotdef) {
        ts::Glyph* g = cffmodel::newGlyph();
        g->setName(".notdef");
        // Half an em, not below zero: 1000 units per em give 500. The layer gets the width too,
        // because glyphAdvance looks there first.
        double w = std::max(0.0, table->metrics.upm / 2);
        g->advanceWidth = w;
        if (ts::TessaronData* data = g->tsData())
            if (ts::Layer* l = data->activeLayer()) l->advanceWidth = w, l->hasAdvanceWidth = true;
        // CFF expects .notdef as glyph 0, so inserting it moves the other glyphs up by one index.
        // maxp is therefore given its count afterwards.
        glyphs.insert(glyphs.begin(), g);
    }
    static_cast<tMaxp*>(maxpTable)->numGlyphs = static_cast<uint16_t>(glyphs.size());

    // The compiler path gives nothing for glyph lists the Type 1 text cannot carry unchanged, so
    // the own writer's data is always prepared: it must be ready when that path gives nothing.
    stringIds.clear();
    // The standard strings own SIDs 0 to 390, which is why the font's own strings are numbered
    // from 391.
    for (int i = 0; i < 391; ++i) stringIds[CFF_STD_STRINGS[i]] = i;
    strings.prepare(0);
    size_t const n = glyphs.size();
    sids.assign(n, 0);
    table->isCID = n > 10000;
    for (size_t i = 0; i < n; ++i) {
        ts::Glyph* g = glyphs[i];
        if (!g) continue;
        if (table->isCID) {
            // A CID font has no glyph names; the glyph index itself serves as the CID.
            sids[i] = static_cast<uint16_t>(i);
            continue;
        }
        if (g->name.empty()) {
            sids[i] = 0xFFFF;
            continue;
        }
        auto it = stringIds.find(g->name);
        if (it != stringIds.end()) {
            sids[i] = static_cast<uint16_t>(it->second);
            continue;
        }
        // The count is read before the string is added: the first own name gets 391, the next 392.
        // Recording the SID in stringIds lets a repeated name share it.
        int sid = 391 + static_cast<int>(strings.count());
        stringIds[g->name] = sid;
        strings.addString(g->name);
        sids[i] = static_cast<uint16_t>(sid);
    }

    ps::Engine& engine = this->engine;
    // Charstrings left from an earlier recalc would break the one-per-glyph match that put checks.
    engine.clear();
    ps::Outline& outline = engine.outline;
    outline.setOptions(true, true, true, hints, false);
    outline.setRounding(ps::Charstring::fractions);
    outline.setReverse(false);
    if (autohinter) outline.setAutohint(autohinter);
    outline.setMatrix(matrix);
    outline.setCID(table->isCID);

    std::map<int, long> histogram;
    ts::GlyphsR::NameMap byName;
    for (ts::Glyph* g : glyphs) {
        if (!g || g->name.empty()) continue;
        byName.emplace(g->name, g);
        double w = roundHalfAway(std::max(0.0, glyphAdvance(*g)) * matrix.xScale);
        ++histogram[static_cast<int>(w)];
    }
    if (histogram.empty()) {
        defaultWidthX = nominalWidthX = 0;
    } else if (histogram.size() == 1) {
        // With a single width in the font it becomes the default, so no charstring needs to carry
        // one.
        defaultWidthX = histogram.begin()->first;
    } else {
        auto size = [](double v) { return ps::Charstring::intSizeT2(v); };
        // E is the cost in bytes with both values at zero: each nonzero width is then stored in
        // full.
        long E = 0;
        for (auto const& [w, c] : histogram)
            if (w != 0) E += size(w) * c;
        long best = E;
        int bestD = 0, bestN = 0;
        bool found = false;
        for (auto const& [G, cg] : histogram) {
            (void)cg;
            // Type 2 numbers from -107 to 107 take one byte, so this N makes the widths G to G +
            // 214 one-byte differences. Glyphs of width D store nothing, hence the subtraction
            // below. With ten glyphs of 500 and ninety of 600, E is 200; N = 607 gives T = 100,
            // and D = 600 brings the cost down to 10.
            int N = G + 107;
            long T = 0;
            for (auto const& [w, c] : histogram) T += size(w - N) * c;
            for (auto const& [D, cd] : histogram) {
                long cost = T - size(D - N) * cd;
                if (cost < best) {
                    best = cost;
                    bestD = D;
                    bestN = N;
                    found = true;
                }
            }
        }
        // The entries in the Private DICT cost bytes as well, each its number plus one operator
        // byte. In the example above that is 6, and 10 + 6 still beats 200.
        long J = (bestD != 0 ? ps::Charstring::intSizeCff(bestD) + 1 : 0) +
                 (bestN != 0 ? ps::Charstring::intSizeCff(bestN) + 1 : 0);
        if (found && best + J < E) {
            defaultWidthX = bestD;
            nominalWidthX = bestN;
        }
    }
    // The charstrings have to be made with the same pair that put later passes on for the Private
    // DICT, or readers would compute wrong advances.
    outline.setWidths(defaultWidthX, nominalWidthX);
    ts::GlyphsR set(&byName);

    bool progressLine = n > 10000;
    if (progressLine) std::cout << "Preparing glyphs  : " << std::flush;
    // The engine makes no subroutines, so the bias it renders with is known from the start and the
    // operator lists can become charstrings a batch at a time: the lists of a whole large font
    // would otherwise be held at once.
    constexpr size_t kBatch = 1024;
    engine.charstrings.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        engine.process(glyphs[i], set);
        if (progressLine && (i + 1) % 1000 == 0) std::cout << "-" << std::flush;
        if (engine.operatorLists.size() == kBatch && engine.subroutines.empty()) {
            engine.render();
            engine.operatorLists.clear();
        }
    }
    if (progressLine) std::cout << std::endl;
    // Renders what the last full batch left over, or everything if no batch was rendered in the
    // loop.
    engine.render();
    engine.operatorLists.clear();
    bbox.empty = engine.fontBox.isEmpty();
    bbox.xMin = engine.fontBox.left;
    bbox.yMin = engine.fontBox.bottom;
    bbox.xMax = engine.fontBox.right;
    bbox.yMax = engine.fontBox.top;
}

void CffImpl::put(Stream* s)
{
    file = table->file;
    Stream* out = s ? s : (file ? file->out : nullptr);
    if (!out) throw Exception(6);
    tHead* head = file ? static_cast<tHead*>(file->getTable(Tag("head"), false)) : nullptr;
    if (!head || !head->prepare()) throw Exception(10);
    // A false result comes before anything has been written to out, so the own writer can still
    // start cleanly at the same position.
    if (adobe && putThroughCompiler(out, head)) return;
    ps::Engine& engine = this->engine;
    // Catches a glyph list whose length changed after recalc, or a recalc that never ran for it.
    if (sids.size() != table->glyphs.size() || engine.charstrings.size() != table->glyphs.size()) throw Exception(24);
    CffWriteInput in;
    in.sids = sids;
    in.engine = &engine;
    in.defaultWidthX = defaultWidthX;
    in.nominalWidthX = nominalWidthX;
    in.bboxEmpty = bbox.empty;
    in.xMin = bbox.xMin, in.yMin = bbox.yMin, in.xMax = bbox.xMax, in.yMax = bbox.yMax;
    in.upm = head->unitsPerEm;
    // strings and stringIds go in by reference: the layout appends the DICT strings behind the
    // glyph names.
    std::string bytes = layoutCffTable(*table, in, strings, stringIds);
    if (!out->out || !out->out->good()) throw Exception(6);
    out->write(bytes.data(), bytes.size());
    // Rounding outwards keeps the whole outline inside the box: -10.3 becomes -11 and 250.2
    // becomes 251. An empty box leaves head's values as they are here.
    if (!bbox.empty && bbox.xMin <= bbox.xMax && bbox.yMin <= bbox.yMax) {
        head->xMin = static_cast<int16_t>(std::floor(bbox.xMin));
        head->yMin = static_cast<int16_t>(std::floor(bbox.yMin));
        head->xMax = static_cast<int16_t>(std::ceil(bbox.xMax));
        head->yMax = static_cast<int16_t>(std::ceil(bbox.yMax));
    }
}

}  // namespace ot
