/*
 * Builds glyphs from recipe strings such as "A+acute=Aacute" in a small synthetic font and checks
 * names, widths and offsets, along with the related decomposition and alias lookups. A test
 * creates a Fixture, whose gen method calls generateGlyph with the record callback. That callback
 * appends every placed part to the global placed list, from which the tests read the positions.
 * The list is shared, so it has to be emptied before another recipe is measured; the Fixture
 * constructor does this once. Glyphs that gen returns are released by the test with remove.
 */
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphRecipe.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Placed {
    std::string name;
    ts::Matrix m;
    int ordinal;
};
std::vector<Placed> placed;

// Stores the part instead of drawing it. A null matrix is recorded as a default Matrix, so tests
// can read offsets without a null check.
bool record(ts::Package*, ts::Glyph*, ts::Glyph* source, const ts::Matrix* m, int ordinal, unsigned,
            const std::string&) {
    placed.push_back({source->name, m ? *m : ts::Matrix(), ordinal});
    return true;
}

struct Fixture {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package;
    ts::StyleMetrics metrics;

    Fixture(double upm = 1000) {
        // Nametable::T is global, so the file is read at most once per process, and only if
        // nothing else has filled the table. The static keeps the result, so a failed load is
        // reported by each later fixture too.
        static bool loaded = [] {
            std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
            return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
        }();
        EXPECT_TRUE(loaded);
        package = new ts::Package(style, font);
        // The package keeps both objects alive from here on, so the references from the two new
        // expressions are dropped. The style and font pointers are usable only while the package
        // exists.
        style->remove();
        font->remove();
        metrics.init(upm);
        metrics.capsHeight = 700;
        metrics.xHeight = 500;
        metrics.descender = -200;
        // The numbers after the code point are the advance, then left, bottom, right and top of
        // the box. The expected offsets below are worked out from them.
        add("A", 0x41, 600, 0, 0, 600, 700);
        add("acute", 0xB4, 300, 100, 550, 200, 700);
        add("ring", 0x2DA, 300, 100, 520, 200, 650);
        add("f", 0x66, 300, 0, 0, 300, 700);
        add("i", 0x69, 250, 50, 0, 200, 600);
        add("a", 0x61, 500, 50, 0, 450, 500);
        // This one pair makes a kerned ligature (280) distinguishable from plain advances (300).
        font->kerning.setKerningValue("f", "i", -20, true);
        placed.clear();
    }
    ~Fixture() { delete package; }

    void add(const char* name, unsigned u, double w, double l, double b, double r, double t) {
        ts::Glyph* g = new ts::Glyph(name);
        g->setUnicode(u);
        g->advanceWidth = w;
        ts::Contour c;
        c.nodes.emplace_back(ts::Node::Move, ts::Point(l, b));
        c.nodes.emplace_back(ts::Node::On, ts::Point(r, b));
        c.nodes.emplace_back(ts::Node::On, ts::Point(r, t));
        c.nodes.emplace_back(ts::Node::On, ts::Point(l, t));
        ts::Shape s;
        s.addContour(c);
        g->tsDataCreate()->bodyLayerStrict()->shapes.push_back(s);
        font->addGlyph(g);  // the font takes the reference over
    }

    ts::Glyph* gen(const std::string& recipe, unsigned flags = 0, const std::string& name = "") {
        return ts::generateGlyph(package, recipe, name, "", metrics, nullptr, record, false, flags);
    }
};

TEST(RecipeGenerate, MarkCentredAndRaisedOnCapital) {
    Fixture f;
    ts::Glyph* g = f.gen("A+acute=Aacute");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Aacute");
    EXPECT_EQ(g->advanceWidth, 600);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].name, "acute");
    // The middle of A lies at 300 and the middle of the mark at 150, so the mark moves right by
    // 150.
    EXPECT_DOUBLE_EQ(placed[1].m.xOffset, (600 - 300) / 2.0);
    // The rise equals capsHeight minus xHeight, 700 - 500 = 200.
    EXPECT_DOUBLE_EQ(placed[1].m.yOffset, 200);
    EXPECT_EQ(placed[1].ordinal, 1);
    g->remove();
}

TEST(RecipeGenerate, LigatureKernedAndModifierTable) {
    Fixture f;
    ts::Glyph* g = f.gen("f_i");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(placed.size(), 2u);
    // The second part starts at the advance of f plus the kerning pair, 300 - 20 = 280; the total
    // width adds the advance of i, giving 530.
    EXPECT_DOUBLE_EQ(placed[1].m.xOffset, 280);
    EXPECT_EQ(g->advanceWidth, 280 + 250);
    g->remove();

    // An em of 2000 shows that the numbers in a recipe are thousandths of the em: 50 becomes 50 *
    // 2000 / 1000 = 100 units, and -30 becomes -60. The glyph boxes and the heights set after init
    // stay the same as in the first fixture.
    Fixture big(2000);
    struct Case {
        const char* recipe;
        double dx, dy, scale;
    } cases[] = {
        {"A+<50acute", 0 - 100 - 100, 200, 1},    // left edges, 100 units further left
        {"A+>50acute", 100 + 600 - 200, 200, 1},  // right edges, 100 units further right
        {"A+|-30acute", -60, 200, 1},
        {"A+*80^acute", 150, 200, 0.8},
        {"A+~acute", 150, 0, 1},
        {"A+,acute", 150, -200, 1},
        {"a+acute", 100, 0, 1},
    };
    // With < the left edges are aligned, with > the right edges, and with | the offset is taken as
    // it is. Scaling to 80 percent leaves the offset at 150. The ~ drops the rise, the comma moves
    // the mark down to the descender, and a lowercase base gets no rise.
    for (const Case& c : cases) {
        placed.clear();
        ts::Glyph* x = big.gen(c.recipe);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(placed.size(), 2u) << c.recipe;
        EXPECT_DOUBLE_EQ(placed[1].m.xOffset, c.dx) << c.recipe;
        EXPECT_DOUBLE_EQ(placed[1].m.yOffset, c.dy) << c.recipe;
        EXPECT_DOUBLE_EQ(placed[1].m.xScale, c.scale) << c.recipe;
        x->remove();
    }
}

TEST(RecipeGenerate, SingleNamesQuotesComponentsAndMissingParts) {
    Fixture f;
    EXPECT_EQ(f.gen(""), nullptr);
    EXPECT_EQ(f.gen("A"), nullptr);  // names the new glyph itself
    // The suffix is dropped to find the source glyph a, while the new glyph keeps the full name.
    ts::Glyph* alt = f.gen("a.alt");
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->name, "a.alt");
    EXPECT_EQ(alt->advanceWidth, 500);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].name, "a");
    alt->remove();

    placed.clear();
    ts::Glyph* q = f.gen("A+'acute.case'");  // a quoted part keeps its dot; acute.case falls back to acute
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].name, "acute");
    q->remove();

    placed.clear();
    // With this flag the parts become component references carrying the same kerned offset, and
    // the callback is not called, so placed stays empty.
    ts::Glyph* c = f.gen("f_i", ts::generateComponents);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->components.size(), 2u);
    EXPECT_EQ(c->components.back().name, "i");
    EXPECT_DOUBLE_EQ(c->components.back().matrix.xOffset, 280);
    EXPECT_TRUE(placed.empty());
    c->remove();

    // None of the three parts exists, yet a glyph of width 250 comes back. A non-null result is
    // therefore no proof that parts were found.
    ts::Glyph* none = f.gen("x_y_z");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->advanceWidth, 250);
    none->remove();
}

TEST(RecipeDecompose, CharacterFromDecompositionAndName) {
    Fixture f;
    std::list<ts::Glyph*> glyphs;
    std::list<ts::Point> offsets;
    double width = 0;
    const std::vector<unsigned> aring = {0x41, 0x2DA};
    // The given code list drives the split. The ring is centred on A, 300 - 150 = 150, and the
    // width stays that of the base.
    ASSERT_TRUE(ts::decomposeCharacter(f.font, 0xC5, &aring, "", nullptr, glyphs, offsets, width));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs.back()->name, "ring");
    EXPECT_DOUBLE_EQ(offsets.back().x, 150);
    EXPECT_EQ(width, 600);
    // With no code list, the name is split at the underscore. Kerning is not applied here, so i
    // starts at 300 rather than 280 and the width is 300 + 250. The lists hold two entries, not
    // four, because earlier results are replaced.
    ASSERT_TRUE(ts::decomposeCharacter(f.font, 0xFFFFFFFF, nullptr, "f_i", nullptr, glyphs, offsets, width));
    EXPECT_EQ(glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(offsets.back().x, 300);
    EXPECT_EQ(width, 550);
    EXPECT_FALSE(ts::decomposeCharacter(f.font, 0xFFFFFFFF, nullptr, "nothing", nullptr, glyphs, offsets, width));
    // A character the font already has yields its own glyph as the only part.
    ASSERT_TRUE(ts::decomposeCharacter(f.font, 0x41, nullptr, "", nullptr, glyphs, offsets, width));
    EXPECT_EQ(glyphs.size(), 1u);
}

} // namespace

#include "tessaron/core/Encoding.h"

#include <sstream>

namespace {

TEST(RecipeAliases, SingleNameBuiltFromTheFirstAliasTheFontCanBuild) {
    // The alias table is global as well, so it is filled only when empty. The first Aring entry
    // needs a glyph named missing, which the fixture lacks, so the second one has to be chosen.
    if (ts::Encodings::T.aliases.empty()) {
        std::istringstream in("%%ORVANTA ALIASES\nAring A+missing\nAring A+ring\n");
        ASSERT_TRUE(ts::Encodings::T.loadAliases(&in));
    }
    Fixture f;
    char out[64];
    // The limit of 63 leaves one byte of the buffer for the terminating zero.
    ASSERT_TRUE(ts::applyAliases(f.font, "Aring", out, 63));
    EXPECT_STREQ(out, "A+ring");
    EXPECT_FALSE(ts::applyAliases(f.font, "Eacute", out, 63));
    // A single name with no glyph of its own goes through the alias, and the ring lands where
    // "A+ring" would put it.
    ts::Glyph* g = f.gen("Aring");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Aring");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].name, "ring");
    EXPECT_DOUBLE_EQ(placed[1].m.xOffset, 150);
    EXPECT_DOUBLE_EQ(placed[1].m.yOffset, 200);
    g->remove();
}

} // namespace
