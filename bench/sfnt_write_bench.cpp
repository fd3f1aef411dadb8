// Writing a package of a large TrueType-outline font (unifont, 57,000 glyphs) as a font file.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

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

void BM_WriteUnifont(benchmark::State& state)
{
    std::string const data = fontBytes();
    if (data.empty()) {
        state.SkipWithError("no benchmark font");
        return;
    }
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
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
        std::stringstream out;
        ot::Writer w(p, &out);
        if (!w.go({}, true)) state.SkipWithError("write failed");
        bytes = out.str().size();
    }
    state.counters["glyphs"] = double(p.font->glyphs.size());
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_WriteUnifont)->Unit(benchmark::kMillisecond)->MinTime(3.0);
