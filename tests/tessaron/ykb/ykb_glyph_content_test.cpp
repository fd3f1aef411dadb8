// A real font given what the format carries beyond outlines (kerning groups and pairs,
// components, hints and hint links, replacement, guides with names and colours, anchors, a
// picture, a mask, marks, notes, custom data, feature text and classes), written and read back.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <set>

using namespace ykbtest;

namespace {

// These tests need this font installed at this path; without it SetUp fails and googletest skips
// the test bodies.
char const* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Hands out the active layer itself and not a copy, so SetUp edits the glyph through it.
ts::Layer* body(ts::Glyph& g) { return g.tsDataCreate()->activeLayer(); }

// The base runs from x to x + 100 at height 0 and the last node is the tip at (x + 50, 100), the
// point by which the mask is recognised after reading.
ts::Shape triangle(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 100, 0));
    c.addNode(ts::Node::On, ts::Point(x + 50, 100));
    return ts::Shape(c);
}

// The leftmost pixel is the highest bit of its byte: x = 9 is in byte 1, shifted down by 6.
bool bit(ts::Bitmap const& b, uint32_t x, uint32_t y) { return (b.row(y)[x / 8] >> (7 - x % 8)) & 1; }

// Turns each hint into text such as "H-29/50[,]" for direction, position, width and the two linked
// nodes. Being a set, the result ignores the order of hints and merges equal ones; fractions are
// cut off by the int casts.
std::set<std::string> hintFacts(ts::Layer const& l)
{
    std::set<std::string> out;
    for (ts::Hint const& h : l.hints)
        out.insert(std::string(h.horizontal ? "H" : "V") + std::to_string(int(h.v)) + "/" + std::to_string(int(h.dv)) +
                   "[" + std::string(h.point0) + "," + std::string(h.point1) + "]");
    return out;
}

// googletest builds this fixture anew for each test: SetUp edits a loaded font, writes it and
// reads the bytes into a second one. The edited source is kept, so tests can compare against it as
// well as against fixed numbers.
class Content : public testing::Test {
protected:
    void SetUp() override
    {
        source = loadFont(kFont);
        ASSERT_TRUE(source);
        ts::Font& f = *source->font;
        // Everything below dereferences these glyphs or looks up their ids, so a font lacking one
        // has to stop here.
        for (char const* n : {"A", "V", "O", "Q", "o", "acute", "a", "b", "c"}) ASSERT_TRUE(glyphNamed(f, n)) << n;
        // Kerning, groups and classes refer to glyphs by id from this shared table, so it takes in
        // the font's glyphs before the first lookup. Both fonts are later checked through the same
        // ids.
        otl::_names.update(f.glyphs);
        auto id = [](char const* n) { return otl::_names.id(n); };

        f.kerning.appendKerningValue(ts::KerningObject(ts::glyphMode, id("A")), ts::KerningObject(ts::glyphMode, id("V")),
                                     -80);
        ts::KerningGlyphGroup* round = f.kerning.addGroup("round", std::list<unsigned>{id("O"), id("Q")}, ts::KerningLeft);
        ASSERT_TRUE(round);
        round->setMainGlyph("O");
        f.kerning.appendKerningValue(ts::KerningObject(ts::groupMode, round->nameId),
                                     ts::KerningObject(ts::glyphMode, id("A")), -30);

        auto* composite = new ts::Glyph("Aacute.test");
        composite->components.emplace_back("A", ts::Matrix());
        composite->components.emplace_back("acute", ts::Matrix(1, 0, 0, 1, 300, 250));
        composite->advanceWidth = 684;
        f.addGlyph(composite);

        ts::Glyph& o = *glyphNamed(f, "o");
        ts::Layer& l = *body(o);
        ts::Hint h;
        h.horizontal = true;
        h.v = -29;
        h.dv = 50;
        l.hints.push_back(h);
        ts::Hint v;
        v.v = 110;
        v.dv = 90;
        l.hints.push_back(v);
        // Position and width stay unset here. The hint only names nodes 0 and 3, and its numbers
        // are expected to come from them after reading.
        ts::Hint linked;
        linked.horizontal = true;
        linked.point0 = "0";
        linked.point1 = "3";
        l.hints.push_back(linked);
        // The second argument is an index into the layer's hints, so these two lines rely on the
        // horizontal hint having been pushed first and the vertical one second.
        l.hintsProgram.emplace_back(ts::HintCommand::hintH, 0);
        l.hintsProgram.emplace_back(ts::HintCommand::hintV, 1);
        ts::Guide g1;
        g1.p0 = ts::Point(0, 10);
        g1.p1 = ts::Point(100, 20);
        g1.name = "slope";
        // The 0.5 has no exact value in 8 bits, so it shows how colour is rounded. The second
        // guide gets no colour at all.
        g1.color = ts::Color(1, 0.5, 0, 1);
        ts::Guide g2;
        g2.p0 = ts::Point(50, 0);
        g2.p1 = ts::Point(60, 100);
        g2.name = "stem";
        l.guides = {g1, g2};
        ts::Anchor top;
        top.name = "top";
        // The fraction is deliberate input: the format returns 250, cut and not rounded to 251.
        top.x.value = 250.7;
        top.y.value = 700;
        top.mark = 3;
        top.data = 7;
        // The font brings anchors of its own from its mark positioning; this test follows only the one it sets.
        l.anchors.clear();
        l.anchors.push_back(top);
        l.reference = ts::Point(12, -4);
        l.mark = 120;
        o.info["note"] = "round";
        o.info["dict"] = "k=v";
        // The zero byte in the middle shows that the data is carried by length; a terminated
        // string would lose the 'z'.
        o.data = {'x', 'y', '\0', 'z'};
        // Lies above 0xFFFF, so it would not survive in 16 bits. It is added to the code points
        // the font already gives this glyph.
        o.unicodes.push_back(0x1F600);

        ts::Layer mask("mask");
        mask.service = true;
        mask.shapes.push_back(triangle(20));
        o.tsDataCreate()->layers.push_back(mask);

        ts::Layer img("img");
        img.service = true;
        ts::Shape picture;
        // 20 pixels at one bit each do not fill whole bytes: the third byte of a row has four
        // pixels and four spare bits.
        picture.picture.create(20, 2, 1);
        // Sets every third pixel, 0 to 18, in the first row, so a shifted or mirrored row would be
        // noticed.
        for (uint32_t x = 0; x < 20; x += 3) picture.picture.row(0)[x / 8] |= 0x80 >> (x % 8);
        // Byte 2 with its upper four bits set is pixels 16 to 19, the last ones of the second row.
        picture.picture.row(1)[2] = 0xF0;
        picture.matrix = ts::Matrix(0.5, 0, 0, 0.5, 100, -50);
        img.shapes.push_back(picture);
        o.tsDataCreate()->layers.push_back(img);

        ts::Guide wide;
        wide.p0 = ts::Point(0, 500);
        wide.p1 = ts::Point(100, 500);
        wide.name = "x-height";
        wide.color = ts::Color(0, 0, 1, 1);
        // Belongs to the master and not to the glyph, so it must come back in another list than
        // the two above.
        f.master.guides.push_back(wide);

        otl::LayoutFea* fea = f.getLayoutFea();
        fea->setFeaText("feature liga {\n  sub f i by fi;\n} liga;\n");
        fea->addGroup("lc", std::list<unsigned>{id("a"), id("b"), id("c")}, 0);

        // The font has to be complete by now, as only what is set before this call gets into the
        // bytes.
        bytes = writeYkb(*source->package);
        ASSERT_FALSE(bytes.empty());
        bool ok = false;
        back = readYkb(bytes, 0, &ok);
        ASSERT_TRUE(ok);
    }

    std::unique_ptr<Owned> source, back;
    std::string bytes;
};

// The group was added as "round" and is found as "_round" after reading. Its pair is looked up
// with the id of the group read back, so the test also shows that the pair still points at that
// group.
TEST_F(Content, KerningGroupsAndPairs)
{
    ts::Kerning const& k = back->font->kerning;
    ts::KerningGlyphGroup const* round = k.groups.getGroupConst("_round");
    ASSERT_TRUE(round);
    EXPECT_EQ(round->mode, ts::KerningLeft);
    EXPECT_EQ(round->glyphSet, (std::set<unsigned>{otl::_names.id("O"), otl::_names.id("Q")}));
    EXPECT_EQ(round->getMainGlyphName(), "O");
    double value = 0;
    EXPECT_TRUE(k.findKerningValue(ts::KerningObject(ts::groupMode, round->nameId),
                                   ts::KerningObject(ts::glyphMode, otl::_names.id("A")), value));
    EXPECT_EQ(value, -30);
    EXPECT_TRUE(k.findKerningValue(ts::KerningObject(ts::glyphMode, otl::_names.id("A")),
                                   ts::KerningObject(ts::glyphMode, otl::_names.id("V")), value));
    EXPECT_EQ(value, -80);
}

// The order matters as well as the offsets: the base letter is first and the accent second, moved
// by (300, 250).
TEST_F(Content, ComponentsKeepTheirGlyphsAndOffsets)
{
    ts::Glyph* g = glyphNamed(*back->font, "Aacute.test");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->components.size(), 2u);
    EXPECT_EQ(g->components.front().name, "A");
    EXPECT_EQ(g->components.back().name, "acute");
    EXPECT_EQ(g->components.back().matrix.xOffset, 300);
    EXPECT_EQ(g->components.back().matrix.yOffset, 250);
    EXPECT_EQ(g->advanceWidth, 684);
}

TEST_F(Content, HintsLinksAndReplacement)
{
    ts::Layer& l = *body(*glyphNamed(*back->font, "o"));
    ts::Layer& s = *body(*glyphNamed(*source->font, "o"));
    // The linked hint reads its position and width from the nodes it names.
    std::set<std::string> expected = hintFacts(s);
    // The source still holds the linked hint with zeros for position and width, so its entry is
    // swapped for the one computed from the outline.
    expected.erase("H0/0[0,3]");
    ts::Contour const& c = s.shapes.front().contours.front();
    auto node = [&](int i) { return std::next(c.nodes.begin(), i)->point; };
    // The position is the height of node 0, and the width is the height of node 3 less that of
    // node 0, so it can be negative.
    expected.insert("H" + std::to_string(int(node(0).y)) + "/" + std::to_string(int(node(3).y - node(0).y)) + "[0,3]");
    EXPECT_EQ(hintFacts(l), expected);
    ASSERT_EQ(l.hintsProgram.size(), 2u);
    auto cmd = l.hintsProgram.begin();
    EXPECT_EQ(cmd->code, ts::HintCommand::hintH);
    // The index is followed into the hints read back instead of being compared with 0 or 1, so the
    // check holds even if reading orders the hints differently.
    EXPECT_TRUE(l.hints[size_t(cmd->index)].horizontal);
    EXPECT_EQ(l.hints[size_t(cmd->index)].v, -29);
    ++cmd;
    EXPECT_EQ(cmd->code, ts::HintCommand::hintV);
    EXPECT_EQ(l.hints[size_t(cmd->index)].v, 110);
}

TEST_F(Content, GuidesWithNamesAndColours)
{
    ts::Layer& l = *body(*glyphNamed(*back->font, "o"));
    ASSERT_EQ(l.guides.size(), 2u);
    EXPECT_EQ(l.guides[0].name, "slope");
    EXPECT_EQ(l.guides[0].p0, ts::Point(0, 10));
    EXPECT_EQ(l.guides[0].p1, ts::Point(100, 20));
    // 0.5 times 255 is 127.5, stored as 128, so it returns as about 0.502.
    EXPECT_DOUBLE_EQ(l.guides[0].color.g, 128 / 255.0);
    EXPECT_EQ(l.guides[0].color.r, 1);
    EXPECT_EQ(l.guides[1].name, "stem");
    EXPECT_EQ(l.guides[1].p0, ts::Point(50, 0));
    EXPECT_EQ(l.guides[1].p1, ts::Point(60, 100));
    EXPECT_EQ(l.guides[1].color.a, 0) << "no colour stays no colour";
    ASSERT_EQ(back->font->master.guides.size(), 1u);
    EXPECT_EQ(back->font->master.guides[0].name, "x-height");
    EXPECT_EQ(back->font->master.guides[0].p0.y, 500);
}

TEST_F(Content, AnchorsMarksNotesAndBytes)
{
    ts::Glyph& o = *glyphNamed(*back->font, "o");
    ts::Layer& l = *body(o);
    ASSERT_EQ(l.anchors.size(), 1u);
    EXPECT_EQ(l.anchors[0].name, "top");
    EXPECT_EQ(l.anchors[0].x.value, 250);
    EXPECT_EQ(l.anchors[0].y.value, 700);
    EXPECT_EQ(l.anchors[0].mark, 3u);
    EXPECT_EQ(l.anchors[0].data, 7u);
    EXPECT_EQ(l.reference, ts::Point(12, -4));
    EXPECT_EQ(o.mark, 120);
    EXPECT_EQ(o.info["note"], "round");
    EXPECT_EQ(o.info["dict"], "k=v");
    EXPECT_EQ(o.data, (std::vector<char>{'x', 'y', '\0', 'z'}));
    // Compared with the whole source list, which covers the font's own code points as well as the
    // one added in SetUp.
    EXPECT_EQ(o.unicodes, glyphNamed(*source->font, "o")->unicodes);
}

TEST_F(Content, PictureAndMask)
{
    ts::Glyph& o = *glyphNamed(*back->font, "o");
    ts::Layer* img = o.tsData()->findLayer("img", true);
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->service);
    ASSERT_EQ(img->shapes.size(), 1u);
    ts::Bitmap const& got = img->shapes.front().picture;
    ts::Bitmap const& want = glyphNamed(*source->font, "o")->tsData()->findLayer("img", true)->shapes.front().picture;
    ASSERT_EQ(got.width, 20u);
    ASSERT_EQ(got.height, 2u);
    EXPECT_EQ(got.bpp, 1u);
    // Compares pixels and not raw bytes, so the spare bits at the end of each row do not matter.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(bit(got, x, y), bit(want, x, y)) << x << "," << y;
    EXPECT_EQ(img->shapes.front().matrix, ts::Matrix(0.5, 0, 0, 0.5, 100, -50));

    ts::Layer* mask = o.tsData()->findLayer("mask", true);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->shapes.size(), 1u);
    ASSERT_EQ(mask->shapes.front().contours.size(), 1u);
    // The tip of triangle(20): 20 + 50 across and 100 up.
    EXPECT_EQ(mask->shapes.front().contours.front().nodes.back().point, ts::Point(70, 100));
}

// The feature text must return unchanged, line breaks included, and the class must keep its glyphs
// in order.
TEST_F(Content, FeatureTextAndClasses)
{
    otl::LayoutFea const* fea = back->font->getLayoutFeaConst();
    ASSERT_TRUE(fea);
    EXPECT_EQ(fea->storedFeaText(), "feature liga {\n  sub f i by fi;\n} liga;\n");
    ts::FeaClass const* lc = fea->getGroupConst(otl::_names.id("lc"));
    ASSERT_TRUE(lc);
    EXPECT_EQ(lc->glyphs(), (std::list<unsigned>{otl::_names.id("a"), otl::_names.id("b"), otl::_names.id("c")}));
    // A kerning class is not also a feature class.
    EXPECT_FALSE(fea->getGroupConst(otl::_names.id("_round")));
}

} // namespace
