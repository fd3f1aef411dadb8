// Feeds arbitrary bytes to the gvar reader as the glyph variations of a small two-axis font (a
// square, a glyph of two contours with off-curve points, and a composite of both), and computes
// every glyph at a few locations from the tuples it keeps.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/variation/Gvar.h"
#include "tests/fuzz/sfnt_fuzz_util.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fuzzsfnt::be16;
using fuzzsfnt::be32;

// Builds a fixed three-glyph variable font in memory, appends the input as its gvar table and
// loads the result through the normal font reader. The glyph and axis helpers produce raw
// big-endian table bytes, which font() assembles once and keeps for later runs. Each run unpacks
// that font and repacks it with gvar added, then prepares the glyphs before reading the
// variations. The tuples read are finally applied to their glyphs at two design positions.
struct Pt {
    int x, y;
    bool on;
};

std::string simpleGlyph(const std::vector<std::vector<Pt>>& contours)
{
    std::string g;
    be16(g, uint16_t(contours.size()));
    for (int i = 0; i < 4; ++i)
        be16(g, 0);
    // End points are inclusive indices that run on across contours, so starting from -1, contours
    // of 3 and 4 points give 2 and 6.
    int end = -1;
    for (const auto& c : contours) {
        end += int(c.size());
        be16(g, uint16_t(end));
    }
    be16(g, 0);
    std::string xs, ys;
    int px = 0, py = 0;
    for (const auto& c : contours)
        for (const Pt& p : c) {
            // Just the on-curve bit is set, with no short-vector or repeat bits, so each
            // coordinate must be stored as a full two-byte delta.
            g.push_back(char(p.on ? 1 : 0));
            be16(xs, uint16_t(int16_t(p.x - px)));
            be16(ys, uint16_t(int16_t(p.y - py)));
            // The previous point carries over between contours: one starting at x 200 after a
            // point at x 100 stores 100.
            px = p.x;
            py = p.y;
        }
    g += xs + ys;
    // loca stores offsets divided by two, so a glyph needs an even length; the seven-point glyph
    // grows from 51 bytes to 52.
    if (g.size() % 2)
        g.push_back('\0');
    return g;
}

std::string compositeGlyph()
{
    std::string g;
    // A contour count of -1 marks a composite glyph.
    be16(g, 0xFFFF);
    for (int i = 0; i < 4; ++i)
        be16(g, 0);
    // The flags mean word-sized arguments, arguments that are x and y offsets, and more components
    // to follow. The second record drops the last flag to end the list.
    be16(g, 0x0001 | 0x0002 | 0x0020);
    be16(g, 0);
    be16(g, 10);
    be16(g, 20);
    be16(g, 0x0001 | 0x0002);
    be16(g, 1);
    be16(g, 200);
    be16(g, 0);
    return g;
}

std::string axis(const char* tag, int minValue, int defaultValue, int maxValue)
{
    std::string a(tag, 4);
    // Whole numbers become 16.16 fixed point. Each record comes to 20 bytes, the axis size that
    // the fvar header declares.
    be32(a, uint32_t(minValue) << 16);
    be32(a, uint32_t(defaultValue) << 16);
    be32(a, uint32_t(maxValue) << 16);
    be16(a, 0);
    be16(a, 256);
    return a;
}

const std::string& font()
{
    static const std::string tables = [] {
        const std::vector<std::string> glyphs = {
            simpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}}),
            simpleGlyph({{{0, 0, true}, {50, 80, false}, {100, 0, true}},
                         {{200, 0, true}, {260, 0, false}, {260, 60, true}, {200, 60, false}}}),
            compositeGlyph()};
        std::string glyf, loca;
        for (const std::string& g : glyphs) {
            be16(loca, uint16_t(glyf.size() / 2));
            glyf += g;
        }
        // loca needs one entry more than there are glyphs, to give the end of the last one; here
        // the entries are 0, 17, 43 and 56.
        be16(loca, uint16_t(glyf.size() / 2));
        std::string maxp;
        be32(maxp, 0x00005000);
        be16(maxp, uint16_t(glyphs.size()));
        std::string hhea(36, '\0');
        hhea[1] = 1;
        // The low byte of the metric count must match the full advance and bearing pairs written
        // to hmtx below.
        hhea[35] = char(glyphs.size());
        std::string hmtx;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            be16(hmtx, 300);
            be16(hmtx, 0);
        }
        std::string post;
        be32(post, 0x00030000);
        post.append(28, '\0');
        std::string fvar;
        be16(fvar, 1);
        be16(fvar, 0);
        be16(fvar, 16);
        be16(fvar, 2);
        be16(fvar, 2);
        be16(fvar, 20);
        be16(fvar, 0);
        // Instance size for two axes: 4 bytes plus 4 per axis, though no instances are stored.
        be16(fvar, 12);
        fvar += axis("wght", 100, 400, 900) + axis("wdth", 50, 100, 200);
        return fuzzsfnt::sfnt({{"fvar", fvar},
                               {"glyf", glyf},
                               {"head", fuzzsfnt::head()},
                               {"hhea", hhea},
                               {"hmtx", hmtx},
                               {"loca", loca},
                               {"maxp", maxp},
                               {"post", post}});
    }();
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string gvar(reinterpret_cast<const char*>(data), size);
    // The gvar table goes last, so that nothing of another table follows it.
    std::string bytes = font();
    {
        std::vector<std::pair<std::string, std::string>> tables;
        const uint16_t n = uint16_t((uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]));
        for (uint16_t i = 0; i < n; ++i) {
            // Directory records follow the 12-byte header at 16 bytes each, with the table's
            // offset at byte 8 of the record and its length at byte 12.
            const size_t rec = 12 + 16 * size_t(i);
            auto u32 = [&](size_t at) {
                // The casts to uint8_t stop a signed char from extending its sign into the higher
                // bytes.
                return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
                       (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
            };
            tables.emplace_back(bytes.substr(rec, 4), bytes.substr(u32(rec + 8), u32(rec + 12)));
        }
        tables.emplace_back("gvar", gvar);
        bytes = fuzzsfnt::sfnt(tables);
    }
    std::istringstream in(bytes);
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), true));
        if (!glyf)
            return 0;
        for (ts::Glyph* g : glyf->glyphs) {
            if (!g)
                continue;
            if (g->components.empty())
                g->setData(new ts::TessaronData(g->ttData()));
            else
                g->tsDataCreate()->layers.emplace_back("Body");
        }
        auto* table = dynamic_cast<ot::tGvar*>(file.getTable(ot::Tag("gvar"), false));
        if (!table)
            return 0;
        table->get(nullptr);
        for (const auto& entry : table->tuples) {
            // The key is used as an index into the glyph list, so its range is tested before the
            // slot is looked at.
            if (entry.first >= glyf->glyphs.size() || !glyf->glyphs[entry.first])
                continue;
            ts::Glyph* g = glyf->glyphs[entry.first];
            // Two coordinates match the two axes of fvar, and a fresh layer for each position
            // keeps the results apart.
            for (const ts::DesignPosition& at : {ts::DesignPosition{0.5, -0.25}, ts::DesignPosition{-1, 1}}) {
                ts::Layer layer;
                ot::tGvar::interpolate_tuples(layer, g, g->ttData(), 2, entry.second, at);
            }
        }
    } catch (const ot::Exception&) {
    }
    return 0;
}
