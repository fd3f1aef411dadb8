// Axis records of a designspace export: ranges from the sources, the cut and completed map, the
// default from the default source, made-up axes and the written "axis" elements; the written
// axes are read back by fontTools' designspaceLib.
#include "model/designspace/designspaceaxes.h"
#include "model/variations/ovaxis.h"
#include "model/designspace/designspace_helpers.h"

#include "tessaron/core/DesignSpace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Each point is a (design, user) pair, stored under its design value. The design range is taken
// from the first and last points as listed, so callers have to list them in rising design order:
// {{20, 100}, {220, 900}} gives a design range of 20 to 220.
ovAxis weightAxis(double userLo, double userHi, double userDefault, QList<QPointF> points)
{
    ovAxis a{QStringLiteral("Weight")};
    a.tag = QStringLiteral("wght");
    a.minimum = userLo;
    a.maximum = userHi;
    a.defaultValue = userDefault;
    QMap<double, double> m;
    for (const QPointF& p : points)
        m.insert(p.x(), p.y());
    a.setMap(m, false);
    // first() and last() need a non-empty list; without points the design range stays as ovAxis
    // sets it.
    if (!points.isEmpty()) {
        a.designMinimum = points.first().x();
        a.designMaximum = points.last().x();
    }
    return a;
}

// Masters by name at weight values; the first is the default source.
struct Export {
    // Sorted by name, so keys() gives Bold before Light whatever order the list was written in.
    // The default source is therefore picked by name, through defaultName, and not by position.
    QMap<QString, double> masters;
    QString defaultName;
    DesignSpaceAxes axes;
    // root and the elements that run() returns are handles into this document, not copies of its
    // nodes.
    QDomDocument doc;
    QDomElement root;

    Export(std::initializer_list<std::pair<const char*, double>> list, const char* def)
    {
        for (const auto& m : list)
            masters.insert(QLatin1String(m.first), m.second);
        defaultName = QLatin1String(def);
        axes.masterNames = masters.keys();
        // The lambda holds this, so an Export must not be copied: the copy's callback would go on
        // reading the first object's masters. It looks the name up at call time and gives an empty
        // location for an unknown one.
        axes.locationOf = [this](const QString& n) {
            ovLocation l;
            if (masters.contains(n))
                l.insert(QStringLiteral("wt"), LocationValue(masters.value(n)));
            return l;
        };
        axes.canInterpolate = [](const QString&) { return true; };
    }
    // Runs the stages in the order they build on each other: source ranges, default location,
    // axes, then elements. Call it once per Export, since a document can hold only one root
    // element.
    QList<QDomElement> run(const QList<ovAxis>& fontAxes)
    {
        axes.collectRanges(masters.keys());
        // Goes through the callback rather than masters, so a test that replaces locationOf also
        // changes the default location.
        axes.defaultLocation = axes.locationOf(defaultName);
        axes.buildAxes(fontAxes, nullptr);
        root = doc.createElement(QStringLiteral("axes"));
        doc.appendChild(root);
        axes.writeAxes(doc, root);
        QList<QDomElement> out;
        for (QDomElement e = root.firstChildElement(QStringLiteral("axis")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("axis")))
            out << e;
        return out;
    }
};

// Gives each map entry as "input>output", that is user value first and design value second, in
// document order, so that a comparison checks the order as well.
QStringList maps(const QDomElement& axis)
{
    QStringList out;
    for (QDomElement m = axis.firstChildElement(QStringLiteral("map")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("map")))
        out << m.attribute(QStringLiteral("input")) + QLatin1Char('>') + m.attribute(QStringLiteral("output"));
    return out;
}

} // namespace

TEST(DesignSpaceAxes, mapAndDefault)
{
    Export e({{"Light", 20}, {"Bold", 220}}, "Light");
    // The axis holds design to user, the document user to design: the point (20, 100) comes out as
    // "100>20".
    const auto axes = e.run({weightAxis(100, 900, 100, {{20, 100}, {220, 900}})});
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(axes[0].attribute(QStringLiteral("name")), QStringLiteral("weight"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("tag")), QStringLiteral("wght"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("minimum")), QStringLiteral("100"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("maximum")), QStringLiteral("900"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("default")), QStringLiteral("100"));
    EXPECT_EQ(axes[0].firstChildElement(QStringLiteral("labelname")).text(), QStringLiteral("Weight"));
    EXPECT_EQ(maps(axes[0]), (QStringList{"100>20", "900>220"}));
    // The default location stays in design units, 20, while the written default is the user value
    // 100.
    EXPECT_EQ(e.axes.defaultLocation.value(QStringLiteral("wt")).value, 20);
}

TEST(DesignSpaceAxes, identityMapsAreLeftOut)
{
    Export a({{"Light", 100}, {"Bold", 900}}, "Light");
    EXPECT_TRUE(maps(a.run({weightAxis(100, 900, 100, {{100, 100}, {900, 900}})})[0]).isEmpty());
    // With Mid at 400 as the default inside the range, the map gains an entry for 400 and is
    // written in full, although each entry maps to itself.
    Export b({{"Light", 100}, {"Mid", 400}, {"Bold", 900}}, "Mid");
    EXPECT_EQ(maps(b.run({weightAxis(100, 900, 100, {{100, 100}, {900, 900}})})[0]),
              (QStringList{"100>100", "400>400", "900>900"}));
}

TEST(DesignSpaceAxes, rangeNarrowsToTheSources)
{
    Export e({{"A", 50}, {"B", 150}}, "A");
    // Sources at 50 and 150 cut the range. The lower end is 50 x 700 / 120 = 291.667, the upper
    // one 700 + 30 x 300 / 880 = 710.227. The point at 120 lies between the sources and stays.
    const auto axes = e.run({weightAxis(0, 1000, 0, {{0, 0}, {120, 700}, {1000, 1000}})});
    // A point outside the sources' range is cut; the ends come from the old map.
    EXPECT_EQ(axes[0].attribute(QStringLiteral("minimum")), QStringLiteral("291.667"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("maximum")), QStringLiteral("710.227"));
    // The upper end, rounded up past the unrounded maximum, stays in the map.
    EXPECT_EQ(maps(axes[0]), (QStringList{"291.667>50", "700>120", "710.227>150"}));
    // The new ends already agree with the design range, so no correction is reported.
    EXPECT_TRUE(e.axes.outputs.isEmpty());
}

TEST(DesignSpaceAxes, mapEndsAreCorrected)
{
    // The cut map's lowest user value maps to a design value above the design minimum: the
    // written map starts at the design minimum, with one report line.
    Export e({{"A", 0}, {"B", 100}}, "A");
    // The map is keyed by design value here, so both entries with user value 100 are kept; they
    // clash only once user values become the keys.
    ovAxis axis = weightAxis(100, 900, 100, {{0, 100}, {10, 100}, {100, 900}});
    const auto axes = e.run({axis});
    // Of the two entries with user value 100 the higher design value (10) stays; then corrected.
    EXPECT_EQ(maps(axes[0]), (QStringList{"100>0", "900>100"}));
    // One line only: the upper end, 900>100, already meets the design maximum. The report uses the
    // axis name as given, not the lower-case written one.
    EXPECT_EQ(e.axes.outputs, QStringList{"Correcting axis map for axis Weight (min value)\n"});
}

TEST(DesignSpaceAxes, madeUpWeightAxis)
{
    Export e({{"Light", 0}, {"Bold", 0}}, "Light");
    e.masters.clear();
    e.masters.insert(QStringLiteral("Light"), 0);
    e.masters.insert(QStringLiteral("Bold"), 0);
    // Both bits, 0x80 and 0x01, have to be set before an axis is made up from the design weights.
    e.axes.interpretLayerName = 0x81;
    QMap<QString, double> weights{{QStringLiteral("Light"), 300}, {QStringLiteral("Bold"), 700}};
    e.axes.designWeight = [weights](const QString& n) { return weights.value(n); };
    // No source has a location now, so the range 300 to 700 can come only from designWeight.
    e.axes.locationOf = [](const QString&) { return ovLocation(); };
    const auto axes = e.run({});
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(axes[0].attribute(QStringLiteral("name")), QStringLiteral("weight"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("tag")), QStringLiteral("wght"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("minimum")), QStringLiteral("300"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("maximum")), QStringLiteral("700"));
    EXPECT_EQ(axes[0].attribute(QStringLiteral("default")), QStringLiteral("300"));
    // The design weights serve directly as user values, so there is nothing to map.
    EXPECT_TRUE(maps(axes[0]).isEmpty());

    Export same({{"Light", 0}, {"Bold", 0}}, "Light");
    same.axes.interpretLayerName = 0x81;
    // Equal weights span no range, so no axis is made even with both bits set.
    same.axes.designWeight = [](const QString&) { return 400.0; };
    EXPECT_TRUE(same.run({}).isEmpty());
    // Without both bits nothing is guessed.
    Export off({{"Light", 0}, {"Bold", 0}}, "Light");
    off.axes.interpretLayerName = 0x01;
    off.axes.designWeight = [weights](const QString& n) { return weights.value(n); };
    EXPECT_TRUE(off.run({}).isEmpty());
}

TEST(DesignSpaceAxes, namesRangeErrorsAndFontDataAxes)
{
    Export e({{"A", 0}, {"B", 100}}, "A");
    ovAxis optical{QStringLiteral("Optical  size")};
    optical.tag = QStringLiteral("opsz");
    optical.shortName = QStringLiteral("wt"); // the fixture's sources are keyed wt
    optical.minimum = 6;
    optical.maximum = 72;
    optical.defaultValue = 12;
    optical.setMap({{0, 6}, {100, 72}}, false);
    // A user minimum of 0 lies below the 1 that the expected error asks for; the optical axis, 6
    // to 72, raises no error.
    ovAxis weight = weightAxis(0, 1000, 400, {});
    // No source has a coordinate under this key, yet the axis is still kept in the list.
    weight.shortName = QStringLiteral("xx");
    // Sized beforehand, with one entry for each of the two font axes.
    std::vector<ts::Axis> fontData(2);
    // Calls the stages directly, because run() passes no font data. defaultLocation is left unset,
    // so the expected default is the axis's own 12, not the 6 that source A at design 0 would map
    // to.
    e.axes.collectRanges(e.masters.keys());
    e.axes.buildAxes({optical, weight}, &fontData);
    ASSERT_EQ(e.axes.axes.size(), 2);
    // The name kept in memory is capitalised with its double space closed up; the written one is
    // also put in lower case.
    EXPECT_EQ(e.axes.axes[0].name, QStringLiteral("Optical Size"));
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("axes"));
    e.axes.writeAxes(doc, root);
    EXPECT_EQ(root.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("optical size"));
    EXPECT_EQ(fontData[0].minValue, 6);
    EXPECT_EQ(fontData[0].maxValue, 72);
    EXPECT_EQ(fontData[0].defaultValue, 12);
    ASSERT_EQ(e.axes.errors.size(), 1);
    EXPECT_EQ(e.axes.errors[0], QStringLiteral("Incorrect user range in axis \"Weight\" (1-1000 required)\n"));
}

TEST(DesignSpaceAxes, designspaceLibReadsTheAxes)
{
    Export e({{"Light", 20}, {"Regular", 80}, {"Bold", 220}}, "Regular");
    ovAxis width{QStringLiteral("Width")};
    width.tag = QStringLiteral("wdth");
    width.shortName = QStringLiteral("wd");
    width.minimum = 75;
    width.maximum = 100;
    width.defaultValue = 100;
    width.designMinimum = 75;
    width.designMaximum = 100;
    // The returned list is not needed; the test goes on with e.root. No source has a "wd"
    // coordinate, so width keeps its own range and default.
    e.run({weightAxis(100, 900, 400, {{20, 100}, {80, 400}, {220, 900}}), width});
    QDomDocument doc;
    QDomElement ds = doc.createElement(QStringLiteral("designspace"));
    ds.setAttribute(QStringLiteral("format"), QStringLiteral("4.0"));
    doc.appendChild(ds);
    // A deep copy, as appending the node itself would take it out of e.doc.
    ds.appendChild(e.root.cloneNode(true));
    const QString path = dstest::tempDir() + QStringLiteral("/axes.designspace");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(doc.toByteArray(1));
    // Closing flushes the buffered text before Python opens the file.
    f.close();
    QByteArray out;
    ASSERT_EQ(dstest::runPython(QStringLiteral(
                  "import json, sys\n"
                  "from fontTools.designspaceLib import DesignSpaceDocument\n"
                  "d = DesignSpaceDocument.fromfile(sys.argv[1])\n"
                  "print(json.dumps([dict(name=a.name, tag=a.tag, min=a.minimum, max=a.maximum, default=a.default,\n"
                  "  map=[list(p) for p in a.map], labels=a.labelNames) for a in d.axes]))\n"),
              {path}, &out),
              0);
    const QJsonArray axes = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(axes.size(), 2);
    const QJsonObject w = axes[0].toObject();
    EXPECT_EQ(w[QStringLiteral("name")].toString(), QStringLiteral("weight"));
    EXPECT_EQ(w[QStringLiteral("min")].toDouble(), 100);
    EXPECT_EQ(w[QStringLiteral("max")].toDouble(), 900);
    EXPECT_EQ(w[QStringLiteral("default")].toDouble(), 400);
    // Passing the numbers through QJson makes 100.0 and 100 print alike, so the text comparison
    // doesn't depend on how Python writes floats.
    EXPECT_EQ(QJsonDocument(w[QStringLiteral("map")].toArray()).toJson(QJsonDocument::Compact),
              QByteArray("[[100,20],[400,80],[900,220]]"));
    EXPECT_EQ(w[QStringLiteral("labels")].toObject()[QStringLiteral("en")].toString(), QStringLiteral("Weight"));
    const QJsonObject wd = axes[1].toObject();
    EXPECT_EQ(wd[QStringLiteral("tag")].toString(), QStringLiteral("wdth"));
    EXPECT_TRUE(wd[QStringLiteral("map")].toArray().isEmpty());
    EXPECT_EQ(wd[QStringLiteral("default")].toDouble(), 100);
}
