// Overlap removal over every glyph of a font: the glyph outlines are written once by
// tools/overlap_fixtures.py (Debian's /usr/bin/python3 with fontTools) into the temporary folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/Point.h"

namespace {

// Measures overlap removal on whole fonts and fingerprints the result. load() has a script write
// the outlines to a text file and parses it into nodes, contours and glyphs, which removeAll()
// caches by name. In each pass send() replays a glyph into a new ts::Overlap through the
// ts::Transfer calls, overlap() works on it, and getContour() replays the result into Count,
// itself a ts::Transfer. Replaying both ways is part of the measured time.
struct Node {
    double x, y;
    int t; // 1 on-curve, 0 quadratic off-curve, 2 cubic control
};
using Contour = std::vector<Node>;
using Glyph = std::vector<Contour>;

// font may name a face of a collection as "file#N"; first > 0 takes only the first glyphs.
std::vector<Glyph> load(const std::string& font, const std::string& name, int first)
{
    // The file is found by name alone and reused if present, so another font or another glyph
    // limit needs another name.
    std::string path = "/tmp/orvanta_overlap_bench_" + name + ".txt";
    std::ifstream probe(path);
    if (!probe) {
        std::string cmd = std::string("/usr/bin/python3 ") + ORVANTA_SOURCE_DIR + "/tools/overlap_fixtures.py '" + font +
                          "' '" + path + "'";
        if (first > 0)
            cmd += " --first=" + std::to_string(first);
        if (std::system(cmd.c_str()) != 0)
            return {};
    }
    std::vector<Glyph> glyphs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == 'g')
            glyphs.emplace_back();
        else if (line[0] == 'c' && !glyphs.empty())
            glyphs.back().emplace_back();
        else if (line[0] == 'p' && !glyphs.empty() && !glyphs.back().empty()) {
            // Skips the letter and the space: "p 10 20 1" becomes x 10, y 20, on-curve.
            std::istringstream s(line.substr(2));
            Node n{};
            s >> n.x >> n.y >> n.t;
            glyphs.back().back().push_back(n);
        }
    }
    return glyphs;
}

// Turns stored nodes into drawing calls. The first node of a contour has to be its on-curve start,
// since it is sent as the move. A contour that the receiver declines is passed over without a
// contour_end().
void send(const Glyph& g, ts::Transfer& t)
{
    t.shape_begin("", static_cast<int>(g.size()), false);
    for (const Contour& c : g) {
        if (!t.contour_begin(false, static_cast<int>(c.size())))
            continue;
        t.move(ts::Point(c[0].x, c[0].y), false);
        ts::Point ctl[2];
        int nctl = 0;
        // Runs one step past the last node, back to the start as an on-curve point, so that a
        // closing cubic gets its end: for start, control, control the third step sends the curve.
        // A closing straight line is not sent.
        for (size_t i = 1; i <= c.size(); ++i) {
            const Node& n = i < c.size() ? c[i] : Node{c[0].x, c[0].y, 1};
            ts::Point p(n.x, n.y);
            if (n.t == 0)
                t.off(p, false);
            else if (n.t == 2 && nctl < 2)
                ctl[nctl++] = p;
            else if (nctl == 2) {
                // Two controls are waiting, so this point ends the cubic. With none waiting, an
                // on-curve point goes out through line(), even when it ends a quadratic whose
                // off() calls came just before.
                t.curve(ctl[0], ctl[1], p, false);
                nctl = 0;
            } else if (i < c.size())
                t.line(p, false);
        }
        t.contour_end(false);
    }
    t.shape_end();
}

// Counts the output and folds every point into a digest, so that two builds of the engine can be
// seen to give the same results.
class Count : public ts::Transfer {
public:
    // Counts one for each line, off-curve point and curve; moves and contour starts change only
    // the digest.
    long events = 0;
    uint64_t digest = 0;
    bool shape_begin(const std::string&, int, bool) override { return true; }
    bool contour_begin(bool, int) override
    {
        // Marks the contour boundary, so that the same points split differently into contours can
        // be told apart.
        fold(1, 0);
        return true;
    }
    void move(const ts::Point& p, bool) override { fold(p.x, p.y); }
    void line(const ts::Point& p, bool) override
    {
        ++events;
        fold(p.x, p.y);
    }
    void off(const ts::Point& p, bool) override
    {
        ++events;
        fold(p.x, p.y);
    }
    void curve(const ts::Point& a, const ts::Point& b, const ts::Point& p, bool) override
    {
        ++events;
        fold(a.x, a.y);
        fold(b.x, b.y);
        fold(p.x, p.y);
    }

private:
    void fold(double x, double y)
    {
        for (double v : {x, y}) {
            // Rounds to 1/64 unit, so tiny floating-point differences mostly vanish: 10.5 and
            // 10.503 both give 672. Because of the multiplication after each xor, the order of the
            // points matters as well as their values.
            const auto q = static_cast<int64_t>(std::llround(v * 64));
            digest = (digest ^ static_cast<uint64_t>(q)) * 1099511628211ULL;
        }
    }
};

void removeAll(benchmark::State& state, const std::string& font, const std::string& name, int first = 0)
{
    // Survives repeated calls by the library, so the outlines are parsed once per name. An empty
    // result is cached too, and font and first have no effect once the name is known.
    static std::map<std::string, std::vector<Glyph>> cache;
    if (!cache.count(name))
        cache[name] = load(font, name, first);
    const std::vector<Glyph>& glyphs = cache[name];
    if (glyphs.empty()) {
        state.SkipWithError("no glyphs (fontTools missing?)");
        return;
    }
    long failures = 0;
    uint64_t digest = 0;
    for (auto _ : state) {
        Count out;
        for (const Glyph& g : glyphs) {
            ts::Overlap ov;
            send(g, ov);
            // Adds up over all passes and is divided by the iteration count below: 3 failing
            // glyphs in 20 passes make 60 and are reported as 3. The contours are fetched after a
            // failure too, so the digest covers those glyphs.
            failures += ov.overlap(0) != 0;
            ov.getContour(out);
        }
        benchmark::DoNotOptimize(out.events);
        digest = out.digest;
    }
    // 52 bits, which a counter holds exactly.
    state.counters["digest"] = static_cast<double>(digest & ((uint64_t(1) << 52) - 1));
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    state.counters["failures"] = static_cast<double>(failures / state.iterations());
    // Glyphs times iterations over the elapsed time, then inverted into seconds per glyph: 2000
    // glyphs in 10 passes taking 2 s give 0.0001.
    state.counters["us_per_glyph"] = benchmark::Counter(
        static_cast<double>(glyphs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(glyphs.size()));
}

void BM_OverlapDejaVuSans(benchmark::State& state)
{
    removeAll(state, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans");
}
BENCHMARK(BM_OverlapDejaVuSans)->Unit(benchmark::kMillisecond);

void BM_OverlapInterRegular(benchmark::State& state)
{
    removeAll(state, "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "InterRegular");
}
BENCHMARK(BM_OverlapInterRegular)->Unit(benchmark::kMillisecond);

void BM_OverlapLiberationSans(benchmark::State& state)
{
    removeAll(state, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "LiberationSans");
}
BENCHMARK(BM_OverlapLiberationSans)->Unit(benchmark::kMillisecond);

void BM_OverlapNotoSans(benchmark::State& state)
{
    removeAll(state, "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "NotoSans");
}
BENCHMARK(BM_OverlapNotoSans)->Unit(benchmark::kMillisecond);

// The first face of the collection (Japanese), its first 4000 glyphs: Latin, kana and the first ideographs.
void BM_OverlapNotoSansCJK(benchmark::State& state)
{
    // The name carries the face and the limit because it is the key of both the outline file and
    // the cache.
    removeAll(state, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#0", "NotoSansCJK0_4000", 4000);
}
BENCHMARK(BM_OverlapNotoSansCJK)->Unit(benchmark::kMillisecond);

} // namespace
