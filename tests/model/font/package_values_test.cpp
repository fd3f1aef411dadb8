// The font object: one private object per font-data package, masters taken from the font data,
// and the font-wide values and names, against fontTools on real fonts.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

// The package must hold references of its own before remove() gives up the two the caller got from
// new. After that the package alone keeps style and font alive, and the tests reach them through
// package->style and package->font for as long as the returned pointer lives.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// Opened as the import dispatcher opens an OpenType font: read, then the style's names completed.
std::unique_ptr<ts::Package> openFont(const char* path)
{
    // The parser fills this empty package in place, so a failed read has to drop the whole
    // package: the early nullptr return frees whatever was read so far, and callers test the
    // pointer before using it.
    std::unique_ptr<ts::Package> package = newPackage();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    package->style->autoCorrection();
    return package;
}

class PackageTest : public ::testing::Test {
protected:
    // Glyph static data is made and destroyed around each test. Handles and packages are locals of
    // the test body, so they are gone before TearDown runs.
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// --- registry ---------------------------------------------------------------------------------

TEST_F(PackageTest, OnePrivateObjectPerPackageInitialisedOnce)
{
    // Asking the registry creates nothing: a package without a private object and a null pointer
    // both answer false. It is the constructor on line a that makes and registers the object.
    std::unique_ptr<ts::Package> package = newPackage();
    EXPECT_FALSE(ovPackage::hasInstaceFor(package.get()));
    EXPECT_FALSE(ovPackage::hasInstaceFor(nullptr));
    ovPackage a(package.get());
    ASSERT_TRUE(a.isValid());
    EXPECT_TRUE(ovPackage::hasInstaceFor(package.get()));
    // The edited name works as a marker. If the second handle filled the object from the style
    // again, the style's own name would replace "Edited".
    a.set_tsn(QStringLiteral("Edited"));
    ovPackage b(package.get());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.tsn(), QStringLiteral("Edited")) << "a second handle does not initialise again";
    EXPECT_EQ(ovPackage::existing(package.get()), a);

    // A package with id 0 cannot be registered. The handle comes out invalid and no entry is left
    // behind under that id.
    std::unique_ptr<ts::Package> unnumbered = newPackage();
    unnumbered->id = 0;
    EXPECT_FALSE(ovPackage(unnumbered.get()).isValid());
    EXPECT_FALSE(ovPackage::hasInstaceFor(unnumbered.get()));
}

TEST_F(PackageTest, RegistryNamesNoDeadOrReleasedObject)
{
    std::unique_ptr<ts::Package> first = newPackage();
    // Declared outside the block so that the identity outlives the handle. When the block ends,
    // the last handle goes and the private object with it, while the package itself lives on.
    objId firstImpl = 0;
    {
        ovPackage font(first.get());
        firstImpl = font.identity();
    }
    EXPECT_FALSE(ovPackage::hasInstaceFor(first.get())) << "the registry keeps no font alive";
    EXPECT_FALSE(ovPackage::existing(first.get()).isValid());
    // The same package now gets a new private object. Its identity must differ from the first one,
    // so a stored identity cannot be mistaken for a later object.
    ovPackage again(first.get());
    EXPECT_NE(again.identity(), firstImpl);

    // release() takes the object out of the registry although the handle still exists, and its
    // identity can still be read for the comparison below.
    again.release();
    EXPECT_FALSE(ovPackage::hasInstaceFor(first.get()));
    std::unique_ptr<ts::Package> second = newPackage();
    ovPackage other(second.get());
    EXPECT_NE(other.identity(), again.identity());
    EXPECT_NE(second->id, first->id);
}

TEST_F(PackageTest, FontWithoutDataMakesItOnDemand)
{
    ovPackage font = ovPackage::createInstance();
    ASSERT_TRUE(font.isValid());
    // getTsPackage() just looks and may return null, while tsPackage() creates the font data on
    // first use. Creation also gives the font a non-zero id and registers it, so existing() finds
    // the same object from the new package. The null and zero checks must therefore come before
    // the tsPackage() call.
    EXPECT_EQ(font.getTsPackage(), nullptr);
    EXPECT_EQ(font.tsId(), 0u);
    ts::Package* made = font.tsPackage();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(font.tsId(), 0u);
    EXPECT_EQ(font.getTsPackage(), made);
    EXPECT_EQ(ovPackage::existing(made), font);
    // Each call hands out the next number, starting at 1. Guides and anchors count separately:
    // after three guide calls the first anchor is still 1. A handle without an object returns 0.
    EXPECT_EQ(font.counterGuides(), 1);
    EXPECT_EQ(font.counterGuides(), 2);
    EXPECT_EQ(font.counterGuides(), 3);
    EXPECT_EQ(font.counterAnchors(), 1);
    EXPECT_EQ(ovPackage().counterGuides(), 0);
    EXPECT_EQ(ovPackage().tsPackage(), nullptr);
}

TEST_F(PackageTest, RoundingSettingFromTheStyle)
{
    // A stored 1 reads as 1, and the other stored values tried, 0 and 5, both read as 2. The value
    // 0 is what a font created without a style setting reports below.
    for (int stored : {1, 0, 5}) {
        std::unique_ptr<ts::Package> package = newPackage();
        package->style->values["__round_coordinates"] = stored;
        EXPECT_EQ(ovPackage(package.get()).roundCoordinates_value(), stored == 1 ? 1 : 2) << stored;
    }
    ovPackage fresh = ovPackage::createInstance();
    EXPECT_EQ(fresh.roundCoordinates_value(), 0);
    // The return value is not the new setting: switching rounding on returns false here and
    // switching it off returns true. Callers have to ask roundCoordinates() for the state.
    EXPECT_FALSE(fresh.setRoundCoordinates(true));
    EXPECT_TRUE(fresh.roundCoordinates());
    EXPECT_TRUE(fresh.setRoundCoordinates(false));
    EXPECT_FALSE(fresh.roundCoordinates());
}

// --- masters from the font data ---------------------------------------------------------------

TEST_F(PackageTest, OneMasterWithoutMasterRecords)
{
    std::unique_ptr<ts::Package> plain = newPackage();
    EXPECT_EQ(ovPackage(plain.get()).masterNames(true), (QStringList{"Regular"}));

    // The preferred name is consumed: it names the single master, and the key is erased from the
    // style's lib while the private object is initialised.
    std::unique_ptr<ts::Package> preferred = newPackage();
    preferred->style->lib["_preferred_master_name"] = "Light";
    EXPECT_EQ(ovPackage(preferred.get()).masterNames(true), (QStringList{"Light"}));
    EXPECT_EQ(preferred->style->lib.count("_preferred_master_name"), 0u);
}

TEST_F(PackageTest, MastersFromRecordsTakeTheirOwnMetricsOnlyWhenEveryMasterHasThem)
{
    // Two masters meet first two metrics records, then one. With two, the records get ascenders
    // 800 and 801 and Bold reads 801. With one, the set is incomplete, so Bold falls back to the
    // style's 700 and the single record is not used for it.
    for (size_t perMaster : {size_t(2), size_t(1)}) {
        SCOPED_TRACE(perMaster);
        std::unique_ptr<ts::Package> package = newPackage();
        ts::Style& style = *package->style;
        style.metrics.init(1000);
        style.metrics.ascender = 700;
        style.axes.masters.emplace_back("Light", 1, ts::DesignPosition{300});
        style.axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700});
        for (size_t i = 0; i < perMaster; ++i) {
            style.masterMetrics.push_back(style.metrics);
            style.masterMetrics.back().ascender = 800 + double(i);
        }
        ovPackage font(package.get());
        EXPECT_EQ(font.masterNames(true), (QStringList{"Light", "Bold"}));
        ASSERT_TRUE(font.setCurrentMaster(QStringLiteral("Bold")));
        EXPECT_EQ(font.ascender_value(), perMaster == 2 ? 801 : 700);
        EXPECT_EQ(font.title_name(false), font.tfn());
        EXPECT_EQ(font.title_name(true), font.tfn() + QStringLiteral(": Bold"));
    }
}

TEST_F(PackageTest, InkTrapLengthFollowsUnitsPerEm)
{
    // The expected lengths agree with the units per em divided by 500, halves rounded up and at
    // least 1: 1250 gives 2.5 and so 3, 200 gives 0.4 and so 1, 2048 gives 4.096 and so 4.
    const std::pair<double, double> cases[] = {{1000, 2}, {1250, 3}, {200, 1}, {2048, 4}};
    for (const auto& [upm, length] : cases) {
        std::unique_ptr<ts::Package> package = newPackage();
        package->style->metrics.init(upm);
        EXPECT_EQ(ovPackage(package.get()).inktrapLen_value(), length) << upm;
    }
}

TEST_F(PackageTest, ALoneRegularMasterTakesItsStyleName)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->names.tsn = "Semi Bold";
    package->style->names.weight = "SemiBold";
    package->style->names.width = "Normal";
    package->style->names.slope = "Plain";
    package->style->source.kind = 3;
    auto* g = new ts::Glyph("a");
    // The layer carries the name the master would have had without the renaming. Finding it as
    // "SemiBold" afterwards shows that the glyph's layers are renamed along with the master;
    // otherwise the master would have no matching layer.
    g->tsDataCreate()->layers.emplace_back("Regular");
    package->font->addGlyph(g); // the font takes this reference
    ovPackage font(package.get());
    EXPECT_EQ(font.masterNames(true), (QStringList{"SemiBold"}));
    EXPECT_EQ(font.master(), QStringLiteral("SemiBold"));
    EXPECT_NE(g->findLayer("SemiBold"), nullptr) << "the font-data layers follow";

    // The same style name with another source kind leaves the master as "Regular", so the renaming
    // depends on where the font came from.
    std::unique_ptr<ts::Package> kept = newPackage();
    kept->style->names.tsn = "Semi Bold";
    kept->style->source.kind = 0;
    EXPECT_EQ(ovPackage(kept.get()).masterNames(true), (QStringList{"Regular"})) << "not for every source format";
}

// --- values -----------------------------------------------------------------------------------

TEST_F(PackageTest, PanoseText)
{
    using V = std::vector<unsigned int>;
    // Commas, semicolons and runs of spaces all separate numbers. The result has ten entries:
    // short input is padded with zeros, an unreadable item such as x becomes 0 but keeps its
    // place, and an eleventh number is dropped.
    EXPECT_EQ(ovPackage::panose_decode(QStringLiteral("2,11;5  2")), (V{2, 11, 5, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ovPackage::panose_decode(QStringLiteral("2 x 5")), (V{2, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ovPackage::panose_decode(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11")).size(), 10u);
    EXPECT_EQ(ovPackage::panose_encode({1, 2, 3}), QStringLiteral("1 2 3 0 0 0 0 0 0 0"));
    EXPECT_EQ(ovPackage::panose_encode({}), QStringLiteral("0 0 0 0 0 0 0 0 0 0"));
    EXPECT_EQ(ovPackage::panose_encode({2, 11, 5, 2, 2, 2, 2, 2, 2, 4}), QStringLiteral("2 11 5 2 2 2 2 2 2 4"));
    ovPackage font = ovPackage::createInstance();
    font.set_panose_string(QStringLiteral("2 11 6"));
    EXPECT_EQ(font.panose_string(), QStringLiteral("2 11 6 0 0 0 0 0 0 0"));
    // An invalid handle gives a null string, which callers can tell from the ten zeros of an empty
    // PANOSE.
    EXPECT_TRUE(ovPackage().panose_string().isNull());
}

TEST_F(PackageTest, SafeBoundsAndMetricLines)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->metrics.init(1000);
    ovPackage font(package.get());
    font.set_ascender_value(750);
    font.set_descender_value(-250);
    font.set_lineGap_value(0);
    // Zero in a safe bound means that it is derived from the other metrics. With no line gap both
    // sides get 250 extra: 750 + 250 = 1000 above and 250 + 250 = 500 below, the bottom being a
    // positive distance. With a gap of 200 the top is 750 + 200 = 950. A non-zero value such as
    // 900 is returned as set.
    font.set_safeTop_value(0);
    font.set_safeBottom_value(0);
    EXPECT_EQ(font.safeTop_value(), 1000);
    EXPECT_EQ(font.safeBottom_value(), 500);
    font.set_lineGap_value(200);
    EXPECT_EQ(font.safeTop_value(), 950);
    font.set_safeTop_value(900);
    EXPECT_EQ(font.safeTop_value(), 900);

    EXPECT_TRUE(font.is_red(0, false));
    EXPECT_FALSE(font.is_red(0, true));
    // With 700 stored under 28 and 12 under 17, the red heights include 700 itself, 700 + 12 = 712
    // and 0 - 12 = -12. The comparison is tight: 712.001 no longer counts.
    font.set_measure(28, 700);
    font.set_measure(17, 12);
    struct Case {
        double y;
        bool red;
    };
    for (const Case& c : {Case{712, true}, Case{700, true}, Case{-12, true}, Case{712.001, false}, Case{500, false}})
        EXPECT_EQ(font.is_red(c.y, false), c.red) << c.y;
    EXPECT_TRUE(font.has_measure(28));
    // Removing the value under 28 takes its offset line away too, even though the 12 under 17 is
    // still stored.
    font.remove_measure(28);
    EXPECT_FALSE(font.is_red(712, false));
    EXPECT_FALSE(ovPackage().is_red(0, false));
}

TEST_F(PackageTest, NamedMasterValuesAndNames)
{
    ovPackage font = ovPackage::createInstance();
    font.set_width_value(7);
    font.set_measurement_value(420);
    // An unknown master name is handled differently by the two getters: width falls back to the
    // font's 7, while measurement gives 0 although 420 is set.
    EXPECT_EQ(font.width_value(QStringLiteral("Nowhere")), 7);
    EXPECT_EQ(font.measurement_value(QStringLiteral("Nowhere")), 0);
    EXPECT_EQ(font.measurement_value(), 420);
    EXPECT_EQ(font.elidedName(), QStringLiteral("Regular"));
    EXPECT_EQ(font.upm(), 1000) << "no font data yet";
    EXPECT_EQ(font.versionMajor(), 1);
    EXPECT_EQ(ovPackage().versionMajor(), 0);
    font.set_bold(true);
    font.set_italic(true);
    EXPECT_EQ(font.styleCode(), 3);
    // The setter reports whether anything changed, so storing the same 5 again returns false.
    EXPECT_TRUE(font.set_interpolationFlags(5));
    EXPECT_FALSE(font.set_interpolationFlags(5));
    EXPECT_TRUE(font.interpolationExtrapolate());

    // The file name comes from the full font name if there is one, or from the source path, where
    // just the last extension is replaced, so "Some.Font.otf" keeps its inner dot. With neither, a
    // fixed placeholder is used.
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->names.ffn = "Demo Sans Bold";
    EXPECT_EQ(ovPackage(package.get()).fileName(), QStringLiteral("Demo Sans Bold.xfo"));
    std::unique_ptr<ts::Package> path = newPackage();
    path->style->source.path = "/tmp/fonts/Some.Font.otf";
    EXPECT_EQ(ovPackage(path.get()).fileName(), QStringLiteral("Some.Font.xfo"));
    EXPECT_EQ(ovPackage::createInstance().fileName(), QStringLiteral("__noname__.xfo"));
}

// --- against fontTools --------------------------------------------------------------------------

std::map<std::string, std::string> fontToolsValues(const char* path)
{
    QByteArray out;
    std::map<std::string, std::string> values;
    // If the script fails, the map stays empty and the caller's check on the number of values
    // stops the test.
    if (modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/font_values.py"), QString::fromUtf8(path)},
                             &out) != 0)
        return values;
    std::istringstream in(out.toStdString());
    std::string line;
    while (std::getline(in, line)) {
        // Splitting at the first space keeps the rest of the line whole, so a name that itself
        // contains spaces arrives complete. Lines without a space are ignored.
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

class PackageValues : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(PackageValues, NamesAndMetricsEqualFontTools)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const std::map<std::string, std::string> expected = fontToolsValues(path);
    // This has to come before the comparisons: expected.at() throws on a missing key, and a short
    // map would end the test with an exception instead of this message.
    ASSERT_EQ(expected.size(), 15u) << "fontTools gave no values for " << path;
    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    auto number = [&](const char* key) { return std::stod(expected.at(key)); };
    // An OS/2 table older than version 2 has no heights: the font data keeps its defaults then.
    auto heights = [&](const char* key, double ours) {
        if (expected.at(key) != "-")
            EXPECT_EQ(ours, number(key)) << key;
    };
    EXPECT_EQ(font.tfn().toStdString(), expected.at("tfn"));
    EXPECT_EQ(font.tsn().toStdString(), expected.at("tsn"));
    EXPECT_EQ(font.ffn().toStdString(), expected.at("ffn"));
    EXPECT_EQ(font.psn().toStdString(), expected.at("psn"));
    EXPECT_EQ(font.upm(), number("upm"));
    EXPECT_EQ(font.ascender_value(), number("ascender"));
    EXPECT_EQ(font.descender_value(), number("descender"));
    EXPECT_EQ(font.lineGap_value(), number("lineGap"));
    heights("xHeight", font.xHeight_value());
    heights("capsHeight", font.capsHeight_value());
    EXPECT_EQ(font.weight_value(), number("weight"));
    EXPECT_EQ(font.width_value(), number("width"));
    // The post table stores the angle as a 16.16 fixed-point number, so the two readings may
    // differ in the last digits; the other metrics are compared exactly.
    EXPECT_NEAR(font.italicAngle_value(), number("italicAngle"), 1e-4);
    EXPECT_EQ(font.underlinePosition_value(), number("underlinePosition"));
    EXPECT_EQ(font.underlineThickness_value(), number("underlineThickness"));
    EXPECT_EQ(font.masterNames(true).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PackageValues,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-bolditalic.otf"));

} // namespace

namespace {

TEST_F(PackageTest, GlyphsOfAFontTakeItsMasterAndMeasurementLine)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->lib["_preferred_master_name"] = "Light";
    auto* tsg = new ts::Glyph("a");
    package->font->addGlyph(tsg);
    // The font handle must stay alive while the glyph is used. The registry keeps no font alive,
    // and 432 lives in the private object that the glyph handle finds through the package.
    ovPackage font(package.get());
    font.set_measurement_value(432);
    ovGlyph g(tsg, package.get());
    double y = 0;
    EXPECT_TRUE(g.measurementLine(y));
    EXPECT_EQ(y, 432);
    EXPECT_EQ(g.newLayerName(), QStringLiteral("Light"));
    EXPECT_FALSE(ovGlyph::createInstance().measurementLine(y)) << "no font";
}

} // namespace
