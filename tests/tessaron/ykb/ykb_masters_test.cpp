// Masters after reading, from files built byte by byte: design positions, names found from the
// instances or the axes, renamed master and mask layers, and the style of one master alone.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/ykb/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace ykbtest;

namespace {

// Design coordinates from 0 to 1, which the reader turns into a scale of 1000. With a single axis
// a1 is left at 0.
struct MasterAt {
    double a0, a1;
};

// A file of masters on the given axes with one glyph "a" and a mask of master 0; `instances` are
// (name, design value x 10000 per axis) entries of the packed instance record.
std::string mmFile(std::vector<std::string> const& axes, std::vector<MasterAt> const& masters,
                   std::vector<std::pair<std::string, std::vector<int>>> const& instances = {})
{
    Bytes body;
    // The stated counts here and in the axis record must agree with the number of records written
    // by the loops below.
    body.empty(257).record(1503, Bytes().u16(unsigned(masters.size()))).empty(513);
    body.empty(271).record(1513, Bytes().u16(unsigned(axes.size())));
    for (std::string const& a : axes) body.record(1514, a);
    // Each position record holds a number counted from 1 and four coordinates. Only two come from
    // MasterAt; the others are always 0.
    for (size_t k = 0; k < masters.size(); ++k)
        body.record(1505, Bytes().u32(uint32_t(k + 1)).f64(masters[k].a0).f64(masters[k].a1).f64(0).f64(0));
    // Without instances the record is left out entirely, so those files make the reader fall back
    // on the axes for names.
    if (!instances.empty()) {
        Bytes pa;
        pa.num(int(instances.size()));
        for (auto const& i : instances) {
            pa.str(i.first);
            for (int v : i.second) pa.num(v);
        }
        body.record(1254, pa);
    }
    body.empty(527);
    Bytes glyph;
    glyph.u8(1).u8(9).u8(7).u8(1).u8(1).str("a").u8(8).num(int(masters.size())).num(18).num(3);
    glyph.u8(0);
    // This loop and the three like it write one pair per master, with the same numbers for each.
    // The masters therefore differ only in design position, and a stated master count that
    // disagreed with the loops would throw the glyph data out of step.
    for (size_t k = 0; k < masters.size(); ++k) glyph.num(0).num(0);
    glyph.u8(1);
    for (size_t k = 0; k < masters.size(); ++k) glyph.num(100).num(0);
    glyph.u8(1);
    for (size_t k = 0; k < masters.size(); ++k) glyph.num(-50).num(100);
    glyph.u8(2);
    for (size_t k = 0; k < masters.size(); ++k) glyph.num(500).num(0);
    glyph.u8(15);
    body.record(2001, glyph);
    return file(body);
}

// Keeps the order of the masters, so an index here is the master's number.
std::vector<std::string> masterNames(Owned const& o)
{
    std::vector<std::string> out;
    for (ts::Master const& m : o.style->axes.masters) out.push_back(m.name);
    return out;
}

// Looks at the first glyph only and gives an empty list if there is none or it has no layer data.
// The names are sorted, so position says nothing about the master.
std::vector<std::string> layerNames(Owned const& o)
{
    std::vector<std::string> out;
    if (o.font->glyphs.empty() || !o.font->glyphs.front()->tsData()) return out;
    for (ts::Layer const& l : o.font->glyphs.front()->tsData()->layers) out.push_back(l.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The ends of a known axis give words, and a value between gives a short tag with the position on
// the scale of 1000: 0.25 on Contrast is "Crt250". With two axes the parts are joined, so weight 0
// and grade 0.05 make "ThinGra50".
TEST(YkbMasters, NamesFromTheAxes)
{
    struct Case {
        char const* what;
        std::vector<std::string> axes;
        std::vector<MasterAt> masters;
        std::vector<std::string> names;
    } const cases[] = {
        {"serif minimum and maximum", {"Serif"}, {{0, 0}, {1, 0}}, {"Sans", "Serif"}},
        {"another axis", {"Weight", "grade"}, {{0, 0.05}, {1, 0.05}}, {"ThinGra50", "BlackGra50"}},
        {"contrast between", {"Contrast"}, {{0, 0}, {0.25, 0}}, {"Low", "Crt250"}},
    };
    for (Case const& c : cases) {
        bool ok = false;
        auto r = readYkb(mmFile(c.axes, c.masters), -1, &ok);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(masterNames(*r), c.names) << c.what;
        // The glyph's layers must carry exactly the master names, sorted here to match layerNames.
        std::vector<std::string> layers = c.names;
        std::sort(layers.begin(), layers.end());
        EXPECT_EQ(layerNames(*r), layers) << c.what;
    }
}

// The second master is at weight 1 and width 0.5: positions 1000 and 500, classes 900 and 5. The
// first, at weight 0, gets class 100. Width 0.5 adds nothing to the name, so both are named by
// weight alone.
TEST(YkbMasters, ClassesNamesAndDesignPositions)
{
    bool ok = false;
    auto r = readYkb(mmFile({"Weight", "Width"}, {{0, 0.5}, {1, 0.5}}), -1, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(r->style->masterNames.size(), 2u);
    ts::Master const& bold = r->style->axes.masters[1];
    EXPECT_EQ(bold.position[0], 1000);
    EXPECT_EQ(bold.position[1], 500);
    EXPECT_EQ(bold.weightClass, 900);
    EXPECT_EQ(bold.widthClass, 5);
    EXPECT_EQ(r->style->masterMetrics[1].weight, 900);
    EXPECT_EQ(r->style->masterNames[1].weight, ts::Font::weightName(900));
    EXPECT_EQ(r->style->masterNames[0].weight, ts::Font::weightName(100));
    EXPECT_TRUE(r->style->masterNames[1].psn.empty());
    EXPECT_EQ(masterNames(*r), (std::vector<std::string>{ts::Font::weightName(100), ts::Font::weightName(900)}));
}

TEST(YkbMasters, NamesFromInstancesAndClashes)
{
    bool ok = false;
    // Only master 0 sits on a named instance; master 1 keeps the name its position gave it.
    auto r = readYkb(mmFile({"Weight"}, {{0, 0}, {1, 0}}, {{"Light", {0, 0, 0, 0}}, {"", {10000000, 0, 0, 0}}}), -1, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> names = masterNames(*r);
    EXPECT_EQ(names[0], "Light");
    EXPECT_NE(names[1], "Light");
    EXPECT_NE(names[1], "");
    std::vector<std::string> const layers = layerNames(*r);
    EXPECT_NE(std::find(layers.begin(), layers.end(), "Light"), layers.end());

    // Two masters that would both be "Gra50": the second keeps its own name.
    auto twice = readYkb(mmFile({"grade"}, {{0.05, 0}, {0.0505, 0}}), -1, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> const t = masterNames(*twice);
    EXPECT_EQ(t[0], "Gra50");
    EXPECT_NE(t[1], t[0]);
}

// Uses the parser directly: go has to read the file first, and then fillStyleInfo can be asked for
// either master, in any order, from that one pass.
TEST(YkbMasters, StyleOfOneMaster)
{
    std::string const bytes = mmFile({"Weight", "Width"}, {{0, 0.5}, {1, 0.25}});
    std::unique_ptr<Owned> out(new Owned);
    std::istringstream is(bytes);
    ykb::Parser reader(out->package, &is);
    ts::Options::YkbImport options;
    ASSERT_TRUE(reader.go(1, &options));
    reader.fillStyleInfo(out->style, 1);
    // Unlike the master's weight class, which ends at 900, this number follows the position itself
    // up to the limit of 950.
    EXPECT_EQ(out->style->metrics.weight, 950) << "1000 is clamped";
    EXPECT_EQ(out->style->metrics.width, 3) << "2.5 rounds away from zero";
    EXPECT_EQ(out->style->names.weight, ts::Font::weightName(950));
    // The weight is given as 900 here although the metrics say 950, while the width is the plain
    // position: 0.25 gives 250.
    EXPECT_EQ(out->style->names.dict["master_location"], "wt=900,wd=250");
    // Fills the same style a second time, so the checks below also show that values of master 1
    // are overwritten. Position 0 gives weight 100 and not 0.
    reader.fillStyleInfo(out->style, 0);
    EXPECT_EQ(out->style->metrics.weight, 100);
    EXPECT_EQ(out->style->metrics.width, 5);
    EXPECT_EQ(out->style->names.dict["master_location"], "wt=100,wd=500");
}

} // namespace
