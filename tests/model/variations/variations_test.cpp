// The variation engine on a glyph gathered from the master layers of a font: the blend at a
// location equals fontTools' VariationModel over the same master points, on a master, between
// masters, beyond them and off both axes; masters that cannot be matched fail without a blend;
// shapes are matched by name and all masters are converted between curve kinds together.
#include "variations_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/variations/variations.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace {

using variationstest::axis;
using variationstest::outline;

// One master as a test describes it: `k` and `width` shape its outline and anchor, `name` becomes
// both the layer name and the master name.
struct MasterDesc {
    const char* name;
    ovLocation location;
    double k;
    double width;
    double advance;
};

// Holds a font-data package and the ovPackage that wraps it. A test calls make() once and then
// gathers masters from `font`; `package` stays the owner of the data.
class VariationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        variationstest::initModel();
        ovGlyph::initStaticData();
        package = variationstest::emptyPackage();
    }
    void TearDown() override
    {
        // The wrapper is let go while the package it was built on and the static glyph data still
        // exist; `package` itself goes later, with the fixture.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // One glyph "a" with a layer per master; the first master is the default.
    void make(const QList<ovAxis>& axes, const std::vector<MasterDesc>& list)
    {
        auto* g = new ts::Glyph("a");
        // The glyph's own advance repeats the default master's, so the glyph and its first layer
        // agree.
        g->advanceWidth = list.front().advance;
        ts::TessaronData* record = g->tsDataCreate();
        for (const MasterDesc& d : list) {
            record->layers.emplace_back(d.name);
            ts::Layer& l = record->layers.back();
            l.advanceWidth = d.advance;
            l.hasAdvanceWidth = true;
            l.shapes.push_back(outline(d.k, d.width));
            ts::Anchor top;
            top.name = "top";
            // The anchor depends on both numbers, so it has to be blended like the nodes: k 40 and
            // width 520 put it at (300, 840).
            top.x = ts::OtValue(d.width / 2 + d.k);
            top.y = ts::OtValue(800 + d.k);
            l.anchors.push_back(top);
        }
        // Runs when every layer exists but before the glyph enters the font, so a test must set
        // `tweak` before it calls make().
        if (tweak)
            tweak(record);
        package->font->addGlyph(g);
        font = ovPackage(package.get());
        // The master names are the layer names again; that equality ties each layer to its
        // location.
        std::vector<std::pair<const char*, ovLocation>> masters;
        for (const MasterDesc& d : list)
            masters.push_back({d.name, d.location});
        variationstest::setMasters(font, axes, masters);
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    std::function<void(ts::TessaronData*)> tweak;
};

// Maps a design value to fontTools' normalised scale, with the default at 0 and the ends at -1 and
// 1. Weight 650 on 400..900 gives 250 / 500 = 0.5, and width 70 on 50..100 with default 100 gives
// -30 / 50 = -0.6. Nothing is clamped, so weight 1000 gives 1.2, as extrapolation needs. An axis
// whose default is also its minimum must not be given a lower value, because the divisor would be
// zero.
double normalise(double v, const ovAxis& a)
{
    if (v < a.designDefault)
        return (v - a.designDefault) / (a.designDefault - a.designMinimum);
    if (v > a.designDefault)
        return (v - a.designDefault) / (a.designMaximum - a.designDefault);
    return 0;
}

QJsonObject normalised(const ovLocation& l, const QList<ovAxis>& axes)
{
    QJsonObject o;
    // An axis the location does not mention is left out, which fontTools reads as 0, the default.
    // Keys are tags because the model's axis order is passed as tags too.
    for (const ovAxis& a : axes) {
        double v = 0;
        if (l.hasAxis(a, v))
            o.insert(a.tag, normalise(v, a));
    }
    return o;
}

// Per query, the interpolated values (a flat list of numbers per master) as fontTools' model
// gives them, extrapolating beyond the masters.
QList<QList<double>> variationModel(const QList<ovAxis>& axes, const QList<ovLocation>& masters,
                                    const QList<QList<double>>& values, const QList<ovLocation>& queries)
{
    // The rows of `values` are masters and the columns are single numbers such as one node's x.
    // The script picks column i from every row, interpolates it at the query, and so returns one
    // full list per query.
    const char* script = R"(
import json, sys
from fontTools.varLib.models import VariationModel
r = json.load(sys.stdin)
model = VariationModel(r["masters"], axisOrder=r["axes"], extrapolate=True)
out = []
for q in r["queries"]:
    out.append([model.interpolateFromMasters(q, [v[i] for v in r["values"]]) for i in range(len(r["values"][0]))])
print(json.dumps(out))
)";
    QJsonObject request;
    QJsonArray tags, locations, rows, points;
    for (const ovAxis& a : axes)
        tags << a.tag;
    for (const ovLocation& l : masters)
        locations << normalised(l, axes);
    // Row order must follow the order of `masters`, because the model pairs values with locations
    // by position.
    for (const QList<double>& v : values) {
        QJsonArray row;
        for (double x : v)
            row << x;
        rows << row;
    }
    for (const ovLocation& l : queries)
        points << normalised(l, axes);
    request.insert(QStringLiteral("axes"), tags);
    request.insert(QStringLiteral("masters"), locations);
    request.insert(QStringLiteral("values"), rows);
    request.insert(QStringLiteral("queries"), points);
    QByteArray out;
    if (variationstest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                             QJsonDocument(request).toJson()) != 0) {
        // Shows Python's error text in the test log. The empty result then fails the caller's size
        // check before anything is indexed.
        ADD_FAILURE() << out.toStdString();
        return {};
    }
    QList<QList<double>> result;
    for (const QJsonValue& q : QJsonDocument::fromJson(out).array()) {
        QList<double> v;
        for (const QJsonValue& x : q.toArray())
            v << x.toDouble();
        result << v;
    }
    return result;
}

// The advance, every node's x and y, and the anchor of a master as one flat list.
QList<double> flat(const ts::Layer& l, double advance)
{
    // The advance stays at index 0, so callers can compare it apart or cut it off with mid(1). A
    // layer from make() gives 15 numbers: the advance, six nodes and one anchor.
    QList<double> v{advance};
    for (const ts::Shape& s : l.shapes)
        for (const ts::Contour& c : s.contours)
            for (const ts::Node& n : c.nodes)
                v << n.point.x << n.point.y;
    for (const ts::Anchor& a : l.anchors)
        v << a.x.value << a.y.value;
    return v;
}

} // namespace

// Four masters fill the corners of the weight and width plane. Condensed Bold is not the sum of
// the two single-axis changes, so the corner needs a delta of its own and the test notices if that
// is dropped.
TEST_F(VariationsTest, TheBlendEqualsVariationModelOnTwoAxes)
{
    const QList<ovAxis> axes = {axis("Weight", "wt", "wght", 400, 400, 900), axis("Width", "wd", "wdth", 50, 100, 100)};
    const std::vector<MasterDesc> masters = {
        {"Regular", {{"wt", 400}, {"wd", 100}}, 0, 400, 500},
        {"Bold", {{"wt", 900}, {"wd", 100}}, 40, 520, 640},
        {"Condensed", {{"wt", 400}, {"wd", 50}}, -10, 300, 380},
        {"CondensedBold", {{"wt", 900}, {"wd", 50}}, 25, 390, 470},
    };
    make(axes, masters);
    MasterGlyph glyph;
    ASSERT_EQ(Variations::prepareMaster(&glyph, QStringLiteral("a"), QList<ovPackage>{font}, false, 1, true), 1);
    ASSERT_TRUE(glyph.compatible);
    ASSERT_EQ(glyph.masters.size(), 4);
    // Gathering from layers must record the layer and the package each master came from;
    // `fromFont` is for masters made from a whole font, as in the two-font test below.
    for (const Master& m : glyph.masters) {
        EXPECT_EQ(m.layerName, m.name);
        EXPECT_FALSE(m.fromFont);
        EXPECT_EQ(m.package, package.get());
    }
    // Locations and values are read back from the gathered masters, so both sides of the
    // comparison start from the same numbers in the same order.
    QList<ovLocation> locations;
    QList<QList<double>> values;
    for (const Master& m : glyph.masters) {
        locations << m.location;
        values << flat(m.layer, m.advanceWidth);
    }
    // The advance at weight 550 and width 70 shows the sum: the scalars are 0.3 and 0.6, the
    // deltas 140 and -120, and the corner's own delta is 470 - 500 - 140 + 120 = -50. That gives
    // 500 + 42 - 72 - 0.18 * 50 = 461.
    const QList<ovLocation> queries = {
        {{"wt", 400}, {"wd", 100}}, // the default master
        {{"wt", 900}, {"wd", 50}},  // the corner master
        {{"wt", 650}, {"wd", 100}}, // between two masters
        {{"wt", 550}, {"wd", 70}},  // off both axes
        {{"wt", 1000}, {"wd", 100}}, // beyond the boldest master
        {{"wt", 1000}, {"wd", 40}}, // beyond both ends
    };
    const QList<QList<double>> expected = variationModel(axes, locations, values, queries);
    ASSERT_EQ(expected.size(), queries.size());
    GlyphDeltas deltas;
    ASSERT_TRUE(Variations::createGlyphDeltas(glyph, deltas));
    EXPECT_EQ(deltas.pointsRange.first, 4);
    // Six is the node count of outline().
    EXPECT_EQ(deltas.pointsRange.count, 6);
    for (int q = 0; q < queries.size(); ++q) {
        SCOPED_TRACE(q);
        ts::Layer blended;
        ASSERT_TRUE(Variations::applyGlyphDeltas(deltas, queries[q], blended, true, false));
        // The advance is fetched by a separate call because the layer holds it rounded to a whole
        // number and not below zero, while fontTools' value is unrounded.
        double width = 0;
        ASSERT_TRUE(Variations::applyGlyphDeltasToAdvanceWidth(deltas, queries[q], width));
        const QList<double> got = flat(blended, width);
        ASSERT_EQ(got.size(), expected[q].size());
        EXPECT_NEAR(got[0], expected[q][0], 1e-6) << "the advance, unrounded";
        EXPECT_EQ(blended.advanceWidth, std::max(0.0, std::round(expected[q][0])));
        // Coordinates are rounded to three decimals, so each may be off by half of 0.001; the
        // extra 1e-9 absorbs floating-point noise at that limit.
        for (int i = 1; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[q][i], 5e-4 + 1e-9) << i; // three decimals
        EXPECT_EQ(blended.name, "Body");
        // One call that builds and applies gives the same layer.
        ts::Layer once;
        ASSERT_TRUE(Variations::blendGlyph2Layer(queries[q], glyph, &once, false, false));
        EXPECT_EQ(flat(once, once.advanceWidth), flat(blended, blended.advanceWidth));
    }
    // Strong rounding gives whole numbers; a location without axes gives the default master.
    ts::Layer rounded;
    // The query off both axes is used because its plain result is fractional: the first node's x
    // would be 50 + 12 - 6 - 0.9 = 55.1.
    Variations::applyGlyphDeltas(deltas, queries[3], rounded, true, true);
    for (double v : flat(rounded, rounded.advanceWidth))
        EXPECT_EQ(v, std::round(v));
    ts::Layer base;
    Variations::applyGlyphDeltas(deltas, ovLocation(), base, true, false);
    // mid(1) drops the placeholder advance, so this compares nodes and anchors.
    EXPECT_EQ(flat(base, 0).mid(1), flat(glyph.masters[0].layer, 0).mid(1));

    // The font-data package form gathers the same masters.
    MasterGlyph again;
    EXPECT_EQ(Variations::prepareMaster(&again, QStringLiteral("a"), QList<ts::Package*>{package.get()}, false, 0, true),
              1);
    EXPECT_EQ(again.masters.size(), 4);
}

TEST_F(VariationsTest, IncompatibleMastersFailWithoutABlend)
{
    const QList<ovAxis> axes = {axis("Weight", "wt", "wght", 400, 400, 900)};
    // A second contour in the bold master only.
    tweak = [](ts::TessaronData* record) {
        ts::Contour extra;
        // The point (200, 200) opens the contour as its Move node and the other two become line
        // ends.
        for (const ts::Point& p : {ts::Point(200, 200), ts::Point(200, 300), ts::Point(300, 300)})
            extra.addNode(p.x == 200 && p.y == 200 ? ts::Node::Move : ts::Node::On, p);
        // The layer is looked up by the name make() gave it, which works because `tweak` runs
        // after the layers are added.
        record->findLayer("Bold", true)->shapes.front().contours.push_back(extra);
    };
    make(axes, {{"Regular", {{"wt", 400}}, 0, 400, 500}, {"Bold", {{"wt", 900}}, 40, 520, 640}});

    // A missing contour cannot be repaired, so the higher level must fail just as level 0 does.
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        MasterGlyph glyph;
        EXPECT_EQ(Variations::prepareMaster(&glyph, QStringLiteral("a"), QList<ovPackage>{font}, false, level, true), 0);
        EXPECT_FALSE(glyph.compatible);
        // The gathered masters stay available after a failure; the fallback below draws on them.
        EXPECT_EQ(glyph.gatheredMasters.size(), 2);
        // Deltas of an incompatible glyph are its first master, at every location.
        GlyphDeltas deltas;
        ASSERT_TRUE(Variations::createGlyphDeltas(glyph, deltas));
        EXPECT_FALSE(deltas.hasPointsMutator);
        ts::Layer blended;
        Variations::applyGlyphDeltas(deltas, {{"wt", 650}}, blended, true, false);
        EXPECT_EQ(flat(blended, 0), flat(glyph.gatheredMasters[0].layer, 0));
        // This is Regular's advance. A blend at weight 650 would have given 570.
        EXPECT_EQ(blended.advanceWidth, 500);
        // A font-data glyph gets one wireframe service layer per master, the first active.
        ts::Glyph target("a");
        // Blending into a glyph still reports success here, although the result shows the separate
        // masters and no blended body.
        ASSERT_TRUE(Variations::blendGlyph({{"wt", 650}}, &glyph, &target));
        ASSERT_NE(target.tsData(), nullptr);
        ASSERT_EQ(target.tsData()->layers.size(), 2u);
        EXPECT_EQ(target.tsData()->bodyLayer(), nullptr);
        for (const ts::Layer& l : target.tsData()->layers) {
            EXPECT_TRUE(l.service);
            EXPECT_TRUE(l.wireframe);
        }
        EXPECT_TRUE(target.tsData()->layers.front().active);
        EXPECT_FALSE(target.tsData()->layers.back().active);
        EXPECT_FALSE(glyph.convert2TT(1.0)) << "no conversion of masters that do not match";
    }
    // Different component counts never match.
    MasterGlyph two;
    // Hand-made masters skip the gathering and go straight to the matching step.
    two.masters.append(Master());
    two.masters.append(Master());
    two.masters[0].layer.shapes.push_back(outline(0, 400));
    two.masters[1].layer.shapes.push_back(outline(10, 400));
    two.masters[1].layer.components.emplace_back();
    // Even the highest level used in these tests does not even out component counts.
    EXPECT_EQ(Variations::prepareMasterStep2(&two, true, false, 2), 0);
    // A second master without shapes takes the first one's; the other way round fails.
    MasterGlyph empty;
    empty.masters.append(Master());
    empty.masters.append(Master());
    empty.masters[0].layer.shapes.push_back(outline(0, 400));
    // The empty master is filled in place, which counts as a match.
    EXPECT_EQ(Variations::prepareMasterStep2(&empty, true, false, 0), 1);
    EXPECT_EQ(empty.masters[1].layer.shapes.size(), 1u);
    // The second master keeps the shapes it has just received, so clearing the first one produces
    // the reverse case.
    empty.masters[0].layer.shapes.clear();
    EXPECT_EQ(Variations::prepareMasterStep2(&empty, true, false, 0), 0);
    // One master: nothing to match.
    MasterGlyph one;
    one.masters.append(Master());
    // With a single master the result is -1 rather than a failure, and the glyph still counts as
    // compatible. Callers must not read every result other than 1 as an error.
    EXPECT_EQ(Variations::prepareMasterStep2(&one, true, false, 2), -1);
    EXPECT_TRUE(one.compatible);
    EXPECT_EQ(Variations::prepareMasterStep2(nullptr, true, false, 2), 0);
}

TEST_F(VariationsTest, LinesAgainstCurvesAreFixedOnlyWhenAsked)
{
    MasterGlyph glyph;
    glyph.masters.append(Master());
    glyph.masters.append(Master());
    glyph.masters[0].layer.shapes.push_back(outline(0, 400));
    ts::Contour lines;
    // Four nodes against the six of outline(): the top edge is a straight line here and a curve in
    // the first master.
    for (const ts::Point& p : {ts::Point(60, 0), ts::Point(60, 690), ts::Point(460, 700), ts::Point(460, 0)})
        lines.addNode(p.x == 60 && p.y == 0 ? ts::Node::Move : ts::Node::On, p);
    glyph.masters[1].layer.shapes.push_back(ts::Shape(lines));
    // Matching edits the masters in place, so the strict run gets its own copy and `glyph` stays
    // untouched for the repairing run.
    MasterGlyph strict = glyph;
    EXPECT_EQ(Variations::prepareMasterStep2(&strict, false, false, 0), 0);
    // 2 tells that the masters match after a repair, where 1 means they matched without one. The
    // last argument decides whether repairing is allowed: 0 refuses the same pair just above.
    EXPECT_EQ(Variations::prepareMasterStep2(&glyph, false, false, 1), 2);
    EXPECT_TRUE(glyph.compatible);
    EXPECT_EQ(glyph.masters[1].layer.isCompatible(glyph.masters[0].layer, false), 2);
    // The line master was brought into step with the curve in `masters`, while its gathered copy
    // still has its four nodes.
    EXPECT_EQ(glyph.gatheredMasters[1].layer.countNodes(), 4) << "the masters as gathered are kept";
}

// The answer is true when the two numbers have opposite signs after rounding. 0.004 rounds to
// 0.00, which has no sign and so never asks for a reverse; 0.005 rounds to 0.01 and does so
// against -5.
TEST(Variations, NeedReverseRoundsToTwoDecimals)
{
    struct Case {
        double a, b;
        bool want;
    };
    for (const Case& c : {Case{0.004, -5, false}, Case{0.005, -5, true}, Case{-0.005, 5, true}, Case{3, 4, false},
                          Case{-3, -4, false}, Case{0, -4, false}})
        EXPECT_EQ(Variations::needReverse(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(Variations, MatchNamesPutsEqualNamesAtEqualPlaces)
{
    const auto layerOf = [](const std::vector<const char*>& names) {
        ts::Layer l;
        double x = 0;
        for (const char* n : names) {
            // Each shape starts 10 units right of the one before, so its first x records its
            // original place: "b" 50, "a" 60, the unnamed one 70, the second "a" 80.
            l.shapes.push_back(outline(x, 100));
            l.shapes.back().name = n;
            x += 10;
        }
        return l;
    };
    const auto namesOf = [](const ts::Layer& l) {
        std::vector<std::string> out;
        // Name and original x together tell the two shapes called "a" apart, which the names alone
        // could not.
        for (const ts::Shape& s : l.shapes)
            out.push_back(s.name + "@" + std::to_string(int(s.contours.front().nodes.front().point.x)));
        return out;
    };
    // The wanted order is a, unnamed, a, b. The shapes therefore move from b@50, a@60, @70, a@80
    // to a@60, @70, a@80, b@50.
    ts::Layer layer = layerOf({"b", "a", "", "a"});
    match_names(layerOf({"a", "", "a", "b"}), layer);
    // The first "a" to the first "a" place, the second to the second; the unnamed one fills the gap.
    EXPECT_EQ(namesOf(layer), (std::vector<std::string>{"a@60", "@70", "a@80", "b@50"}));
    ts::Layer shorter = layerOf({"b", "a"});
    match_names(layerOf({"a", "b", "c"}), shorter);
    EXPECT_EQ(namesOf(shorter), (std::vector<std::string>{"b@50", "a@60"})) << "different counts stay";
}

// Converts cubic curves to quadratic ones and back in two masters at once. Each master converted
// alone could end up with a different number of points and no longer blend, so the node structure
// is compared after each direction.
TEST(Variations, CurvesConvertInStepInEveryMaster)
{
    MasterGlyph glyph;
    for (double k : {0.0, 60.0}) {
        glyph.masters.append(Master());
        // The masters get widths 400 and 580, so their curves differ in shape and not just in
        // position.
        glyph.masters.last().layer.shapes.push_back(outline(k, 400 + 3 * k));
        glyph.masters.last().layer.shapes.back().contours.front().nodes.front().name = "start";
    }
    // Set by hand because these masters never went through prepareMaster, and the conversion
    // refuses glyphs that are not marked compatible.
    glyph.compatible = true;
    ASSERT_TRUE(glyph.convert2TT(1.0));
    const ts::Layer& a = glyph.masters[0].layer;
    const ts::Layer& b = glyph.masters[1].layer;
    EXPECT_EQ(a.isCompatible(b, false), 2) << "the same points in both masters";
    int offs = 0;
    for (const ts::Node& n : a.shapes.front().contours.front().nodes) {
        EXPECT_NE(n.kind, ts::Node::Curve);
        // The comparison adds 1 for each off-curve node and 0 for others.
        offs += n.kind == ts::Node::Off;
    }
    EXPECT_GE(offs, 1);
    EXPECT_EQ(a.shapes.front().contours.front().nodes.front().name.str(), "start") << "names stay on unmoved nodes";
    // The four on-curve nodes stay node for node.
    EXPECT_EQ(a.countNodes(), 4 + offs);
    ASSERT_TRUE(glyph.convert2PS(1.0));
    EXPECT_EQ(glyph.masters[0].layer.isCompatible(glyph.masters[1].layer, false), 2);
    for (const ts::Node& n : glyph.masters[0].layer.shapes.front().contours.front().nodes)
        EXPECT_NE(n.kind, ts::Node::Off);
}

// Two fonts whose glyph has only a body layer: each gives a font master named after its axes,
// spread on a style axis from 100 to 900, and the glyph blends between the two fonts.
TEST(VariationsFonts, BodyLayersOfTwoFontsBlendAsStyleSteps)
{
    variationstest::initModel();
    ovGlyph::initStaticData();
    {
        // Declared before `fonts` so that the wrappers are destroyed before the packages they
        // point to. The enclosing block ends both before the static glyph data is destroyed.
        std::vector<std::unique_ptr<ts::Package>> packages;
        QList<ovPackage> fonts;
        for (double k : {0.0, 80.0}) {
            auto p = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
            p->style->remove();
            p->font->remove();
            p->style->metrics.init(1000);
            auto* g = new ts::Glyph("a");
            g->advanceWidth = 500 + k;
            ts::TessaronData* record = g->tsDataCreate();
            record->layers.emplace_back("Body");
            record->layers.back().advanceWidth = 500 + k;
            record->layers.back().hasAdvanceWidth = true;
            record->layers.back().shapes.push_back(outline(k, 400 + k));
            p->font->addGlyph(g);
            ovPackage font(p.get());
            ovAxis weight = axis("Weight", "wt", "wght", 100, 400, 900);
            // Axes are set but no masters, so each font can offer only its body layer as a single
            // master.
            packageImplOf(font)->axes = {weight};
            fonts << font;
            // Moving the pointer does not move the package, so the wrapper made from p.get() stays
            // valid.
            packages.push_back(std::move(p));
        }
        fonts << fonts.first(); // the same font twice counts once
        MasterGlyph glyph;
        // The fourth argument asks for the style axis; the call with false at the end of this test
        // gets no "st" entry.
        EXPECT_EQ(Variations::prepareMaster(&glyph, QStringLiteral("a"), fonts, true, 0, true), 1);
        ASSERT_EQ(glyph.masters.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(glyph.masters[i].fromFont);
            // Both fonts have weight default 400 and therefore the same name, which leaves the
            // style axis as the thing that separates the two masters.
            EXPECT_EQ(glyph.masters[i].name, QStringLiteral(":wt=400"));
            EXPECT_TRUE(glyph.masters[i].layerName.isEmpty());
            EXPECT_EQ(glyph.masters[i].location.value(QStringLiteral("st")).value, i == 0 ? 100 : 900);
        }
        ts::Layer half;
        // Style 500 lies halfway from 100 to 900, so k is 40, the outline's width 440 and the
        // advance 540, the values expected below.
        ASSERT_TRUE(Variations::blendGlyph2Layer({{"st", 500}}, glyph, &half, false, false));
        ts::Layer expected;
        expected.shapes.push_back(outline(40, 440));
        const QList<double> got = flat(half, half.advanceWidth), want = flat(expected, 540);
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 5e-4) << i;
        // Without style steps both masters sit at one place: no interpolation, the first wins.
        MasterGlyph flatGlyph;
        Variations::prepareMaster(&flatGlyph, QStringLiteral("a"), fonts, false, 0, true);
        EXPECT_FALSE(flatGlyph.masters[0].location.contains(QStringLiteral("st")));
    }
    ovGlyph::destroyStaticData();
}

TEST(Variations, LocationNamesComeFromAxisInstances)
{
    ovAxis weight = axis("Weight", "wt", "wght", 100, 400, 900);
    for (const auto& [name, v, elided] :
         {std::tuple<const char*, double, bool>{"Light", 300, false}, {"Regular", 400, true}, {"Bold", 700, false}}) {
        ovAxisInstance i;
        i.name = QString::fromUtf8(name);
        // Each instance covers a single value, so values in between must be given to a neighbour.
        i.value = i.minimum = i.maximum = v;
        i.elided = elided;
        weight.instances << i;
    }
    ovAxis width = axis("Width", "wd", "wdth", 50, 100, 100);
    for (const auto& [name, v, elided] :
         {std::tuple<const char*, double, bool>{"Condensed", 75, false}, {"Normal", 100, true}}) {
        ovAxisInstance i;
        i.name = QString::fromUtf8(name);
        i.value = i.minimum = i.maximum = v;
        i.elided = elided;
        width.instances << i;
    }
    const ovAxis optical = axis("Optical", "op", "opsz", 6, 12, 72);
    EXPECT_EQ(weight.instanceIndex(550), 1) << "the midpoint belongs to the lower neighbour";
    // Between Regular at 400 and Bold at 700 the midpoint is 550; one unit above it is nearer to
    // Bold, index 2.
    EXPECT_EQ(weight.instanceIndex(551), 2);
    EXPECT_EQ(ovAxis::locationName({weight, width}, {{"wt", 700}, {"wd", 75}}), QStringLiteral("Bold Condensed"));
    // Both instances are elided here, yet the name must not be empty, so the weight axis's
    // "Regular" remains.
    EXPECT_EQ(ovAxis::locationName({weight, width}, {{"wt", 400}, {"wd", 100}}), QStringLiteral("Regular"));
    // The optical axis has no instances to take a name from, so its short name and value are
    // appended after a comma, even at its default 12. "Normal" is elided and drops out.
    EXPECT_EQ(ovAxis::locationName({weight, width, optical}, {{"wt", 700}, {"wd", 100}, {"op", 12}}),
              QStringLiteral("Bold,op=12"));
}
