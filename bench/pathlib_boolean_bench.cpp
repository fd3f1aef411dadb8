// Speed of the path library's area operations: the union of two complex CJK glyphs, and overlap
// removal over a set of Latin glyphs each laid over a shifted copy of itself.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBoolean.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ShapeBoolean.h"

namespace {

using bench::Glyph;
using bench::Seg;

// The fixtures are found relative to this source file as it was named at compile time, so the
// source tree must still be there at run time. For bench/x.cpp the result is
// bench/../tests/data/pathlib/, which also depends on the working directory.
std::string dataDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/')) + "/../tests/data/pathlib/";
}

std::vector<Glyph> readGlyphs(const std::string& name) { return bench::readGlyphDump(dataDir() + name); }

// Appends to whatever the path already holds, so two calls on one path lay two copies of the glyph
// in it. A segment that is neither 'M' nor 'L' is taken as a cubic with all six coordinates
// filled.
void addGlyph(ApuCPath* p, const Glyph& g, double dx, double dy) {
    for (const auto& c : g) {
        for (const Seg& s : c) {
            if (s.kind == 'M')
                ApuMoveTo(p, s.p[0] + dx, s.p[1] + dy);
            else if (s.kind == 'L')
                ApuLineTo(p, s.p[0] + dx, s.p[1] + dy);
            else
                ApuCurveTo(p, s.p[0] + dx, s.p[1] + dy, s.p[2] + dx, s.p[3] + dy, s.p[4] + dx, s.p[5] + dy);
        }
        ApuClosePath(p);
    }
}

void BM_CjkUnion(benchmark::State& state) {
    const auto g = readGlyphs("cjk_glyphs.txt");
    // Both g[0] and g[1] are read below, so one glyph is not enough.
    if (g.size() < 2) {
        state.SkipWithError("fixture missing");
        return;
    }
    for (auto _ : state) {
        // Each round starts from a released library state, and building both operands is part of
        // the measured time.
        ApuFreeAll();
        ApuCheckStatus();
        ApuCPath* a = ApuNewCPath();
        addGlyph(a, g[0], 0, 0);
        ApuCPath* b = ApuNewCPath();
        // A point (100, 200) of the second glyph enters at (113.1, 207.9).
        addGlyph(b, g[1], 13.1, 7.9);
        ApuCPath* u = ApuUnionArea(a, b, 0);
        benchmark::DoNotOptimize(u);
        // SkipWithError marks the run as failed but does not leave the loop body, so the
        // ApuFreeAll below still runs.
        if (!u) state.SkipWithError("union failed");
        ApuFreeAll();
    }
}
BENCHMARK(BM_CjkUnion)->Unit(benchmark::kMillisecond);

void BM_OverlapRemovalLatin(benchmark::State& state) {
    const auto glyphs = readGlyphs("latin_glyphs.txt");
    for (auto _ : state) {
        for (const Glyph& g : glyphs) {
            ApuFreeAll();
            ApuCheckStatus();
            ApuCPath* p = ApuNewCPath();
            addGlyph(p, g, 0, 0);
            // The copy goes into the same path as the original, which is what gives ApuCleanPath
            // overlaps to remove.
            addGlyph(p, g, 37.3, 21.7);
            benchmark::DoNotOptimize(ApuCleanPath(p, 0));
        }
        ApuFreeAll();
    }
    // One item is one glyph: 10 iterations over 50 glyphs count as 500 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(glyphs.size()));
}
BENCHMARK(BM_OverlapRemovalLatin)->Unit(benchmark::kMillisecond);

// The glyph and its shifted copy as one shape of cubic contours.
ts::Shape shapeOf(const Glyph& g, double dx, double dy) {
    ts::Shape s;
    // The factor d switches the offset off and on: with dx = 37.3 and dy = 21.7 the first pass
    // adds (0, 0) and the second (37.3, 21.7).
    for (double d : {0.0, 1.0}) {
        for (const auto& c : g) {
            ts::Contour k;
            const double ox = d * dx, oy = d * dy;
            for (const Seg& seg : c) {
                if (seg.kind == 'M') {
                    k.nodes.emplace_back(ts::Node::Move, ts::Point(seg.p[0] + ox, seg.p[1] + oy));
                } else if (seg.kind == 'L') {
                    k.nodes.emplace_back(ts::Node::On, ts::Point(seg.p[0] + ox, seg.p[1] + oy));
                } else {
                    // A cubic becomes two Curve nodes for its control points and one On node for
                    // its end. Its start is not stored again, being the last node of the segment
                    // before.
                    k.nodes.emplace_back(ts::Node::Curve, ts::Point(seg.p[0] + ox, seg.p[1] + oy));
                    k.nodes.emplace_back(ts::Node::Curve, ts::Point(seg.p[2] + ox, seg.p[3] + oy));
                    k.nodes.emplace_back(ts::Node::On, ts::Point(seg.p[4] + ox, seg.p[5] + oy));
                }
            }
            // push_back stores a copy of k, so the contour has to be finished before it is added.
            k.checkClosepath(true);
            s.contours.push_back(k);
        }
    }
    return s;
}

// Shape overlap removal on the path-library route (mode 0) and the overlap engine's route (mode 4).
void BM_ShapeRemoveOverlap(benchmark::State& state) {
    const auto glyphs = readGlyphs("latin_glyphs.txt");
    // The shapes are built before the timed loop, so converting the glyphs is not measured.
    std::vector<ts::Shape> shapes;
    for (const Glyph& g : glyphs)
        shapes.push_back(shapeOf(g, 37.3, 21.7));
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const ts::Shape& s : shapes) {
            // Every iteration works on a fresh copy and so starts from the same shape, whatever
            // the call does to its argument. The copying is measured too.
            ts::Shape copy = s;
            benchmark::DoNotOptimize(ts::shapeRemoveOverlap(copy, false, mode));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_ShapeRemoveOverlap)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
