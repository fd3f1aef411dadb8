/*
 * Builds small packages in memory, runs io::Parser::processPackage on them and checks what it
 * changes in metrics, glyph names, glyph order and node flags. The Made fixture supplies a style,
 * a font and a one-node glyph per name; its kind argument is stored in font->source.kind, on which
 * several of the expected steps depend. A test adjusts metrics after construction, makes one
 * processPackage call per fixture and then reads the result through the fixture's raw pointers.
 */
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The tests go on using style and font after their remove() calls, so from then on it is the
// package that keeps them alive. A Made must not be copied, as both copies would delete the same
// package.
struct Made {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package;
    Made(int kind, const std::vector<std::string>& names) {
        // A static initialiser runs once per process, so the table is read for the first fixture
        // only, and not at all if it was already filled.
        static bool loaded = [] {
            std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
            return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
        }();
        EXPECT_TRUE(loaded);
        font->source.kind = kind;
        style->metrics.upm = 1000;
        style->metrics.ascender = 800;
        int i = 0;
        for (const std::string& n : names) {
            ts::Glyph* g = new ts::Glyph(n);
            g->index = i++;
            ts::Layer* l = g->tsDataCreate()->bodyLayerStrict();
            ts::Contour c;
            ts::Node node(ts::Node::On, ts::Point(1, 2));
            node.flags = 0xF;  // both interpolation marks, the G2 mark and a selection
            c.nodes.push_back(node);
            ts::Shape s;
            s.addContour(c);
            if (l)
                l->shapes.push_back(s);
            font->glyphs.push_back(g);
        }
        package = new ts::Package(style, font);
        style->remove();
        font->remove();
    }
    ~Made() { delete package; }
    std::vector<std::string> names() const {
        std::vector<std::string> r;
        for (ts::Glyph* g : font->glyphs)
            r.push_back(g->name);
        return r;
    }
    // Needs at least one name passed to the constructor, since front() is undefined on an empty
    // list.
    uint32_t firstNodeFlags() {
        return font->glyphs.front()->tsData()->bodyLayerStrict()->shapes.front().contours.front().nodes.front().flags;
    }
};

TEST(IoProcessPackage, RepairsZeroEmAndAscender) {
    Made m(io::skTrueType, {"A"});
    m.style->metrics.upm = 0;
    m.style->metrics.ascender = 0;
    testing::internal::CaptureStderr();
    io::Parser::processPackage(m.package, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.style->metrics.upm, 1000);
    EXPECT_EQ(m.style->metrics.ascender, 750);
    EXPECT_EQ(err, "Error: UPM is zero, assigning 1000\nWarning: ascender is zero, assigning 750\n");
}

TEST(IoProcessPackage, ProjectKindsAreOnlyRepaired) {
    // The option asks for interpolation marks to be cleared, yet for kind 20 the flags stay 0xF
    // and the duplicate name stays; only the zero em is mended.
    Made m(20, {"A", "A"});
    m.style->metrics.upm = 0;
    ts::Options o;
    o.font.detectInterpolation = false;
    testing::internal::CaptureStderr();
    io::Parser::processPackage(m.package, &o);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.style->metrics.upm, 1000);
    EXPECT_EQ(m.names(), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(m.firstNodeFlags(), 0xFu);
}

TEST(IoProcessPackage, UniqueNamesForUfoAndLegacyFonts) {
    for (int kind : {io::skUfo, io::skZov}) {
        Made m(kind, {"A", "A", "B", "A", ""});
        io::Parser::processPackage(m.package, nullptr);
        // The first holder keeps its name and later ones are numbered in glyph order, so the A at
        // index 3 becomes A.2. An empty name is left alone.
        EXPECT_EQ(m.names(), (std::vector<std::string>{"A", "A.1", "B", "A.2", ""}));
    }
    Made plain(io::skTrueType, {"A", "A"});
    io::Parser::processPackage(plain.package, nullptr);
    EXPECT_EQ(plain.names(), (std::vector<std::string>{"A", "A"}));
}

TEST(IoProcessPackage, NodeMarksClearedAsOptionsSay) {
    struct Case {
        bool interpolation, g2;
        // Switching off detectInterpolation clears bits 0x3 and switching off detectG2 clears 0x4,
        // so 0xF becomes 0xC, 0xB or, with both off, 0x8.
        uint32_t flags;
    } cases[] = {{true, true, 0xF}, {true, false, 0xB}, {false, true, 0xC}, {false, false, 0x8}};
    for (const Case& c : cases) {
        Made m(io::skCFF, {"A"});
        ts::Options o;
        o.font.detectInterpolation = c.interpolation;
        o.font.detectG2 = c.g2;
        io::Parser::processPackage(m.package, &o);
        EXPECT_EQ(m.firstNodeFlags(), c.flags);
    }
}

TEST(IoProcessPackage, TypeOneFontsGetTheSpecialGlyphsFirst) {
    Made t1(io::skType1, {"B", "space", "A", ".notdef"});
    io::Parser::processPackage(t1.package, nullptr);
    const auto n = t1.names();
    // Only the first two places are checked; the order of A and B after them is left open.
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], ".notdef");
    EXPECT_EQ(n[1], "space");
    // A legacy font keeps its order without the option.
    Made zov(io::skZov, {"B", "space", ".notdef"});
    io::Parser::processPackage(zov.package, nullptr);
    EXPECT_EQ(zov.names(), (std::vector<std::string>{"B", "space", ".notdef"}));
    Made zov2(io::skZov, {"B", "space", ".notdef"});
    ts::Options o;
    o.ykbimport.fixOrdering = true;
    io::Parser::processPackage(zov2.package, &o);
    EXPECT_EQ(zov2.names()[0], ".notdef");
}

TEST(IoProcessPackage, CaretOffsetOfItalics) {
    Made m(io::skTrueType, {"A"});
    m.style->metrics.italicAngle = -12;
    m.style->metrics.caretOffset = 0;
    io::Parser::processPackage(m.package, nullptr);
    // A zero offset counts as unset and is filled in for a slanted style; the 7 further down was
    // set and is kept.
    EXPECT_EQ(m.style->metrics.caretOffset, -53);
    Made k(io::skTrueType, {"A"});
    k.style->metrics.italicAngle = -12;
    k.style->metrics.caretOffset = 7;
    io::Parser::processPackage(k.package, nullptr);
    EXPECT_EQ(k.style->metrics.caretOffset, 7);
}

} // namespace
