// A layer autohinted for TrueType: the program names the layer's nodes, compiles back into the
// interpreter's own commands, and the compiled font, run in FreeType's TrueType interpreter, puts
// the stems on whole pixels and the points where the interpreter's preview puts them.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "shapes_helpers.h"
#include "tessaron/hinting/hinting_test_helpers.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

using namespace hintingtest;

namespace {

// The outline in glyf order: every contour starts with its first point (the fonts used start
// on the curve).
ts::Shape shapeOf(const FtGlyph& g)
{
    // Nodes are added in the order of the font's points, so an index means the same point in the
    // layer, the interpreter and the loaded glyph. The tests compare points by index and depend on
    // this.
    ts::Shape s;
    size_t start = 0;
    // Each entry is the index of a contour's last point, inclusive: ends of 3 and 7 give the
    // points 0 to 3 and 4 to 7. The second loop condition stops at the points that exist.
    for (int end : g.contourEnds) {
        ts::Contour c;
        for (size_t i = start; i <= size_t(end) && i < g.points.size(); ++i) {
            const ts::Point p(double(g.points[i].x), double(g.points[i].y));
            // The first point becomes the Move node whatever its own on-curve flag says, which is
            // why the outline must start on the curve.
            c.addNode(i == start ? ts::Node::Move : (g.points[i].on ? ts::Node::On : ts::Node::Off), p);
        }
        s.contours.push_back(c);
        start = size_t(end) + 1;
    }
    return s;
}

// The cap height and the stem and bar of an H as the font draws them.
struct Vocabulary {
    double cap = 0;
    double stem = 0;
    double bar = 0;
};

// Works for a plain upright H only. With baseline x values 100, 200, 500 and 600 the stem is 200 -
// 100 = 100, and with 300 and 380 as the heights between baseline and top the bar is 80. Fewer
// than two values leave a zero, which the first test rejects.
Vocabulary measure(const FtGlyph& g)
{
    Vocabulary v;
    std::vector<long> bottomX, middleY;
    // The top has to be known before the second pass, which sorts points into baseline, top and in
    // between.
    for (const FtPoint& p : g.points)
        v.cap = std::max(v.cap, double(p.y));
    for (const FtPoint& p : g.points) {
        if (p.y == 0)
            bottomX.push_back(p.x);
        else if (double(p.y) != v.cap)
            middleY.push_back(p.y);
    }
    std::sort(bottomX.begin(), bottomX.end());
    std::sort(middleY.begin(), middleY.end());
    if (bottomX.size() >= 2)
        v.stem = double(bottomX[1] - bottomX[0]);
    if (middleY.size() >= 2)
        v.bar = double(middleY.back() - middleY.front());
    return v;
}

// Gives the interpreter the font-wide values. Two interpreters can only be compared when both were
// set up with the same measures, since commands refer to stems and zones by index.
void setUp(ts::ttInterpreter& in, const Vocabulary& v, int upm)
{
    in.font_begin("test", 1);
    in.font_value(0, upm);
    in.stem(v.bar, true, false, "bar", {});
    in.stem(v.stem, false, false, "stem", {});
    in.zone(0, 15, false, false, false, "base", {});
    in.zone(v.cap, 15, true, false, false, "cap", {});
    // Pairs of a stem's name and its index in the font's list; each direction has a single stem,
    // hence 0 in both.
    in.glyphHstems = {{"bar", 0}};
    in.glyphVstems = {{"stem", 0}};
}

using Row = std::tuple<int, std::vector<int32_t>>;

// Commands as code and parameters, sorted, so that two programs compare equal regardless of the
// order in which the interpreters keep them.
std::vector<Row> rows(const ts::ttInterpreter& in)
{
    std::vector<Row> out;
    for (const ts::ttCommand* c : in.commands)
        out.emplace_back(c->code, c->params);
    std::sort(out.begin(), out.end());
    return out;
}

struct Fixture {
    const char* font;
    unsigned long codepoint;
};

class LayerTthAutohint : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    // The layers and interpreters local to a test are gone by the time this runs. The glyphs are
    // plain pointers kept in owned and are given back through remove.
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    // Puts the outline on a layer and that layer into a new glyph without a package. The glyph is
    // needed because tthAutohint leaves a layer of no glyph alone.
    ovLayer layerOf(const FtGlyph& g)
    {
        auto* tsg = new ts::Glyph("H");
        owned.push_back(tsg);
        ovGlyph glyph(tsg, nullptr);
        glyph.completeImport();
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        l.addShape(ovShape(shapeOf(g)));
        l.setAdvanceWidth(double(g.advance));
        glyph.addLayers({l});
        return l;
    }
    std::vector<ts::Glyph*> owned;
};

} // namespace

TEST_P(LayerTthAutohint, TheProgramNamesTheNodesAndCompilesToWhatFreeTypeHintsOnThePixelGrid)
{
    const Fixture& fx = GetParam();
    const unsigned gid = glyphIndex(fx.font, fx.codepoint);
    ASSERT_NE(gid, 0u);
    const int upm = unitsPerEm(fx.font);
    // Size 0 loads the outline unhinted, and its coordinates serve as font units for the measures
    // and the layer.
    const FtGlyph source = loadGlyph(fx.font, gid, 0, 0);
    ASSERT_EQ(source.error, 0);
    const Vocabulary v = measure(source);
    ASSERT_GT(v.stem, 0);
    ASSERT_GT(v.bar, 0);

    const ovLayer l = layerOf(source);
    ts::ttInterpreter hinted;
    setUp(hinted, v, upm);
    // The layer has no hints of its own: PostScript autohinting gives the links their stems.
    l.tthAutohint(true, &hinted);
    const QList<ovTTHCommand> program = *l.tthProgram();
    ASSERT_FALSE(program.isEmpty());
    bool vertical = false, horizontal = false;
    for (const ovTTHCommand& c : program) {
        EXPECT_TRUE(c.verify()) << c.toString().toStdString();
        (c.isVertical() ? vertical : horizontal) = true;
        // The names lsb and rsb stand for the side bearing points, which are no nodes of the
        // outline, so looking them up would fail.
        for (const QString& name : c.point_names)
            if (name != QLatin1String("lsb") && name != QLatin1String("rsb")) {
                EXPECT_TRUE(l.findNode(name, nullptr).isLive()) << name.toStdString() << " names no node";
            }
    }
    // An H has stems in one direction and a bar in the other, so a program with commands in one
    // direction only is incomplete.
    EXPECT_TRUE(vertical && horizontal) << l.getTthProgram().toStdString();

    // The program, compiled by name against the layer's own outline, is the autohinter's.
    ts::Layer font;
    // Supplies the point names and indexes by which getTthCode resolves the names in the commands.
    l.fillTsData(&font, 0);
    ts::ttInterpreter compiled;
    setUp(compiled, v, upm);
    // The interpreter also needs the outline itself, because it is run for every size further
    // down.
    sendOutline(compiled, source);
    QList<QPair<int, QString>> dropped;
    ASSERT_TRUE(l.getTthCode(&font, &compiled, &dropped));
    // The call succeeds even when commands were left out, so the list has to be checked on its
    // own.
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(rows(compiled), rows(hinted));
    // Rebuilt from those commands it reads the same.
    QList<ovTTHCommand> again;
    ASSERT_TRUE(ovLayer::assignTthProgram(again, &compiled));
    QStringList a, b;
    for (const ovTTHCommand& c : again)
        a << c.toString();
    for (const ovTTHCommand& c : program)
        b << c.toString();
    // Compiling may change the order of the commands, so the texts are compared as sorted lists.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);

    // FreeType runs the compiled program.
    ts::ttCompiler compiler;
    compiler.initTables({}, {}, {}, false, 0, 0, 0, 0, 255);
    // The tables and the program are made from this interpreter, so it is set before either is
    // built.
    compiler.interpreter = &compiled;
    compiler.makeTables();
    compiler.makeProgram(true);
    std::vector<uint8_t> code;
    compiler.program.getOptimizedProgram(code);
    ASSERT_FALSE(code.empty());
    const std::string path = tempPath(".ttf");
    // Only this glyph gets a program, and the result goes to a temporary file so the installed
    // font stays as it was.
    ASSERT_TRUE(installPrograms(fx.font, path, compiler, {{gid, code}}));
    const ProcessResult ots = run({"/usr/bin/ots-sanitize", path});
    EXPECT_EQ(ots.status, 0) << ots.out;

    // Indexes of the baseline points, sorted by x in the unhinted outline. The first two are the
    // edges of the left stem, and the same indexes find them in the hinted glyph.
    std::vector<long> bottom;
    for (size_t i = 0; i < source.points.size(); ++i)
        if (source.points[i].y == 0)
            bottom.push_back(long(i));
    std::sort(bottom.begin(), bottom.end(),
              [&](long x, long y) { return source.points[size_t(x)].x < source.points[size_t(y)].x; });
    ASSERT_GE(bottom.size(), 2u);
    for (int ppem : {9, 12, 16, 20, 24, 32, 48}) {
        // Must run for each size before scaled is read, since it holds the points of the last size
        // interpreted.
        compiled.interprete(ppem, false);
        const FtGlyph ft = loadGlyph(path, gid, ppem, 35);
        ASSERT_EQ(ft.error, 0) << ppem;
        ASSERT_EQ(ft.points.size(), source.points.size());
        for (size_t i = 0; i < ft.points.size(); ++i) {
            // Coordinates are in 64ths of a pixel, so the two interpreters may differ by one 64th.
            EXPECT_LE(std::labs(ft.points[i].x - compiled.scaled[i].x), 1) << "ppem " << ppem << " point " << i;
            EXPECT_LE(std::labs(ft.points[i].y - compiled.scaled[i].y), 1) << "ppem " << ppem << " point " << i;
        }
        const long stem = ft.points[size_t(bottom[1])].x - ft.points[size_t(bottom[0])].x;
        // A hinted stem of 128 is two whole pixels and passes, 100 does not; the next check
        // forbids a stem from vanishing at small sizes.
        EXPECT_EQ(stem % 64, 0) << "ppem " << ppem;
        EXPECT_GE(stem, 64) << "ppem " << ppem;
        long top = 0;
        for (const FtPoint& p : ft.points)
            top = std::max(top, p.y);
        EXPECT_EQ(top % 64, 0) << "the cap height lies on the grid at ppem " << ppem;
    }
    std::remove(path.c_str());
}

TEST_P(LayerTthAutohint, AutohintingAgainGivesTheSameProgramAndNames)
{
    const Fixture& fx = GetParam();
    const unsigned gid = glyphIndex(fx.font, fx.codepoint);
    const FtGlyph source = loadGlyph(fx.font, gid, 0, 0);
    ASSERT_EQ(source.error, 0);
    const Vocabulary v = measure(source);
    const ovLayer l = layerOf(source);
    ts::ttInterpreter in;
    setUp(in, v, unitsPerEm(fx.font));
    l.tthAutohint(true, &in);
    const QString first = l.getTthProgram();
    ASSERT_FALSE(first.isEmpty());
    // The second run meets a layer whose nodes are already named and which already has a program.
    // Equal text shows that the names are used again and the commands are replaced, not added to.
    setUp(in, v, unitsPerEm(fx.font));
    l.tthAutohint(true, &in);
    EXPECT_EQ(l.getTthProgram().toStdString(), first.toStdString());
}

TEST(LayerTthAutohintEdges, NothingHappensWithoutInterpreterGlyphOrShapes)
{
    shapestest::initStorage();
    // A command put there by hand, so that any rewriting by the autohinter would show in the text.
    ovTTHCommand keep;
    ASSERT_TRUE(keep.fromString(QStringLiteral("alignh lsb round")));
    // A layer of no glyph keeps its program.
    ovLayer loose = ovLayer::createInstance();
    // The layer does have an outline, so it is the lack of a glyph that stops the autohinter here.
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 700));
    c.addNode(ts::Node::On, ts::Point(100, 700));
    loose.addShape(ovShape(ts::Shape(c)));
    loose.setTthProgram({keep});
    ts::ttInterpreter in;
    loose.tthAutohint(true, &in);
    EXPECT_EQ(loose.getTthProgram(), keep.toString());
    loose.tthAutohint(true, nullptr);
    EXPECT_EQ(loose.getTthProgram(), keep.toString());
    // A null layer has nothing to compare; the call just has to return.
    ovLayer().tthAutohint(true, &in);
}

// Both fixtures use the letter H because measure reads its stem and bar from that shape.
INSTANTIATE_TEST_SUITE_P(Fonts, LayerTthAutohint,
                         ::testing::Values(Fixture{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 'H'},
                                           Fixture{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 'H'}));
