// Multiple-master Type 1 fonts: the selected master's outlines, metrics, hints and private values.
// The font is assembled by t1asm from tests/data/t1/two_masters.txt; FreeType, set to each master
// alone, draws the outlines we must read.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include "t1_outline_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// A file that can't be opened gives an empty string, which assembled() takes as "not built yet".
std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The font assembled once per process, PFA or PFB.
std::string assembled(bool pfb)
{
    // The process id keeps parallel test runs from writing the same file. Later calls in this
    // process find the file filled and skip t1asm; if t1asm fails, the returned path is empty.
    std::string const out = testing::TempDir() + std::to_string(::getpid()) + (pfb ? "_mm.pfb" : "_mm.pfa");
    if (readFile(out).empty()) {
        std::string const cmd = std::string("t1asm ") + (pfb ? "-b " : "-a ") + ORVANTA_TEST_DATA_DIR +
                                "/t1/two_masters.txt " + out + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return out;
}

// The font text with one piece replaced.
std::string with(std::string const& from, std::string const& to)
{
    // Replaces the first occurrence. If the piece is not in the source, the test is marked as
    // failed and the text comes back unchanged, so a variant can't silently equal the original.
    std::string text = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/t1/two_masters.txt");
    size_t const at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A PFA of the text; the private dictionary is read as such only after eexec, so it goes through t1asm.
std::string assemble(std::string const& text)
{
    std::string const src = testing::TempDir() + std::to_string(::getpid()) + "_variant.txt";
    std::string const out = src + ".pfa";
    // The temporary stream is closed at the end of this statement, so t1asm finds the text
    // complete on disk.
    std::ofstream(src) << text;
    std::string bytes;
    if (std::system(("t1asm -a " + src + " " + out + " 2>/dev/null").c_str()) == 0) bytes = readFile(out);
    // Both names are used again by the next variant; removing them keeps an old result from being
    // taken for a new one.
    std::remove(src.c_str());
    std::remove(out.c_str());
    return bytes;
}

// Reads one master of the font in its constructor. As long as no t1::Exception is thrown, error
// stays 0.
struct Read {
    std::unique_ptr<ts::Package> package;
    bool ok = false;
    int error = 0;
    int masters = 0;
    Read(std::string const& bytes, int layer, bool singleMasterOnly = false)
    {
        auto* s = new ts::Style;
        auto* f = new ts::Font;
        package = std::make_unique<ts::Package>(s, f);
        s->remove();
        f->remove();
        std::istringstream is(bytes);
        t1::Parser p(*package, &is);
        // The master has to be chosen before go(), which reads that master's values.
        p.setLayer(layer);
        ts::Options::T1Import options;
        options.singleMasterOnly = singleMasterOnly;
        try {
            ok = p.go(options);
        } catch (t1::Exception const& e) {
            error = e.code;
        }
        // Taken after the parse, since the number of masters comes from the font itself.
        masters = p.layersNum();
    }
    ts::Glyph* glyph(std::string const& name) const
    {
        for (ts::Glyph* g : package->font->glyphs)
            if (g->name == name) return g;
        return nullptr;
    }
};

// Builds the same text as freetype() below: the outline, then "w" and the rounded advance width,
// as in "w600" for the first master's A.
std::string ours(ts::Glyph const* g)
{
    if (!g || !g->tsData() || !g->tsData()->bodyLayer()) return "none";
    return t1test::outlineText(*g->tsData()->bodyLayer()) + "w" + std::to_string(std::lround(g->advanceWidth));
}

std::string freetype(FT_Face face, char const* name)
{
    // Index 0 is the missing glyph, so it means that the name was not found.
    FT_UInt const index = FT_Get_Name_Index(face, const_cast<char*>(name));
    // Unscaled and unhinted loading keeps the points in font units, the form in which our reader
    // stores them.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return "none";
    return t1test::outlineText(face->glyph->outline) + "w" + std::to_string(face->glyph->metrics.horiAdvance);
}

TEST(T1MultipleMaster, EachMasterDrawsAsFreeTypeDrawsIt)
{
    std::string const pfa = assembled(false);
    ASSERT_FALSE(pfa.empty()) << "t1asm";
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, pfa.c_str(), 0, &face), 0);
    ASSERT_TRUE(FT_HAS_MULTIPLE_MASTERS(face));
    for (int m = 0; m < 2; ++m) {
        // Blend coordinates are 16.16 fixed point: 0 selects the first master, 65536 (1.0) the
        // second. At these two ends of the single axis nothing is interpolated.
        FT_Fixed coords[1] = {FT_Fixed(m) << 16};
        ASSERT_EQ(FT_Set_MM_Blend_Coordinates(face, 1, coords), 0);
        // FreeType keeps the PFA open while our reader takes both forms, so the PFB is checked
        // against the same outlines.
        for (bool pfb : {false, true}) {
            Read r(readFile(assembled(pfb)), m);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.masters, 2);
            for (char const* name : {"A", "B"})
                EXPECT_EQ(ours(r.glyph(name)), freetype(face, name)) << name << " master " << m << (pfb ? " pfb" : "");
        }
    }
    // The face goes first because it belongs to the library.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(T1MultipleMaster, PrivateValuesHintsAndDesignLocationOfTheSelectedMaster)
{
    // One row per requested layer, holding what the reader must pick from the blended arrays. For
    // example, BlueScale [0.04 0.05] gives 0.04 for layer 0 and 0.05 for layer 1.
    struct Case {
        int layer;
        double bottom, bottomWidth, top, topWidth, blueScale;
        unsigned blueShift;
        bool forceBold;
        std::vector<double> stems;
        double stdHW, location, hintV, hintDv;
    } const cases[] = {
        {0, 0, 10, 500, 10, 0.04, 7, false, {50, 60}, 50, 0, 0, 50},
        {1, 0, 20, 520, 10, 0.05, 9, true, {90, 100}, 90, 1000, 10, 90},
        // A layer beyond the masters selects the last one.
        {5, 0, 20, 520, 10, 0.05, 9, true, {90, 100}, 90, 1000, 10, 90},
    };
    std::string const bytes = readFile(assembled(false));
    for (Case const& c : cases) {
        Read r(bytes, c.layer);
        ASSERT_TRUE(r.ok) << r.error;
        ts::Font::Hinting const& h = r.package->font->hinting;
        ASSERT_EQ(h.t1zones.size(), 2u) << c.layer;
        EXPECT_EQ(h.t1zones[0].position, c.bottom) << c.layer;
        EXPECT_EQ(h.t1zones[0].width, c.bottomWidth) << c.layer;
        EXPECT_EQ(h.t1zones[1].position, c.top) << c.layer;
        EXPECT_EQ(h.t1zones[1].width, c.topWidth) << c.layer;
        EXPECT_DOUBLE_EQ(h.blueScale, c.blueScale) << c.layer;
        EXPECT_EQ(h.blueShift, c.blueShift) << c.layer;
        EXPECT_EQ(h.forceBold, c.forceBold) << c.layer;
        std::vector<double> stems;
        for (ts::Stem const& s : h.t1stemsH) stems.push_back(s.value);
        EXPECT_EQ(stems, c.stems) << c.layer;
        ASSERT_FALSE(h.t1stemsH.empty());
        EXPECT_EQ(h.t1stemsH.front().name, "Hstem") << "StdHW " << c.stdHW << " names the first stem";
        // The font has one design axis, so its location is one point, whose x is the selected
        // entry of BlendDesignPositions [[0] [1000]].
        ASSERT_EQ(r.package->font->location.points.size(), 1u);
        EXPECT_EQ(r.package->font->location.points[0].x, c.location);
        ts::Layer const* body = r.glyph("A")->tsData()->bodyLayer();
        // The stem hint of A is blended like the outline: 0 50 in the first master, 10 90 in the
        // second.
        ASSERT_EQ(body->hints.size(), 1u);
        EXPECT_EQ(body->hints[0].v, c.hintV);
        EXPECT_EQ(body->hints[0].dv, c.hintDv);
    }
}

TEST(T1MultipleMaster, RefusedByDefaultAndMalformedKeys)
{
    std::string const bytes = readFile(assembled(false));
    // With singleMasterOnly set, the font is refused even though it is well formed.
    EXPECT_EQ(Read(bytes, 0, true).error, 4025);
    // Each case spoils one thing in the good source: a position that isn't whole, a map point with
    // three numbers, a single value or name where an array is due, a design map without the axis
    // types and positions that precede it, and three BlueScale values for two masters.
    struct Case {
        std::string text;
        int error;
    } const cases[] = {
        {with("[[0] [1000]]", "[[0] [999.5]]"), 4026},
        {with("/BlendDesignMap [[[0 0] [1000 1]]]", "/BlendDesignMap [[[0 0 5] [1000 1]]]"), 4016},
        {with("/BlendDesignMap [[[0 0] [1000 1]]]", "/BlendDesignMap 3"), 4019},
        {with("/BlendAxisTypes [/Weight]", "/BlendAxisTypes /Weight"), 4019},
        {with("/BlendAxisTypes [/Weight] def\n/BlendDesignPositions [[0] [1000]] def\n/BlendDesignMap [[[0 0] [1000 1]]] def",
              "/BlendDesignMap [[[0 0] [1000 1]]] def"),
         4017},
        {with("/BlueScale [0.04 0.05]", "/BlueScale [0.04 0.05 0.06]"), 4018},
    };
    for (Case const& c : cases) EXPECT_EQ(Read(assemble(c.text), 0).error, c.error) << c.text.substr(0, 400);
}

TEST(T1MultipleMaster, BlendArgumentsInCharstrings)
{
    // Two results: (10, 20) for the first master, deltas (5, -5) give (15, 15) for the second.
    std::string const moved = assemble(with("100 100 rmoveto", "10 20 5 -5 4 15 callothersubr\n\tpop\n\tpop\n\trmoveto"));
    for (int m = 0; m < 2; ++m) {
        Read r(moved, m);
        ASSERT_TRUE(r.ok) << r.error;
        ts::Glyph const* b = r.glyph("B");
        // Checked before the chain of front() calls below, which needs a body with at least one
        // node.
        ASSERT_TRUE(b && b->tsData() && b->tsData()->bodyLayer());
        ts::Node const& start = b->tsData()->bodyLayer()->shapes.front().contours.front().nodes.front();
        EXPECT_EQ(start.point.x, m == 0 ? 10 : 15);
        EXPECT_EQ(start.point.y, m == 0 ? 20 : 15);
        // The changed charstring is that of B; A must still have each master's own width.
        EXPECT_EQ(r.glyph("A")->advanceWidth, m == 0 ? 600 : 700);
    }
    // An argument count that is not results times masters costs the glyph only.
    Read wrong(assemble(with("100 100 rmoveto", "10 20 5 3 15 callothersubr\n\tpop\n\tpop\n\trmoveto")), 1);
    ASSERT_TRUE(wrong.ok) << wrong.error;
    EXPECT_EQ(wrong.glyph("B"), nullptr);
    EXPECT_NE(wrong.glyph("A"), nullptr);
}

} // namespace
