// Speed of bitmap tracing over a page of glyph bitmaps (the printable ASCII glyphs of Noto Sans
// rendered by FreeType at 200 pixels), beside Debian's potrace on the same bitmaps in the same run.
#include <benchmark/benchmark.h>

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/curves/Tracer.h"
#include "tessaron/geometry/Shape.h"
#include "tests/tessaron/curves/PotraceRun.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char* const kPage = "/tmp/orvanta_tracing_bench_page.pbm";

std::vector<ts::Bitmap> renderPage()
{
    std::vector<ts::Bitmap> page;
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return page;
    FT_Face face;
    if (FT_New_Face(lib, kFont, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, 200);
        for (FT_ULong ch = 0x21; ch < 0x7f; ++ch) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
                continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (bm.rows == 0 || bm.width == 0)
                continue;
            // A margin of two background pixels all round, as an editor's picture has.
            ts::Bitmap b;
            b.create(int(bm.width) + 4, int(bm.rows) + 4, 8);
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x)
                    if (bm.buffer[y * unsigned(bm.pitch) + x / 8] & (0x80 >> (x % 8)))
                        b.row(y + 2)[x + 2] = 255;
            page.push_back(b);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return page;
}

const std::vector<ts::Bitmap>& page()
{
    static const std::vector<ts::Bitmap> p = renderPage();
    return p;
}

void TraceGlyphPage(benchmark::State& state)
{
    const auto& bitmaps = page();
    if (bitmaps.empty()) {
        state.SkipWithError("Noto Sans is not installed");
        return;
    }
    tracer::Tracer t;
    t.curveDegree = int(state.range(0));
    long points = 0;
    for (auto _ : state) {
        points = 0;
        for (const ts::Bitmap& b : bitmaps) {
            ts::Shape s;
            t.go(s, b);
            for (const ts::Contour& c : s.contours)
                points += long(c.nodes.size());
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["bitmaps"] = double(bitmaps.size());
    state.counters["points"] = double(points);
}
BENCHMARK(TraceGlyphPage)->Arg(3)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// The same bitmaps as one multi-image PBM file traced by one potrace process (its start included,
// a few milliseconds), PostScript out so that every image is traced.
void PotraceGlyphPage(benchmark::State& state)
{
    const auto& bitmaps = page();
    if (bitmaps.empty() || !potrace_peer::installed()) {
        state.SkipWithError("Noto Sans or potrace is not installed");
        return;
    }
    {
        std::ofstream out(kPage, std::ios::binary);
        for (const ts::Bitmap& b : bitmaps)
            potrace_peer::appendPbm(out, b);
    }
    const std::string cmd = std::string("/usr/bin/potrace -b ps -o /dev/null ") + kPage;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("potrace failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["bitmaps"] = double(bitmaps.size());
}
BENCHMARK(PotraceGlyphPage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
