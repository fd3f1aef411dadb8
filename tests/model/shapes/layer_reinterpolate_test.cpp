// A layer blended again from its glyph's other master layers: the blend fontTools' variation
// model gives over a weight and width design space, the master's own layer left out, and the
// refusals (fewer than two masters, no position, outlines that do not match).
#include "model/shapes/shapes_helpers.h"

#include "model/variations/ovaxis.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Boxes differ in size and place alone: node count, order and start corner are the same, so layers
// built from one box each match node for node.
ovShape box(double w, double h, double x = 0)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, h));
    c.addNode(ts::Node::On, ts::Point(x, h));
    return ovShape(ts::Shape(c));
}

// Design and user values are set equal, so a position means the same on either scale.
ovAxis axis(const char* name, const char* shortName, double minimum, double def, double maximum)
{
    ovAxis a;
    a.name = QString::fromUtf8(name);
    a.shortName = QString::fromUtf8(shortName);
    a.designMinimum = a.minimum = minimum;
    a.designDefault = a.defaultValue = def;
    a.designMaximum = a.maximum = maximum;
    return a;
}

// A flat list of x, y pairs in shape, contour and node order, taken through each shape's
// transform; the comparison with the model pairs values by this order.
QList<double> coordinates(const ovLayer& l)
{
    QList<double> out;
    for (const ovShape& s : l.shapes())
        for (const ovContour& c : *s.contours())
            for (int i = 0; i < c.nodesCount(); ++i)
                out << s.transform().map(c.at(i).point()).x() << s.transform().map(c.at(i).point()).y();
    return out;
}

// Builds a font in memory with four masters at the corners of a weight and width plane, and a
// glyph without layers. Tests add the layers: one named like a master stands for that master, and
// one named with a position, such as Sketch:wt=500, is blended at it.
class LayerReinterpolate : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        interpret = ovPreferences::_variationsInterpretLayerName;
        strong = ovPreferences::_editorStrongRound;
        ovPreferences::_variationsInterpretLayerName = 129;
        ovPreferences::_editorStrongRound = false;
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        // style is still used below, so the package must already hold it when remove gives up the
        // local reference.
        style->remove();
        font->remove();
        const struct {
            const char* name;
            double wt, wd;
        } masters[] = {{"Light", 300, 100}, {"Bold", 700, 100}, {"LightCond", 300, 75}, {"BoldCond", 700, 75}};
        int n = 1;
        for (const auto& m : masters)
            style->axes.masters.emplace_back(m.name, n++, ts::DesignPosition{m.wt, m.wd});
        // The font object takes its masters from the style when it is made.
        font_ = ovPackage(package.get());
        font_.setAxes({axis("weight", "wt", 300, 300, 700), axis("width", "wd", 75, 100, 100)});
        for (const auto& m : masters) {
            // Positions are keyed by the axes' short names, so wt and wd here must match those
            // given to setAxes.
            font_.setLocation({{"wt", m.wt}, {"wd", m.wd}}, QString::fromUtf8(m.name));
            font_.set_interpolate(true, QString::fromUtf8(m.name));
        }
        glyph = ovGlyph::createInstance();
        glyph.setTsPackage(package.get());
    }
    // The glyph lets go of its raw package pointer, and both handles are emptied, before the
    // static glyph data goes; the package outlives them as a member.
    void TearDown() override
    {
        ovPreferences::_variationsInterpretLayerName = interpret;
        ovPreferences::_editorStrongRound = strong;
        glyph.setTsPackage(nullptr);
        glyph = ovGlyph();
        font_ = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // The layer joins the glyph before it gets its shape and advance, and the returned handle
    // refers to that same layer. A width of 0 leaves it without an outline. The box starts at x =
    // 10, so a width of 100 puts the right-hand nodes at 110.
    ovLayer add(const QString& name, double w, double h, double advance)
    {
        ovLayer l = ovLayer::createInstance();
        l.setName(name);
        glyph.addLayer(l, false, false, false);
        if (w > 0)
            l.addShape(box(w, h, 10));
        l.setAdvanceWidth(advance);
        return l;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font_;
    ovGlyph glyph;
    unsigned interpret = 0;
    bool strong = false;
};

// fontTools' VariationModel over the same masters, each axis normalised on either side of its
// default, interpolates every coordinate and the advance.
constexpr const char* kModel = R"(
import sys, json
from fontTools.varLib.models import VariationModel
d = json.load(sys.stdin)
def norm(v, lo, de, hi):
    return 0.0 if v == de else ((v - de) / (hi - de) if v > de else (v - de) / (de - lo))
loc = lambda p: {'wt': norm(p[0], 300, 300, 700), 'wd': norm(p[1], 75, 100, 100)}
model = VariationModel([loc(m['at']) for m in d['masters']])
at = loc(d['at'])
out = [model.interpolateFromMasters(at, [m['values'][i] for m in d['masters']]) for i in range(len(d['masters'][0]['values']))]
print(' '.join('%.9f' % v for v in out))
)";

// At wt 500, wd 90 the axes normalise to 0.5 and -0.4. The advance is then 400 between Light and
// Bold and 300 between the condensed pair, and 0.6 * 400 + 0.4 * 300 = 360.
TEST_F(LayerReinterpolate, TheBlendIsTheVariationModelsOverTheOtherMasters)
{
    struct M {
        const char* name;
        double wt, wd, w, h, advance;
    };
    const M ms[] = {{"Light", 300, 100, 100, 700, 300},
                    {"Bold", 700, 100, 300, 720, 500},
                    {"LightCond", 300, 75, 60, 690, 220},
                    {"BoldCond", 700, 75, 180, 740, 380}};
    QStringList masters;
    for (const M& m : ms) {
        const ovLayer l = add(QString::fromUtf8(m.name), m.w, m.h, m.advance);
        QStringList values;
        // Seventeen significant digits carry a double through text without loss.
        for (double v : coordinates(l))
            values << QString::number(v, 'g', 17);
        values << QString::number(m.advance);
        masters << QStringLiteral("{\"at\": [%1, %2], \"values\": [%3]}").arg(m.wt).arg(m.wd).arg(values.join(", "));
    }
    for (const auto& [wt, wd] : {std::pair<double, double>{500, 90}, {400, 100}, {650, 80}}) {
        // The sketch starts as a 5 by 5 box with advance 0, so values left untouched would show.
        // Sketches of earlier rounds stay in the glyph and must not enter the blend.
        const ovLayer sketch = add(QStringLiteral("Sketch:wt=%1, wd=%2").arg(wt).arg(wd), 5, 5, 0);
        ASSERT_TRUE(sketch.reinterpolate()) << wt << " " << wd;
        const QByteArray input = QStringLiteral("{\"masters\": [%1], \"at\": [%2, %3]}")
                                     .arg(masters.join(", "))
                                     .arg(wt)
                                     .arg(wd)
                                     .toUtf8();
        QByteArray report;
        ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(kModel)}, &report, input), 0)
            << report.toStdString();
        const QStringList expected = QString::fromUtf8(report).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<double> ours = coordinates(sketch);
        ours << sketch.advanceWidth();
        // Nine values are due: x and y of four nodes, then the advance, which is added last on
        // both sides.
        ASSERT_EQ(ours.size(), expected.size()) << report.toStdString();
        for (int i = 0; i < ours.size(); ++i)
            EXPECT_NEAR(ours[i], expected[i].toDouble(), 1e-6) << wt << " " << wd << " value " << i;
    }
}

TEST_F(LayerReinterpolate, AMastersOwnLayerIsLeftOut)
{
    const ovLayer light = add(QStringLiteral("Light"), 100, 700, 300);
    add(QStringLiteral("Bold"), 300, 700, 500);
    ASSERT_TRUE(font_.hasMaster(QStringLiteral("Bold")));
    // With two masters of which it is one, the other one alone is the blend.
    ASSERT_TRUE(light.reinterpolate());
    // These are Bold's numbers: its box runs from x = 10 to 10 + 300.
    EXPECT_EQ(coordinates(light), (QList<double>{10, 0, 310, 0, 310, 700, 10, 700}));
    EXPECT_EQ(light.advanceWidth(), 500);
}

// The order of the steps isolates each cause: the first refusal comes while Light is the one
// master layer, the second with Bold added, so that the missing position is to blame, and the
// third after Bold gains a second contour that Light lacks.
TEST_F(LayerReinterpolate, RefusalsChangeNothing)
{
    const ovLayer light = add(QStringLiteral("Light"), 100, 700, 300);
    const ovLayer sketch = add(QStringLiteral("Sketch:wt=500"), 5, 5, 77);
    EXPECT_FALSE(sketch.reinterpolate()) << "one master";
    const ovLayer plain = add(QStringLiteral("My Sketch"), 5, 5, 77);
    const ovLayer bold = add(QStringLiteral("Bold"), 300, 700, 500);
    EXPECT_FALSE(plain.reinterpolate()) << "no master position";
    bold.addShape(box(20, 20));
    EXPECT_FALSE(sketch.reinterpolate()) << "outlines that do not match";
    // A refusal must leave no partial result: the sketch keeps its 5 by 5 box at x = 10 and its
    // advance of 77.
    EXPECT_EQ(coordinates(sketch), (QList<double>{10, 0, 15, 0, 15, 5, 10, 5}));
    EXPECT_EQ(sketch.advanceWidth(), 77);
    EXPECT_FALSE(ovLayer().reinterpolate());
    Q_UNUSED(light);
}

} // namespace
