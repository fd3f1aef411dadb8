// Speed of offsetting and stroking with the path library over every glyph of DejaVu Sans.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuExpand.h"
#include "tessaron/pathlib/ApuPath.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDump = "/tmp/orvanta_offset_bench_glyphs.txt";

using bench::Glyph;
using bench::Seg;

// The outlines are dumped once by fontTools: M/L/Q/C/Z lines, one "glyph" line per glyph.
bool dumpFont() {
    std::ifstream probe(kDump);
    // An existing dump is reused as it is. After changing kFont or the script, delete the file at
    // kDump, or the old outlines are measured.
    if (probe.good()) return true;
    // Points are tuples, so a+b joins two of them into the four numbers of a Q line. _endPath is
    // the same method as _closePath, so an open contour ends with Z as well.
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.basePen import BasePen\n"
        "class P(BasePen):\n"
        "  def __init__(s,gs,o): super().__init__(gs); s.o=o\n"
        "  def _moveTo(s,p): s.o.append('M %g %g'%p)\n"
        "  def _lineTo(s,p): s.o.append('L %g %g'%p)\n"
        "  def _qCurveToOne(s,a,b): s.o.append('Q %g %g %g %g'%(a+b))\n"
        "  def _curveToOne(s,a,b,c): s.o.append('C %g %g %g %g %g %g'%(a+b+c))\n"
        "  def _closePath(s): s.o.append('Z')\n"
        "  _endPath=_closePath\n"
        "f=TTFont(sys.argv[1]); gs=f.getGlyphSet(); o=[]\n"
        "for n in f.getGlyphOrder():\n"
        "  o.append('glyph '+n); gs[n].draw(P(gs,o))\n"
        "open(sys.argv[2],'w').write('\\n'.join(o)+'\\n')\n";
    const std::string py = std::string(kDump) + ".py";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(py) << script;
    const std::string cmd = "/usr/bin/python3 " + py + " " + kFont + " " + kDump;
    return std::system(cmd.c_str()) == 0;
}

std::vector<Glyph> readGlyphs() {
    // An empty list tells runAll to skip the benchmark rather than time nothing.
    if (!dumpFont()) return {};
    return bench::readGlyphDump(kDump);
}

// The caller releases the path through ApuFreeAll. Segments other than 'M' and 'L' are passed on
// as cubics, so one with only four coordinates must not reach this point.
ApuCPath* glyphPath(const Glyph& g) {
    ApuCPath* p = ApuNewCPath();
    for (const auto& c : g) {
        for (const Seg& s : c) {
            if (s.kind == 'M')
                ApuMoveTo(p, s.p[0], s.p[1]);
            else if (s.kind == 'L')
                ApuLineTo(p, s.p[0], s.p[1]);
            else
                ApuCurveTo(p, s.p[0], s.p[1], s.p[2], s.p[3], s.p[4], s.p[5]);
        }
        ApuClosePath(p);
    }
    return p;
}

const std::vector<Glyph>& glyphs() {
    // Read on the first call and shared by both benchmarks; an empty result from a failed dump is
    // kept for the rest of the process too.
    static const std::vector<Glyph> g = readGlyphs();
    return g;
}

// One job per glyph: the path is built, prepared, expanded and released.
template <typename Op>
void runAll(benchmark::State& state, Op op) {
    const auto& gs = glyphs();
    if (gs.empty()) {
        state.SkipWithError("no benchmark font");
        return;
    }
    size_t failed = 0;
    for (auto _ : state) {
        // Reset in every iteration, so the counter gives the failures of one pass over the font
        // and does not grow with the iteration count.
        failed = 0;
        for (const Glyph& g : gs) {
            ApuFreeAll();
            ApuCheckStatus();
            ApuCPath* src = glyphPath(g);
            // Preparation works on the source path and has to come before op expands it.
            ApuExpandPrepare(src);
            ApuCPath* out = op(src);
            benchmark::DoNotOptimize(out);
            // The status is read after op and before the release, so it covers building, preparing
            // and expanding this glyph.
            if (ApuCheckStatus()) ++failed;
            ApuFreeAll();
        }
    }
    state.counters["glyphs"] = double(gs.size());
    state.counters["failed"] = double(failed);
    // The library multiplies the value by the iterations and divides by the time: 6000 glyphs in 2
    // iterations taking 3 seconds give 4000 per second.
    state.counters["glyphs/s"] = benchmark::Counter(double(gs.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OffsetAllGlyphs(benchmark::State& state) {
    runAll(state, [](ApuCPath* p) { return ApuExpandPath(p, 2, 1, 20, 1.0, 4); });
}
BENCHMARK(BM_OffsetAllGlyphs)->Unit(benchmark::kMillisecond);

void BM_StrokeAllGlyphs(benchmark::State& state) {
    runAll(state, [](ApuCPath* p) { return ApuExpandStroke(p, 1, 2, 2, 40, 0.5, 4, 0, 0); });
}
BENCHMARK(BM_StrokeAllGlyphs)->Unit(benchmark::kMillisecond);

} // namespace
