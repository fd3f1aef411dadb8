// A hinting program carried to another layer: to a copy whose contours are reordered and
// restarted it compiles to the same commands on the same points; to another font its zone and
// stem references follow that font's names or its geometry; unlike outlines change nothing.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

// A rectangle whose contour starts at corner `start` (0 bottom left, then clockwise).
ts::Contour rectangle(double x0, double y0, double x1, double y1, int start)
{
    // Only the starting corner moves; the direction stays the same. With start 2 the corners are
    // taken as 2, 3, 0, 1, so rectangle(300, 0, 380, 700, 2) begins at (380, 700) and ends at
    // (300, 700).
    const ts::Point corners[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    ts::Contour c;
    for (int i = 0; i < 4; ++i)
        c.addNode(i == 0 ? ts::Node::Move : ts::Node::On, corners[(start + i) % 4]);
    return c;
}

// Two stems of an H without its bar: 0..100 and 300..380, 0..700 high.
ts::Shape stems(bool reordered)
{
    // Both forms draw the same outline but number the points differently. The corner (100, 0) is
    // node 3 in the plain form. In the reordered form the right stem takes nodes 0 to 3, and the
    // left one starts at that corner, making it node 4.
    ts::Shape s;
    if (reordered) {
        s.contours.push_back(rectangle(300, 0, 380, 700, 2));
        s.contours.push_back(rectangle(0, 0, 100, 700, 3));
    } else {
        s.contours.push_back(rectangle(0, 0, 100, 700, 0));
        s.contours.push_back(rectangle(300, 0, 380, 700, 0));
    }
    return s;
}

// Names of the source's corners by position.
void nameCorners(const ovLayer& l)
{
    // Works only for outlines made by stems(): a node at any other position gets an empty name.
    // The nodes are handles, so the names set here stay in the layer.
    const QMap<QPair<int, int>, QString> names{
        {{0, 0}, "a"},   {{0, 700}, "b"},   {{100, 700}, "c"}, {{100, 0}, "d"},
        {{300, 0}, "e"}, {{300, 700}, "f"}, {{380, 700}, "g"}, {{380, 0}, "h"},
    };
    for (const ovShape& s : l.shapes())
        for (const ovContour& c : *s.contours())
            for (const ovNode& n : c.nodes())
                n.setName(names.value(qMakePair(int(n.x()), int(n.y()))));
}

// Unnamed nodes are left out, and a name used twice keeps only its last position, so the map suits
// outlines with unique names.
QMap<QString, QPair<int, int>> namedPositions(const ovLayer& l)
{
    QMap<QString, QPair<int, int>> out;
    for (const ovShape& s : l.shapes())
        for (const ovContour& c : *s.contours())
            for (const ovNode& n : c.nodes())
                if (!n.name().isEmpty())
                    out.insert(n.name(), qMakePair(int(n.x()), int(n.y())));
    return out;
}

// The lines use the names given by nameCorners() and the zones and stems of sourceFont(). Tests
// pick results by index, such as 0, 2 and 4, so changing the order here means changing them too.
const char* const kProgram[] = {
    "alignt b cap",
    "alignb a base",
    "doubleh a d stem",
    "doubleh e h stem",
    "singlev a b bar right",
    "singleh d e .none left",
    "interpolateh c lsb rsb",
    "alignv f round",
    "mdeltav c 12-14 3",
    "fdeltah g 9-10 2 -1",
};

// A line that does not parse is reported, yet its command is still added, so the indexes of the
// others do not shift.
QList<ovTTHCommand> program()
{
    QList<ovTTHCommand> out;
    for (const char* line : kProgram) {
        ovTTHCommand c;
        EXPECT_TRUE(c.fromString(QString::fromUtf8(line))) << line;
        out << c;
    }
    return out;
}

// Lines as the command text writes them.
QStringList canonical(const QStringList& in)
{
    QStringList out;
    for (const QString& line : in) {
        ovTTHCommand c;
        // Hand-written lines take the same way through fromString() and toString() as the layer's
        // commands, so only real differences in a command make a comparison fail, not its
        // spelling.
        EXPECT_TRUE(c.fromString(line)) << line.toStdString();
        out << c.toString();
    }
    return out;
}

QStringList lines(const ovLayer& l)
{
    QStringList out;
    for (const ovTTHCommand& c : *l.tthProgram())
        out << c.toString();
    return out;
}

// Each compiled command with its points as positions ("lsb" and "rsb" by name), sorted.
using Row = std::tuple<int, std::vector<std::pair<int, int>>, std::vector<int32_t>>;

// Point numbers differ between an outline and its reordered copy, so the commands are compared by
// where their points lie. The other parameters are compared as they are, which makes sense only
// when both layers are compiled against the same font.
std::vector<Row> compiledOnPositions(const ovLayer& l, const ovPackage& font)
{
    ts::Layer data;
    l.fillTsData(&data, 0);
    // The index in this list is the point number the compiled commands use: nodes counted through
    // all shapes and contours in order.
    std::vector<std::pair<int, int>> at;
    for (const ts::Shape& s : data.shapes)
        for (const ts::Contour& c : s.contours)
            for (const ts::Node& n : c.nodes)
                at.emplace_back(int(n.point.x), int(n.point.y));
    const int count = int(at.size());
    ts::ttInterpreter in;
    font.initItr(&in);
    QList<QPair<int, QString>> dropped;
    EXPECT_TRUE(l.getTthCode(&data, &in, &dropped));
    // A command that did not compile would be missing from the rows of both layers and go
    // unnoticed in the comparison, so the dropped list has to be empty.
    EXPECT_TRUE(dropped.isEmpty());
    std::vector<Row> out;
    for (const ts::ttCommand* c : in.commands) {
        std::vector<std::pair<int, int>> points;
        std::vector<int32_t> rest;
        for (int i = 0; i < int(c->params.size()); ++i) {
            const int32_t v = c->params[size_t(i)];
            // The first nodesCount() parameters are points and the rest are values. Numbers from
            // `count` up lie beyond the outline and get made-up positions: with 8 nodes, 8 becomes
            // (-1000, 0) and 9 becomes (-1001, 0), which no node of the test outlines has.
            if (i < c->nodesCount())
                points.push_back(v < count ? at[size_t(v)] : std::make_pair(-1000 - (v - count), 0));
            else
                rest.push_back(v);
        }
        out.emplace_back(c->code, points, rest);
    }
    // Sorting removes the order of the commands from the comparison, so a changed order has to be
    // caught by comparing lines().
    std::sort(out.begin(), out.end());
    return out;
}

ovZone zone(const char* name, double position, double width)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    z.width = width;
    return z;
}

ovStem stem(const char* name, double width)
{
    ovStem s;
    s.name = QString::fromUtf8(name);
    s.width = width;
    return s;
}

// The handle is declared after the package and so is destroyed before it.
struct Font {
    std::unique_ptr<ts::Package> data;
    ovPackage handle;
    // Returns a reference into the package, so assigning zones or stems through it changes the
    // font itself. It needs the handle to be set first.
    PackageMaster& master() { return packageImplOf(handle)->currentMaster(); }
};

class LayerTthTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    // Glyphs are released before the fonts they were made for, so clearing `fonts` comes last.
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
        fonts.clear();
    }
    // The font is kept by the fixture until TearDown(), so tests hold only the reference.
    Font& font()
    {
        fonts.push_back(std::make_unique<Font>());
        Font& f = *fonts.back();
        auto* style = new ts::Style;
        auto* data = new ts::Font;
        f.data = std::make_unique<ts::Package>(style, data);
        style->remove();
        data->remove();
        f.handle = ovPackage(f.data.get());
        return f;
    }
    // The source's zones and stems: cap 700/20, base 0/-20; stem 100 and 80 for H links, bar for
    // V links.
    Font& sourceFont()
    {
        Font& f = font();
        f.master().ttZonesT = {zone("cap", 700, 20)};
        f.master().ttZonesB = {zone("base", 0, -20)};
        // One width of 90 stands between the real 100 of the left stem and 80 of the right one;
        // both doubleh lines refer to it by name. Horizontal links take their stems from ttStemsV,
        // vertical ones from ttStemsH.
        f.master().ttStemsV = {stem("stem", 90)};
        f.master().ttStemsH = {stem("bar", 700)};
        return f;
    }
    // Each call makes its own glyph, so source and target never share one and may have the same
    // layer name. A null font gives a glyph without a package. The returned layer is the one in
    // the glyph, so a program set on it later is compiled with that glyph's font.
    ovLayer layer(Font* f, const ts::Shape& shape, const char* name = "Regular")
    {
        auto* tsg = new ts::Glyph("H");
        owned.push_back(tsg);
        ovGlyph g(tsg, f ? f->data.get() : nullptr);
        g.completeImport();
        ovLayer l = ovLayer::createInstance();
        l.setName(name);
        l.addShape(ovShape(shape));
        l.setAdvanceWidth(480);
        g.addLayers({l});
        return l;
    }
    std::vector<ts::Glyph*> owned;
    // Each font is allocated on its own, so references from font() stay valid when the vector
    // grows. Tests rely on this when they hold `from` and `to` together.
    std::vector<std::unique_ptr<Font>> fonts;
};

} // namespace

TEST_F(LayerTthTransfer, AReorderedRestartedCopyCompilesToTheSameCommandsOnTheSamePoints)
{
    Font& f = sourceFont();
    const ovLayer source = layer(&f, stems(false));
    nameCorners(source);
    source.setTthProgram(program());
    const ovLayer target = layer(&f, stems(true), "Copy");

    ASSERT_TRUE(source.transferTTH(target));
    EXPECT_EQ(lines(target), lines(source)) << "the same font keeps every reference";
    // The target starts without names. Equal maps show that each name was carried to the node at
    // the same position, not to the one with the same number.
    EXPECT_EQ(namedPositions(target), namedPositions(source));
    EXPECT_EQ(compiledOnPositions(target, f.handle), compiledOnPositions(source, f.handle));
    EXPECT_FALSE(compiledOnPositions(source, f.handle).empty());
    EXPECT_EQ(lines(source).size(), int(sizeof kProgram / sizeof kProgram[0])) << "the source is untouched";
}

TEST_F(LayerTthTransfer, AnotherFontsNamesAndGeometryGiveTheZonesAndStems)
{
    Font& from = sourceFont();
    Font& to = font();
    // "cap" is missing, but a top zone at 699 holds b (700) within one unit; no bottom zone holds
    // a. The stem "stem" is there by name; "bar" is not, and 700 units fit "tall".
    to.master().ttZonesT = {zone("x-height", 500, 20), zone("Caps", 699, 20)};
    // This zone reaches from -220 to -200, far from a at 0, so "alignb a base" has nothing to
    // refer to and turns into "alignv a round".
    to.master().ttZonesB = {zone("descender", -200, -20)};
    // The name decides before the width: "stem" is taken although it is 95 wide here and 90 in the
    // source font.
    to.master().ttStemsV = {stem("thin", 20), stem("stem", 95)};
    to.master().ttStemsH = {stem("tall", 700)};
    const ovLayer source = layer(&from, stems(false));
    nameCorners(source);
    source.setTthProgram(program());
    const ovLayer target = layer(&to, stems(true));
    ASSERT_TRUE(source.transferTTH(target));
    // Three of the ten lines change: the top zone becomes Caps, the bottom alignment becomes a
    // rounded one, and bar becomes tall because a and b lie 700 apart. The order stays.
    EXPECT_EQ(lines(target).join('|').toStdString(), canonical({
                                 "alignt b Caps",
                                 "alignv a round",
                                 "doubleh a d stem",
                                 "doubleh e h stem",
                                 "singlev a b tall right",
                                 "singleh d e .none left",
                                 "interpolateh c lsb rsb",
                                 "alignv f round",
                                 "mdeltav c 12-14 3",
                                 "fdeltah g 9-10 2 -1",
                             }).join('|').toStdString());
}

TEST_F(LayerTthTransfer, AStemWithoutCounterpartOrFitRounds)
{
    Font& from = sourceFont();
    Font& to = font();
    to.master().ttZonesT = {zone("cap", 700, 20)};
    // The only stem for vertical links is 10 wide, against the 700 between a and b, and there are
    // none at all for horizontal links. Both cases must end in .round.
    to.master().ttStemsH = {stem("hair", 10)};
    const ovLayer source = layer(&from, stems(false));
    nameCorners(source);
    source.setTthProgram(program());
    const ovLayer target = layer(&to, stems(false));
    ASSERT_TRUE(source.transferTTH(target));
    const QStringList got = lines(target);
    // No command is lost when its reference is: all ten are there, even the bottom alignment for
    // which this font has no zone.
    ASSERT_EQ(got.size(), int(sizeof kProgram / sizeof kProgram[0]));
    EXPECT_EQ(got.mid(0, 1), canonical({"alignt b cap"}));
    EXPECT_EQ(got.mid(2, 1), canonical({"doubleh a d .round"}));
    EXPECT_EQ(got.mid(4, 1), canonical({"singlev a b .round right"}));
}

TEST_F(LayerTthTransfer, UnlikeOutlinesAndShapeCountsChangeNothingAndSaySo)
{
    Font& f = sourceFont();
    const ovLayer source = layer(&f, stems(false));
    nameCorners(source);
    source.setTthProgram(program());
    ovTTHCommand own;
    ASSERT_TRUE(own.fromString(QStringLiteral("alignh lsb round")));

    // One contour where the source has two.
    ts::Shape single;
    single.contours.push_back(rectangle(0, 0, 100, 700, 0));
    const ovLayer fewer = layer(&f, single);
    fewer.setTthProgram({own});
    // This node is taken and named before the transfer, so its name afterwards shows that a
    // refused transfer leaves node names alone as well as the program.
    const ovNode kept = fewer.shapes().front().contours()->front().nodes().front();
    kept.setName("kept");
    EXPECT_FALSE(source.transferTTH(fewer));
    EXPECT_EQ(lines(fewer), QStringList{own.toString()});
    EXPECT_EQ(kept.name(), QStringLiteral("kept"));

    // Two shapes where the source has one.
    const ovLayer two = layer(&f, stems(false));
    // The second shape repeats the first, so only the number of shapes differs and nothing in the
    // outline itself can be the cause of the refusal.
    two.addShape(ovShape(stems(false)));
    two.setTthProgram({own});
    EXPECT_FALSE(source.transferTTH(two));
    EXPECT_EQ(lines(two), QStringList{own.toString()});

    // No shapes at all.
    const ovLayer none = ovLayer::createInstance();
    // Two layers without shapes have equal counts, yet there is nothing to match, so the result is
    // still false. The same goes for a source layer without data.
    EXPECT_FALSE(ovLayer::createInstance().transferTTH(none));
    EXPECT_FALSE(ovLayer().transferTTH(two));
}

TEST_F(LayerTthTransfer, WithoutFontsTheProgramIsGivenAsItIs)
{
    const ovLayer source = layer(nullptr, stems(false));
    nameCorners(source);
    source.setTthProgram(program());
    const ovLayer target = layer(nullptr, stems(true));
    ASSERT_TRUE(source.transferTTH(target));
    // Without a font there are no zones or stems to look up, so names such as cap and bar stay as
    // written, even though the target's contours are reordered.
    EXPECT_EQ(lines(target), lines(source));
}
