// The compiler path of the CFF table: the table's glyphs written as a Type 1 font in memory and
// compiled by CffBuilder, which may subroutinise.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/CffBuilder.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/t1/Writer.h"

namespace ot {

namespace {

// The Type 1 text keys its glyphs by name and keeps only names of letters, digits, "." and "_"
// (others are respelt, repeats renumbered, nameless glyphs dropped): only a glyph list that comes
// back from it in the same order with the same names keeps the font's glyph indexes.
bool survivesType1Text(std::vector<ts::Glyph*> const& glyphs)
{
    std::set<std::string> seen;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        ts::Glyph const* g = glyphs[i];
        if (!g || g->name.empty()) return false;
        if ((i == 0) != (g->name == ".notdef")) return false;
        if (g->name[0] >= '0' && g->name[0] <= '9') return false;
        for (char c : g->name) {
            bool const kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '.' || c == '_';
            if (!kept) return false;
        }
        if (!seen.insert(g->name).second) return false;
    }
    return true;
}

}  // namespace

unsigned CffImpl::kitFlags(size_t glyphCount, double avgNodes, double avgContours, int maxNodes, bool subroutines)
{
    constexpr unsigned plain = 0x80000, subroutinised = 0x80001;
    if (!subroutines) return plain;
    if (glyphCount >= 70000) {
        ts::eLog << "Warning: there are too many glyphs in the font for the subrotinization" << std::endl;
        return plain;
    }
    bool const averagesFit = avgNodes < 1300 && avgContours < 175;
    if (averagesFit && maxNodes < 1000) return subroutinised;
    if (averagesFit) {
        if (maxNodes > 9999)
            ts::eLog << "Warning: font contains glyph which is too complex for the subrotinization" << std::endl;
        return plain;
    }
    ts::eLog << "Warning: glyphs are too complex for the subrotinization" << std::endl;
    return plain;
}

bool CffImpl::putThroughCompiler(Stream* out, tHead* head)
{
    if (!survivesType1Text(table->glyphs)) return false;
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    style->names = table->names;
    style->flags = table->flags;
    style->metrics = table->metrics;
    for (auto const& [key, value] : table->values) style->values[key] = value;
    font->hinting = table->hinting;
    for (ts::Glyph* g : table->glyphs) {
        if (!g) continue;
        g->clone();
        font->glyphs.push_back(g);
    }
    font->rebuildMaps();

    std::stringstream program(std::ios::in | std::ios::out | std::ios::binary);
    t1::Writer writer(package, &program);
    if (file && file->progress) writer.setCallback(file->progress);
    ts::Options::T1Export options;
    options.init();
    options.downloadable = true;
    options.swapNotice = false;
    options.decompose = true;
    // The font file carries no export options: the writer's own defaults stand for them.
    if (!writer.go(options)) return false;

    ts::Rect const box = writer.bbox();
    if (box.isEmpty()) {
        head->xMin = head->yMin = head->xMax = head->yMax = 0;
    } else {
        head->xMin = static_cast<int16_t>(box.left);
        head->yMin = static_cast<int16_t>(box.bottom);
        head->xMax = static_cast<int16_t>(box.right);
        head->yMax = static_cast<int16_t>(box.top);
    }

    unsigned const flags = kitFlags(font->glyphs.size(), writer.avgNodesCount(), writer.avgContoursCount(),
                                    writer.maxNodesCount(), true);
    program.seekg(0);
    std::string compiled;
    try {
        compiled = CffBuilder().compile(flags, &program);
    } catch (int) {
        // The builder has logged why; the own writer follows, as for an empty result.
        return false;
    }
    if (compiled.empty()) return false;
    if (!out->out || !out->out->good()) throw Exception(6);
    out->write(compiled.data(), compiled.size());
    return true;
}

}  // namespace ot
