// Reading the largest Noto CJK face (about 65,000 CFF glyphs) and writing its CFF table back.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Writer.h"

namespace {

// Times reading and writing one collection file held in memory, so disk speed stays out of the
// loops. fontBytes() loads the file once and memberOffset() finds where face 0 starts. From there
// two benchmarks handle the CFF table alone through Loaded, while the others run the whole reader
// or writer driver on a package. The whole-font writers share one package from readPackage(), read
// before their loops start.
std::string const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The four-byte face offsets of a collection follow its 12-byte header, so face 1 is looked up at
// byte 16. A file that does not begin with ttcf gives 0, the start of a plain font. The stream is
// left where the last read ended, so a caller that needs the start must seek back.
uint32_t memberOffset(std::istream& f, int number)
{
    char head[12];
    f.seekg(0);
    f.read(head, 12);
    if (std::string(head, 4) != "ttcf") return 0;
    f.seekg(12 + 4 * number);
    unsigned char o[4];
    f.read(reinterpret_cast<char*>(o), 4);
    // Big-endian on every machine: bytes 00 00 01 2C give 300. Each shifted byte is widened first,
    // so that a high leading byte cannot overflow int.
    return (uint32_t(o[0]) << 24) | (uint32_t(o[1]) << 16) | (uint32_t(o[2]) << 8) | o[3];
}

// stream is declared before file so that it is destroyed after it, since file is given a pointer
// to it. cff is a plain pointer that this struct does not delete.
struct Loaded {
    std::istringstream stream;
    std::unique_ptr<ot::FontFile> file;
    ot::tCff* cff = nullptr;

    explicit Loaded(std::string const& bytes) : stream(bytes)
    {
        file = std::make_unique<ot::FontFile>(static_cast<std::istream*>(&stream));
        file->sfntOffset = memberOffset(stream, 0);
        file->loadTableDirectory();
        ot::Table* t = file->getTable(ot::Tag("CFF "), false);
        cff = dynamic_cast<ot::tCff*>(t);
        // When the directory entry is not already a tCff, a new one takes over its tag, offset and
        // length. It is marked as still in the file so that loadTheTable() below has something to
        // read.
        if (!cff) {
            cff = new ot::tCff();
            cff->tag = t->tag;
            cff->offset = t->offset;
            cff->length = t->length;
            cff->state = ot::Table::StateInFile;
            cff->file = file.get();
            file->addTable(cff);
        }
        file->loadTheTable(cff, true);
    }
};

std::string const& fontBytes()
{
    // Filled on the first call, which each benchmark makes before its loop. A file that cannot be
    // opened gives an empty string.
    static std::string bytes = [] {
        std::ifstream f(kFont, std::ios::binary);
        std::ostringstream os;
        os << f.rdbuf();
        return os.str();
    }();
    return bytes;
}

void BM_ReadNotoCjkCff(benchmark::State& state)
{
    std::string const& bytes = fontBytes();
    size_t glyphs = 0;
    for (auto _ : state) {
        Loaded l(bytes);
        glyphs = l.cff->glyphs.size();
        state.PauseTiming();
        // The glyph count is taken before this, as cff is not touched once the file is gone. Only
        // the release of the file is untimed; copying the bytes into the stream counts.
        l.file.reset();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_ReadNotoCjkCff)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole reader driver over the same face: table reading, naming, outline records and the
// glyphs moved into the font of a package.
void BM_ParseNotoCjkFont(benchmark::State& state)
{
    std::string const& bytes = fontBytes();
    size_t glyphs = 0;
    for (auto _ : state) {
        std::istringstream in(bytes);
        uint32_t offset = memberOffset(in, 0);
        in.seekg(0);
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        auto package = std::make_unique<ts::Package>(style, font);
        // These calls come after the package has taken both objects and give up this function's
        // own hold on them; the font is still used below through the package.
        style->remove();
        font->remove();
        ot::Parser parser(*package, &in, offset, 0);
        if (!parser.go(ot::Parser::Settings())) state.SkipWithError("the reader failed");
        glyphs = package->font->glyphs.size();
        state.PauseTiming();
        package.reset();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_ParseNotoCjkFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteNotoCjkCff(benchmark::State& state)
{
    Loaded l(fontBytes());
    size_t size = 0;
    for (auto _ : state) {
        ot::tCff w;
        w.file = l.file.get();
        w.names = l.cff->names;
        w.hinting = l.cff->hinting;
        // clone()'s result is ignored and g itself is pushed, so w shares the loaded glyphs and no
        // outline is copied. The call gives w its own hold on each glyph, next to that of the
        // loaded table.
        for (ts::Glyph* g : l.cff->glyphs) {
            g->clone();
            w.glyphs.push_back(g);
        }
        w.setAdobe(false);
        // Runs once names, hinting and glyphs are all in place, and before put() writes the table.
        w.recalc();
        std::ostringstream os;
        ot::Stream s(static_cast<std::ostream*>(&os));
        w.put(&s);
        size = os.str().size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteNotoCjkCff)->Unit(benchmark::kMillisecond)->Iterations(2);

// The face read once into a package, then written whole by the writer driver: as OpenType with
// PostScript outlines (CFF) and as TrueType (every cubic converted to quadratics).
ts::Package* readPackage()
{
    // Kept until the process ends and used by both whole-font benchmarks. A failed read is
    // remembered as null and not tried again.
    static ts::Package* package = [] {
        std::istringstream in(fontBytes());
        uint32_t offset = memberOffset(in, 0);
        in.seekg(0);
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        auto* p = new ts::Package(style, font);
        style->remove();
        font->remove();
        ot::Parser parser(*p, &in, offset, 0);
        if (!parser.go(ot::Parser::Settings())) {
            delete p;
            // The cast gives both returns of the lambda the same type, without which its return
            // type could not be deduced.
            return static_cast<ts::Package*>(nullptr);
        }
        return p;
    }();
    return package;
}

void writeWhole(benchmark::State& state, bool cff)
{
    ts::Package* p = readPackage();
    if (!p) {
        state.SkipWithError("the reader failed");
        return;
    }
    ot::Writer::Settings settings;
    settings.cff = cff;
    // Goes together with the cff flag: 2 for PostScript outlines, 1 for TrueType.
    settings.curveMode = cff ? 2 : 1;
    settings.silent = true;
    size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream out;
        ot::Writer w(*p, &out);
        if (!w.go(settings, true)) state.SkipWithError("the writer failed");
        bytes = out.str().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WriteNotoCjkOtf(benchmark::State& state) { writeWhole(state, true); }
BENCHMARK(BM_WriteNotoCjkOtf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WriteNotoCjkTtf(benchmark::State& state) { writeWhole(state, false); }
BENCHMARK(BM_WriteNotoCjkTtf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
