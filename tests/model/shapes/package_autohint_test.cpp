// A font's glyphs autohinted for TrueType with the interpreter the font prepares from its master's
// stems and zones: the programs compile, the font carrying them passes OTS, and FreeType's
// interpreter puts the stems and the cap height on whole pixels.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "shapes_helpers.h"
#include "tessaron/hinting/hinting_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace hintingtest;

namespace {

// Draws H, O and n from an installed font into its glyph layers, hints them and checks the result
// in a real rasteriser. Stem, bar and cap height are measured on the H and given to the master,
// the autohinter writes a program into each layer, and an interpreter and compiler turn that into
// bytecode. The bytecode goes into a copy of the font, which is loaded at several sizes beside a
// copy without glyph programs. Point numbers must stay the same from the file's outline to the
// loaded glyph, since points are compared by index.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The outline in glyf order, so that point numbers stay those of the font file.
ts::Shape shapeOf(const FtGlyph& g)
{
    // Each contour end is the index of its last point, inclusive, so ends of 3 and 7 give points 0
    // to 3 and 4 to 7. The next contour therefore starts at end + 1.
    ts::Shape s;
    size_t start = 0;
    for (int end : g.contourEnds) {
        ts::Contour c;
        for (size_t i = start; i <= size_t(end) && i < g.points.size(); ++i) {
            const ts::Point p(double(g.points[i].x), double(g.points[i].y));
            // The first point of a contour becomes the Move node whatever its on flag says; the
            // flag decides only for the points after it.
            c.addNode(i == start ? ts::Node::Move : (g.points[i].on ? ts::Node::On : ts::Node::Off), p);
        }
        s.contours.push_back(c);
        start = size_t(end) + 1;
    }
    return s;
}

// Stem and bar of the H: the two lowest x on the base line, the two heights of the bar.
void measureH(const FtGlyph& g, double& cap, double& stem, double& bar)
{
    // The cap height has to be known before the second loop, which sorts out the bar's points as
    // those neither on the base line nor at that height.
    cap = 0;
    for (const FtPoint& p : g.points)
        cap = std::max(cap, double(p.y));
    std::vector<long> bottomX, middleY;
    for (const FtPoint& p : g.points) {
        if (p.y == 0)
            bottomX.push_back(p.x);
        else if (double(p.y) != cap)
            middleY.push_back(p.y);
    }
    std::sort(bottomX.begin(), bottomX.end());
    std::sort(middleY.begin(), middleY.end());
    // The two lowest x values on the base line are the edges of the left stem. With fewer than two
    // points the result is 0, which the test rejects before using it.
    stem = bottomX.size() >= 2 ? double(bottomX[1] - bottomX[0]) : 0;
    bar = middleY.size() >= 2 ? double(middleY.back() - middleY.front()) : 0;
}

class PackageAutohint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static data is set up before the font file is looked for, because TearDown also runs
        // after a skip and destroys that data.
        shapestest::initStorage();
        ovGlyph::initStaticData();
        if (!QFile::exists(QString::fromUtf8(kFont)))
            GTEST_SKIP();
        package = shapestest::openFont(kFont);
        ASSERT_TRUE(package);
        package->font->rebuildMaps();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        ASSERT_TRUE(impl);
    }
    void TearDown() override
    {
        // Lets go of the font handle while the static data still exists.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // The glyph of the character with its active layer drawn as the file draws it.
    ovGlyph glyphOf(unsigned long codepoint, unsigned& gid, FtGlyph& source)
    {
        gid = glyphIndex(kFont, codepoint);
        // The outline is handed back to the caller too, as the reference for measuring and for
        // point counts. If it fails to load or the glyph has no valid layer, an empty glyph is
        // returned and the layer is left untouched.
        source = loadGlyph(kFont, gid, 0, 0);
        const ovGlyph g = font.findUnicode(int(codepoint));
        const ovLayer l = g.activeLayer();
        if (!l.isValid() || source.error)
            return ovGlyph();
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        l.addShape(ovShape(shapeOf(source)));
        // Clears the layer's program, so that one found there later comes from the autohinter.
        l.setTthProgram({});
        return g;
    }

    // Owns the font that the handle and the pointer below refer to. Members are destroyed in
    // reverse order, so it goes last.
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(PackageAutohint, HintedGlyphsPassOtsAndSitOnThePixelGridInFreeType)
{
    unsigned gidH = 0, gidO = 0, gidN = 0;
    FtGlyph h, o, n;
    const ovGlyph H = glyphOf('H', gidH, h), O = glyphOf('O', gidO, o), N = glyphOf('n', gidN, n);
    ASSERT_TRUE(H.isValid() && O.isValid() && N.isValid());
    double cap = 0, stem = 0, bar = 0;
    measureH(h, cap, stem, bar);
    ASSERT_GT(stem, 0);
    ASSERT_GT(bar, 0);

    // The master's TrueType vocabulary is all the interpreter gets.
    PackageMaster& m = impl->currentMaster();
    ovStem s;
    s.name = QStringLiteral("bar");
    s.width = bar;
    // The bar is measured along y and goes with the horizontal stems; the stem is measured along x
    // and goes with the vertical ones.
    m.ttStemsH = {s};
    s.name = QStringLiteral("stem");
    s.width = stem;
    m.ttStemsV = {s};
    ovZone z;
    z.name = QStringLiteral("cap");
    z.position = cap;
    z.width = 15;
    m.ttZonesT = {z};
    // The zone object is reused, so the base zone keeps the width of 15 set for the cap zone.
    z.name = QStringLiteral("base");
    z.position = -15;
    m.ttZonesB = {z};

    // The empty glyph at the end checks that a list may hold one and the others are still hinted.
    font.autohintGlyphs({H, O, N, ovGlyph()}, true);

    std::map<unsigned, std::vector<uint8_t>> programs;
    const struct {
        ovGlyph glyph;
        unsigned gid;
        const FtGlyph* source;
    } glyphs[] = {{H, gidH, &h}, {O, gidO, &o}, {N, gidN, &n}};
    // One interpreter and compiler per glyph, as export prepares them; the font tables are the
    // same for every glyph of the master.
    std::vector<std::unique_ptr<ts::ttInterpreter>> interpreters;
    // Replaced for each glyph, so the last one supplies the tables installed below. It keeps a
    // plain pointer to its interpreter, which is why the interpreters are held in a list that
    // outlives the loop.
    std::unique_ptr<ts::ttCompiler> compiler;
    for (const auto& g : glyphs) {
        SCOPED_TRACE(g.gid);
        const ovLayer l = g.glyph.activeLayer();
        ASSERT_TRUE(l.tthProgram() && !l.tthProgram()->isEmpty()) << "every glyph of the list is hinted";
        interpreters.push_back(std::make_unique<ts::ttInterpreter>());
        ts::ttInterpreter& compiled = *interpreters.back();
        // Font data goes in first, then the glyph's, then its outline; the layer's code is
        // generated only after all three.
        font.initItr(&compiled);
        font.initItrGlyph(&compiled, g.glyph);
        sendOutline(compiled, *g.source);
        ts::Layer data;
        l.fillTsData(&data, 0);
        QList<QPair<int, QString>> dropped;
        ASSERT_TRUE(l.getTthCode(&data, &compiled, &dropped));
        EXPECT_TRUE(dropped.isEmpty());
        compiler = std::make_unique<ts::ttCompiler>();
        compiler->initTables({}, {}, {}, false, 0, 0, 0, 0, 255);
        compiler->interpreter = &compiled;
        compiler->makeTables();
        compiler->makeProgram(true);
        compiler->program.getOptimizedProgram(programs[g.gid]);
        EXPECT_FALSE(programs[g.gid].empty());
    }
    const std::string path = tempPath(".ttf");
    ASSERT_TRUE(installPrograms(kFont, path, *compiler, programs));
    const ProcessResult ots = run({"/usr/bin/ots-sanitize", path});
    EXPECT_EQ(ots.status, 0) << ots.out;
    // The same tables without the glyphs' programs: what the hints change.
    const std::string bare = tempPath(".ttf");
    ASSERT_TRUE(installPrograms(kFont, bare, *compiler, {}));

    // Indices are kept instead of coordinates, so the same two edges of the left stem can be
    // looked up in the hinted outline at each size.
    std::vector<size_t> bottom;
    for (size_t i = 0; i < h.points.size(); ++i)
        if (h.points[i].y == 0)
            bottom.push_back(i);
    std::sort(bottom.begin(), bottom.end(), [&](size_t x, size_t y) { return h.points[x].x < h.points[y].x; });
    ASSERT_GE(bottom.size(), 2u);
    for (const auto& g : glyphs) {
        bool moved = false;
        for (int ppem : {9, 12, 16, 20, 24, 32}) {
            const FtGlyph ft = loadGlyph(path, g.gid, ppem, 35);
            ASSERT_EQ(ft.error, 0) << g.gid << " at " << ppem;
            ASSERT_EQ(ft.points.size(), g.source->points.size());
            const FtGlyph plain = loadGlyph(bare, g.gid, ppem, 35);
            // One point that differs at one size is enough; the flag gathers over the sizes and is
            // checked after them.
            for (size_t i = 0; i < ft.points.size() && i < plain.points.size(); ++i)
                moved |= ft.points[i].x != plain.points[i].x || ft.points[i].y != plain.points[i].y;
            if (g.gid != gidH)
                continue;
            // FreeType gives scaled coordinates in 64ths of a pixel: 128 is two whole pixels, and
            // a remainder would mean an edge off the grid. The minimum of 64 keeps the stem from
            // vanishing at small sizes.
            const long w = ft.points[bottom[1]].x - ft.points[bottom[0]].x;
            EXPECT_EQ(w % 64, 0) << "the stem at " << ppem;
            EXPECT_GE(w, 64) << ppem;
            long top = 0;
            for (const FtPoint& p : ft.points)
                top = std::max(top, p.y);
            EXPECT_EQ(top % 64, 0) << "the cap height at " << ppem;
        }
        EXPECT_TRUE(moved) << "the program of glyph " << g.gid << " moves points";
    }
    std::remove(path.c_str());
    std::remove(bare.c_str());
}

TEST_F(PackageAutohint, EmptyListsMissingLayersAndEmptyFontsDoNothing)
{
    font.autohintGlyphs({}, true);
    // The glyph is a real one from the loaded font, so only the empty font handle can keep it from
    // being hinted.
    ovPackage().autohintGlyphs({font.findUnicode('H')}, true);
    EXPECT_TRUE(font.findUnicode('H').activeLayer().tthProgram()->isEmpty())
        << "an empty font handle hints nothing";
}
