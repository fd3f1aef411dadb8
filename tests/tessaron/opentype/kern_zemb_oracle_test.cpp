// The class-based kern feature against fontTools and HarfBuzz: the generated text compiled by
// feaLib gives every glyph pair the kerning model's value, on a font made by the test and on the
// kerning of Debian fonts read from their GPOS; the compiled subtables stay within the limits.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/KernData.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/variation/layout_kerning.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <sstream>

using namespace layouttest;

namespace {

uint32_t id(const std::string& n) { return otl::_names.id(n); }
ts::KerningObject glyph(const std::string& n) { return ts::KerningObject(ts::glyphMode, id(n)); }
ts::KerningObject group(const std::string& n) { return ts::KerningObject(ts::groupMode, id(n)); }

// Fonts are given up through remove() and not through delete. Held this way, a font is also
// released when a failed ASSERT leaves the test early.
struct FontDeleter {
    void operator()(ts::Font* f) const { f->remove(); }
};
using FontPtr = std::unique_ptr<ts::Font, FontDeleter>;

// The process id keeps the files of parallel test runs apart.
std::string tmp(const std::string& name) { return testing::TempDir() + std::to_string(::getpid()) + "_" + name; }

std::string kernOracle() { return std::string(ORVANTA_SOURCE_DIR) + "/tools/kerning_oracle.py"; }

using PairMap = std::map<std::pair<std::string, std::string>, int>;

// Reads lines of the form "left right value". Lines that do not parse are skipped and zeros are
// left out, just as modelPairs leaves them out, so that the two maps can be compared directly. If
// a pair occurs twice, the last value stands.
PairMap readPairs(const std::string& text)
{
    PairMap out;
    for (const std::string& l : lines(text)) {
        std::istringstream in(l);
        std::string a, b;
        int v;
        if (in >> a >> b >> v && v != 0)
            out[{a, b}] = v;
    }
    return out;
}

// Asks the model for every ordered pair, 14 x 14 = 196 questions for the small font, so class
// values and glyph exceptions come out already resolved. The cost grows with the square of the
// glyph count, which is why the test on real fonts uses getGlyphPairs instead.
PairMap modelPairs(ts::Kerning& k, const std::list<std::string>& glyphs)
{
    PairMap out;
    for (const std::string& a : glyphs)
        for (const std::string& b : glyphs) {
            double v = 0;
            // Values are cut to whole units before the test for zero: 0.6 counts as no kerning and
            // -20.7 as -20.
            if (k.getKerningPairValue(id(a), id(b), v) && int(v) != 0)
                out[{a, b}] = int(v);
        }
    return out;
}

// Names some of the pairs in which two maps differ. The counter covers both loops and also counts
// differences that are not printed: the first loop prints at most 10, the second only while the
// shared count is below 20.
void showDifferences(const PairMap& ours, const PairMap& theirs)
{
    int shown = 0;
    for (const auto& p : theirs) {
        auto it = ours.find(p.first);
        // The counter stands last in the condition, so pairs that agree do not advance it.
        if ((it == ours.end() || it->second != p.second) && shown++ < 10)
            ADD_FAILURE() << p.first.first << " " << p.first.second << " compiled " << p.second << " model "
                          << (it == ours.end() ? std::string("none") : std::to_string(it->second));
    }
    for (const auto& p : ours)
        if (!theirs.count(p.first) && shown++ < 20)
            ADD_FAILURE() << "only in the model " << p.first.first << " " << p.first.second << " " << p.second;
}

} // namespace

TEST(KernZembOracle, HarfBuzzKernsEveryPairOfASmallFont)
{
    // This order is used twice, for the font built here and for the glyph list handed to the
    // oracle script.
    const std::list<std::string> names = {"A", "V", "W", "Y", "T", "O", "Q", "o", "e", "a", "period", "comma", "quoteright", "quotedbl"};
    FontPtr font(new ts::Font());
    for (const std::string& n : names)
        font->addGlyph(new ts::Glyph(n));
    ts::Kerning k;
    k.addGroup("A_1ST", std::list<unsigned>{id("A")}, ts::KernLeft);
    k.addGroup("V_1ST", std::list<unsigned>{id("V"), id("W"), id("Y")}, ts::KernLeft);
    k.addGroup("O_2ND", std::list<unsigned>{id("O"), id("Q")}, ts::KernRight);
    k.addGroup("o_2ND", std::list<unsigned>{id("o"), id("e"), id("a")}, ts::KernRight);
    k.addGroup("q_2ND_EXCEPT", std::list<unsigned>{id("quoteright"), id("quotedbl")}, ts::KernRight);
    k.addGroup("P_2ND", std::list<unsigned>{id("period"), id("comma")}, ts::KernRight);
    // The three class pairs and the exception class below cover 3 x (3 + 2 + 2 + 2) = 27 glyph
    // pairs between V, W, Y and the second-side groups.
    k.setKerningValue(group("V_1ST"), group("o_2ND"), -60, true);
    k.setKerningValue(group("V_1ST"), group("P_2ND"), -90, true);
    k.setKerningValue(group("V_1ST"), group("O_2ND"), -20, true);
    k.setKerningValue(group("V_1ST"), group("q_2ND_EXCEPT"), -35, true); // exception class: glyph pairs
    // Overrides the -60 that W e would get from V_1ST and o_2ND; V e and Y e keep -60.
    k.setKerningValue(glyph("W"), glyph("e"), -45, true);                // glyph exception
    k.setKerningValue(glyph("W"), glyph("a"), -60, true);                // equals its classes: reduced
    k.setKerningValue(group("A_1ST"), glyph("V"), -70, true);            // one-glyph class, glyph
    k.setKerningValue(glyph("T"), group("o_2ND"), -75, true);            // glyph, class
    // An exception to the line above: T o and T e stay at -75 and T a becomes -65.
    k.setKerningValue(glyph("T"), glyph("a"), -65, true);
    k.setKerningValue(glyph("A"), group("O_2ND"), -30, true);
    k.setKerningValue(glyph("T"), glyph("O"), 0, false); // a zero that overrides nothing stores nothing

    otl::LayoutFea* fea = font->getLayoutFea();
    fea->setFeaText("languagesystem DFLT dflt;\n");
    ASSERT_TRUE(fea->makeKernFeatureFromKerningZEMB(nullptr, k, nullptr, font.get()));
    const std::string text = fea->storedFeaText();
    // The text is matched literally, including the two spaces before the brace.
    EXPECT_NE(text.find("lookup KERN_LTR  {"), std::string::npos) << text;
    // A group becomes a feature class named "@_" plus the group's name, and its members are listed
    // in the order they were added.
    EXPECT_NE(text.find("@_V_1ST = [V W Y];"), std::string::npos) << text;
    // The generated classes are the layout's kern classes now.
    bool special = false;
    for (const ts::FeaClass& g : fea->kernFeatureClasses)
        special |= g.name() == "@_V_1ST";
    EXPECT_TRUE(special);

    const std::string glyphsFile = tmp("kz_glyphs"), feaFile = tmp("kz.fea"), dir = tmp("kz_out");
    std::string glyphs;
    for (const std::string& n : names)
        glyphs += n + "\n";
    // The script takes one glyph name per line, the feature text and a directory for its output.
    // It prints the kerned pairs, which readPairs takes from its standard output.
    writeFile(glyphsFile, glyphs);
    writeFile(feaFile, text);
    run("mkdir -p " + dir);
    int status = -1;
    const std::string shaped =
        run(std::string(ORVANTA_PYTHON) + " " + kernOracle() + " fea " + glyphsFile + " " + feaFile + " " + dir,
            &status);
    // status starts at -1, so a run that never sets it counts as failed too.
    ASSERT_EQ(status, 0) << shaped << text;
    const PairMap theirs = readPairs(shaped);
    const PairMap ours = modelPairs(k, names);
    // Two empty maps would also be equal. The model should give 33 pairs: 27 for V, W and Y, three
    // for T, two for A with O and Q, and A V; the zero of T O is left out.
    EXPECT_GT(ours.size(), 20u);
    EXPECT_EQ(ours, theirs) << text;
    if (ours != theirs)
        showDifferences(ours, theirs);
    run("rm -rf " + dir + " " + glyphsFile + " " + feaFile);

    // Generated again over its own text: the block is replaced, not added.
    k.setKerningValue(glyph("A"), glyph("V"), -100, true);
    ASSERT_TRUE(fea->makeKernFeatureFromKerningZEMB(nullptr, k, nullptr, font.get()));
    // The first and the last match are the same place only if there is one block. With no block at
    // all both would be npos, which the next check rules out.
    EXPECT_EQ(fea->storedFeaText().find("feature kern"), fea->storedFeaText().rfind("feature kern"));
    EXPECT_NE(fea->storedFeaText().find("pos A V -100;"), std::string::npos) << fea->storedFeaText();

    // Nothing to kern: no text, false.
    FontPtr other(new ts::Font());
    other->addGlyph(new ts::Glyph("A"));
    ts::Kerning none;
    EXPECT_FALSE(other->getLayoutFea()->makeKernFeatureFromKerningZEMB(nullptr, none, nullptr, other.get()));
    // A failed generation must leave the feature text as it was, here empty, and not an empty kern
    // block.
    EXPECT_TRUE(other->getLayoutFea()->storedFeaText().empty());
}

TEST(KernZembOracle, RightToLeftKerningGetsLookupsOfItsOwn)
{
    const std::list<std::string> names = {"A", "V", "uni0627", "uni0628", "uni062A"};
    FontPtr font(new ts::Font());
    for (const std::string& n : names) {
        ts::Glyph* g = new ts::Glyph(n);
        font->addGlyph(g);
    }
    ts::Kerning k;
    k.setKerningValue(glyph("A"), glyph("V"), -50, true);
    // In logical order Beh is the first side. Its members are right-to-left letters, so its pair
    // with uni0627 has to end up in the right-to-left lookup.
    k.addGroup("Beh", std::list<unsigned>{id("uni0628"), id("uni062A")}, ts::KernLeft);
    k.setKerningValue(group("Beh"), glyph("uni0627"), -40, true);
    k.setKerningValue(glyph("uni0627"), glyph("uni0628"), -30, true);
    otl::LayoutFea* fea = font->getLayoutFea();
    ASSERT_TRUE(fea->makeKernFeatureFromKerningZEMB(nullptr, k, nullptr, font.get()));
    const std::string text = fea->storedFeaText();
    // One feature block: the left-to-right lookup, then the right-to-left one.
    EXPECT_EQ(text.find("feature kern {"), text.rfind("feature kern {")) << text;
    // The two searches cannot hit the same place: in the right-to-left lookup, RightToLeft stands
    // between "lookupflag" and "IgnoreMarks".
    const size_t ltr = text.find("lookupflag IgnoreMarks;"), rtl = text.find("lookupflag RightToLeft IgnoreMarks;");
    ASSERT_NE(ltr, std::string::npos) << text;
    ASSERT_NE(rtl, std::string::npos) << text;
    EXPECT_LT(ltr, rtl);
    EXPECT_NE(text.find("pos A V -50;"), std::string::npos);
    // The value record holds x placement, y placement, x advance and y advance. Right-to-left
    // kerning needs both x values, so the glyph moves by the same -30 by which its advance
    // shrinks.
    EXPECT_NE(text.find(" <-30 0 -30 0>;"), std::string::npos) << text;

    // feaLib compiles it; fontTools reads the right-to-left values back as placement and advance.
    const std::string feaFile = tmp("kzr.fea"), glyphsFile = tmp("kzr_glyphs"), dir = tmp("kzr_out");
    std::string glyphs;
    for (const std::string& n : names)
        glyphs += n + "\n";
    writeFile(glyphsFile, glyphs);
    // The languagesystem lines have to stand before the feature block, since the compiler
    // registers a feature under the systems declared ahead of it. The arab line puts the
    // right-to-left lookup under the Arabic script.
    writeFile(feaFile, "languagesystem DFLT dflt;\nlanguagesystem arab dflt;\n" + text);
    run("mkdir -p " + dir);
    int status = -1;
    const std::string out =
        run(std::string(ORVANTA_PYTHON) + " " + kernOracle() + " fea " + glyphsFile + " " + feaFile + " " + dir,
            &status);
    EXPECT_EQ(status, 0) << out << text;
    // Read from the font file the script left in its output directory, not from its printed pairs.
    // A missing A V makes at() throw, which also fails the test.
    const PairMap compiled = readPairs(py("readpairs " + dir + "/kern_oracle.ttf"));
    EXPECT_EQ(compiled.at({"A", "V"}), -50);
    run("rm -rf " + dir + " " + glyphsFile + " " + feaFile);
}

TEST(KernZembOracle, KerningOfDebianFontsSurvivesTheRoundTrip)
{
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                 {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each font and each process works in its own directory below the build tree; the
        // directory is removed at the end of the round and stays when an ASSERT ends the test.
        const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/layout_kerning_zemb/" + c.name + "_" +
                                std::to_string(::getpid());
        run("mkdir -p " + dir);
        // Puts the glyph names and the raw GPOS table into the directory; both are read back
        // below.
        run(std::string(ORVANTA_PYTHON) + " " + oracle() + " extract " + c.path + " " + dir);
        const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
        otl::FeaBinData data(nullptr, nullptr);
        std::stringstream in(readFile(dir + "/GPOS.bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        ASSERT_TRUE(data.loadBinaryTable(&s, otl::GPOS, order));
        ts::Kerning kerning;
        // Asks for classes, so that the generator is given groups to work with; the check below
        // makes sure that the kerning did not arrive as glyph pairs alone.
        ASSERT_TRUE(data.loadKerningFromKernFeature(kerning, otl::KernConvClasses, nullptr));
        EXPECT_FALSE(kerning.groups.empty());

        FontPtr font(new ts::Font());
        // The font gets the same glyph names in the same order as the list that decoded the GPOS
        // table, so names mean the same glyphs on both sides.
        for (const std::string& n : lines(readFile(dir + "/glyphs")))
            font->addGlyph(new ts::Glyph(n));
        otl::LayoutFea* fea = font->getLayoutFea();
        ASSERT_TRUE(fea->makeKernFeatureFromKerningZEMB(nullptr, kerning, nullptr, font.get()));
        const std::string feaFile = dir + "/kern.fea", compiled = dir + "/kern.ttf";
        writeFile(feaFile, fea->storedFeaText());
        int status = -1;
        // Compiles the generated text into a new file based on the original font; the installed
        // font is only read.
        const std::string msg = py("addfea " + std::string(c.path) + " " + feaFile + " " + compiled, &status);
        ASSERT_EQ(status, 0) << msg;

        // Every pair the kerning model gives, the compiled font gives, and no other.
        std::list<ts::Pair> modelList;
        // Lists only the glyph pairs that carry kerning. Asking for every possible pair of a font
        // with thousands of glyphs would take millions of lookups.
        kerning.getGlyphPairs(modelList);
        PairMap model;
        for (const ts::Pair& p : modelList)
            if (int(p.value) != 0)
                model[{p.first, p.second}] = int(p.value);
        const PairMap theirs = readPairs(py("readpairs " + compiled));
        // Guards against an empty result on both sides, which would compare as equal.
        EXPECT_GT(theirs.size(), 100u);
        EXPECT_EQ(model.size(), theirs.size());
        // Compared as a bool, so a mismatch does not print the maps themselves; showDifferences
        // then names a limited number of pairs.
        EXPECT_TRUE(model == theirs);
        if (model != theirs)
            showDifferences(model, theirs);

        // A sample of pairs through HarfBuzz.
        const std::string sample = "AVATAR Tyrol Wa To LT";
        // Gives the name and advance of each shaped glyph. It runs hb-shape twice with the same
        // features, once for names, which the kerning model is asked by, and once for advances,
        // and joins the two outputs item by item.
        auto advances = [&](const std::string& font, const std::string& features) {
            std::vector<std::pair<std::string, int>> out;
            const std::string names = run("hb-shape --no-positions --no-clusters --features=" + features + " " +
                                          font + " '" + sample + "'");
            const std::string adv =
                run("hb-shape --no-glyph-names --no-clusters --features=" + features + " " + font + " '" + sample + "'");
            // Takes what stands between the brackets: in "[1+420|2+500]" the closing one is at 12,
            // so 11 characters from position 1 are kept.
            std::istringstream n(names.substr(1, names.find(']') - 1)), a(adv.substr(1, adv.find(']') - 1));
            std::string gn, ga;
            while (std::getline(n, gn, '|') && std::getline(a, ga, '|'))
                out.emplace_back(gn, std::stoi(ga.substr(ga.find('+') + 1)));
            return out;
        };
        // The same font is shaped with kern on and off, so the difference of two advances is the
        // kerning and nothing else from the font.
        const auto kerned = advances(compiled, "kern"), plain = advances(compiled, "-kern");
        ASSERT_EQ(kerned.size(), plain.size());
        int checked = 0;
        // Pair kerning is taken from the advance of the first glyph, so glyph i is checked against
        // its neighbour i + 1. Writing the bound as i + 1 < size() also holds for an empty result,
        // where size() - 1 would wrap around.
        for (size_t i = 0; i + 1 < kerned.size(); ++i) {
            double v = 0;
            // The return value is not needed: v starts at 0, and a pair without kerning must show
            // no difference in its advance.
            kerning.getKerningPairValue(id(kerned[i].first), id(kerned[i + 1].first), v);
            EXPECT_EQ(kerned[i].second - plain[i].second, int(v)) << kerned[i].first << " " << kerned[i + 1].first;
            // Counts the pairs that really have kerning, so the loop cannot pass on a sample in
            // which nothing is kerned.
            checked += int(v) != 0;
        }
        EXPECT_GT(checked, 3);

        // Every compiled pair subtable within the limits.
        const std::string sizes = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR +
                                      "/tools/kern_subtable_sizes.py " + compiled, &status);
        ASSERT_EQ(status, 0) << sizes;
        int subtables = 0;
        for (const std::string& l : lines(sizes)) {
            std::istringstream ls(l);
            int format = 0, size = 0;
            // Each line of the script's output is a subtable's format and its size; a line of
            // another form ends the test.
            ASSERT_TRUE(ls >> format >> size) << l;
            // Class-pair subtables are cut to the class limit; the compiler builds all glyph pairs
            // itself and keeps them addressable.
            EXPECT_LE(size, format == 2 ? ZEMB_defaultOptions.limits[mkf::classSubtableLimit] : 65535) << l;
            ++subtables;
        }
        // Output without any lines would skip the loop and leave the limits unchecked.
        EXPECT_GT(subtables, 0);
        run("rm -rf " + dir);
    }
}

namespace {

// One side as it reads independently of group names: a glyph name, or the sorted member names.
std::string sideText(const ts::KerningObject& side, const ts::Kerning& k)
{
    // A group is written in brackets, so a group with the single member A reads "[A]" and does not
    // fall together with the glyph A.
    if (!side.isGroup())
        return side.name();
    std::set<std::string> names;
    for (unsigned g : k.getGlyphs(side))
        names.insert(otl::_names.name(g));
    std::string out = "[";
    // The text starts with the bracket, so a length above 1 means that a name is already there and
    // a space is due: e and o give "[e o]".
    for (const std::string& n : names)
        out += (out.size() > 1 ? " " : "") + n;
    return out + "]";
}

// Keys the pairs by their sides' contents, since classes read back from compiled data need not
// have the group names they started with. Two groups on the same side with the same members would
// share a key, and the last one would stand.
std::map<std::pair<std::string, std::string>, double> pairsBySides(const ts::Kerning& k)
{
    std::map<std::pair<std::string, std::string>, double> out;
    for (const auto& p : k.pairs)
        out[{sideText(p.first.left, k), sideText(p.first.right, k)}] = p.second;
    return out;
}

} // namespace

// The compiled kern feature read back as kerning gives the classes, the class pairs and the glyph
// exceptions it was generated from, not merely the same flat values.
TEST(KernZembOracle, CompiledKernFeatureReadsBackAsItsKerning)
{
    const std::list<std::string> names = {".notdef", "A", "Aacute", "V", "W", "Y", "T",
                                          "o", "e", "a", "period", "comma"};
    FontPtr font(new ts::Font());
    for (const std::string& n : names)
        font->addGlyph(new ts::Glyph(n));
    ts::Kerning k;
    k.addGroup("A_1ST", std::list<unsigned>{id("A"), id("Aacute")}, ts::KernLeft);
    k.addGroup("V_1ST", std::list<unsigned>{id("V"), id("W"), id("Y")}, ts::KernLeft);
    k.addGroup("o_2ND", std::list<unsigned>{id("o"), id("e"), id("a")}, ts::KernRight);
    k.addGroup("P_2ND", std::list<unsigned>{id("period"), id("comma")}, ts::KernRight);
    k.setKerningValue(group("V_1ST"), group("o_2ND"), -60, true);
    k.setKerningValue(group("V_1ST"), group("P_2ND"), -90, true);
    k.setKerningValue(group("A_1ST"), group("o_2ND"), -20, true);
    k.setKerningValue(group("A_1ST"), group("P_2ND"), 15, true);
    // W e has to come back as a glyph pair of its own at -45, next to the class pair with -60 that
    // it overrides.
    k.setKerningValue(glyph("W"), glyph("e"), -45, true);       // exception inside a class pair
    k.setKerningValue(glyph("Aacute"), glyph("period"), 5, true); // exception with another sign
    k.setKerningValue(glyph("T"), glyph("o"), -80, true);       // glyph pair outside every class

    otl::LayoutFea* fea = font->getLayoutFea();
    ASSERT_TRUE(fea->makeKernFeatureFromKerningZEMB(nullptr, k, nullptr, font.get()));
    otl::FeaErrorDescription d;
    // The compiled result goes to fea->binData, which the next step reads. The error description
    // is passed along so that a failure can show its message beside the text.
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message << fea->storedFeaText();

    // As the font reader takes it: glyph-pair subtables give glyph pairs, class-pair subtables
    // give group kerning.
    ts::Kerning back;
    // Converting by format keeps the two kinds of subtable apart, so exceptions can be told from
    // class values. Flat pairs alone would not show whether W e was stored as an exception.
    ASSERT_TRUE(fea->binData.loadKerningFromKernFeature(back, otl::KernConvByFormat, nullptr));
    // Four groups went in. A class that was split or joined on the way would change the count even
    // where the glyph values still agree.
    EXPECT_EQ(back.groups.size(), k.groups.size());
    const auto expected = pairsBySides(k), got = pairsBySides(back);
    // Seven entries are expected: four class pairs and three glyph pairs.
    EXPECT_EQ(expected, got) << fea->storedFeaText();
    // These loops name pairs that one side lacks. A pair that is on both sides with another value
    // shows only in the comparison above.
    for (const auto& p : expected)
        if (!got.count(p.first))
            ADD_FAILURE() << "not read back: " << p.first.first << " " << p.first.second << " " << p.second;
    for (const auto& p : got)
        if (!expected.count(p.first))
            ADD_FAILURE() << "read back only: " << p.first.first << " " << p.first.second << " " << p.second;

    // The layout's own loader compiles the kern block of the text and reads it the same way.
    ts::Kerning fromText;
    // Takes the path through the feature text, while the check above read binData directly; both
    // must end in the same groups and pairs.
    ASSERT_TRUE(fea->loadKerningFromKernFeature(fromText, nullptr));
    EXPECT_EQ(pairsBySides(fromText), expected);
}
