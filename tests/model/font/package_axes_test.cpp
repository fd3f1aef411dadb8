// The font object's design axes and named instances as the font data gives them, against
// fontTools' fvar and avar, and the look-ups of axes by name and short key.
#include "model/model_test_helpers.h"

#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <fstream>
#include <memory>

namespace {

// Builds an empty package for the tests to fill or parse into. The two remove() calls come after
// the package has been given both objects; from then on callers reach them through package->style
// and package->font, not through pointers of their own.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// Parses a font file into a fresh package, or returns null when the parser gives up, so callers
// assert the result before wrapping it in an ovPackage.
std::unique_ptr<ts::Package> openFont(const QString& path)
{
    std::unique_ptr<ts::Package> package = newPackage();
    // The parser is handed the address of this stream, so the stream is declared first and is
    // destroyed after the parser.
    std::ifstream is(path.toStdString(), std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    package->style->autoCorrection();
    return package;
}

// fontTools' reading: one line per axis ("axis tag name min default max"), per avar pair turned
// into axis units ("map tag design user") and per named instance ("instance name tag=value ..."
// with mapped axes in design units).
const char* const kReadAxes = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib.models import normalizeValue, piecewiseLinearMap
f = TTFont(sys.argv[1])
name = f['name']
axes = f['fvar'].axes
segs = f['avar'].segments if 'avar' in f else {}
def denorm(a, n):
    return a.defaultValue + n * ((a.maxValue - a.defaultValue) if n > 0 else (a.defaultValue - a.minValue))
mapped = {a.axisTag for a in axes if any(k != v for k, v in segs.get(a.axisTag, {}).items())}
for a in axes:
    print('axis', a.axisTag, name.getDebugName(a.axisNameID).lower(), a.minValue, a.defaultValue, a.maxValue)
    if a.axisTag in mapped:
        for k, v in sorted(segs[a.axisTag].items()):
            print('map', a.axisTag, round(denorm(a, v), 4), round(denorm(a, k), 4))
for i in f['fvar'].instances:
    items = []
    for a in axes:
        v = i.coordinates[a.axisTag]
        if a.axisTag in mapped:
            n = normalizeValue(v, (a.minValue, a.defaultValue, a.maxValue))
            v = round(denorm(a, piecewiseLinearMap(n, segs[a.axisTag])))
        items.append('%s=%g' % (a.axisTag, v))
    print('instance', name.getDebugName(i.subfamilyNameID).replace(' ', ''), ' '.join(items))
)";

// Two axes, weight mapped by avar (user 650 is design 700), width plain, three named instances.
const char* const kMakeFont = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.designspaceLib import AxisDescriptor
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(['.notdef', 'A'])
fb.setupCharacterMap({0x41: 'A'})
pen = TTGlyphPen(None)
pen.moveTo((0, 0)); pen.lineTo((300, 700)); pen.lineTo((600, 0)); pen.closePath()
fb.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'A': pen.glyph()})
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (600, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Axes Test', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
wd = AxisDescriptor(); wd.tag = 'wdth'; wd.name = 'Width'; wd.minimum = 75; wd.default = 100; wd.maximum = 100
wt = AxisDescriptor(); wt.tag = 'wght'; wt.name = 'Weight'; wt.minimum = 100; wt.default = 400; wt.maximum = 900
wt.map = [(100, 100), (400, 400), (650, 700), (900, 900)]
fb.setupFvar([wd, wt], [
    {'stylename': 'Semi Bold', 'location': {'wght': 650, 'wdth': 100}},
    {'stylename': 'Thin Condensed', 'location': {'wght': 100, 'wdth': 75}},
    {'stylename': 'Regular', 'location': {'wght': 400, 'wdth': 100}}])
fb.setupAvar([wd, wt])
fb.setupGvar({})
fb.save(sys.argv[2])
print('ok')
)";

class PackageAxes : public ::testing::Test {
protected:
    // The glyph statics are set up before a test body and destroyed after it. Packages and font
    // objects are locals of the test bodies, so they are already gone when TearDown() runs.
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// Runs the reader script on the font, opens the same file through the font object and checks the
// printed lines one by one by their first word. A failed ASSERT leaves only this function, so the
// calling test carries on after it.
void compareWithFontTools(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    QByteArray out;
    ASSERT_EQ(modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(kReadAxes), path}, &out), 0) << out.constData();
    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    const QList<ovAxis>& axes = *font.axes();
    // Axes are looked up by tag because their order may differ from the file's: the font object
    // can put weight first while fontTools prints fvar order.
    QMap<QString, ovAxis> byTag;
    for (const ovAxis& a : axes)
        byTag.insert(a.tag, a);
    // The counters serve the final size checks, which catch axes or instances the font object has
    // in excess. instanceLines is also the index of the next instance, so instances must keep the
    // file's order.
    int axisLines = 0, instanceLines = 0;
    for (const QByteArray& raw : out.split('\n')) {
        // Skipping empty parts turns the piece after the last newline into an empty list, which is
        // passed over. Splitting at spaces works for instance lines because the script removes the
        // spaces from their names.
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        if (f[0] == QLatin1String("axis")) {
            ++axisLines;
            ASSERT_TRUE(byTag.contains(f[1])) << f[1].toStdString();
            // The assertion before this matters: on a missing tag, operator[] would insert a
            // default axis and the checks would compare against that.
            const ovAxis& a = byTag[f[1]];
            EXPECT_EQ(a.name, f[2]);
            EXPECT_DOUBLE_EQ(a.minimum, f[3].toDouble());
            EXPECT_DOUBLE_EQ(a.defaultValue, f[4].toDouble());
            EXPECT_DOUBLE_EQ(a.maximum, f[5].toDouble());
            // Looking the axis up by its own short key must lead back to the same position, which
            // fails if two axes share a key.
            EXPECT_EQ(font.findAxisShortIndex(a.shortName, Qt::CaseInsensitive), axes.indexOf(a));
        } else if (f[0] == QLatin1String("map")) {
            // avar keeps 2.14 fixed-point numbers: the map holds them rounded to the axis's step.
            const ovAxis& a = byTag[f[1]];
            // The map runs from design to user values, and its keys are searched with a tolerance
            // instead of looked up exactly. On a side of 500 units one 2.14 step is 500/16384,
            // about 0.03, so 0.05 covers the rounding and still separates the pairs.
            bool found = false;
            for (auto it = a.map.cbegin(); it != a.map.cend(); ++it)
                if (std::fabs(it.key() - f[2].toDouble()) < 0.05) {
                    found = true;
                    EXPECT_NEAR(it.value(), f[3].toDouble(), 0.05) << f[1].toStdString();
                }
            EXPECT_TRUE(found) << f[1].toStdString() << " design " << f[2].toStdString();
        } else if (f[0] == QLatin1String("instance")) {
            // Stops before at() would be called past the end when the font object has fewer
            // instances than the file.
            ASSERT_LT(instanceLines, font.instances()->size());
            const ovInstance& i = font.instances()->at(instanceLines++);
            EXPECT_EQ(i.name, f[1]);
            for (int k = 2; k < f.size(); ++k) {
                const QStringList kv = f[k].split(QLatin1Char('='));
                // Locations are keyed by the axis's short key, while the script prints tags, so
                // the tag is translated first.
                const QString key = byTag[kv[0]].shortName;
                ASSERT_TRUE(i.location.contains(key)) << i.name.toStdString() << " " << key.toStdString();
                // The narrow tolerance works because the script rounds mapped values to whole
                // design units. Weight 650 on 100/400/900 normalizes to 0.5, avar turns that into
                // about 0.6, and 400 + 0.6 * 500 rounds to 700.
                EXPECT_NEAR(i.location.value(key).value, kv[1].toDouble(), 1e-6) << i.name.toStdString();
            }
        }
    }
    EXPECT_EQ(axisLines, axes.size());
    EXPECT_EQ(instanceLines, font.instances()->size());
}

TEST_F(PackageAxes, AxesAndInstancesOfADebianVariableFontEqualFontTools)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
    // Without the installed font the test fails here; it is not skipped.
    ASSERT_TRUE(QFile::exists(path));
    compareWithFontTools(path);
}

TEST_F(PackageAxes, AnAvarMappedAxisGivesInstancesInDesignUnitsAndComesFirstAsWeight)
{
    const QString path = modeltest::tempDir() + QStringLiteral("/axes_avar.ttf");
    QByteArray out;
    // With -c, Python puts "-c" itself in argv[0]. The "x" only fills argv[1], so that the path
    // arrives as argv[2], where the script saves.
    ASSERT_EQ(modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(kMakeFont), QStringLiteral("x"), path}, &out), 0)
        << out.constData();
    compareWithFontTools(path);

    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    // The script lists width before weight in fvar, so finding weight at index 0 shows that the
    // font object reordered them. The names are stored in lower case although the file has
    // capitals.
    ASSERT_EQ(font.axes()->size(), 2);
    EXPECT_EQ(font.axes()->at(0).name, QStringLiteral("weight"));
    EXPECT_EQ(font.axes()->at(1).name, QStringLiteral("width"));
    ovAxis weight;
    ASSERT_TRUE(font.findAxis(weight, QStringLiteral("Weight"), Qt::CaseInsensitive));
    // The stored name is "weight", so only the look-up that ignores case matches. The failed call
    // must leave the output axis untouched, because the following lines read what the first call
    // put there.
    EXPECT_FALSE(font.findAxis(weight, QStringLiteral("Weight"), Qt::CaseSensitive));
    EXPECT_DOUBLE_EQ(weight.user2design(650, true), 700);
    // The ends of the map, 100 and 900, map to themselves, so the design limits equal the user
    // limits although the middle is bent.
    EXPECT_DOUBLE_EQ(weight.designMinimum, 100);
    EXPECT_DOUBLE_EQ(weight.designMaximum, 900);
    EXPECT_TRUE(font.hasWeightAxis());
    EXPECT_TRUE(font.hasWidthAxis());

    // Opening the same data again rebuilds the axes instead of adding numbered copies.
    font.setTsPackage(package.get());
    EXPECT_EQ(font.axes()->size(), 2);
    EXPECT_EQ(font.instances()->size(), 3);
}

TEST_F(PackageAxes, LookupsByNameAndShortKey)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font(package.get());
    ovAxis a(QStringLiteral("Weight"));
    a.shortName = QStringLiteral("wt");
    EXPECT_EQ(packageImplOf(font)->addAxis(a), QStringLiteral("Weight"));
    // A second axis with the same name is not refused; it gets a numbered name, and the returned
    // string tells the caller which one was used.
    EXPECT_EQ(packageImplOf(font)->addAxis(a), QStringLiteral("Weight.1"));
    const QList<ovAxis> list = *font.axes();
    // The static form searches whichever list it is given, here a copy, and returns the first
    // match or -1.
    EXPECT_EQ(ovPackage::findAxisShortIndex(list, QStringLiteral("WT"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(ovPackage::findAxisShortIndex(list, QStringLiteral("WT"), Qt::CaseSensitive), -1);
    EXPECT_EQ(font.findAxisIndex(QStringLiteral("Weight.1"), Qt::CaseSensitive), 1);
    EXPECT_TRUE(font.hasAxis(QStringLiteral("weight"), Qt::CaseInsensitive));
    ovAxis found;
    // No case argument is given, and "WT" still finds "wt": the default ignores case.
    EXPECT_TRUE(font.findAxisShort(found, QStringLiteral("WT")));
    EXPECT_EQ(found.name, QStringLiteral("Weight"));
    // A font object without a package answers "not found" instead of failing.
    EXPECT_EQ(ovPackage().findAxisIndex(QStringLiteral("Weight"), Qt::CaseInsensitive), -1);
    EXPECT_FALSE(ovPackage().findAxis(found, QStringLiteral("Weight"), Qt::CaseInsensitive));

    // Instances are read and replaced in place.
    ovInstance bold(QStringLiteral("Bold"), QStringLiteral("Bold"), ovLocation());
    font.addInstance(bold);
    // Unlike axes, instances with equal names are simply kept side by side.
    font.addInstance(bold);
    EXPECT_EQ(font.instances()->size(), 2);
    // The argument is the object's own list. An implementation that emptied its list before
    // copying would lose both instances here.
    font.setInstances(*font.instances());
    EXPECT_EQ(font.instances()->size(), 2);
    font.clearInstances();
    EXPECT_TRUE(font.instances()->isEmpty());
}

TEST_F(PackageAxes, ShortKeysOfNamesAlreadyTakenAreMadeFromTheNamesLetters)
{
    // Keys are tried as the first letter with each later one, then starting from the second
    // letter: for weight that is we, wi, wg, wh, wt, then ew. An empty key starts from the name's
    // first two letters, in lower case. A two-letter name keeps its key even when it is taken.
    const struct {
        QStringList taken;
        const char* name;
        const char* key;
        const char* expected;
    } cases[] = {
        {{}, "Weight", "", "we"},
        {{"we"}, "weight", "we", "wi"},
        {{"we", "wi", "wg", "wh"}, "weight", "we", "wt"},
        {{"we", "wi", "wg", "wh", "wt"}, "weight", "we", "ew"},
        {{"ab"}, "ab", "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ts::Package> package = newPackage();
        ovPackage font(package.get());
        PackageImpl* p = packageImplOf(font);
        // Both maps are emptied first, so that exactly the keys in taken are occupied, all by an
        // axis named "other".
        p->axisShortToName.clear();
        p->axisNameToShort.clear();
        for (const QString& k : c.taken)
            p->axisShortToName.insert(k, QStringLiteral("other"));
        p->_add_axis(QString::fromUtf8(c.name), QString::fromUtf8(c.key));
        // Names are looked up in lower case, so "Weight" is found as "weight".
        EXPECT_EQ(p->axisNameToShort.value(QString::fromUtf8(c.name).toLower()), QString::fromUtf8(c.expected));
    }
}

TEST_F(PackageAxes, MasterLocationsAndLibsByName)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->axes.axes.emplace_back("Weight", "wt", "wght", 100, 900);
    package->style->axes.masters.emplace_back("Light", 1, ts::DesignPosition{300});
    package->style->axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700});
    // The axes and masters have to be in the style before this line, as the font object takes its
    // locations from them.
    ovPackage font(package.get());
    ASSERT_TRUE(font.location(QStringLiteral("Bold")));
    EXPECT_DOUBLE_EQ(font.location(QStringLiteral("Bold"))->value(QStringLiteral("wt")).value, 700);
    // An unknown name selects the current master.
    EXPECT_EQ(font.location(QStringLiteral("Nothing")), font.location(font.master()));
    // setMasterLib() names no master and writes to the current one, so Bold has to be selected
    // first. The check on Light shows that the other master's lib stays empty.
    font.setMaster(QStringLiteral("Bold"), false);
    font.setMasterLib({{QStringLiteral("k"), 1}});
    EXPECT_EQ(font.master_lib(QStringLiteral("Bold"))->value(QStringLiteral("k")), QVariant(1));
    EXPECT_TRUE(font.master_lib(QStringLiteral("Light"))->isEmpty());
    // A master added without a location takes the one its name gives.
    AddMasterOptions options;
    // The returned name is used for the look-up, since it need not equal the text passed in. The
    // part "wt=500" becomes the location, keyed by the axis's short key.
    const QString name = font.addMaster(QStringLiteral("Medium:wt=500"), ovPackage(), QString(), options, nullptr, nullptr);
    ASSERT_TRUE(font.location(name));
    EXPECT_DOUBLE_EQ(font.location(name)->value(QStringLiteral("wt")).value, 500);
}

} // namespace
