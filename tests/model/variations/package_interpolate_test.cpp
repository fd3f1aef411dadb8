// A two-master font made by the test gets a master at a design location whose outlines, advances
// and font values are the interpolation fontTools' VariationModel gives; an instance font blended
// at a location, written by the font writer, passes ots-sanitize and fontTools reads the blended
// glyphs from it.
#include "variations_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/variations/variations.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// An outline with a curve; `k` moves the points so that the masters differ. Even values and
// widths divisible by three blend to whole numbers half way, whatever the rounding.
ts::Shape outline(double k, double width)
{
    // Two Curve nodes and the On node after them make one cubic segment. For glyph "a" the first
    // control point is (190, 760) in Regular (k 0, width 420) and (230, 800) in Bold (k 40, width
    // 540), so half way it is (210, 780).
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(50 + k, 0));
    c.addNode(ts::Node::On, ts::Point(50 + k, 700 - k));
    c.addNode(ts::Node::Curve, ts::Point(50 + width / 3, 760 + k));
    c.addNode(ts::Node::Curve, ts::Point(50 + 2 * width / 3, 760 - k));
    c.addNode(ts::Node::On, ts::Point(50 + width, 700));
    c.addNode(ts::Node::On, ts::Point(50 + width, 0));
    return ts::Shape(c);
}

// In each pair, index 0 is Regular and index 1 is Bold; SetUp names the layers in that order and
// masterPoints takes the same index.
struct GlyphDesc {
    const char* name;
    unsigned code;
    double k[2];
    double width[2];
    double advance[2];
};

// Half way, "a" has k 20, width 480 and advance 570, and "b" has k 20, width 330 and advance 450.
// Another glyph here also needs the glyph count and the names in the Python script of the instance
// font test changed.
const GlyphDesc kGlyphs[] = {
    {"a", 0x61, {0, 40}, {420, 540}, {500, 640}},
    {"b", 0x62, {10, 30}, {300, 360}, {420, 480}},
};

// Lists x then y of each node in drawing order, with no mark between contours. Results are
// compared index by index, so both sides must keep this order; one outline() gives 12 numbers.
std::vector<double> flat(const ts::Layer& l)
{
    std::vector<double> v;
    for (const ts::Shape& s : l.shapes)
        for (const ts::Contour& c : s.contours)
            for (const ts::Node& n : c.nodes) {
                v.push_back(n.point.x);
                v.push_back(n.point.y);
            }
    return v;
}

// Builds the points from the description instead of reading them from the font, so the expected
// numbers do not depend on the model under test.
std::vector<double> masterPoints(const GlyphDesc& d, int master)
{
    ts::Layer l;
    l.shapes.push_back(outline(d.k[master], d.width[master]));
    return flat(l);
}

// Between the two masters of one axis: fontTools' model over the normalised locations.
std::vector<double> variationModel(double t, const std::vector<double>& regular, const std::vector<double>& bold)
{
    // `t` is already normalised: weight 650 between 400 and 900 is (650 - 400) / 500 = 0.5, and
    // 500 and 540 then give 520. Each pair of numbers is interpolated by itself, and zip stops at
    // the shorter list, so both inputs need the same length.
    const char* script = R"(
import json, sys
from fontTools.varLib.models import VariationModel
r = json.load(sys.stdin)
m = VariationModel([{}, {"wght": 1.0}], axisOrder=["wght"])
print(json.dumps([m.interpolateFromMasters({"wght": r["t"]}, [a, b]) for a, b in zip(r["a"], r["b"])]))
)";
    QJsonObject request;
    request.insert(QStringLiteral("t"), t);
    QJsonArray a, b;
    for (double x : regular)
        a << x;
    for (double x : bold)
        b << x;
    request.insert(QStringLiteral("a"), a);
    request.insert(QStringLiteral("b"), b);
    QByteArray out;
    if (variationstest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                                  QJsonDocument(request).toJson()) != 0) {
        // An ASSERT macro cannot be used in a function that returns a value, so a failed script is
        // recorded here and yields an empty vector. Callers check the size before they index the
        // result.
        ADD_FAILURE() << out.toStdString();
        return {};
    }
    std::vector<double> v;
    for (const QJsonValue& x : QJsonDocument::fromJson(out).array())
        v.push_back(x.toDouble());
    return v;
}

// `font` wraps the raw pointer that `package` owns, so `package` is declared first and outlives
// it.
class PackageInterpolate : public ::testing::Test {
protected:
    void SetUp() override
    {
        variationstest::initModel();
        ovGlyph::initStaticData();
        package = variationstest::emptyPackage();
        package->style->names.tfn = "Blend Test";
        for (const GlyphDesc& d : kGlyphs) {
            auto* g = new ts::Glyph(d.name);
            g->advanceWidth = d.advance[0];
            g->unicodes = {d.code};
            ts::TessaronData* record = g->tsDataCreate();
            for (int m = 0; m < 2; ++m) {
                // The layer names must match the master names given to setWeightMasters below,
                // since the layers are looked up by master name.
                record->layers.emplace_back(m == 0 ? "Regular" : "Bold");
                ts::Layer& l = record->layers.back();
                l.advanceWidth = d.advance[m];
                l.hasAdvanceWidth = true;
                l.shapes.push_back(outline(d.k[m], d.width[m]));
            }
            package->font->addGlyph(g);
        }
        font = ovPackage::create(package.get());
        variationstest::setWeightMasters(font, {{"Regular", 400}, {"Bold", 900}});
        // Font values per master: x height, caps height and ascender.
        for (const auto& [master, x, caps, asc] : {std::tuple<const char*, double, double, double>{"Regular", 500, 700, 800},
                                                    {"Bold", 540, 720, 840}}) {
            // setMetricsValue takes no master, so the one to write to has to be selected first.
            font.setMaster(QString::fromUtf8(master), false);
            font.setMetricsValue(x, 4);
            font.setMetricsValue(caps, 5);
            font.setMetricsValue(asc, 1);
        }
        // The loop ends on Bold; go back to Regular so that every test starts from the same
        // current master.
        font.setMaster(QStringLiteral("Regular"), false);
    }
    void TearDown() override
    {
        // Let go of the wrapper before the static glyph data is torn down.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

} // namespace

TEST_F(PackageInterpolate, AMasterAtALocationIsTheInterpolation)
{
    // interpolateMaster reports just success, so the new master is found as the one name that was
    // not in the list before.
    const QStringList before = font.masters(true);
    ASSERT_TRUE(font.interpolateMaster({{"wt", 650}}, QString()));
    QStringList added = font.masters(true);
    for (const QString& m : before)
        added.removeAll(m);
    ASSERT_EQ(added.size(), 1);
    const QString name = added.front();
    EXPECT_EQ(name, QStringLiteral("wt=650")) << "no axis instance names the location";
    EXPECT_EQ(*font.location(name), (ovLocation{{"wt", 650}}));
    // The font values of the new master, blended from the two masters.
    font.setMaster(name, false);
    // Expected values are 520, 710 and 820, in the order x height, caps height, ascender; the
    // reads below use the matching indices 4, 5 and 1.
    const std::vector<double> values = variationModel(0.5, {500, 700, 800}, {540, 720, 840});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(font.getMetricsValue(4), values[0], 1e-9);
    EXPECT_NEAR(font.getMetricsValue(5), values[1], 1e-9);
    EXPECT_NEAR(font.getMetricsValue(1), values[2], 1e-9);
    for (const GlyphDesc& d : kGlyphs) {
        SCOPED_TRACE(d.name);
        const ovGlyph g = font.findName(QString::fromUtf8(d.name), false);
        ASSERT_TRUE(g.isValid());
        const ovLayer layer = g.findLayer(name, Qt::CaseSensitive);
        ASSERT_TRUE(layer.isValid());
        EXPECT_FALSE(layer.isVisible()) << "a new master's layers start hidden";
        // Copied into a core layer so that flat() can walk it just like the expected outline.
        ts::Layer got;
        layer.fillTsData(&got, 0);
        const std::vector<double> expected = variationModel(0.5, masterPoints(d, 0), masterPoints(d, 1));
        const std::vector<double> points = flat(got);
        ASSERT_EQ(points.size(), expected.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i], expected[i], 1e-3) << i;
        const std::vector<double> advance = variationModel(0.5, {d.advance[0]}, {d.advance[1]});
        ASSERT_EQ(advance.size(), 1u);
        // The layer's advance is compared as a whole number: 570 for "a" and 450 for "b".
        EXPECT_EQ(layer.advanceWidth(), std::round(advance[0]));
    }
    // A name of the caller's renames the master and its layers.
    ASSERT_TRUE(font.interpolateMaster({{"wt", 500}}, QStringLiteral("Medium")));
    EXPECT_TRUE(font.hasMaster(QStringLiteral("Medium")));
    EXPECT_TRUE(font.findName(QStringLiteral("a"), false).findLayer(QStringLiteral("Medium")).isValid());
    // A null font makes nothing.
    EXPECT_FALSE(ovPackage().interpolateMaster({{"wt", 500}}, QString()));
    QString none;
    ovPackage null;
    EXPECT_FALSE(Variations::createPackageInstance({font}, null, {{"wt", 500}}, false, none));
}

TEST_F(PackageInterpolate, AnInstanceFontIsWrittenAndReadBack)
{
    const ovPackage instance = font.interpolateInstance({{"wt", 650}}, false);
    ASSERT_TRUE(instance.isValid());
    // The caller owns the core package behind the returned instance. It must be a different object
    // from the fixture's, which has a unique_ptr of its own.
    std::unique_ptr<ts::Package> owned(instance.tsPackage());
    ASSERT_NE(owned.get(), package.get());
    ASSERT_EQ(owned->font->glyphs.size(), 2u);
    // With no source packages there is nothing to blend, and the result is null.
    EXPECT_EQ(Variations::createInstancePackage({}, {{"wt", 650}}, true), nullptr);

    std::stringstream out;
    ot::Writer w(*owned, &out);
    ot::Writer::Settings s;
    s.cff = true; // cubic outlines, so the blended points come back as they are
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    const QString file = variationstest::tempDir() + QStringLiteral("/instance.otf");
    {
        // The inner scope closes the stream, so the file is complete on disk before the other
        // programs open it.
        std::ofstream os(file.toStdString(), std::ios::binary);
        os << out.str();
    }
    QProcess ots;
    ots.start(QStringLiteral("ots-sanitize"), {file, file + QStringLiteral(".ots")});
    // This is also false when ots-sanitize cannot be started, so the tool has to be installed for
    // the test to pass.
    ASSERT_TRUE(ots.waitForFinished(120000));
    EXPECT_EQ(ots.exitCode(), 0) << ots.readAllStandardError().toStdString() << ots.readAllStandardOutput().toStdString();

    // The pen records each operator with its points, and closePath adds none. One outline is a
    // move, a line, a curve of three points and a line: 12 numbers in the order flat() gives.
    const char* script = R"(
import json, sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen
f = TTFont(sys.argv[1])
gs = f.getGlyphSet()
out = {}
for name in ("a", "b"):
    pen = RecordingPen()
    gs[name].draw(pen)
    out[name] = {"advance": f["hmtx"][name][0], "points": [c for op, pts in pen.value for p in pts for c in p]}
out["cmap"] = {str(k): v for k, v in f.getBestCmap().items()}
print(json.dumps(out))
)";
    QByteArray report;
    // With -c, the argument after the script text arrives as sys.argv[1].
    ASSERT_EQ(variationstest::runPython({QStringLiteral("-c"), QString::fromUtf8(script), file}, &report), 0)
        << report.toStdString();
    const QJsonObject read = QJsonDocument::fromJson(report).object();
    for (const GlyphDesc& d : kGlyphs) {
        SCOPED_TRACE(d.name);
        const std::vector<double> expected = variationModel(0.5, masterPoints(d, 0), masterPoints(d, 1));
        const QJsonObject g = read.value(QString::fromUtf8(d.name)).toObject();
        const QJsonArray points = g.value(QStringLiteral("points")).toArray();
        ASSERT_EQ(size_t(points.size()), expected.size());
        // Half a unit of tolerance leaves room for coordinates rounded on writing.
        for (int i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i].toDouble(), expected[size_t(i)], 0.5) << i;
        EXPECT_EQ(g.value(QStringLiteral("advance")).toInt(),
                  int(std::round(variationModel(0.5, {d.advance[0]}, {d.advance[1]}).at(0))));
        // JSON keys are strings, so the script writes the code point in decimal: 0x61 is looked up
        // as "97".
        EXPECT_EQ(read.value(QStringLiteral("cmap")).toObject().value(QString::number(d.code)).toString(),
                  QString::fromUtf8(d.name));
    }
}
