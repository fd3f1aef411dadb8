// Kerning of each master from a variable font's GPOS: fontmake builds the font from two UFO masters,
// and the per-master pairs read through GDEF's item variation store equal the masters' kerning
// as ufoLib2 reads it.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/VarDeltaInfo.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/variation/layout_kerning.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace layouttest;

namespace {

using Pairs = std::map<std::pair<std::string, std::string>, int>;

const std::string& variableKerningFixture()
{
    static const std::string dir = [] {
        const std::string d = std::string(ORVANTA_BINARY_DIR) + "/variable_kerning_fixture";
        const std::string maker = std::string(ORVANTA_SOURCE_DIR) + "/tools/variable_kerning_fixture.py";
        const int lock = ::open((d + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        if (!exists(d + "/pairs") || mtime(d + "/pairs") < mtime(maker)) {
            run("rm -rf " + d + " " + d + ".part");
            run(std::string(ORVANTA_PYTHON) + " " + maker + " make " + d + ".part");
            run("mv " + d + ".part " + d);
        }
        if (lock >= 0)
            ::close(lock);
        return d;
    }();
    return dir;
}

Pairs modelPairs(const ts::Kerning& k)
{
    std::list<ts::Pair> pairs;
    k.getGlyphPairs(pairs);
    Pairs out;
    for (const ts::Pair& p : pairs)
        if (p.value != 0)
            out[{p.first, p.second}] = int(p.value);
    return out;
}

TEST(VariableKerning, EachMastersPairsComeFromTheVariationStore)
{
    const std::string& dir = variableKerningFixture();
    ASSERT_TRUE(exists(dir + "/pairs")) << dir;
    std::map<std::string, Pairs> theirs;
    for (const std::string& l : lines(readFile(dir + "/pairs"))) {
        std::istringstream in(l);
        std::string master, a, b;
        int v;
        if (in >> master >> a >> b >> v && v != 0)
            theirs[master][{a, b}] = v;
    }
    ASSERT_EQ(theirs.size(), 2u);

    otl::FeaBinData data(nullptr, nullptr);
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    for (const auto& t : {std::make_pair("GDEF", otl::GDEF), std::make_pair("GPOS", otl::GPOS)}) {
        std::stringstream in(readFile(dir + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        ASSERT_TRUE(data.loadBinaryTable(&s, t.second, order)) << t.first;
    }
    ASSERT_NE(data.gdef->itemVarStore, nullptr);

    // Light is the default master at the axis minimum, Bold sits at its maximum.
    otl::VarDeltaInfo light, bold;
    light.store = bold.store = data.gdef->itemVarStore;
    light.coordinates = {0.0};
    bold.coordinates = {1.0};
    ts::Kerning kLight, kBold;
    ASSERT_TRUE(data.loadKerningFromKernFeature({&kLight, &kBold}, otl::KernConvFlat, {&light, &bold}));
    EXPECT_EQ(modelPairs(kLight), theirs["Light"]);
    EXPECT_EQ(modelPairs(kBold), theirs["Bold"]);

    // Without deltas only the default values remain, for every master alike.
    ts::Kerning plain;
    ASSERT_TRUE(data.loadKerningFromKernFeature(plain, otl::KernConvFlat, nullptr));
    EXPECT_EQ(modelPairs(plain), theirs["Light"]);
}

} // namespace
