// Writing a package of a large TrueType-outline font (unifont, 57,000 glyphs) as a font file.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fontBytes() { return bench::unifontTtfBytes(); }

void BM_WriteUnifont(benchmark::State& state)
{
    std::string const data = fontBytes();
    if (data.empty()) {
        state.SkipWithError("no benchmark font");
        return;
    }
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    // The package is filled once before the loop and then written again in every iteration, so
    // reading is not measured. It has to outlive each Writer, which works on it directly.
    ts::Package p(s, f);
    s->remove();
    f->remove();
    std::istringstream is(data);
    ot::Parser parser(p, &is, 0, 0);
    if (!parser.go({})) {
        state.SkipWithError("read failed");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // A new stream each time makes the byte counter the size of one font file, not a running
        // total.
        std::stringstream out;
        ot::Writer w(p, &out);
        if (!w.go({}, true)) state.SkipWithError("write failed");
        // str() copies the whole output, and that copy falls within the measured time.
        bytes = out.str().size();
    }
    state.counters["glyphs"] = double(p.font->glyphs.size());
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_WriteUnifont)->Unit(benchmark::kMillisecond)->MinTime(3.0);
