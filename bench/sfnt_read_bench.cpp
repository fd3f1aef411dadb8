// Reading a large TrueType-outline font (unifont, 57,000 glyphs) into a package.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fontBytes() { return bench::unifontTtfBytes(); }

void BM_ReadUnifont(benchmark::State& state)
{
    // The file is loaded once, outside the loop, so disk access is not measured.
    std::string const data = fontBytes();
    if (data.empty()) {
        state.SkipWithError("no benchmark font");
        return;
    }
    size_t glyphs = 0;
    for (auto _ : state) {
        // Setting up the empty package and the stream is kept out of the timing.
        state.PauseTiming();
        ts::Style* s = new ts::Style;
        ts::Font* f = new ts::Font;
        auto* p = new ts::Package(s, f);
        s->remove();
        f->remove();
        // Reading uses up the stream, so each iteration needs a new one over the same bytes.
        std::istringstream is(data);
        state.ResumeTiming();
        // The parser is destroyed at the end of the loop body, after timing has resumed, so its
        // destruction is measured as well.
        ot::Parser parser(*p, &is, 0, 0);
        if (!parser.go({})) state.SkipWithError("read failed");
        glyphs = p->font->glyphs.size();
        // Releasing 57,000 glyphs is the package's business, not the reader's.
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.counters["glyphs"] = double(glyphs);
}

} // namespace

BENCHMARK(BM_ReadUnifont)->Unit(benchmark::kMillisecond)->MinTime(3.0);
