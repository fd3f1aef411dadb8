// The mark and mkmk generator: the feature text made from glyph anchors (classes, lookups split
// where marks share glyphs, ligatures, right-to-left glyphs, warnings), and the text compiled into
// a real font where HarfBuzz places every mark where the anchors say.
#include "tessaron/opentype/MarkData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Tag.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using featest::run;
using featest::tempPath;
using featest::writeFile;

namespace {

// One anchor. A name with a leading underscore, such as _top, sits on the mark, and top is the
// place on the base where that mark attaches. Coordinates are doubles so that fractions can be
// tested.
struct A {
    const char* name;
    double x, y;
};

// A font built from anchor lists alone. The glyphs need no outlines, because the generator is
// tested on names, anchors and groups.
struct AnchorFont {
    ts::Font font;
    ts::Glyph* add(const std::string& name, std::initializer_list<A> anchors)
    {
        auto* g = new ts::Glyph(name);
        ts::TessaronData* data = g->tsDataCreate();
        // The anchors have to go into one definite layer: the active one when there is one,
        // otherwise the body layer.
        ts::Layer* layer = data->activeLayer() ? data->activeLayer() : data->bodyLayerStrict();
        for (const A& a : anchors) {
            ts::Anchor anchor;
            anchor.name = a.name;
            anchor.x = ts::OtValue(a.x);
            anchor.y = ts::OtValue(a.y);
            layer->anchors.push_back(anchor);
        }
        font.addGlyph(g);
        return g;
    }
};

struct Result {
    bool made;
    std::string mark, mkmk, errors;
};

// Runs the generator once and copies everything it produced. The messages are taken from
// errorStream before the generator goes out of scope.
Result generate(const ts::Font& font)
{
    mkf::markData g(nullptr);
    std::ostringstream mark, mkmk;
    Result r;
    r.made = g.makeMarkMkmkFeature(&font, mark, mkmk);
    r.mark = mark.str();
    r.mkmk = mkmk.str();
    r.errors = g.errorStream.str();
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(MarkData, ConsoleSendsErrorsAndWarningsApart)
{
    mkf::MakeFeatureData c;
    c.consoleMsg("ERRORS ahead");
    c.consoleMsg("Error in mixed case");
    c.consoleMsg("WARN");
    c.consoleMsg("WARNING: x");
    c.consoleMsg("");
    c.consoleMsg("forced", true);
    // The start of the message decides and case counts: "Error" and the shortened "WARN" go to the
    // log. The flag sends a text to the errors whatever it says. Each message gets a line end, so
    // an empty one becomes a blank line in the log.
    EXPECT_EQ(c.errorStream.str(), "ERRORS ahead\nWARNING: x\nforced\n");
    EXPECT_EQ(c.logStream.str(), "Error in mixed case\nWARN\n\n");
}

TEST(MarkData, BaseAndMarkGiveOneLookup)
{
    AnchorFont f;
    f.add("A", {{"top", 250, 700.9}});
    f.add("acutecomb", {{"_top", 0, 500}});
    f.add("space", {});
    const Result r = generate(f.font);
    ASSERT_TRUE(r.made);
    // The complete text is compared, so order is fixed too: class definitions, the lookup, then
    // the call of the lookup. 700.9 is cut to 700, and space, which has no anchors, leaves no
    // trace. A single lookup carries no number.
    EXPECT_EQ(r.mark, "feature mark {\n# GPOS feature : Mark Positioning\n"
                      "    markClass acutecomb <anchor 0 500> @top;\n\n"
                      "  lookup markLTR {\n"
                      "      pos base A\n"
                      "          <anchor 250 700> mark @top;\n"
                      "  } markLTR;\n\n"
                      "  lookup markLTR;\n"
                      "} mark;\n");
    EXPECT_EQ(r.mkmk, "");
    EXPECT_EQ(r.errors, "");
}

TEST(MarkData, CasesOfAnchorSets)
{
    // Each case builds its font with a function without captures, so it fits a plain pointer. The
    // lists hold fragments to look for, not whole texts. An empty inMkmk or inErrors is a check of
    // its own: that output must then be empty.
    struct Case {
        const char* name;
        void (*build)(AnchorFont&);
        bool made;
        std::vector<std::string> inMark, notInMark, inMkmk, inErrors;
    } cases[] = {
        {"no anchors", [](AnchorFont& f) { f.add("A", {}); f.add("B", {}); }, false, {}, {}, {}, {}},
        {"negative coordinates are truncated",
         [](AnchorFont& f) {
             // Truncation goes toward zero: -10.7 becomes -10 and -20.9 becomes -20, where
             // rounding down would give -11 and -21.
             f.add("A", {{"top", -10.7, 700}});
             f.add("acutecomb", {{"_top", 0, -20.9}});
         },
         true, {"<anchor -10 700> mark @top;", "<anchor 0 -20> @top;"}, {}, {}, {}},
        {"a ligature by name with one position per component",
         [](AnchorFont& f) {
             // The underscore in f_i makes two components. The two anchors of the same name are
             // given to them in order, the first to f and the second to i.
             f.add("f_i", {{"top", 100, 700}, {"top", 400, 710}});
             f.add("acutecomb", {{"_top", 0, 500}});
         },
         true,
         {"  lookup markligaLTR {\n      pos ligature f_i\n        <anchor 100 700> mark @top\n        ligComponent\n"
          "        <anchor 400 710> mark @top;\n"},
         {"pos base"}, {}, {}},
        {"a ligature short of positions",
         [](AnchorFont& f) {
             // One top anchor cannot serve two components, so the ligature is left out with a
             // warning. A is there to show that the rest of the feature is still made.
             f.add("f_i", {{"top", 100, 700}});
             f.add("A", {{"top", 250, 700}});
             f.add("acutecomb", {{"_top", 0, 500}});
         },
         true, {"pos base A"}, {"f_i"}, {},
         {"WARNING: Glyph f_i: Not enough 'top' anchors for this ligature of 2 ligature components.\n"}},
        {"a right-to-left ligature has its positions reversed",
         [](AnchorFont& f) {
             // The suffix .fina does not add to the two components. The anchors are listed from
             // left to right, but the first component of a right-to-left ligature is on the right,
             // so 400 is written before 100.
             f.add("lam_alef.fina", {{"top", 100, 700}, {"top", 400, 710}});
             f.add("fathacomb", {{"_top", 0, 500}});
             // Membership in this group is what makes the glyph right-to-left. Without it the
             // ligature would go to an LTR lookup with its positions unreversed.
             f.font.addGroup("rtl_glyphs", {otl::_names.id("lam_alef.fina")}, ts::FeaClassGroupMode);
         },
         true,
         {"  lookup markligaRTL {\n    lookupflag RightToLeft;\n      pos ligature lam_alef.fina\n"
          "        <anchor 400 710> mark @top\n        ligComponent\n        <anchor 100 700> mark @top;\n"
          "    lookupflag 0;\n  } markligaRTL;\n"},
         {}, {}, {}},
        {"a ligature by anchor names",
         [](AnchorFont& f) {
             // ffi has no underscore, so the anchor names supply the components. Their numbers
             // only give the order: 1 and 7 make two neighbouring components, with no empty ones
             // between.
             f.add("ffi", {{"top_ligComponent_1", 100, 700}, {"top_ligComponent_7", 300, 700}});
             f.add("A", {{"top", 250, 700}});
             f.add("acutecomb", {{"_top", 0, 500}});
         },
         true, {"pos ligature ffi\n        <anchor 100 700> mark @top\n        ligComponent\n        <anchor 300 700>"},
         {}, {}, {"WARNING: Anchor 'top_ligComponent_1' not used on any mark.\n"}},
        {"marks that share a glyph split the lookups",
         [](AnchorFont& f) {
             f.add("A", {{"bottom", 250, 0}, {"top", 250, 700}});
             // dotcomb belongs to both classes. A mark can have only one class within a lookup, so
             // top and bottom are kept in separate, numbered lookups, and the feature calls both.
             f.add("dotcomb", {{"_top", 0, 500}, {"_bottom", 0, -10}});
         },
         true,
         {"  lookup markLTR1 {\n      pos base A\n          <anchor 250 0> mark @bottom;\n",
          "  lookup markLTR2 {\n      pos base A\n          <anchor 250 700> mark @top;\n",
          "  lookup markLTR1;\n  lookup markLTR2;\n} mark;\n"},
         {}, {}, {}},
        {"a mark that takes marks goes into mkmk",
         [](AnchorFont& f) {
             f.add("A", {{"top", 250, 700}});
             f.add("acutecomb", {{"_top", 0, 500}});
             // With both _top and top this glyph is a mark and a carrier of marks. It joins the
             // @top class in mark and becomes the base in mkmk. There the class lines are
             // commented out, since mark has already defined them and classes hold for the whole
             // feature text.
             f.add("gravecomb", {{"_top", 0, 500}, {"top", 10, 800}});
         },
         true, {"    markClass gravecomb <anchor 0 500> @top;\n"}, {"pos mark"},
         {"#    markClass acutecomb <anchor 0 500> @top;\n", "  lookup mkmkLTR {\n      pos mark gravecomb\n"
                                                             "          <anchor 10 800> mark @top;\n"},
         {}},
        {"an attachment anchor no mark uses",
         [](AnchorFont& f) {
             // Two bases and no _top glyph: nothing can attach, so no feature is made and the
             // warning is the only output.
             f.add("A", {{"top", 250, 700}});
             f.add("B", {{"top", 250, 700}});
         },
         false, {}, {}, {}, {"WARNING: Anchor 'top' not used on any mark.\n"}},
        {"a mark anchor no base uses",
         [](AnchorFont& f) {
             f.add("A", {{"top", 250, 700}});
             f.add("acutecomb", {{"_top", 0, 500}});
             // The class bottom has a mark but no place to put it. It is dropped along with its
             // glyph, while top is still written.
             f.add("cedillacomb", {{"_bottom", 0, 0}});
         },
         true, {"pos base A"}, {"cedillacomb"}, {}, {"WARNING: Anchor 'bottom' not used on any base.\n"}},
        {"only marks with mark-base anchors",
         [](AnchorFont& f) {
             // These marks could stack on each other, but no base takes them. Neither feature is
             // made, and that happens without a warning.
             f.add("acutecomb", {{"_top", 0, 500}, {"top", 0, 800}});
             f.add("gravecomb", {{"_top", 0, 500}, {"top", 0, 800}});
         },
         false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh font for each case, so glyphs, anchors and groups do not carry over.
        AnchorFont f;
        c.build(f);
        const Result r = generate(f.font);
        EXPECT_EQ(r.made, c.made) << r.mark << r.errors;
        // A refusal must leave both streams untouched, not half filled with class definitions.
        if (!c.made) {
            EXPECT_EQ(r.mark, "");
            EXPECT_EQ(r.mkmk, "");
        }
        for (const std::string& s : c.inMark)
            EXPECT_TRUE(has(r.mark, s)) << s << "\n---\n" << r.mark;
        for (const std::string& s : c.notInMark)
            EXPECT_FALSE(has(r.mark, s)) << s << "\n---\n" << r.mark;
        for (const std::string& s : c.inMkmk)
            EXPECT_TRUE(has(r.mkmk, s)) << s << "\n---\n" << r.mkmk;
        if (c.inMkmk.empty())
            EXPECT_EQ(r.mkmk, "");
        for (const std::string& s : c.inErrors)
            EXPECT_TRUE(has(r.errors, s)) << s << "\n---\n" << r.errors;
        if (c.inErrors.empty())
            EXPECT_EQ(r.errors, "");
    }
}

// The generated features compiled by feaLib into DejaVu Sans (its own GSUB, GPOS and GDEF taken
// out, a liga for the ligature put in): HarfBuzz puts each mark at base anchor minus mark anchor,
// on the second component of the ligature, and the second mark on the first mark.
TEST(MarkData, HarfBuzzPlacesMarksWhereTheAnchorsSay)
{
    AnchorFont f;
    f.add("q", {{"top", 600, 1100.7}});
    f.add("fi", {{"top_ligComponent_1", 300, 1500}, {"top_ligComponent_2", 1000, 1200}});
    // This mark sits on the base by _top and offers top to the next mark, so the third string
    // below can test mkmk. The anchors use real DejaVu glyph names, because the text is compiled
    // into that font.
    f.add("uni0352", {{"_top", -500, 1000}, {"top", -480, 1400}});
    f.add("uni0357", {{"_top", -520, 1000}});
    otl::LayoutFea* fea = f.font.getLayoutFea();
    ASSERT_TRUE(fea->makeMarkMkmkFeatureZEMB(nullptr));
    // Checked before any file is written: without mkmk the last expected line could not come out.
    ASSERT_TRUE(has(fea->storedFeaText(), "feature mkmk")) << fea->storedFeaText();

    const std::string fea_path = tempPath("marks.fea"), out = tempPath("marks.ttf"), script = tempPath("marks.py");
    // The languagesystem lines have to stand before the first feature block. The liga rule turns f
    // and i into the fi glyph, which the ligature positions need.
    writeFile(fea_path, "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
                        "feature liga { sub f i by fi; } liga;\n" +
                            fea->storedFeaText());
    // The script takes the feature file and the output font as arguments. For each string it
    // prints one line of name:advance,dx,dy entries in glyph order, the form the expected text is
    // built in.
    writeFile(script, R"(import json, subprocess, sys
from fontTools.ttLib import TTFont
from fontTools.feaLib.builder import addOpenTypeFeatures
font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
for t in ('GSUB', 'GPOS', 'GDEF'):
    del font[t]
addOpenTypeFeatures(font, sys.argv[1])
font.save(sys.argv[2])
for text in ('q\u0352', 'fi\u0352', 'q\u0352\u0357'):
    res = subprocess.run(['hb-shape', '--output-format=json', sys.argv[2], text], capture_output=True, text=True)
    glyphs = json.loads(res.stdout)
    print(' '.join('%s:%d,%d,%d' % (g['g'], g['ax'], g['dx'], g['dy']) for g in glyphs))
)");
    const std::string shaped =
        run(std::string(ORVANTA_PYTHON) + " '" + script + "' '" + fea_path + "' '" + out + "'");
    // q advances 1300, fi 1290; mark offsets are taken from the pen after the glyph before. The
    // marks have no precomposed letters with q or i, so HarfBuzz keeps them apart.
    const int qTop = 600 - 1300, fiTop = 1000 - 1290;
    std::ostringstream expected;
    // Vertically q gives 1100 - 1000 = 100 and fi 1200 - 1000 = 200. The second mark adds its
    // distance from the first: -200 + 40 = -160 across and 100 + 400 = 500 up. Marks advance by 0,
    // so the pen does not move between them.
    expected << "q:1300,0,0 uni0352:0," << qTop - -500 << "," << 1100 - 1000 << "\n"
             << "fi:1290,0,0 uni0352:0," << fiTop - -500 << "," << 1200 - 1000 << "\n"
             << "q:1300,0,0 uni0352:0," << qTop + 500 << ",100 uni0357:0," << qTop + 500 + (-480 - -520) << ","
             << 100 + 1400 - 1000 << "\n";
    EXPECT_EQ(shaped, expected.str()) << fea->storedFeaText();
    for (const std::string& p : {fea_path, out, script})
        std::remove(p.c_str());
}

// A font read from binary tables has anchors named after the mark classes of its feature text
// (its abvm feature here). The generated mark feature names its classes after the anchors: it
// must not define the text's class again (feaLib refuses a glyph defined twice in one mark class),
// and the whole text then compiles.
TEST(MarkData, GeneratedClassesStayApartFromTheTextsMarkClasses)
{
    AnchorFont f;
    f.add(".notdef", {});
    f.add("ka", {{"top", 300, 700}});
    f.add("bindu", {{"_top", 0, 600}, {"top", 0, 800}});
    f.add("bindu.alt", {{"_top", 10, 600}});
    otl::LayoutFea* fea = f.font.getLayoutFea();
    // The text has to be set before generating, because the generator avoids the class names it
    // finds there. It holds top as a mark class and top_2 as a glyph class, and both kinds share
    // the @ names.
    fea->setFeaText("languagesystem DFLT dflt;\n@top_2 = [ka];\n"
                    "feature abvm {\n  markClass bindu <anchor 0 600> @top;\n"
                    "  pos base @top_2 <anchor 300 700> mark @top;\n} abvm;\n");
    ASSERT_TRUE(fea->makeMarkMkmkFeatureZEMB(nullptr));
    const std::string text = fea->storedFeaText();
    // The first and the last occurrence are the same one, so the definition from the text has not
    // been repeated by the generator.
    EXPECT_EQ(text.find("markClass bindu <anchor 0 600> @top;"), text.rfind("markClass bindu <anchor 0 600> @top;"))
        << text;
    // Neither the text's mark class nor its glyph class "top_2" is taken.
    EXPECT_TRUE(has(text, "markClass bindu <anchor 0 600> @top_3;")) << text;
    EXPECT_TRUE(has(text, "mark @top_3")) << text;
    otl::FeaErrorDescription d;
    // Compiling checks the old and the generated features together, which comparing fragments
    // cannot do.
    EXPECT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message << text;
}

// Code compiled in place of the text (the export compiles generated features so) gets the
// layout's classes it uses but does not define.
TEST(MarkData, CustomCodeCompilesWithTheLayoutsClasses)
{
    AnchorFont f;
    f.add(".notdef", {});
    f.add("a", {});
    f.add("b", {});
    otl::LayoutFea* fea = f.font.getLayoutFea();
    // The class is given to the layout only and does not appear in the code compiled below, so
    // that code depends on it being supplied.
    fea->addGroup("@AB", {otl::_names.id("a"), otl::_names.id("b")}, 0);
    otl::FeaErrorDescription d;
    std::list<std::string> missing;
    EXPECT_TRUE(fea->compileCustomFeaText("", "feature kern {\n  pos @AB @AB -10;\n} kern;\n", d, missing, false,
                                          false))
        << d.message;
    // Success alone could also come from code that produced nothing, so the binary tables are
    // checked for the kern feature.
    EXPECT_TRUE(fea->binData.hasFeature(ot::Tag("kern")));
    // A class the code defines itself is its own.
    EXPECT_TRUE(fea->compileCustomFeaText("", "@AB = [a];\nfeature kern {\n  pos @AB b -10;\n} kern;\n", d, missing,
                                          false, false))
        << d.message;
}
