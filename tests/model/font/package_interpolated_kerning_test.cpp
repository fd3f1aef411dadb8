// Kerning at the font's current location: each master's value of the pair (no kerning for a
// master on the edge of the design space that lacks the pair, none at all for one inside it),
// interpolated over the masters' locations as fontTools' VariationModel does, and cached per pair.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// Checks the kerning value a font gives for a glyph pair at a design-space location. The fixture
// builds masters from short descriptions, sets a location and asks getInterpolatedKerningValue.
// The expected numbers come from two Python models, fed the same masters in normalised
// coordinates, or are worked out by hand for the cache and for the choice of masters. The answer
// depends on the current master, the location and the cache, so setMasters renews the master and
// cache state before setCurrentLocation is called.
ovAxis axis(const char* name, const char* shortName, double minimum, double defaultValue, double maximum)
{
    ovAxis a;
    a.name = QString::fromUtf8(name);
    a.shortName = QString::fromUtf8(shortName);
    // Design and user coordinates are the same, so a location's numbers can be read on either
    // scale. The tag stays unset, and tests that compare with fontTools fill it in.
    a.designMinimum = a.minimum = minimum;
    a.designDefault = a.defaultValue = defaultValue;
    a.designMaximum = a.maximum = maximum;
    return a;
}

// The first description in a list becomes the current master. Locations are keyed by an axis's
// short name, such as "wt", not by its tag.
struct MasterDesc {
    const char* name;
    ovLocation location;
    // Pairs (left, right, value) this master kerns.
    std::vector<std::tuple<unsigned, unsigned, double>> pairs;
};

class InterpolatedKerning : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
    }
    // The handle is released before the static glyph data is destroyed; the package itself lives
    // on until the fixture goes.
    void TearDown() override
    {
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Can be called again within one test, as the case table does. The list must not be empty,
    // because its first master is made the current one.
    void setMasters(const QList<ovAxis>& axes, const std::vector<MasterDesc>& list)
    {
        impl->axes = axes;
        impl->masters.clear();
        for (const MasterDesc& d : list) {
            PackageMaster m(QString::fromUtf8(d.name));
            m.location = d.location;
            for (const auto& [l, r, v] : d.pairs)
                m.kerning.setKerningValue(l, r, v, false);
            impl->masters.append(m);
        }
        impl->currentMasterName = impl->masters.front().name;
        // The cached pointer may still refer to a master of the list just cleared, so it has to be
        // reset along with the name. The kerning cache goes too, or values of the former masters
        // would answer for the new ones.
        impl->currentMasterCache = nullptr;
        font.clearKerningCache();
    }
    // Dereferences the result of the search at once, so the name must be one given to setMasters.
    PackageMaster& master(const char* name) { return *impl->findMaster(QString::fromUtf8(name)); }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

// The values fontTools' VariationModel interpolates from the masters' normalised locations.
QList<double> variationModel(const QJsonObject& request)
{
    const char* script = R"(
import json, sys
from fontTools.varLib.models import VariationModel
r = json.load(sys.stdin)
model = VariationModel(r["masters"], axisOrder=r["axes"])
print(json.dumps([model.interpolateFromMasters(q, r["values"]) for q in r["queries"]]))
)";
    QByteArray out;
    // The request goes to the script on standard input. On failure the empty list returned makes
    // the caller's size check stop the test before it indexes into it.
    if (modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                             QJsonDocument(request).toJson()) != 0) {
        ADD_FAILURE() << out.toStdString();
        return {};
    }
    QList<double> values;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array())
        values << v.toDouble();
    return values;
}

// fontTools' normalisation: the default at 0, the ends at -1 and 1.
double normalise(double v, double minimum, double defaultValue, double maximum)
{
    // The strict comparisons also keep the divisors above zero. On an axis whose default is its
    // minimum, such as 400, 400, 900, the value 400 passes both tests and gives 0 without
    // dividing.
    if (v < defaultValue)
        return (v - defaultValue) / (defaultValue - minimum);
    if (v > defaultValue)
        return (v - defaultValue) / (maximum - defaultValue);
    return 0;
}

// The keys are tags because the script names its axes by tag. An axis the location lacks is left
// out, which VariationModel reads as 0, the default.
QJsonObject normalised(const ovLocation& l, const QList<ovAxis>& axes)
{
    QJsonObject o;
    for (const ovAxis& a : axes) {
        double v = 0;
        if (l.hasAxis(a, v))
            o.insert(a.tag, normalise(v, a.designMinimum, a.designDefault, a.designMaximum));
    }
    return o;
}

} // namespace

TEST_F(InterpolatedKerning, ThreeMastersEqualVariationModel)
{
    // The default of the width axis is its maximum, so widths normalise to between -1 and 0: 50
    // gives -1 and 75 gives -0.5.
    QList<ovAxis> axes = {axis("Weight", "wt", 400, 400, 900), axis("Width", "wd", 50, 100, 100)};
    axes[0].tag = QStringLiteral("wght");
    axes[1].tag = QStringLiteral("wdth");
    // Regular is the default; Bold lies on the weight axis, Condensed Bold off both axes.
    const std::vector<MasterDesc> masters = {
        {"Regular", {{"wt", 400}, {"wd", 100}}, {{1, 2, -40}, {3, 4, -30}}},
        {"Bold", {{"wt", 900}, {"wd", 100}}, {{1, 2, -80}, {3, 4, -70}}},
        {"CondensedBold", {{"wt", 900}, {"wd", 50}}, {{1, 2, -60}, {5, 6, -100}}},
    };
    setMasters(axes, masters);
    // The points cover a master's own place, places between masters and, last but one, a corner of
    // the design space without a master. For pair 1/2 at weight 650 and width 100 the value is -40
    // + 0.5 * -40 = -60. At 900 and 75 the Condensed Bold adds half of its +20 to the Bold's -80,
    // which gives -70.
    const QList<ovLocation> locations = {{{"wt", 400}, {"wd", 100}}, {{"wt", 650}, {"wd", 100}},
                                         {{"wt", 900}, {"wd", 75}},  {{"wt", 650}, {"wd", 75}},
                                         {{"wt", 500}, {"wd", 60}},  {{"wt", 400}, {"wd", 50}},
                                         {{"wt", 777}, {"wd", 88}}};
    // A pair missing from a master on the edge of the design space counts as 0 there.
    const std::vector<std::pair<unsigned, unsigned>> pairs = {{1, 2}, {3, 4}, {5, 6}};
    // The axes, masters and queries are shared by the three pairs; only "values" is replaced in
    // each round.
    QJsonObject request;
    request.insert(QStringLiteral("axes"), QJsonArray{QStringLiteral("wght"), QStringLiteral("wdth")});
    QJsonArray masterLocations, queries, values;
    for (const MasterDesc& m : masters)
        masterLocations << normalised(m.location, axes);
    for (const ovLocation& l : locations)
        queries << normalised(l, axes);
    request.insert(QStringLiteral("masters"), masterLocations);
    request.insert(QStringLiteral("queries"), queries);
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair.first << "/" << pair.second);
        QJsonArray v;
        for (const MasterDesc& m : masters) {
            // Stays 0 when the master lacks the pair, which matches the font's rule because none
            // of these masters lies inside the design space.
            double value = 0;
            for (const auto& [l, r, x] : m.pairs)
                if (l == pair.first && r == pair.second)
                    value = x;
            v << value;
        }
        request.insert(QStringLiteral("values"), v);
        const QList<double> expected = variationModel(request);
        ASSERT_EQ(expected.size(), locations.size());
        for (int i = 0; i < locations.size(); ++i) {
            // A new location also empties the kerning cache, so no value of the previous location
            // is compared here.
            font.setCurrentLocation(locations[i]);
            EXPECT_NEAR(font.getInterpolatedKerningValue(pair.first, pair.second), expected[i], 1e-4) << i;
        }
    }
}

// A second view: fontMath's kerning objects, each master's whole kerning, interpolated by the
// same model (a pair a master lacks counts 0 there, as it does here for masters on the edge).
TEST_F(InterpolatedKerning, ThreeMastersAgreeWithFontMathKerning)
{
    QList<ovAxis> axes = {axis("Weight", "wt", 400, 400, 900), axis("Width", "wd", 50, 100, 100)};
    axes[0].tag = QStringLiteral("wght");
    axes[1].tag = QStringLiteral("wdth");
    // Pair 7/8 is kerned by the Bold alone, so the masters on both sides of it count as 0: at
    // weight 650 and width 100 half of its 15 is left, 7.5.
    const std::vector<MasterDesc> masters = {
        {"Regular", {{"wt", 400}, {"wd", 100}}, {{1, 2, -40}, {3, 4, -30}}},
        {"Bold", {{"wt", 900}, {"wd", 100}}, {{1, 2, -80}, {3, 4, -70}, {7, 8, 15}}},
        {"CondensedBold", {{"wt", 900}, {"wd", 50}}, {{1, 2, -60}, {5, 6, -100}}},
    };
    setMasters(axes, masters);
    const QList<ovLocation> locations = {{{"wt", 650}, {"wd", 100}}, {{"wt", 900}, {"wd", 75}},
                                         {{"wt", 500}, {"wd", 60}},  {{"wt", 777}, {"wd", 88}}};
    QJsonObject request;
    request.insert(QStringLiteral("axes"), QJsonArray{QStringLiteral("wght"), QStringLiteral("wdth")});
    QJsonArray masterLocations, queries, kernings;
    for (const MasterDesc& m : masters) {
        masterLocations << normalised(m.location, axes);
        QJsonObject k;
        // JSON keys have to be strings, so a pair travels as "1 2". The script splits it into the
        // tuple MathKerning wants and joins it again for the answer.
        for (const auto& [l, r, v] : m.pairs)
            k.insert(QStringLiteral("%1 %2").arg(l).arg(r), v);
        kernings << k;
    }
    for (const ovLocation& l : locations)
        queries << normalised(l, axes);
    request.insert(QStringLiteral("masters"), masterLocations);
    request.insert(QStringLiteral("queries"), queries);
    request.insert(QStringLiteral("kernings"), kernings);
    const char* script = R"(
import json, sys
from fontMath import MathKerning
from fontTools.varLib.models import VariationModel
r = json.load(sys.stdin)
model = VariationModel(r["masters"], axisOrder=r["axes"])
kernings = [MathKerning({tuple(k.split()): v for k, v in m.items()}) for m in r["kernings"]]
out = []
for q in r["queries"]:
    k = model.interpolateFromMasters(q, kernings)
    out.append({" ".join(p): v for p, v in k.items()})
print(json.dumps(out))
)";
    QByteArray out;
    // One run answers for all locations and pairs, since each query gives back a whole kerning
    // object.
    ASSERT_EQ(modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                                   QJsonDocument(request).toJson()),
              0)
        << out.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(expected.size(), locations.size());
    for (int i = 0; i < locations.size(); ++i) {
        font.setCurrentLocation(locations[i]);
        // fontMath leaves out a pair that comes to nothing at the location.
        const QJsonObject values = expected[i].toObject();
        // The list names every pair that occurs in some master, and a pair absent from the answer
        // is read as 0.
        for (const auto& [l, r] : std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {3, 4}, {5, 6}, {7, 8}})
            EXPECT_NEAR(font.getInterpolatedKerningValue(l, r),
                        values.value(QStringLiteral("%1 %2").arg(l).arg(r)).toDouble(0), 1e-4)
                << i << " " << l << "/" << r;
    }
}

TEST_F(InterpolatedKerning, CacheAndMasterLocations)
{
    const QList<ovAxis> weight = {axis("Weight", "wt", 100, 100, 900)};
    setMasters(weight, {{"Light", {{"wt", 100}}, {{1, 2, -40}}}, {"Bold", {{"wt", 900}}, {{1, 2, -80}, {3, 4, -20}}}});
    font.setCurrentLocation({{"wt", 500}});
    // Weight 500 is halfway from 100 to 900, so the value is the mean of -40 and -80.
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -60);
    // The second call answers from the cache, until the cache is emptied.
    master("Bold").kerning.setKerningValue(1u, 2u, -120, false);
    // The Bold's value has changed but the cached answer has not: changing a master's kerning does
    // not empty the cache, so clearKerningCache has to be called. After that the mean is (-40 -
    // 120) / 2 = -80.
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -60);
    font.clearKerningCache();
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -80);
    // Light lies on the edge and lacks the pair: it takes part with 0.
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(3, 4), -10);

    // At a master's own location the master's value, not cached.
    font.setCurrentLocation({{"wt", 900}});
    // The value at 900 is read straight from the Bold. The next change to it shows up at once,
    // without emptying the cache.
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -120);
    master("Bold").kerning.setKerningValue(1u, 2u, -90, false);
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -90);

    // Setting the location empties the cache.
    font.setCurrentLocation({{"wt", 300}});
    // 300 is a quarter of the way, and the Bold now has -90: -40 + 0.25 * -50 = -52.5.
    EXPECT_DOUBLE_EQ(font.getInterpolatedKerningValue(1, 2), -52.5);
}

TEST_F(InterpolatedKerning, WhichMastersTakePart)
{
    // The default lies inside the range, so a master at 400 is an inner one while those at 100 and
    // 900 are on the edge.
    const QList<ovAxis> weight = {axis("Weight", "wt", 100, 400, 900)};
    // Each expected value differs from what a wrong choice of masters would give. In the first
    // case 500 is halfway between Light and Bold, so -20 and -100 give -60; counting Regular as 0
    // would give -20. In the third the "#instance" entry is ignored, otherwise the mean of -30 and
    // -90 would come out as -60.
    const struct {
        const char* what;
        std::vector<MasterDesc> masters;
        ovLocation at;
        double expected;
    } cases[] = {
        // The middle master lies inside the range and lacks the pair: left out.
        {"inner master without the pair",
         {{"Regular", {{"wt", 400}}, {}}, {"Light", {{"wt", 100}}, {{1, 2, -20}}}, {"Bold", {{"wt", 900}}, {{1, 2, -100}}}},
         {{"wt", 500}},
         -60},
        {"same value everywhere",
         {{"Regular", {{"wt", 400}}, {{1, 2, -50}}}, {"Light", {{"wt", 100}}, {{1, 2, -50}}},
          {"Bold", {{"wt", 900}}, {{1, 2, -50}}}},
         {{"wt", 650}},
         -50},
        {"one real master beside the instance",
         {{"Regular", {{"wt", 400}}, {{1, 2, -30}}}, {"#instance", {{"wt", 900}}, {{1, 2, -90}}}},
         {{"wt", 650}},
         -30},
        {"empty location gives the current master's value",
         {{"Regular", {{"wt", 400}}, {{1, 2, -30}}}, {"Bold", {{"wt", 900}}, {{1, 2, -90}}}},
         {},
         -30},
        {"no master kerns the pair",
         {{"Regular", {{"wt", 400}}, {}}, {"Light", {{"wt", 100}}, {}}, {"Bold", {{"wt", 900}}, {}}},
         {{"wt", 650}},
         0},
        {"masters without a location on the font's axes",
         {{"Regular", {{"xx", 400}}, {{1, 2, -30}}}, {"Bold", {{"xx", 900}}, {{1, 2, -90}}}},
         {{"wt", 650}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also makes the first master of the case the current one, which the empty location relies
        // on.
        setMasters(weight, c.masters);
        font.setCurrentLocation(c.at);
        EXPECT_NEAR(font.getInterpolatedKerningValue(1, 2), c.expected, 1e-9);
    }
    // The empty location's answer is cached like any other.
    setMasters(weight, {{"Regular", {{"wt", 400}}, {}}, {"Bold", {{"wt", 900}}, {{1, 2, -90}}}});
    font.setCurrentLocation({});
    // The current master lacks the pair, so the answer is 0, and that 0 is cached too: the -5 set
    // next does not show.
    EXPECT_EQ(font.getInterpolatedKerningValue(1, 2), 0);
    master("Regular").kerning.setKerningValue(1u, 2u, -5, false);
    EXPECT_EQ(font.getInterpolatedKerningValue(1, 2), 0);
    // A handle without a font answers 0.
    EXPECT_EQ(ovPackage().getInterpolatedKerningValue(1, 2), 0);
}

TEST(KerningRanges, EdgeLocations)
{
    QMap<QString, ts::RangeValueTemplate<double>> ranges;
    ts::RangeValueTemplate<double> wt, flat;
    wt.set = true;
    wt.minimum = 100;
    wt.maximum = 900;
    flat.set = true;
    // An axis without extent: its single value is both ends at once, so 50 counts as on the edge.
    flat.minimum = flat.maximum = 50;
    ranges.insert(QStringLiteral("wt"), wt);
    ranges.insert(QStringLiteral("wd"), flat);
    // One axis strictly inside its range is enough to make a location an inner one, as weight 500
    // with width 50 shows. An empty location, or one on an axis without a range, has nothing
    // inside and counts as edge.
    const struct {
        ovLocation location;
        bool edge;
    } cases[] = {
        {{{"wt", 100}}, true},           {{{"wt", 900}}, true},  {{{"wt", 400}}, false},
        {{{"wd", 50}}, true},            {{}, true},             {{{"xx", 400}}, true},
        {{{"wt", 100}, {"wd", 50}}, true}, {{{"wt", 500}, {"wd", 50}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageImpl::edge_location(c.location, ranges), c.edge);
}
