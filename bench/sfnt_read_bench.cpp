// Reading a large TrueType-outline font (unifont, 57,000 glyphs) into a package.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Debian ships unifont with CFF outlines only; the benchmark font is its TrueType conversion.
std::string const kFont = "/tmp/unifont.ttf";

std::string fontBytes()
{
    std::ifstream probe(kFont, std::ios::binary);
    if (!probe.good()) {
        std::string cmd = std::string("/usr/bin/python3 ") + std::string(ORVANTA_SOURCE_DIR) + "/tools/sfnt_unifont_ttf.py "
                          "/usr/share/fonts/opentype/unifont/unifont.otf " + kFont;
        if (std::system(cmd.c_str()) != 0) return {};
        probe.open(kFont, std::ios::binary);
    }
    std::ostringstream s;
    s << probe.rdbuf();
    return s.str();
}

void BM_ReadUnifont(benchmark::State& state)
{
    std::string const data = fontBytes();
    if (data.empty()) {
        state.SkipWithError("no benchmark font");
        return;
    }
    size_t glyphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ts::Style* s = new ts::Style;
        ts::Font* f = new ts::Font;
        auto* p = new ts::Package(s, f);
        s->remove();
        f->remove();
        std::istringstream is(data);
        state.ResumeTiming();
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
