// Reads arbitrary bytes as VOLT project text, compiles it into layout, turns the layout back into a
// project over the project's own glyphs and writes it: what we write always reads again.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/l_volt.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    otl::VOLT_TSIV_Data holder(nullptr, nullptr);
    if (!holder.loadVoltTSIVTable(in))
        return 0;
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> glyphs;
    for (const volt::GlyphDefinition* d : holder.voltData.glyphs.getList()) {
        glyphs.emplace_back(new ts::Glyph());
        glyphs.back()->setName(d->name);
        glyphs.back()->unicodes.assign(d->unicodes.begin(), d->unicodes.end());
        glyphs.back()->otGlyphClass = d->type == volt::VoltGlyphMark ? 3 : d->type == volt::VoltGlyphLigature ? 2 : 1;
        font.glyphs.push_back(glyphs.back().get());
    }
    std::ostringstream out;
    holder.dumpVoltTSIVTable(out, &font);
    font.glyphs.clear(); // the glyphs are ours
    if (out.str().empty())
        return 0;
    std::istringstream again(out.str());
    volt::VoltData back;
    if (!back.getVoltTSIVTable(again))
        __builtin_trap();
    return 0;
}
