// The 28 master values by index blended into a new master at a design location: every value the
// instance reads equals fontMath's MathInfo of the masters interpolated by fontTools'
// VariationModel, and the values MathInfo has no field for equal the same model's plain numbers.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/variations/variations.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

ovAxis axis(const char* name, const char* shortName, const char* tag, double minimum, double defaultValue,
            double maximum)
{
    ovAxis a;
    a.name = QString::fromUtf8(name);
    a.shortName = QString::fromUtf8(shortName);
    a.tag = QString::fromUtf8(tag);
    a.designMinimum = a.minimum = minimum;
    a.designDefault = a.defaultValue = defaultValue;
    a.designMaximum = a.maximum = maximum;
    return a;
}

double normalise(double v, double minimum, double defaultValue, double maximum)
{
    if (v < defaultValue)
        return (v - defaultValue) / (defaultValue - minimum);
    if (v > defaultValue)
        return (v - defaultValue) / (maximum - defaultValue);
    return 0;
}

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

// The MathInfo field of each index; none where MathInfo keeps no such value, or where it blends
// it otherwise (it scales an angle's deltas as a direction, not as a number).
const char* const kMathInfoField[29] = {
    nullptr,
    "ascender",
    "descender",
    "openTypeOS2TypoLineGap",
    "xHeight",
    "capHeight",
    nullptr, // measurement line
    "openTypeOS2WeightClass",
    "openTypeOS2WidthClass",
    "postscriptUnderlinePosition",
    "postscriptUnderlineThickness",
    nullptr, // curve tension
    nullptr, // italic angle
    "openTypeHheaCaretOffset",
    "openTypeOS2SubscriptXSize",
    "openTypeOS2SubscriptYSize",
    "openTypeOS2SubscriptXOffset",
    "openTypeOS2SubscriptYOffset",
    "openTypeOS2SuperscriptXSize",
    "openTypeOS2SuperscriptYSize",
    "openTypeOS2SuperscriptXOffset",
    "openTypeOS2SuperscriptYOffset",
    "openTypeOS2StrikeoutSize",
    "openTypeOS2StrikeoutPosition",
    "openTypeHheaLineGap",
    "openTypeHheaAscender",
    "openTypeHheaDescender",
    nullptr, // optical left
    nullptr, // optical right
};

// For each query, the 28 values: MathInfo objects of the masters interpolated by the model where
// a field exists, the plain numbers through the same model otherwise.
QList<QList<double>> fontToolsValues(const QJsonObject& request)
{
    const char* script = R"(
import json, sys
from fontMath import MathInfo
from fontTools.varLib.models import VariationModel
r = json.load(sys.stdin)
fields = r["fields"]
class Info:
    guidelines = None
infos = []
for values in r["values"]:
    info = Info()
    for i, f in enumerate(fields):
        if f:
            setattr(info, f, values[i])
    infos.append(MathInfo(info))
model = VariationModel(r["masters"], axisOrder=r["axes"])
out = []
for q in r["queries"]:
    blended = model.interpolateFromMasters(q, infos)
    row = []
    for i, f in enumerate(fields):
        if f:
            row.append(getattr(blended, f))
        else:
            row.append(model.interpolateFromMasters(q, [v[i] for v in r["values"]]))
    out.append(row)
print(json.dumps(out))
)";
    QByteArray out;
    if (modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(script)}, &out,
                             QJsonDocument(request).toJson()) != 0) {
        ADD_FAILURE() << out.toStdString();
        return {};
    }
    QList<QList<double>> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(out).array()) {
        QList<double> values;
        for (const QJsonValue& v : row.toArray())
            values << v.toDouble();
        rows << values;
    }
    return rows;
}

class MetricValuesBlend : public ::testing::Test {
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
    void TearDown() override
    {
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(MetricValuesBlend, ANewMasterGetsTheValuesFontMathInterpolates)
{
    const QList<ovAxis> axes = {axis("Weight", "wt", "wght", 400, 400, 900), axis("Width", "wd", "wdth", 50, 100, 100)};
    // Regular is the default; Bold lies on the weight axis, Condensed Bold off both axes, so that
    // the model's corner term counts.
    const struct {
        const char* name;
        ovLocation location;
        double shift;
    } masters[] = {
        {"Regular", {{"wt", 400}, {"wd", 100}}, 0},
        {"Bold", {{"wt", 900}, {"wd", 100}}, 1},
        {"CondensedBold", {{"wt", 900}, {"wd", 50}}, -0.5},
    };
    impl->axes = axes;
    impl->masters.clear();
    for (const auto& m : masters) {
        PackageMaster record(QString::fromUtf8(m.name));
        record.location = m.location;
        impl->masters.append(record);
    }
    impl->defaultMasterName = QStringLiteral("Regular");
    QJsonArray masterLocations, values;
    for (const auto& m : masters) {
        font.setMaster(QString::fromUtf8(m.name), false);
        QJsonArray row;
        for (int i = 1; i <= 28; ++i) {
            // Every value of its own per master: the index sets the size, the master the change.
            const double v = (i == 11 ? 0.5 : i == 12 ? -8 : 10.0 * i + 3) + m.shift * (i == 11 ? 0.1 : 7 + i);
            font.setMetricsValue(v, i);
            row << v;
        }
        values << row;
        masterLocations << normalised(m.location, axes);
    }
    font.setMaster(QStringLiteral("Regular"), false);

    const QList<ovLocation> locations = {{{"wt", 400}, {"wd", 100}}, {{"wt", 650}, {"wd", 100}},
                                         {{"wt", 900}, {"wd", 75}},  {{"wt", 650}, {"wd", 75}},
                                         {{"wt", 777}, {"wd", 52}}};
    QJsonArray queries, fields;
    for (const ovLocation& l : locations)
        queries << normalised(l, axes);
    for (int i = 1; i <= 28; ++i)
        fields << (kMathInfoField[i] ? QJsonValue(QString::fromLatin1(kMathInfoField[i])) : QJsonValue());
    QJsonObject request;
    request.insert(QStringLiteral("axes"), QJsonArray{QStringLiteral("wght"), QStringLiteral("wdth")});
    request.insert(QStringLiteral("masters"), masterLocations);
    request.insert(QStringLiteral("queries"), queries);
    request.insert(QStringLiteral("values"), values);
    request.insert(QStringLiteral("fields"), fields);
    const QList<QList<double>> expected = fontToolsValues(request);
    ASSERT_EQ(expected.size(), locations.size());

    for (int q = 0; q < locations.size(); ++q) {
        SCOPED_TRACE(testing::Message() << "location " << q);
        // A hashed name keeps the new master out of the sources of the next blend.
        QString name = QStringLiteral("Instance%1").arg(q);
        ASSERT_TRUE(Variations::createPackageInstance({font}, font, locations[q], true, name));
        font.setMaster(name, false);
        ASSERT_EQ(font.master(), name);
        for (int i = 1; i <= 28; ++i)
            EXPECT_NEAR(font.getMetricsValue(i), expected[q][i - 1], 1e-6) << "index " << i;
        font.setMaster(QStringLiteral("Regular"), false);
    }
}
