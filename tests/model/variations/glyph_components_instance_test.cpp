// Glyphs made of components in a font of masters on one weight axis: whether their components
// can interpolate with them (every base glyph has the same master layers as the glyph), and the
// instance built from them, placed and drawn as fontTools' VariationModel interpolates the
// masters, components kept when they are compatible and flattened into outlines when not.
#include "variations_helpers.h"

#include "model/one_master_font.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <iterator>
#include <map>
#include <vector>
#include <memory>

namespace {

using modeltest::box;

// What the shapes draw, components followed to the layers they name.
void appendPoints(const QList<ovShape>& shapes, const QTransform& parent, QList<QPointF>& out, int depth = 0)
{
    // Ends a chain of components that refer to each other in a circle. The assertion returns from
    // this call only, so the callers above go on with their remaining shapes.
    ASSERT_LT(depth, 8);
    for (const ovShape& s : shapes) {
        // Qt applies the left factor first: the shape's own transform, then its parent's. A point
        // at x 3 in a shape scaled by 2, inside a component moved by 10, lands at 6 and then at
        // 16.
        const QTransform placed = s.transform() * parent;
        if (s.isComponent()) {
            const ovLayer base = ovCompositeShapesBuilder(s.shapeBuilder()).getLayer();
            ASSERT_TRUE(base.isValid()) << ovCompositeShapesBuilder(s.shapeBuilder()).glyphName().toStdString();
            appendPoints(base.shapes(), placed, out, depth + 1);
            continue;
        }
        if (const QList<ovContour>* cs = s.contours())
            for (const ovContour& c : *cs)
                for (const ovNode& n : c.nodes())
                    out << placed.map(n.point());
    }
}

QList<QPointF> pointsOf(const ovLayer& l)
{
    QList<QPointF> out;
    appendPoints(l.shapes(), QTransform(), out);
    return out;
}

// Gives each test a font with masters at 400, 650 and 900 and helpers to fill it with glyphs. The
// model's static data is set up before any handle is made and destroyed after the handles held
// here are dropped; the package itself lives until the fixture is destroyed.
class GlyphComponents : public ::testing::Test {
protected:
    void SetUp() override
    {
        variationstest::initModel();
        ovGlyph::initStaticData();
        package = variationstest::emptyPackage();
        font = ovPackage(package.get());
        variationstest::setWeightMasters(font, {{"Regular", 400}, {"Medium", 650}, {"Bold", 900}});
    }
    void TearDown() override
    {
        // Glyph handles go first, then the font's, and only then the static data. A new handle
        // kept as a member has to be cleared here as well.
        glyphs.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A glyph with one layer per name; each layer is handed to `fill`.
    ovGlyph make(const char* name, const QStringList& layers, const std::function<void(const ovLayer&, int)>& fill)
    {
        auto* t = new ts::Glyph(name);
        t->advanceWidth = 500;
        package->font->addGlyph(t);
        package->font->rebuildMaps();
        ovGlyph g(t, package.get());
        // These layers are built by hand, with no outlines in the ts::Glyph to import, so the
        // glyph is marked as needing no import before it gets them.
        g.d()->needImport = false;
        for (int i = 0; i < layers.size(); ++i) {
            ovLayer l = ovLayer::createInstance();
            l.setName(layers[i]);
            // The layer joins the glyph before `fill` runs, so shapes and widths are set on a
            // layer the glyph already has.
            g.addLayer(l, true, false, i == 0);
            fill(l, i);
        }
        // Keeps the handle until TearDown. A second glyph of the same name would replace the first
        // one's handle.
        glyphs[name] = g;
        return g;
    }
    // The builder `b` is made from the shape's own builder, so the names set through it reach the
    // shape. The package is what the base glyph's name is looked up in; the name may be one the
    // font lacks, as "missing" is in the compatibility test.
    ovShape component(const char* base, const QString& layer, const QTransform& t)
    {
        ovShape s{ovCompositeShapesBuilder()};
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(QString::fromUtf8(base));
        b.setLayerName(layer);
        b.setPackage(font);
        s.setTransform(t);
        return s;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    std::map<std::string, ovGlyph> glyphs;
};

// Leaves out Medium, although the font has a master there: glyphs on these layers interpolate
// straight from 400 to 900.
const QStringList kTwo{QStringLiteral("Regular"), QStringLiteral("Bold")};

// Worked out by fontTools' model between the two masters of the axis: one row of values per
// weight.
std::vector<std::vector<double>> variationModel(const std::vector<double>& weights, const std::vector<double>& regular,
                                                const std::vector<double>& bold)
{
    // Weights are normalised so that 400 becomes 0 and 900 becomes 1. For 650 that is 0.5, so
    // values of 600 and 690 give 645. Each printed row holds one weight's values in the order of
    // the input lists.
    const char* script = R"(
import json, sys
from fontTools.varLib.models import VariationModel, normalizeLocation
r = json.load(sys.stdin)
m = VariationModel([{}, {"wght": 1.0}], axisOrder=["wght"])
axes = {"wght": (400, 400, 900)}
at = lambda w: normalizeLocation({"wght": w}, axes)
print(json.dumps([[m.interpolateFromMasters(at(w), [a, b]) for a, b in zip(r["a"], r["b"])] for w in r["w"]]))
)";
    QJsonObject request;
    const auto array = [](const std::vector<double>& v) {
        QJsonArray a;
        for (double x : v)
            a << x;
        return a;
    };
    request.insert(QStringLiteral("w"), array(weights));
    request.insert(QStringLiteral("a"), array(regular));
    request.insert(QStringLiteral("b"), array(bold));
    QByteArray out;
    // The script travels as an argument, which leaves standard input free for the JSON request.
    if (variationstest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                                  QJsonDocument(request).toJson()) != 0) {
        ADD_FAILURE() << out.toStdString();
        // No rows: the callers compare the row count with the number of weights and stop there.
        return {};
    }
    std::vector<std::vector<double>> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(out).array()) {
        rows.emplace_back();
        for (const QJsonValue& x : row.toArray())
            rows.back().push_back(x.toDouble());
    }
    return rows;
}

// The advance, then x and y of every drawn point, components walked into.
std::vector<double> drawn(const ovLayer& l)
{
    // The advance must stay at index 0, since the test reads the expected width from there.
    std::vector<double> v{l.advanceWidth()};
    for (const QPointF& p : pointsOf(l)) {
        v.push_back(p.x());
        v.push_back(p.y());
    }
    return v;
}

TEST_F(GlyphComponents, EveryBaseGlyphMustHaveTheGlyphsMasterLayers)
{
    const QStringList withMedium{QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("Bold")};
    const QStringList withSketch{QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("sketch")};
    const auto plain = [](const ovLayer& l, int) { l.addShape(box(0, 0, 100, 100)); };
    make("two", kTwo, plain);
    make("three", withMedium, plain);
    make("one", {QStringLiteral("Regular")}, plain);
    make("sketched", withSketch, plain);
    // The extra master layer is a service layer here, so it is not a master layer.
    make("serviced", withMedium, [](const ovLayer& l, int i) {
        l.addShape(box(0, 0, 100, 100));
        l.setService(i == 1);
    });

    // `bases` go on every master layer and `aside` on the sketch layer only. u1 shows that a glyph
    // without components counts as compatible, and u8 that one base with other masters is enough
    // to spoil a matching one.
    const struct {
        const char* name;
        QStringList layers;
        QList<const char*> bases;
        // Components on a layer that is no master: they do not count.
        const char* aside;
        bool compatible;
    } rows[] = {
        {"u1", kTwo, {}, nullptr, true},
        {"u2", kTwo, {"two"}, nullptr, true},
        {"u3", kTwo, {"two", "two"}, nullptr, true},
        {"u4", kTwo, {"three"}, nullptr, false},
        {"u5", kTwo, {"one"}, nullptr, false},
        {"u6", kTwo, {"sketched"}, nullptr, true},
        {"u7", kTwo, {"serviced"}, nullptr, true},
        {"u8", kTwo, {"two", "three"}, nullptr, false},
        {"u9", kTwo, {"missing"}, nullptr, false},
        {"u10", withSketch, {"two"}, "three", true},
        {"u11", withSketch, {"two"}, "missing", true},
        // The glyph's own master layers are the measure: a glyph with three takes a base with three.
        {"u12", withMedium, {"three"}, nullptr, true},
        {"u13", withMedium, {"two"}, nullptr, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const ovGlyph g = make(r.name, r.layers, [&](const ovLayer& l, int) {
            const bool master = l.name() != QStringLiteral("sketch");
            if (master)
                for (const char* base : r.bases)
                    l.addShape(component(base, l.name(), QTransform()));
            else if (r.aside)
                l.addShape(component(r.aside, QStringLiteral("Regular"), QTransform()));
        });
        EXPECT_EQ(g.isCompatibleComponents(), r.compatible);
    }
}

// Compatible components are drawn into the instance: it draws the interpolation of what the
// masters draw. Incompatible ones stay components, each naming its base glyph at the instance's
// location and placed where the masters' placements interpolate to.
TEST_F(GlyphComponents, TheInstanceInterpolatesWhatTheMastersDrawAndPlace)
{
    const QStringList withMedium{QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("Bold")};
    // Here `i` is 0 for Regular and 1 for Bold: the left edge goes from 20 to 10, the right edge
    // from 400 to 500, the advance from 500 to 600.
    make("A", kTwo, [](const ovLayer& l, int i) {
        l.addShape(box(20 - 10 * i, 0, 400 + 100 * i, 700));
        l.setAdvanceWidth(500 + 100 * i);
    });
    make("acute", kTwo, [](const ovLayer& l, int i) {
        l.addShape(box(0, 750, 100 + 40 * i, 850 + 20 * i));
        l.setAdvanceWidth(200);
    });
    // With three layers Bold is `i` 2, so its box ends at 140 and 870, just as in "acute". The two
    // accents draw the same in Regular and Bold; only the additional Medium layer makes this one
    // incompatible.
    make("acute.three", withMedium, [](const ovLayer& l, int i) {
        l.addShape(box(0, 750, 100 + 20 * i, 850 + 10 * i));
        l.setAdvanceWidth(200);
    });
    // Both ends of the axis, the place of the Medium master that the tested glyph has no layer
    // for, and two weights in between.
    const double weights[] = {400, 525, 650, 800, 900};
    const std::vector<double> ws(std::begin(weights), std::end(weights));
    // From Regular to Bold the base moves from (0, 0) to (0, 5) and the accent from (150, 0) to
    // (210, 10). At 650 the accent therefore belongs at (180, 5).
    const auto make2 = [&](const char* accent) {
        const std::string name = std::string("Aacute.") + accent;
        return make(name.c_str(), kTwo, [&](const ovLayer& l, int i) {
            l.addShape(component("A", l.name(), QTransform::fromTranslate(0, 5 * i)));
            l.addShape(component(accent, l.name(), QTransform::fromTranslate(150 + 60 * i, 10 * i)));
            l.addShape(box(500, 0, 540 + 20 * i, 40));
            l.setAdvanceWidth(600 + 90 * i);
        });
    };

    {
        SCOPED_TRACE("compatible");
        ovGlyph g = make2("acute");
        ASSERT_TRUE(g.isCompatibleComponents());
        const std::vector<double> regular = drawn(g.findLayer(QStringLiteral("Regular")));
        const std::vector<double> bold = drawn(g.findLayer(QStringLiteral("Bold")));
        // One advance plus x and y of twelve points, four for each box, makes 25 values. A
        // component that failed to resolve would shorten the list.
        ASSERT_EQ(regular.size(), 1u + 2 * 12) << "three boxes drawn";
        const std::vector<std::vector<double>> expected = variationModel(ws, regular, bold);
        ASSERT_EQ(expected.size(), ws.size());
        g.setMMI(1);
        for (size_t k = 0; k < ws.size(); ++k) {
            SCOPED_TRACE(ws[k]);
            // The location takes the weight in the masters' own units under the key "wt"; "wght"
            // is used only inside the fontTools script. The same glyph is built again for every
            // weight, so each build has to replace what the last one left in "#instance".
            ASSERT_EQ(g.buildMMI({{"wt", ws[k]}}, {}, 0), 2);
            const std::vector<double> got = drawn(g.findLayer(QStringLiteral("#instance")));
            ASSERT_EQ(got.size(), expected[k].size());
            // Points are compared by position, so the instance must keep the masters' order of
            // shapes and nodes. Half a unit leaves room for rounding: at 525 the left edge of A is
            // 17.5, and both 17 and 18 pass.
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], expected[k][i], 0.5) << i;
            bool ok = false;
            // The width asked for directly, without reading the instance layer, must agree too:
            // 622.5 at 525.
            EXPECT_NEAR(g.interpolatedAdvanceWidth({{"wt", ws[k]}}, &ok), expected[k][0], 0.5);
            EXPECT_TRUE(ok);
        }
        // The first two shapes are the components and the third is the glyph's own box, so
        // building instances must not have flattened the masters.
        for (const ovShape& s : g.findLayer(QStringLiteral("Bold")).shapes().mid(0, 2))
            EXPECT_TRUE(s.isComponent()) << "the masters keep their components";
    }

    SCOPED_TRACE("incompatible");
    ovGlyph g = make2("acute.three");
    ASSERT_FALSE(g.isCompatibleComponents());
    // Per master: the advance, the two placements, the own box's points.
    const auto placed = [](const ovLayer& l) {
        // Unlike `drawn`, this does not follow components, so what the base glyphs draw has no
        // influence on the values. A master yields 13 of them: the advance, two placements of two
        // numbers, and four points of two.
        std::vector<double> v{l.advanceWidth()};
        QStringList bases;
        for (const ovShape& s : l.shapes()) {
            if (s.isComponent()) {
                v.push_back(s.transform().dx());
                v.push_back(s.transform().dy());
                bases << ovCompositeShapesBuilder(s.shapeBuilder()).glyphName();
            } else {
                // Relies on every shape that is no component having at least one contour, which
                // holds for the box added by `make2`.
                for (const ovNode& n : s.contours()->front().nodes()) {
                    v.push_back(s.transform().map(n.point()).x());
                    v.push_back(s.transform().map(n.point()).y());
                }
            }
        }
        // Checked for both masters and for each instance: the components must survive, in their
        // order, or the values that follow would be compared with the wrong ones.
        EXPECT_EQ(bases, (QStringList{QStringLiteral("A"), QStringLiteral("acute.three")}));
        return v;
    };
    const std::vector<std::vector<double>> expected =
        variationModel(ws, placed(g.findLayer(QStringLiteral("Regular"))), placed(g.findLayer(QStringLiteral("Bold"))));
    ASSERT_EQ(expected.size(), ws.size());
    g.setMMI(1);
    for (size_t k = 0; k < ws.size(); ++k) {
        SCOPED_TRACE(ws[k]);
        ASSERT_EQ(g.buildMMI({{"wt", ws[k]}}, {}, 0), 2);
        const ovLayer instance = g.findLayer(QStringLiteral("#instance"));
        const std::vector<double> got = placed(instance);
        ASSERT_EQ(got.size(), expected[k].size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[k][i], 0.5) << i;
        for (const ovShape& s : instance.shapes()) {
            if (!s.isComponent())
                continue;
            // In an instance the layer name holds a location that starts with '#', not the name of
            // a master layer.
            const QString reference = ovCompositeShapesBuilder(s.shapeBuilder()).layerName();
            std::map<std::string, double> at;
            ASSERT_TRUE(ts::Layer::parseLocation(reference.toStdString(), at, '#')) << reference.toStdString();
            // Exact equality works because the weights are whole numbers, which come through the
            // text unchanged. It also rules out any further axis in the reference.
            EXPECT_EQ(at, (std::map<std::string, double>{{"wt", ws[k]}})) << reference.toStdString();
        }
    }
}

} // namespace
