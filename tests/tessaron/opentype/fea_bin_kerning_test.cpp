// Kerning from compiled positioning: the pairs our kerning model takes from the GPOS "kern"
// feature of Debian fonts against fontTools and HarfBuzz, the merge decisions of the conversion,
// and the kern feature made from a kerning.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/variation/layout_kerning.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace layouttest;

namespace {

// Flattens a kerning, group kerning included, into a map from glyph-name pair to value. Pairs of
// value 0 are left out, as they are when the oracle's list is read, so two such maps can be
// compared with == and an absent key means no kerning.
std::map<std::pair<std::string, std::string>, int> modelPairs(const ts::Kerning& k)
{
    std::list<ts::Pair> pairs;
    k.getGlyphPairs(pairs);
    std::map<std::pair<std::string, std::string>, int> out;
    for (const ts::Pair& p : pairs)
        if (p.value != 0)
            out[{p.first, p.second}] = int(p.value);
    return out;
}

// Fills data from the GPOS table of a real font: the oracle script extracts the table and the
// glyph list into dir, the glyph order is read back, and the binary is parsed with it. The order
// must belong to the same font, because the table refers to glyphs by number. The function returns
// void because ASSERT_TRUE leaves by a plain return.
void loadGpos(otl::FeaBinData& data, const std::string& font, const std::string& dir)
{
    run("mkdir -p " + dir);
    run(std::string(ORVANTA_PYTHON) + " " + oracle() + " extract " + font + " " + dir);
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    std::stringstream in(readFile(dir + "/GPOS.bin"), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    ASSERT_TRUE(data.loadBinaryTable(&s, otl::GPOS, order));
}

// Builds a pair lookup with a single empty subtable and hooks it to the kern feature of latn/dflt.
// The caller then fills the format1 or format2 member that goes with the format it asked for. Ids
// are appended to the feature in call order, so the tests call this in the order the subtables
// should be read.
otl::Lookup* pairLookup(otl::FeaturesData& d, int32_t id, uint16_t format)
{
    otl::Lookup* l = d.lookupsTable.createLookup(id);
    l->tableType = otl::GPOS;
    l->lookupType = otl::GPosPair;
    l->addSubtable(new otl::LpPair(&d.lookupsTable.namedCoverages, format));
    otl::Language& dflt = d.scripts.createNew(ot::Tag("latn")).languages[ot::Tag("dflt")];
    dflt.tag = ot::Tag("dflt");
    otl::FeatureTable& kern = dflt.features[ot::Tag("kern")];
    kern.tag = ot::Tag("kern");
    kern.lookups.push_back(id);
    return l;
}

// The casts narrow to the 16-bit fields of a GPOS value, so arguments have to lie within -32768 to
// 32767.
otl::GPosValue adv(int x, int placement = 0)
{
    otl::GPosValue v;
    v.xAdvance = int16_t(x);
    v.xPlacement = int16_t(placement);
    return v;
}

unsigned id(const char* name) { return otl::_names.id(name); }

} // namespace

TEST(FeaBinKerning, PairsOfDebianFontsEqualFontToolsAndHarfBuzz)
{
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                 {"liberation", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
                 {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
                 {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"},
                 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        otl::FeaBinData data(nullptr, nullptr);
        loadGpos(data, c.path, std::string(ORVANTA_BINARY_DIR) + "/layout_kerning/" + c.name);
        ts::Kerning kerning;
        ASSERT_TRUE(data.loadKerningFromKernFeature(kerning, otl::KernConvFlat, nullptr));
        const auto ours = modelPairs(kerning);
        std::map<std::pair<std::string, std::string>, int> theirs;
        for (const std::string& l : lines(run(std::string(ORVANTA_PYTHON) + " " + oracle() + " pairs " + c.path))) {
            std::istringstream in(l);
            std::string a, b;
            int v;
            if (in >> a >> b >> v && v != 0)
                theirs[{a, b}] = v;
        }
        // Two empty maps would compare equal, so a font that yields no pairs must fail here.
        EXPECT_GT(theirs.size(), 100u);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
        if (ours != theirs) {
            // One counter serves both loops and counts differing pairs, printed or not. With 12
            // differences in the first loop, 10 are printed and the counter stands at 12, which
            // leaves room for 8 of the pairs found only on our side.
            int shown = 0;
            for (const auto& p : theirs) {
                auto it = ours.find(p.first);
                if ((it == ours.end() || it->second != p.second) && shown++ < 10)
                    ADD_FAILURE() << p.first.first << " " << p.first.second << " " << p.second << " ours "
                                  << (it == ours.end() ? std::string("none") : std::to_string(it->second));
            }
            for (const auto& p : ours)
                if (!theirs.count(p.first) && shown++ < 20)
                    ADD_FAILURE() << "only ours " << p.first.first << " " << p.first.second << " " << p.second;
        }

        // HarfBuzz: the advance each glyph loses to kerning is the pair value with the next glyph.
        auto glyphs = [&](const std::string& features) {
            // Names and advances are taken from separate runs: the first gives something like
            // [A|V], the second [36+1200|57+1100]. The second run uses glyph numbers, so the first
            // '+' in an item starts the advance and can't belong to a glyph name.
            std::vector<std::pair<std::string, int>> out;
            std::string text = run("hb-shape --no-positions --no-clusters --features=" + features + " " + c.path +
                                   " 'AVATAR Tyrol Wa To LT'");
            std::string adv = run("hb-shape --no-glyph-names --no-clusters --features=" + features + " " + c.path +
                                  " 'AVATAR Tyrol Wa To LT'");
            std::istringstream names(text.substr(1, text.find(']') - 1)), advances(adv.substr(1, adv.find(']') - 1));
            std::string n, a;
            while (std::getline(names, n, '|') && std::getline(advances, a, '|'))
                out.emplace_back(n, std::stoi(a.substr(a.find('+') + 1)));
            return out;
        };
        const auto kerned = glyphs("kern"), plain = glyphs("-kern");
        ASSERT_EQ(kerned.size(), plain.size());
        int checked = 0;
        // The last glyph has no right neighbour. Writing i + 1 < size() also avoids the
        // wrap-around that size() - 1 would give for an empty result.
        for (size_t i = 0; i + 1 < kerned.size(); ++i) {
            auto it = ours.find({kerned[i].first, kerned[i + 1].first});
            const int value = it == ours.end() ? 0 : it->second;
            EXPECT_EQ(kerned[i].second - plain[i].second, value) << kerned[i].first << " " << kerned[i + 1].first;
            checked += value != 0;
        }
        // Unkerned neighbours pass with 0 on both sides, so more than three pairs with a real
        // value are required before a font counts as compared.
        EXPECT_GT(checked, 3);
    }
}

TEST(FeaBinKerning, ByFormatMergesWhenClassesComeBeforeGlyphPairs)
{
    // Classes first, then a glyph pair subtable: the conversion merges everything into glyph pairs
    // and groups them anew; the first subtable still wins a pair given twice.
    otl::FeaBinData data(nullptr, nullptr);
    otl::Lookup* classes = pairLookup(data.gpos, 1, 2);
    otl::LpPairFormat2Impl& f2 = *static_cast<otl::LpPair*>(classes->subtables.front())->format2;
    f2.classesLeft.setClassGlyphs(1, {id("kA"), id("kB")});
    f2.classesRight.setClassGlyphs(1, {id("kV")});
    // Class 1 on the left against class 1 on the right at -40 stands for two glyph pairs, kA kV
    // and kB kV.
    f2.pairs.emplace_back(1, 1, adv(-40), otl::GPosValue());
    otl::Lookup* glyphPairs = pairLookup(data.gpos, 2, 1);
    auto& f1 = static_cast<otl::LpPair*>(glyphPairs->subtables.front())->format1->pairs;
    f1.emplace_back(id("kA"), id("kV"), adv(-90), otl::GPosValue());
    f1.emplace_back(id("kC"), id("kV"), adv(0), adv(-15)); // value on the second glyph: dropped
    f1.emplace_back(id("kD"), id("kV"), adv(-5, 3), otl::GPosValue()); // placement: sides swapped
    ts::Kerning k;
    ASSERT_TRUE(data.loadKerningFromKernFeature(k, otl::KernConvByFormat, nullptr));
    const auto pairs = modelPairs(k);
    EXPECT_EQ(pairs.at({"kA", "kV"}), -40);
    EXPECT_EQ(pairs.at({"kB", "kV"}), -40);
    EXPECT_EQ(pairs.count({"kC", "kV"}), 0u);
    // kD kV carried a placement of 3, so it is found as kV kD, with its advance of -5 kept.
    EXPECT_EQ(pairs.at({"kV", "kD"}), -5);

    // Glyph pairs first (exceptions, then classes): one by one, glyph pairs and group kerning.
    otl::FeaBinData usual(nullptr, nullptr);
    otl::Lookup* exceptions = pairLookup(usual.gpos, 1, 1);
    static_cast<otl::LpPair*>(exceptions->subtables.front())
        ->format1->pairs.emplace_back(id("kA"), id("kV"), adv(-90), otl::GPosValue());
    otl::Lookup* later = pairLookup(usual.gpos, 2, 2);
    otl::LpPairFormat2Impl& g2 = *static_cast<otl::LpPair*>(later->subtables.front())->format2;
    g2.classesLeft.setClassGlyphs(1, {id("kA"), id("kB")});
    g2.classesRight.setClassGlyphs(1, {id("kV")});
    g2.pairs.emplace_back(1, 1, adv(-40), otl::GPosValue());
    ts::Kerning u;
    ASSERT_TRUE(usual.loadKerningFromKernFeature(u, otl::KernConvByFormat, nullptr));
    // In this order nothing has to be merged: the class pair stays group kerning, and the glyph
    // pair overrides it when modelPairs flattens. That gives -90 for kA kV, while kB kV keeps -40
    // from the group.
    EXPECT_TRUE(u.hasGroupKerning());
    const auto flat = modelPairs(u);
    EXPECT_EQ(flat.at({"kA", "kV"}), -90);
    EXPECT_EQ(flat.at({"kB", "kV"}), -40);

    otl::FeaBinData none(nullptr, nullptr);
    EXPECT_FALSE(none.loadKerningFromKernFeature(u, otl::KernConvFlat, nullptr));
}

TEST(FeaBinKerning, DuplicateGlyphsInKernClassesOfOneSide)
{
    otl::FeaBinData data(nullptr, nullptr);
    auto add = [&](const char* name, std::list<unsigned> glyphs, ts::KerningGroupMode mode) {
        otl::NamedCoverage& c = data.namedCoverages.add(name, glyphs);
        c.kernClass = true;
        c.kernMode = mode;
    };
    add("@L1", {id("kA"), id("kB")}, ts::KernLeft);
    add("@R1", {id("kA"), id("kC")}, ts::KernRight);
    // kA is in both classes, but one is a left class and the other a right one, so it is no
    // duplicate. @L2 then repeats kB from @L1 on the same side, which is one.
    EXPECT_FALSE(data.findDuplicateGlyphsInKernClasses());
    add("@L2", {id("kB"), id("kD")}, ts::KernLeft);
    EXPECT_TRUE(data.findDuplicateGlyphsInKernClasses());
}

TEST(FeaBinKerning, KernFeatureFromKerning)
{
    ts::Kerning k;
    otl::FeaBinData empty(nullptr, nullptr);
    EXPECT_FALSE(empty.makeKernFeatureFromKerning(k));
    // i / 50 and i % 50 make every pair distinct: i = 137 gives mk2 with mr37 and the value -47 -
    // 1 = -48. Values run from -1 to -90 and are never 0, so modelPairs drops none of them in the
    // comparison below.
    for (int i = 0; i < 2049; ++i)
        k.setKerningValue(otl::_names.id("mk" + std::to_string(i / 50)), otl::_names.id("mr" + std::to_string(i % 50)),
                          -(i % 90) - 1, false);
    otl::FeaBinData data(nullptr, nullptr);
    // An existing "latn" script with a "DFLT" language takes the feature there.
    otl::Language& deflt = data.gpos.scripts.createNew(ot::Tag("latn")).languages[ot::Tag("DFLT")];
    deflt.tag = ot::Tag("DFLT");
    ASSERT_TRUE(data.makeKernFeatureFromKerning(k));
    // The first call already made a kern feature, so the second one is refused.
    EXPECT_FALSE(data.makeKernFeatureFromKerning(k));
    const otl::Lookup* l = data.gpos.lookupsTable.get(1);
    ASSERT_NE(l, nullptr);
    // 2049 pairs come out as a class subtable (format 2), while the single pair at the end of the
    // test gives a glyph pair subtable (format 1).
    EXPECT_EQ(static_cast<const otl::LpPair*>(l->subtables.front())->format, 2);
    EXPECT_EQ(data.gpos.scripts.at(ot::Tag("latn")).languages.count(ot::Tag("dflt")), 0u);
    EXPECT_EQ(deflt.features.at(ot::Tag("kern")).lookups, (std::vector<int32_t>{1}));
    EXPECT_EQ(data.gpos.scripts.at(ot::Tag("DFLT")).languages.at(ot::Tag("dflt")).features.count(ot::Tag("kern")), 1u);
    ts::Kerning back;
    ASSERT_TRUE(data.loadKerningFromKernFeature(back, otl::KernConvFlat, nullptr));
    EXPECT_EQ(modelPairs(back), modelPairs(k));

    ts::Kerning small;
    small.setKerningValue(id("kA"), id("kV"), -10, false);
    otl::FeaBinData other(nullptr, nullptr);
    ASSERT_TRUE(other.makeKernFeatureFromKerning(small));
    EXPECT_EQ(static_cast<const otl::LpPair*>(other.gpos.lookupsTable.get(1)->subtables.front())->format, 1);
}
