// Reading GSUB and GPOS tables into compiled layout data and writing them back. The tables and
// glyph orders come from bench/layout_table_compare.sh (ORVANTA_LAYOUT_TABLES names the folder:
// one sub-folder per font with GSUB.bin, GPOS.bin and glyphs).
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Stream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Decodes raw GSUB and GPOS tables into FeaBinData and encodes them again, timing each direction
// by itself. loadTable() fills a Table with the bytes and the glyph order they refer to, using
// this reader, which gives an empty string for a missing file. BM_Read decodes into a new object
// in each pass, while BM_Write decodes once before its loop and then encodes the same object
// repeatedly. Without the environment variable or the table bytes, a benchmark is skipped with an
// error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The two belong to the same font: layout tables name glyphs by index, and order ties those
// indices to names.
struct Table {
    std::string bytes;
    otl::GlyphOrder order;
};

// For noto and GSUB this reads noto/GSUB.bin and noto/glyphs under the folder. False means that
// the variable is unset or the table is empty or missing.
bool loadTable(const std::string& font, const std::string& tag, Table& t)
{
    const char* dir = std::getenv("ORVANTA_LAYOUT_TABLES");
    if (!dir)
        return false;
    const std::string base = std::string(dir) + "/" + font;
    t.bytes = readFile(base + "/" + tag + ".bin");
    std::istringstream names(readFile(base + "/glyphs"));
    std::list<std::string> list;
    std::vector<uint16_t> indices;
    for (std::string n; std::getline(names, n);) {
        list.push_back(n);
        // The size before the push is the index, so the third line gets 2. A blank line also takes
        // an index, which keeps later names in step with their lines.
        indices.push_back(uint16_t(indices.size()));
    }
    t.order.addIndices(list, indices);
    return !t.bytes.empty();
}

// Any tag other than GSUB counts as GPOS.
otl::TableType typeOf(const std::string& tag) { return tag == "GSUB" ? otl::GSUB : otl::GPOS; }

void BM_Read(benchmark::State& state, const std::string& font, const std::string& tag)
{
    Table t;
    if (!loadTable(font, tag, t)) {
        state.SkipWithError("no tables: run bench/layout_table_compare.sh");
        return;
    }
    for (auto _ : state) {
        // Made anew so that no pass adds to the data of the one before; its construction and
        // destruction are part of the measured time.
        otl::FeaBinData data(nullptr, nullptr);
        std::istringstream in(t.bytes);
        ot::Stream s(static_cast<std::istream*>(&in));
        if (!data.loadBinaryTable(&s, typeOf(tag), t.order))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
    }
    // Gives a throughput: 10 passes over a 50,000-byte table count as 500,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}

void BM_Write(benchmark::State& state, const std::string& font, const std::string& tag)
{
    Table t;
    if (!loadTable(font, tag, t)) {
        state.SkipWithError("no tables: run bench/layout_table_compare.sh");
        return;
    }
    otl::FeaBinData data(nullptr, nullptr);
    std::istringstream in(t.bytes);
    ot::Stream s(static_cast<std::istream*>(&in));
    data.loadBinaryTable(&s, typeOf(tag), t.order);
    size_t written = 0;
    for (auto _ : state) {
        // A fresh stream for each pass, so that the size taken below is that of one table.
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream w(&out);
        if (!data.writeBinaryTable(&w, typeOf(tag), t.order, true))
            state.SkipWithError("write failed");
        written = out.str().size();
    }
    state.counters["bytes"] = double(written);
}

} // namespace

// The first string is the font's sub-folder, the second both the file name and the table type.
BENCHMARK_CAPTURE(BM_Read, NotoSans_GSUB, "noto", "GSUB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, NotoSans_GPOS, "noto", "GPOS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, NotoSansCJK_GSUB, "cjk", "GSUB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, NotoSansCJK_GPOS, "cjk", "GPOS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, NotoSans_GSUB, "noto", "GSUB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, NotoSans_GPOS, "noto", "GPOS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, NotoSansCJK_GSUB, "cjk", "GSUB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, NotoSansCJK_GPOS, "cjk", "GPOS")->Unit(benchmark::kMillisecond);
